/*
 * Models the sky background of one or three planes and takes it out of them. FitModels turns tile
 * samples into one rendered model per distinct plane, then ApplyModels finds the levels and
 * corrects the pixels; RemoveWithLevels joins the two stages, and Remove keeps only its result.
 * FitSurface is the core: it refits a polynomial to the tile levels left by its earlier passes
 * until the model is flat or grows worse. Planes with equal data share one model, and TwinOf
 * relies on that sharing to find them again, so it must survive between the stages.
 */
#include "process/GradientFit.h"

#include "common/NanOrder.h"
#include "common/OperationErrors.h"
#include "common/StopBoundContext.h"
#include "process/GradientLevels.h"
#include "process/GradientPolynomial.h"
#include "process/GradientSkyMask.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace halvorn::GradientFit {

namespace {

constexpr int ValidTilesMin = 3;
constexpr int EnvelopeTilesMin = 8;
constexpr int FitTilesMin = 6;
constexpr double FitTileShareMin = 0.05;
constexpr double CautiousSkyShare = 0.35;
constexpr double CautiousJointShare = 0.45;
constexpr int TilesPerTerm = 3;
constexpr int DegreeMax = 4;
constexpr int FitPasses = 8;
constexpr int FirstJudgedPass = 2;
constexpr double WorseningAllowed = 1.05;
constexpr double SettledFlatness = 2e-5;
constexpr double ScaleMin = 1e-6;

// The number of x and y power products up to the degree: 3 for degree 1, 6 for 2, 10 for 3 and 15
// for 4.
int TermCount(int degree) {
    return (degree + 1) * (degree + 2) / 2;
}

// The index of a term of a lower degree in the term list of a higher one.
std::size_t IndexIn(const std::vector<Term>& terms, Term term) {
    // The term must be in the list, as the result is used as an index unchecked. FitSurface
    // ensures this by never letting a pass exceed the fixed degree.
    return static_cast<std::size_t>(std::find(terms.begin(), terms.end(), term) - terms.begin());
}

// NaN has to match NaN here, since blank samples may be NaN and would otherwise make two identical
// planes differ.
bool SameData(std::span<const float> a, std::span<const float> b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](float x, float y) {
               return x == y || (std::isnan(x) && std::isnan(y));
           });
}

// Compares addresses only, so it costs nothing, but equal values in separate arrays do not count
// as one array.
bool AllOneArray(std::span<const std::span<const float>> planes) {
    return std::all_of(planes.begin(), planes.end(),
                       [&](std::span<const float> plane) { return plane.data() == planes[0].data(); });
}

// Three planes that are not one array three times: a colour picture, fitted on its joint sky.
bool IsColour(std::span<const std::span<const float>> planes) {
    return planes.size() == 3 && !AllOneArray(planes);
}

} // namespace

Surface FitSurface(std::span<const float> plane, int width, int height, int degree, bool local, std::stop_token stop,
                   const TileMask* jointSkyMask, bool cautious) {
    const TileLevels samples = TileSamples(plane, width, height, GridOf(width, height), stop);
    return FitSurface(samples, width, height, degree, local, std::move(stop), jointSkyMask, cautious);
}

