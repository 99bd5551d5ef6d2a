/*
 * Measures and solves a colour picture once, then fits and applies red and blue gains for each
 * setting. Prepare fills the star samples, the plate and the catalogue stars in that order, since
 * the catalogue query needs the position and field of the plate. Render asks Fit for the gains and
 * works on a copy of the reduced planes, so one render never builds on another. The description is
 * the only member that Render changes, and it is read and written there under its lock.
 */
#include "workflow/reviews/ColorCalibrationReview.h"

#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "process/GaiaConeQuery.h"
#include "process/PictureSolver.h"
#include "process/SpccColourModel.h"
#include "process/StarColourMeasure.h"
#include "workflow/reviews/Reviews.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

namespace halvorn {
namespace {

// Share of the field's diagonal used as the search radius, a little over the half that reaches
// from the centre to a corner. A field of 3 by 2 degrees has a diagonal of 3.61, so the radius is
// 1.98 degrees instead of 1.80.
constexpr double ConeShare = 0.55;
// The catalogue fit needs more catalogue stars than this in the field, and more matched stars than the next.
constexpr std::size_t MostCatalogueStarsTooFew = 7;
constexpr std::size_t MostMatchesTooFew = 11;
constexpr std::size_t SkySamplesAtMost = 50'000;

void ThrowIfStopped(const std::stop_token& token) {
    if (token.stop_requested()) {
        throw Cancelled();
    }
}

std::string Gain(double value) {
    return NumberCulture::Invariant().Format(value, "0.000");
}

} // namespace

std::unique_ptr<ColorCalibrationReview> ColorCalibrationReview::Prepare(const PictureMap& inputs,
                                                                        const PictureSolver* solver,
                                                                        const GaiaConeQuery& catalogue,
                                                                        std::stop_token token) {
    const WorkPicture& picture = Reviews::InputPicture(inputs);
    if (picture.PlaneCount() != 3) {
        throw InvalidOperation("The colour calibration needs a colour picture.");
    }
    ThrowIfStopped(token);
    const int width = picture.Width();
    const int height = picture.Height();
    const std::vector<std::vector<float>> planes = picture.GetPlanes();
    std::unique_ptr<ColorCalibrationReview> review(new ColorCalibrationReview());
    // The full size is kept beside the reduced one because the stars are measured on the full-size
    // planes, and the catalogue fit has to be given the size that belongs to them.
    review->m_fullWidth = width;
    review->m_fullHeight = height;
    // A noise of 0 has the measurement take the sky and noise of the picture itself.
    review->m_samples =
        StarColorCalibration::MeasureStarList(planes, width, height, false, 0, 0, token).value_or(
            std::vector<StarColorSample>{});
    // Without a usable solver the plate stays empty, no catalogue is fetched, and Fit goes to the
    // stellar locus.
    if (solver != nullptr && solver->IsAvailable()) {
        const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
        review->m_plate = solver->SolvePicture(spans, width, height);
    }
    // SolvePicture doesn't take the token, so a stop requested during solving is noticed here.
    ThrowIfStopped(token);
    const int factor = Reviews::ReductionFactor(width);
    Reviews::ReducedPlanes reduced = Reviews::ReduceAll(planes, width, height, factor);
    review->m_reduced = std::move(reduced.Planes);
    review->m_width = reduced.Width;
    review->m_height = reduced.Height;
    review->m_curve = Reviews::BeforeCurve(planes, width, height);
    review->m_before = std::make_shared<const PreviewImage>(
        Reviews::Picture(review->m_reduced, review->m_width, review->m_height, review->m_curve).Picture);
    review->m_description = Reviews::ReducedDescription(review->m_width, review->m_height);
    if (review->m_plate && review->m_plate->HasWcs()) {
        const PlateSolution& plate = *review->m_plate;
        const double radiusDeg = ConeShare * std::hypot(plate.FovWidthDeg, plate.FovHeightDeg);
        review->m_catalogue = catalogue.Fetch(plate.RaDeg, plate.DecDeg, radiusDeg, token).Stars;
    }
    return review;
}

std::string ColorCalibrationReview::Description() const {
    // Render may replace the text on another thread, so the copy is made while the lock is held.
    const std::lock_guard guard(m_descriptionLock);
    return m_description;
}

ColourGains ColorCalibrationReview::Fit(const SpccOptions& options, std::string& description) const {
    const NumberCulture& invariant = NumberCulture::Invariant();
    // The catalogue is tried only when the mode allows it, the plate has coordinates and at least
    // 8 catalogue stars are there. A failed condition is no error: control drops to the stellar
    // locus below.
    if (options.Mode != ColorCalibrationMode::StellarLocus && m_plate && m_plate->HasWcs() &&
        m_catalogue.size() > MostCatalogueStarsTooFew) {
        const CatalogGainFit fit = SpccCalibration::FitCatalogGains(m_samples, *m_plate, m_catalogue, m_fullWidth,
                                                                    m_fullHeight, options);
        // At least 12 matched stars are needed; a fit with fewer is thrown away and not mixed into
        // the fallback.
        if (fit.Ok && fit.Matches && fit.Matches->size() > MostMatchesTooFew) {
            description = fmt::format("{}: {} Gaia DR3 stars (scatter {}%) · Red ×{}, Blue ×{}",
                                      SpccCalibration::ModeName(options.Mode), fit.Matches->size(),
                                      invariant.Format(fit.ScatterPercent, "0.0"), Gain(fit.RedGain),
                                      Gain(fit.BlueGain));
            return ColourGains{.RedGain = fit.RedGain, .BlueGain = fit.BlueGain};
        }
    }
    const ColourGains gains = SpccCalibration::FitStellarLocusGains(m_samples, options);
    description = fmt::format("Stellar Locus: {} stars · Red ×{}, Blue ×{}", m_samples.size(), Gain(gains.RedGain),
                              Gain(gains.BlueGain));
    return gains;
}

ReviewPictures ColorCalibrationReview::Render(const StepOptions& settings, const ProgressReceiver&,
                                              std::stop_token token) {
    ThrowIfStopped(token);
    const SpccOptions* given = settings.As<SpccOptions>();
    const SpccOptions options = given != nullptr ? *given : SpccOptions{};
    // Returns before any fit. Both sides share the same picture, so nothing is drawn again.
    if (m_samples.size() < StarColorCalibration::FewestStars) {
        const std::lock_guard guard(m_descriptionLock);
        m_description = "Too few unsaturated stars in the picture to calibrate star colors.";
        return ReviewPictures{.After = m_before, .Before = m_before};
    }
    std::string description;
    // The text goes into a local first, so a render that is stopped or throws leaves the
    // description of the last finished one in place.
    const ColourGains gains = Fit(options, description);
    ThrowIfStopped(token);
    const double skyRed = SimpleSky(m_reduced[0]);
    const double skyGreen = SimpleSky(m_reduced[1]);
    const double skyBlue = SimpleSky(m_reduced[2]);
    // With neutralising on, the red and blue skies are moved to the level of green; otherwise each
    // channel returns to its own sky and only the signal above it is scaled.
    const double targetRed = options.NeutralizeBackground ? skyGreen : skyRed;
    const double targetBlue = options.NeutralizeBackground ? skyGreen : skyBlue;
    // Green is the reference: its plane is copied and never changed, and the gains of the other
    // two are relative to it.
    std::vector<std::vector<float>> after = m_reduced;
    const std::size_t count = after[0].size();
    // Each index belongs to exactly one range and the source planes are only read, so the loop
    // needs no lock.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count), [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t i = range.begin(); i < range.end(); ++i) {
            // Pixels that are zero in all three planes stay black. Without the skip, a sky of 0.10
            // and a gain of 1.2 would turn such a red value into -0.02.
            if (m_reduced[0][i] == 0.0f && m_reduced[1][i] == 0.0f && m_reduced[2][i] == 0.0f) {
                continue;
            }
            // The sky is taken off before the gain, so the gain doesn't shift the background. With
            // a red sky of 0.10, a target of 0.08 and a gain of 1.2, a value of 0.30 becomes 0.32
            // and the sky itself lands on 0.08.
            after[0][i] = static_cast<float>((m_reduced[0][i] - skyRed) * gains.RedGain + targetRed);
            after[2][i] = static_cast<float>((m_reduced[2][i] - skyBlue) * gains.BlueGain + targetBlue);
        }
    });
    ReviewPictures pictures{.After = std::make_shared<const PreviewImage>(
                                Reviews::Picture(after, m_width, m_height, m_curve).Picture),
                            .Before = m_before};
    const std::lock_guard guard(m_descriptionLock);
    m_description = std::move(description);
    return pictures;
}

double ColorCalibrationReview::SimpleSky(std::span<const float> plane) {
    // The constant sets the stride and isn't a strict limit: 99,999 values still give a stride of
    // 1, so all of them are looked at, while 100,000 give 2. The lower bound of 1 keeps the loop
    // moving on small planes.
    const std::size_t step = std::max<std::size_t>(1, plane.size() / SkySamplesAtMost);
    std::vector<float> samples;
    samples.reserve(plane.size() / step + 1);
    for (std::size_t i = 0; i < plane.size(); i += step) {
        // NaN has to stay out, because it breaks the ordering that nth_element relies on. Zeros
        // would pull the result down towards empty areas.
        if (std::isfinite(plane[i]) && plane[i] > 0.0f) {
            samples.push_back(plane[i]);
        }
    }
    if (samples.empty()) {
        return 0;
    }
    const auto quarter = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 4);
    // Only the element at the quarter has to be in its sorted place, so a full sort isn't needed.
    // With 8 samples this is index 2, the third smallest; a quarter lies further from the bright
    // stars than the median would.
    std::nth_element(samples.begin(), quarter, samples.end());
    return *quarter;
}

} // namespace halvorn
