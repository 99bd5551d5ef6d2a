/*
 * Compares two aligned stacks by averaging each into a coarse luminance grid, matching b's
 * brightness to a's and colouring what remains. Difference runs the steps in a fixed order:
 * binning, medians, gain, difference, robust spread, picture. Blocks without data travel through
 * as NaN, which the sums and medians skip and the picture paints like agreement. An input that
 * cannot be compared ends in an empty optional, not an exception.
 */
#include "stacking/StackDiff.h"

#include "common/GaussianSigmaPerMad.h"
#include "common/InvariantNumber.h"
#include "common/SameValue.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace halvorn {

namespace {

// The limit applies to the grid after binning, not to the stacks themselves.
constexpr int SmallestSide = 8; // binned grids of 7 pixels or fewer a side are not compared
constexpr std::size_t MedianStride = 37;
constexpr std::size_t GainStride = 7;
constexpr std::size_t SigmaStride = 11;
constexpr double FullColourSigmas = 4;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The upper median of every stride-th value that is not NaN; 0 when there is none.
double StridedMedian(const std::vector<double>& values, std::size_t stride) {
    std::vector<double> kept;
    std::size_t seen = 0;
    for (const double v : values) {
        // The counter advances only on values that are not NaN, so gaps do not thin the sample.
        // The first valid value is always kept, and the result is 0 only if there is none or the
        // median itself is 0.
        if (!std::isnan(v) && seen++ % stride == 0) {
            kept.push_back(v);
        }
    }
    if (kept.empty()) {
        return 0;
    }
    // A partial sort is enough, as only the middle element is read. With four values kept, index 2
    // picks the third smallest rather than a mean of the middle two.
    std::nth_element(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(kept.size() / 2), kept.end());
    return kept[kept.size() / 2];
}

// The mean over planes and each bin x bin block; NaN for a block holding NaN or an exact 0 (no data).
std::vector<double> BinnedLuminance(std::span<const std::span<const float>> planes, int width, int bin, int binnedWidth,
                                    int binnedHeight) {
    std::vector<double> grid(static_cast<std::size_t>(binnedWidth) * binnedHeight);
    // Dividing by bin * bin * planes turns the sum into a mean: three planes at bin 4 give 1/48.
    const double scale = 1.0 / (static_cast<double>(bin) * bin * planes.size());
    tbb::parallel_for(tbb::blocked_range<int>(0, binnedHeight), [&](const tbb::blocked_range<int>& rows) {
        for (int by = rows.begin(); by != rows.end(); ++by) {
            for (int bx = 0; bx < binnedWidth; ++bx) {
                double sum = 0;
                bool empty = false;
                for (const auto& plane : planes) {
                    // Once a bad sample sets the flag, this condition ends the row loop and skips
                    // it for the remaining planes, so one missing sample in one plane voids the
                    // whole block.
                    for (int dy = 0; dy < bin && !empty; ++dy) {
                        const float* row = plane.data() + static_cast<std::size_t>(by * bin + dy) * width + bx * bin;
                        for (int dx = 0; dx < bin; ++dx) {
                            if (std::isnan(row[dx]) || row[dx] == 0) {
                                empty = true;
                                break;
                            }
                            sum += row[dx];
                        }
                    }
                }
                grid[static_cast<std::size_t>(by) * binnedWidth + bx] = empty ? NaN : sum * scale;
            }
        }
    });
    return grid;
}

} // namespace

bool StackDiffResult::operator==(const StackDiffResult& other) const {
    // The pointers are compared, and Difference allocates a new picture per call, so two runs on
    // equal input give unequal results.
    return Preview == other.Preview && SameValue(Gain, other.Gain) && SameValue(Sigma, other.Sigma);
}

std::string StackDiffResult::ToString() const {
    return fmt::format("StackDiffResult {{ Preview = {}, Gain = {}, Sigma = {} }}", Preview ? Preview->ToString() : "",
                       FormatRoundTrip(Gain), FormatRoundTrip(Sigma));
}