// Each pass finds the sky on the levels flattened so far, fits a model to it and takes the model's
// variation out of the working levels. The sum of the accepted passes is the surface, kept in
// snapshot, so a rejected pass leaves the last good one to return.
Surface FitSurface(const TileLevels& samples, int width, int height, int degree, bool local, std::stop_token stop,
                   const TileMask* jointSkyMask, bool cautious) {
    const TileGrid grid = samples.Grid;
    const int validCount = Count(samples.Valid);
    if (validCount < ValidTilesMin) {
        throw InvalidOperation("Too little of the picture is sky to find its gradient.");
    }
    std::vector<double> validLevels;
    for (std::size_t i = 0; i < samples.Levels.size(); ++i) {
        if (samples.Valid[i] != 0) {
            validLevels.push_back(samples.Levels[i]);
        }
    }
    std::sort(validLevels.begin(), validLevels.end(), NanOrder{});
    // The median sky level makes flatness a relative measure; the lower limit avoids dividing by a
    // level near zero.
    const double scale = std::max(ScaleMin, std::abs(validLevels[validLevels.size() / 2]));
    const int requested = std::clamp(degree, 1, DegreeMax);
    // A joint mask of another size is ignored, and the plane is then fitted on its own sky.
    const bool joint = jointSkyMask != nullptr && jointSkyMask->size() == samples.Valid.size();
    const auto tiles = static_cast<std::size_t>(grid.Count());

    int fixedDegree = requested;
    std::vector<Term> fixedTerms;
    std::vector<double> accumulated;
    std::vector<double> accumulatedLocal(local ? tiles : 0);
    std::vector<double> working = samples.Levels;
    Surface snapshot{.Degree = requested,
                     .Coefficients = {},
                     .LocalGrid = std::nullopt,
                     .CentresX = samples.CentresX,
                     .CentresY = samples.CentresY};
    double previousFlatness = std::numeric_limits<double>::infinity();
    for (int pass = 0; pass < FitPasses; ++pass) {
        ThrowIfStopped(stop);
        // The mask is found anew from the flattened levels, because a strong gradient can hide
        // which tiles are sky in the first pass. Below 8 valid tiles all of them are used.
        const TileMask candidate =
            validCount < EnvelopeTilesMin ? samples.Valid : EnvelopeMask(working, samples.Valid, grid);
        TileMask fitMask = candidate;
        if (joint) {
            for (std::size_t i = 0; i < tiles; ++i) {
                fitMask[i] = samples.Valid[i] & (*jointSkyMask)[i] & candidate[i];
            }
        }
        // On a grid of 384 tiles the limit is 19.2, so 19 sky tiles fall back to every valid tile
        // and 20 are fitted as they are.
        if (Count(fitMask) < std::max<double>(FitTilesMin, FitTileShareMin * grid.Count())) {
            fitMask = samples.Valid;
        }
        const int fitCount = Count(fitMask);
        int passDegree = requested;
        // With a joint mask this test is left out, as FitModels has already lowered the degree by
        // its own share of the grid.
        if (pass == 0 && cautious && !joint && fitCount < CautiousSkyShare * grid.Count()) {
            passDegree = 1;
        } else {
            // Three tiles are wanted per term: 40 tiles are too few for degree 4 (45) but enough
            // for degree 3 (30). Degree 1 is the lower end, whatever the count.
            while (passDegree > 1 && fitCount < TilesPerTerm * TermCount(passDegree)) {
                --passDegree;
            }
        }
        // The first pass fixes the degree of the whole surface and the layout of its coefficients.
        // Later passes may use a lower degree but not a higher one, whose terms would have no
        // place in the accumulated list.
        if (pass == 0) {
            fixedDegree = passDegree;
            fixedTerms = Terms(fixedDegree);
            accumulated.assign(fixedTerms.size(), 0.0);
        } else {
            passDegree = std::min(fixedDegree, passDegree);
        }

        const PolynomialFit polynomial =
            FitPolynomial(working, fitMask, samples.CentresX, samples.CentresY, width, height, passDegree);
        const std::vector<double> correction =
            local ? LocalCorrection(working, polynomial.Inliers, polynomial.Coefficients, passDegree, samples.CentresX,
                                    samples.CentresY, width, height)
                  : std::vector<double>(tiles);
        std::vector<double> model(tiles);
        double sum = 0;
        for (std::size_t i = 0; i < tiles; ++i) {
            const double x = Normal(samples.CentresX[i % samples.CentresX.size()], width);
            const double y = Normal(samples.CentresY[i / samples.CentresX.size()], height);
            // The model is evaluated on all tiles, but its mean and spread count only the valid
            // ones.
            model[i] = Evaluate(polynomial.Coefficients, passDegree, x, y) + correction[i];
            if (samples.Valid[i] != 0) {
                sum += model[i];
            }
        }
        const double mean = sum / validCount;
        double squares = 0;
        for (std::size_t i = 0; i < tiles; ++i) {
            if (samples.Valid[i] != 0) {
                squares += (model[i] - mean) * (model[i] - mean);
            }
        }
        // The model's standard deviation over the sky level, that is, how much gradient this pass
        // still found: a deviation of 0.0001 on a sky of 0.1 gives 0.001.
        const double flatness = std::sqrt(squares / validCount) / scale;
        // A pass that finds over 5 % more variation than the one before is dropped, before
        // anything of it is added. The first two passes are always accepted, so the snapshot is
        // never returned without coefficients.
        if (pass >= FirstJudgedPass && flatness > WorseningAllowed * previousFlatness) {
            break;
        }
        const std::vector<Term> passTerms = Terms(passDegree);
        for (std::size_t t = 0; t < passTerms.size(); ++t) {
            accumulated[IndexIn(fixedTerms, passTerms[t])] += polynomial.Coefficients[t];
        }
        // The working levels keep their mean, so every pass models the sky level again. Only the
        // first may contribute it: with a sky of 0.1, adding the second pass whole would raise the
        // constant term to about 0.2.
        if (pass >= 1) {
            accumulated[0] -= mean;
        }
        for (std::size_t i = 0; i < accumulatedLocal.size(); ++i) {
            accumulatedLocal[i] += correction[i];
        }
        for (std::size_t i = 0; i < tiles; ++i) {
            if (samples.Valid[i] != 0) {
                // Adding the mean back leaves the levels near the original sky, so only the
                // variation is removed.
                working[i] -= model[i] - mean;
            }
        }
        snapshot.Degree = fixedDegree;
        snapshot.Coefficients = accumulated;
        if (local) {
            snapshot.LocalGrid = accumulatedLocal;
        }
        previousFlatness = flatness;
        // At least two passes run, so that the mask is found once more on flattened levels before
        // the fit may settle.
        if (pass >= 1 && flatness < SettledFlatness) {
            break;
        }
    }
    return snapshot;
}

