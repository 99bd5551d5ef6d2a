/*
 * Finds the gains that balance a picture's colours by its stars, and separately evens out the
 * colour of its background. The gains come from a fit to catalogue stars where the plate is solved
 * and enough stars take part, and otherwise from the star fluxes in the picture alone. Both roads
 * end in the same normalising and the same limit on how far the gains may lie apart. The
 * background step uses no stars: it measures red and blue against green in the cells of a grid and
 * corrects the two planes in place. Green is the fixed reference there.
 */
#include "colour/StarBalance.h"

#include "colour/BrightStars.h"
#include "colour/ColourMath.h"
#include "common/GaussianSigmaPerMad.h"
#include "common/NanOrder.h"
#include "common/NumberCulture.h"
#include "display/ColourRender.h"
#include "process/GaiaConeQuery.h"
#include "process/SpccGainFits.h"

#include <fmt/format.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace halvorn {

namespace {

constexpr std::size_t SampledStars = 450;
constexpr double ApertureGrowth = 2.2;
constexpr double SmallestAperture = 8;
constexpr double LargestAperture = 22;
constexpr std::size_t MinimumSamples = 12;
constexpr std::size_t MinimumCatalogueStars = 8;
constexpr std::size_t MinimumMatches = 12;
// Slightly more than half of the diagonal, so the cone reaches past the corners: a field of 3 x 4
// degrees has a diagonal of 5 and gets a radius of 2.75, not 2.5.
constexpr double ConeRadiusPerDiagonal = 0.55;
constexpr double LargestGainSpread = 8;

constexpr int TiltColumns = 24;
constexpr int TiltMinimumRows = 12;
constexpr int TiltSmallestSide = 64;
constexpr double TiltCellSamples = 400;
constexpr std::size_t TiltCellMinimum = 24;
constexpr double TiltCellShare = 0.45;
constexpr std::size_t TiltKeptMinimum = 16;
constexpr std::size_t TiltMinimumCells = 8;

using ColourMath::Luma;

// Measures each star with one radius in all three planes, so that the ratios to green compare
// equal areas. The result can be shorter than the star list, and its indices do not match it.
std::vector<StarColorSample> SampleStars(std::span<const float> red, std::span<const float> green,
                                         std::span<const float> blue, int width, int height,
                                         std::span<const Star> stars) {
    const std::vector<const Star*> usable = BrightUnsaturatedStars(stars, SampledStars);
    std::vector<StarColorSample> samples;
    for (const Star* star : usable) {
        // The aperture follows the star's width within limits: a Fwhm of 5 gives 11 pixels, 2 is
        // raised to 8 and 12 is held at 22.
        const double radius = star->Fwhm > 0
                                  ? std::clamp(ApertureGrowth * star->Fwhm, SmallestAperture, LargestAperture)
                                  : SmallestAperture;
        const double r = ColourRender::ApertureFlux(red, width, height, star->X, star->Y, radius);
        const double g = ColourRender::ApertureFlux(green, width, height, star->X, star->Y, radius);
        const double b = ColourRender::ApertureFlux(blue, width, height, star->X, star->Y, radius);
        // A flux of zero or less would make the ratios meaningless or divide by zero, so the star
        // is dropped.
        if (r > 0 && g > 0 && b > 0) {
            samples.push_back(StarColorSample{.X = star->X, .Y = star->Y, .Rg = r / g, .Bg = b / g, .GreenFlux = g});
        }
    }
    return samples;
}

// The typical brightness of one grid cell and how far red and blue lie from green there. Valid
// stays false when too few pixels could be used, and the other fields then mean nothing.
struct TiltCell {
    double Level = 0;
    double RedOffset = 0;
    double BlueOffset = 0;
    bool Valid = false;
};

// The vector is handed over writable and may come back in another order, so pass one whose order
// no longer matters.
template <typename T> T UpperMedianOf(std::vector<T>& values) {
    return NanOrder::UpperMedian(std::span<T>(values));
}

// Takes the medians of a thinned set of masked pixels, after cutting off those far from the cell's
// usual level. The ranges leave out x1 and y1, so neighbouring cells share no pixels.
TiltCell MeasureTiltCell(std::span<const float> red, std::span<const float> green, std::span<const float> blue,
                         std::span<const std::uint8_t> mask, int width, int x0, int x1, int y0, int y1) {
    const double area = static_cast<double>(x1 - x0) * (y1 - y0);
    // A cell of 100 x 80 pixels has 8000, which over 400 gives a root of 4.47, so step 4 and 25 x
    // 20 = 500 visited pixels.
    const int step = std::max(1, static_cast<int>(std::floor(std::sqrt(area / TiltCellSamples))));
    std::vector<double> levels;
    std::vector<double> redOffsets;
    std::vector<double> blueOffsets;
    std::size_t visited = 0;
    for (int y = y0; y < y1; y += step) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = x0; x < x1; x += step) {
            ++visited;
            const std::size_t i = row + static_cast<std::size_t>(x);
            if (mask[i] == 0 || !std::isfinite(red[i]) || !std::isfinite(green[i]) || !std::isfinite(blue[i])) {
                continue;
            }
            // The brightest channel stands for the pixel's level, so light in a single colour is
            // enough to have it cut off below. The three lists are filled together, and index k
            // means the same pixel in each.
            levels.push_back(std::max({red[i], green[i], blue[i]}));
            redOffsets.push_back(static_cast<double>(red[i]) - green[i]);
            blueOffsets.push_back(static_cast<double>(blue[i]) - green[i]);
        }
    }
    // Two limits: at least 24 usable pixels, and at least 45 percent of those visited. With 500
    // visited that takes 225, so a cell that is mostly masked out does not count.
    if (levels.size() < TiltCellMinimum || static_cast<double>(levels.size()) < TiltCellShare * visited) {
        return {};
    }
    // The median is taken on a copy because levels must stay in step with the two offset lists for
    // the cut below.
    std::vector<double> sorted = levels;
    const double median = UpperMedianOf(sorted);
    for (double& value : sorted) {
        value = std::abs(value - median);
    }
    const double sigma = GaussianSigmaPerMad * UpperMedianOf(sorted);
    std::vector<double> keptLevels;
    std::vector<double> keptRed;
    std::vector<double> keptBlue;
    for (std::size_t k = 0; k < levels.size(); ++k) {
        // The cut is tighter above than below, as stars and other light push levels up. With a
        // median of 100 and a sigma of 2, levels from 94 to 104 stay. A sigma of 0 keeps just the
        // values equal to the median.
        if (levels[k] >= median - 3 * sigma && levels[k] <= median + 2 * sigma) {
            keptLevels.push_back(levels[k]);
            keptRed.push_back(redOffsets[k]);
            keptBlue.push_back(blueOffsets[k]);
        }
    }
    if (keptLevels.size() < TiltKeptMinimum) {
        return {};
    }
    return TiltCell{.Level = UpperMedianOf(keptLevels),
                    .RedOffset = UpperMedianOf(keptRed),
                    .BlueOffset = UpperMedianOf(keptBlue),
                    .Valid = true};
}

} // namespace