std::optional<StackDiffResult> StackDiff::Difference(std::span<const std::span<const float>> a,
                                                     std::span<const std::span<const float>> b, int width, int height,
                                                     int side) {
    // Equal plane counts are needed before the loop below, which indexes b with a's positions.
    if (a.empty() || a.size() != b.size() || width < 1 || height < 1 || side < 1) {
        return std::nullopt;
    }
    const std::size_t samples = static_cast<std::size_t>(width) * height;
    for (std::size_t p = 0; p < a.size(); ++p) {
        if (a[p].size() < samples || b[p].size() < samples) {
            return std::nullopt;
        }
    }
    // The width is divided by the side rounding up, so the grid is never wider than asked: 1000
    // pixels at side 300 give bin 4 and 250 columns. Columns and rows left over after the integer
    // division are not used.
    const int bin = std::max(1, (width + side - 1) / side);
    const int binnedWidth = width / bin;
    const int binnedHeight = height / bin;
    if (binnedWidth < SmallestSide || binnedHeight < SmallestSide) {
        return std::nullopt;
    }
    const std::vector<double> la = BinnedLuminance(a, width, bin, binnedWidth, binnedHeight);
    const std::vector<double> lb = BinnedLuminance(b, width, bin, binnedWidth, binnedHeight);
    const double medianA = StridedMedian(la, MedianStride);
    const double medianB = StridedMedian(lb, MedianStride);

    // b's brightness over a's, from how their departures from the median go together.
    double cross = 0;
    double square = 0;
    for (std::size_t i = 0; i < la.size(); i += GainStride) {
        if (!std::isnan(la[i]) && !std::isnan(lb[i])) {
            cross += (lb[i] - medianB) * (la[i] - medianA);
            square += (la[i] - medianA) * (la[i] - medianA);
        }
    }
    // This is the least-squares slope through the origin: departures 1, 2 in a and 2, 4 in b give
    // 10 / 5 = 2. Without a positive correlation it falls back to 1, as a negative gain would flip
    // the sign of the difference.
    const double gain = cross > 0 && square > 0 ? cross / square : 1.0;

    std::vector<double> difference(la.size());
    for (std::size_t i = 0; i < la.size(); ++i) {
        // Dividing b's departure by the gain puts the difference in a's units. Subtracting both
        // medians removes a constant sky offset.
        difference[i] = std::isnan(la[i]) || std::isnan(lb[i]) ? NaN : (lb[i] - medianB) / gain - (la[i] - medianA);
    }
    const double middle = StridedMedian(difference, SigmaStride);
    std::vector<double> deviations;
    std::size_t seen = 0;
    for (const double d : difference) {
        // Uses the same stride and NaN rule as the median above, so the deviations come from the
        // very values that gave the middle.
        if (!std::isnan(d) && seen++ % SigmaStride == 0) {
            deviations.push_back(std::abs(d - middle));
        }
    }
    const double sigma = GaussianSigmaPerMad * StridedMedian(deviations, 1);
    // Also catches the case of no valid block, where the median of an empty list is 0, and keeps
    // zero out of the divisor of the colour scale.
    if (!(sigma > 0)) {
        return std::nullopt;
    }

    auto preview = std::make_shared<PreviewImage>();
    preview->Width = binnedWidth;
    preview->Height = binnedHeight;
    preview->Pixels.resize(static_cast<std::size_t>(binnedWidth) * binnedHeight * 4);
    tbb::parallel_for(tbb::blocked_range<int>(0, binnedHeight), [&](const tbb::blocked_range<int>& rows) {
        for (int r = rows.begin(); r != rows.end(); ++r) {
            // The grid is stored bottom-up and the picture top-down, so output row 0 reads the
            // last grid row.
            const double* grid = difference.data() + static_cast<std::size_t>(binnedHeight - 1 - r) * binnedWidth;
            std::uint8_t* out = preview->Pixels.data() + static_cast<std::size_t>(r) * binnedWidth * 4;
            for (int x = 0; x < binnedWidth; ++x, out += 4) {
                const double c =
                    std::isnan(grid[x]) ? 0.0 : std::clamp(grid[x] / (FullColourSigmas * sigma), -1.0, 1.0);
                // A difference of 2 sigma gives c = 0.5 and the bytes 46, 89, 137, the last cut
                // down from 137.5. The strongest orange is 60, 154, 255, so the bytes run blue,
                // green, red, alpha.
                const double m = std::abs(c);
                // More light in b turns orange, less turns blue; agreement stays near black (32, 24, 20).
                out[0] = static_cast<std::uint8_t>(c >= 0 ? 32 + 28 * m : 32 + 223 * m);
                out[1] = static_cast<std::uint8_t>(c >= 0 ? 24 + 130 * m : 24 + 126 * m);
                out[2] = static_cast<std::uint8_t>(c >= 0 ? 20 + 235 * m : 20 + 50 * m);
                out[3] = 255;
            }
        }
    });
    return StackDiffResult{.Preview = std::move(preview), .Gain = gain, .Sigma = sigma};
}

} // namespace halvorn