Removal RemoveWithLevels(std::span<const std::span<const float>> planes, int width, int height, int degree, bool local,
                         bool divide, std::stop_token stop, bool cautious) {
    RequirePictureShape(planes, width, height);
    const std::vector<TileLevels> samples = SamplePlanes(planes, width, height, stop);
    return RemoveWithLevels(planes, width, height, samples, degree, local, divide, std::move(stop), cautious);
}

Removal FitModels(std::span<const std::span<const float>> planes, int width, int height,
                  std::span<const TileLevels> samples, int degree, bool local, std::stop_token stop, bool cautious) {
    RequirePictureShape(planes, width, height);
    const std::size_t count = planes.size();
    const TileGrid grid = GridOf(width, height);
    // Every plane's grid is checked, since the fits and the joint mask index the tiles of all
    // planes alike.
    if (samples.size() != count || std::any_of(samples.begin(), samples.end(),
                                               [&](const TileLevels& sampled) { return !(sampled.Grid == grid); })) {
        throw std::invalid_argument("The tile samples for the gradient fit are not those of the picture.");
    }
    const bool colour = IsColour(planes);
    std::optional<TileMask> joint;
    if (colour) {
        joint = JointSkyMask(samples);
        // One lower degree for all three planes: on a grid of 400 tiles this happens below 180
        // joint sky tiles.
        if (cautious && joint && Count(*joint) < CautiousJointShare * grid.Count()) {
            degree = 1;
        }
    }

    // The plane each plane takes its model from: itself, or the first earlier one it repeats.
    std::vector<std::size_t> twin(count);
    for (std::size_t i = 0; i < count; ++i) {
        twin[i] = i;
        for (std::size_t j = 0; j < i; ++j) {
            // The address is compared first, as SameData may have to read every sample. Taking the
            // twin's own twin makes each entry point to the first plane of its group.
            if (planes[j].data() == planes[i].data() || SameData(planes[j], planes[i])) {
                twin[i] = twin[j];
                break;
            }
        }
    }
    Removal removal;
    removal.Result.Model.resize(count);
    removal.Degrees.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (twin[i] != i) {
            // The twin is an earlier plane, so its model is already there, and sharing it saves a
            // second fit and rendering.
            removal.Result.Model[i] = removal.Result.Model[twin[i]];
            removal.Degrees[i] = removal.Degrees[twin[i]];
            continue;
        }
        const Surface surface =
            FitSurface(samples[i], width, height, degree, local, stop, joint ? &*joint : nullptr, cautious);
        removal.Result.Model[i] = std::make_shared<const std::vector<float>>(surface.Render(width, height));
        removal.Degrees[i] = surface.Degree;
    }
    // Rendering is not given the stop token, so a stop requested during the last one is noticed
    // here.
    ThrowIfStopped(stop);
    return removal;
}