std::string StarBalance::Gains::ToString() const {
    if (!Values) {
        return fmt::format("Gains {{ Values = none, Note = {} }}", Note);
    }
    return fmt::format("Gains {{ Values = ({}, {}, {}), Note = {} }}", (*Values)[0], (*Values)[1], (*Values)[2],
                       Note);
}

// Values is unset when no balance can be given, and Note then says why. A failed step on the
// catalogue road is not an error: gains stays unset and the measurement from the picture takes
// over.
StarBalance::Gains StarBalance::BalanceGains(std::span<const float> red, std::span<const float> green,
                                             std::span<const float> blue, int width, int height,
                                             std::span<const Star> stars, const std::optional<PlateSolution>& plate,
                                             const std::optional<SpccOptions>& options, std::stop_token stop) const {
    if (stars.empty()) {
        return Gains{.Values = std::nullopt, .Note = "no star balance (no stars)"};
    }
    std::string label = "star balance";
    std::optional<std::array<double, 3>> gains;
    if (plate && plate->HasWcs()) {
        const std::vector<StarColorSample> samples = SampleStars(red, green, blue, width, height, stars);
        if (samples.size() >= MinimumSamples) {
            const SpccOptions chosen = options.value_or(SpccOptions{});
            const double radiusDeg =
                ConeRadiusPerDiagonal * std::hypot(plate->FovWidthDeg, plate->FovHeightDeg);
            std::vector<GaiaCatalogStar> catalogue;
            // The catalogue is optional. Without one the list stays empty and fails the size test
            // that follows.
            if (m_catalogue != nullptr) {
                catalogue = m_catalogue->Fetch(plate->RaDeg, plate->DecDeg, radiusDeg, stop).Stars;
            }
            if (catalogue.size() >= MinimumCatalogueStars) {
                const CatalogGainFit fit =
                    SpccCalibration::FitCatalogGains(samples, *plate, catalogue, width, height, chosen);
                if (fit.Ok && fit.Matches && fit.Matches->size() >= MinimumMatches) {
                    // Green is held at 1 here, and the fit gives red and blue relative to it.
                    gains = std::array<double, 3>{fit.RedGain, 1.0, fit.BlueGain};
                    label = fmt::format("SPCC ({} Gaia stars)", fit.Matches->size());
                }
            }
        }
    }
    if (!gains) {
        const std::array<std::span<const float>, 3> planes{red, green, blue};
        const std::vector<double> measured =
            ColourRender::MeasureGains(planes, width, height, stars, SmallestAperture);
        // Red and blue gains of exactly 1 are taken to mean that nothing was measured, hence the
        // exact comparison.
        if (measured[0] == 1 && measured[2] == 1) {
            return Gains{.Values = std::nullopt, .Note = "no star balance (too few stars)"};
        }
        gains = std::array<double, 3>{measured[0], measured[1], measured[2]};
    }
    std::array<double, 3> normalised = *gains;
    // Dividing the three gains by their own luma keeps their ratios. Green is then in general no
    // longer 1, which is why the note lists it too.
    const double luma = Luma(normalised[0], normalised[1], normalised[2]);
    for (double& gain : normalised) {
        gain /= luma;
    }
    const auto [smallest, largest] = std::minmax_element(normalised.begin(), normalised.end());
    const auto number = [&](double value) { return m_culture.Format(value, "0.00"); };
    // The spread is the largest gain over the smallest, which the normalising does not change.
    // Gains of 2, 1 and 0.5 have a spread of 4 and pass; 4, 1 and 0.4 have 10 and are refused.
    // Catalogue gains are tested as well.
    if (*largest / *smallest > LargestGainSpread) {
        return Gains{.Values = std::nullopt,
                     .Note = fmt::format("no star balance (gains too large: R \u00d7{}, B \u00d7{})",
                                         number(normalised[0]), number(normalised[2]))};
    }
    return Gains{.Values = normalised,
                 .Note = fmt::format("{} R \u00d7{} G \u00d7{} B \u00d7{}", label, number(normalised[0]),
                                     number(normalised[1]), number(normalised[2]))};
}

// Subtracts one shift from red and one from blue, the same for all pixels with a non-zero mask.
// The planes stay untouched when a side is under 64 pixels or fewer than 8 cells can be used.
void StarBalance::NeutralizeDifferentialSkyTilt(std::span<float> red, std::span<const float> green,
                                                std::span<float> blue, std::span<const std::uint8_t> mask, int width,
                                                int height) {
    if (width < TiltSmallestSide || height < TiltSmallestSide) {
        return;
    }
    // The rows are chosen to make the cells about square: 6000 x 4000 pixels give 16 rows. A flat
    // 6000 x 1000 would give 4 and is raised to 12.
    const int rows = std::max(TiltMinimumRows,
                              static_cast<int>(std::nearbyint(static_cast<double>(height) * TiltColumns / width)));
    std::vector<TiltCell> cells(static_cast<std::size_t>(TiltColumns) * rows);
    tbb::parallel_for(0, static_cast<int>(cells.size()), [&](int index) {
        const int c = index % TiltColumns;
        const int r = index / TiltColumns;
        const auto edge = [](int size, int k, int parts) {
            // Multiplying before dividing lets neighbouring cells meet without gaps, and the last
            // edge falls on the full size: 100 pixels in 24 parts start 0, 4, 8 and end at 100.
            // The product is 64 bits wide so that it cannot overflow.
            return static_cast<int>(static_cast<std::int64_t>(k) * size / parts);
        };
        // Each task writes only its own element, so no lock is needed. The planes are only read
        // until this loop has finished.
        cells[static_cast<std::size_t>(index)] =
            MeasureTiltCell(red, green, blue, mask, width, edge(width, c, TiltColumns),
                            edge(width, c + 1, TiltColumns), edge(height, r, rows), edge(height, r + 1, rows));
    });
    // From here on a cell's index no longer tells its place in the picture.
    std::erase_if(cells, [](const TiltCell& cell) { return !cell.Valid; });
    if (cells.size() < TiltMinimumCells) {
        return;
    }
    std::stable_sort(cells.begin(), cells.end(), [](const TiltCell& a, const TiltCell& b) {
        return NanOrder::Less(a.Level, b.Level);
    });
    // The faintest cells stand for the background, and the very darkest is passed over when there
    // are 24 or more. With 384 valid cells the count is 76, so cells 1 to 76 are used; with 8
    // cells it is the first 4.
    const std::size_t start = cells.size() >= static_cast<std::size_t>(TiltColumns) ? 1 : 0;
    const std::size_t count =
        std::max<std::size_t>(4, static_cast<std::size_t>(std::floor(0.2 * static_cast<double>(cells.size()))));
    std::vector<double> redOffsets;
    std::vector<double> blueOffsets;
    for (std::size_t k = start; k < std::min(cells.size(), start + count); ++k) {
        redOffsets.push_back(cells[k].RedOffset);
        blueOffsets.push_back(cells[k].BlueOffset);
    }
    // A positive shift means the channel lies above green: red at 110 over green at 100 gives 10,
    // which is then taken off. The median keeps a few odd cells from setting the shift.
    const auto redShift = static_cast<float>(UpperMedianOf(redOffsets));
    const auto blueShift = static_cast<float>(UpperMedianOf(blueOffsets));
    tbb::parallel_for(0, height, [&](int y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::size_t i = row; i < row + static_cast<std::size_t>(width); ++i) {
            // The same mask that chose the measured pixels limits the correction, so pixels
            // outside it keep their values.
            if (mask[i] != 0) {
                red[i] -= redShift;
                blue[i] -= blueShift;
            }
        }
    });
}

} // namespace halvorn