// Works only on models as FitModels leaves them, where sharing marks a repeated plane. The search
// always ends at the plane itself at the latest.
std::size_t TwinOf(const Removal& fitted, std::size_t plane) {
    const std::vector<SharedPlane>& models = fitted.Result.Model;
    return static_cast<std::size_t>(std::find(models.begin(), models.end(), models[plane]) - models.begin());
}

std::vector<std::vector<float>> ApplyModels(std::span<const std::span<const float>> planes, Removal& fitted,
                                            bool divide) {
    const std::size_t count = planes.size();
    std::vector<std::span<const float>> models;
    for (const SharedPlane& model : fitted.Result.Model) {
        models.emplace_back(*model);
    }
    std::vector<std::optional<double>> own(count);
    if (IsColour(planes)) {
        const std::array<double, 3> levels = JointDarkSurfaceLevels(planes, models);
        std::array<double, 3> sorted = levels;
        std::sort(sorted.begin(), sorted.end(), NanOrder{});
        // The middle of the three levels becomes the common one, so a single odd channel does not
        // set it: 0.08, 0.10 and 0.15 bring all planes to 0.10. If it is not above zero, no common
        // level is set here.
        if (sorted[1] > 0) {
            fitted.CommonLevel = sorted[1];
        }
        own.assign(levels.begin(), levels.end());
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            own[i] = DarkSurfaceLevel(planes[i], models[i]);
        }
    }
    std::vector<std::vector<float>> corrected(count);
    fitted.Levels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t twin = TwinOf(fitted, i);
        // The corrected plane stays empty on purpose; the caller takes the twin's, whose level was
        // set earlier in this loop.
        if (twin != i) {
            fitted.Levels[i] = fitted.Levels[twin];
            continue;
        }
        corrected[i] = Apply(planes[i], models[i], divide, fitted.CommonLevel, own[i]);
        // Given the same levels as Apply, so the reported level follows the same choice as the
        // correction.
        fitted.Levels[i] = TargetLevel(planes[i], models[i], fitted.CommonLevel, own[i]);
    }
    return corrected;
}

Removal RemoveWithLevels(std::span<const std::span<const float>> planes, int width, int height,
                         std::span<const TileLevels> samples, int degree, bool local, bool divide, std::stop_token stop,
                         bool cautious) {
    // Only the fitting can be stopped; once the models are there, the correction runs to its end.
    Removal removal = FitModels(planes, width, height, samples, degree, local, stop, cautious);
    std::vector<std::vector<float>> corrected = ApplyModels(planes, removal, divide);
    removal.Result.Planes.resize(planes.size());
    for (std::size_t i = 0; i < planes.size(); ++i) {
        const std::size_t twin = TwinOf(removal, i);
        // A repeated plane shares its twin's finished result, which the ascending order has
        // already stored.
        removal.Result.Planes[i] = twin != i ? removal.Result.Planes[twin]
                                             : std::make_shared<const std::vector<float>>(std::move(corrected[i]));
    }
    return removal;
}

GradientResult Remove(std::span<const std::span<const float>> planes, int width, int height, int degree, bool local,
                      bool divide, std::stop_token stop, bool cautious) {
    return RemoveWithLevels(planes, width, height, degree, local, divide, std::move(stop), cautious).Result;
}

} // namespace halvorn::GradientFit
