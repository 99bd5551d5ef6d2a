#include "measure/StarProfile.h"

#include "common/NanOrder.h"
#include "measure/DataPlane.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace halvorn {

namespace {

constexpr std::int64_t LargestPictureSide = 16384; // display pixels
constexpr double GreyGamma = 0.6;                  // lifts the faint wings so they show beside the core
constexpr double SmallestRange = 1e-9;
constexpr double Opaque = 255;

// The indices of the stars the weighted shape pass kept, brightest first (equal fluxes keep their list order).
std::vector<std::size_t> Candidates(std::span<const Star> stars, int starCount) {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < stars.size(); ++i) {
        if (!std::isnan(stars[i].WEllip)) {
            indices.push_back(i);
        }
    }
    std::stable_sort(indices.begin(), indices.end(),
                     [&](std::size_t a, std::size_t b) { return NanOrder::Less(stars[b].Flux, stars[a].Flux); });
    indices.resize(std::min(indices.size(), static_cast<std::size_t>(starCount)));
    return indices;
}

// Copies the n x n cut-out centred on (column, row) with the picture's highest row first, as it is displayed.
// False when a sample is not a finite number: one NaN would spoil every stacked pixel it lands on.
bool CutOut(const DataPlane& plane, int column, int row, int halfSize, std::vector<double>& cut) {
    const int n = 2 * halfSize + 1;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const double value = plane.At(column - halfSize + j, row + halfSize - i);
            if (!std::isfinite(value)) {
                return false;
            }
            cut[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)] = value;
        }
    }
    return true;
}

PreviewImage Render(const std::vector<double>& sum, int n, int factor) {
    const auto [lowest, highest] = std::minmax_element(sum.begin(), sum.end());
    const double lo = *lowest;
    const double range = std::max(SmallestRange, *highest - lo);
    std::vector<std::uint8_t> greys(sum.size());
    for (std::size_t i = 0; i < sum.size(); ++i) {
        // Nearest integer with halves to even: the default rounding mode, which the program never changes.
        const double grey = std::nearbyint(Opaque * std::pow((sum[i] - lo) / range, GreyGamma));
        greys[i] = static_cast<std::uint8_t>(std::clamp(grey, 0.0, Opaque));
    }
    const int side = n * factor;
    PreviewImage picture{
        .Pixels = std::vector<std::uint8_t>(static_cast<std::size_t>(side) * side * 4), .Width = side, .Height = side};
    std::uint8_t* out = picture.Pixels.data();
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const std::uint8_t grey = greys[static_cast<std::size_t>(row / factor) * static_cast<std::size_t>(n) +
                                            static_cast<std::size_t>(column / factor)];
            *out++ = grey; // blue
            *out++ = grey; // green
            *out++ = grey; // red
            *out++ = static_cast<std::uint8_t>(Opaque);
        }
    }
    return picture;
}

} // namespace

std::string StarProfileStack::ToString() const {
    return fmt::format("StarProfileStack({} Count={})", Picture.ToString(), Count);
}

StarProfileStack StarProfile::Stack(const FitsImage& image, std::span<const Star> stars, int halfSize, int factor,
                                    int starCount) {
    if (halfSize < 0 || factor < 1 || starCount < 0) {
        throw std::invalid_argument("A star profile needs a half size and a star count of 0 or more and a factor of "
                                    "1 or more");
    }
    const std::int64_t side64 = (2 * static_cast<std::int64_t>(halfSize) + 1) * factor;
    if (side64 > LargestPictureSide) {
        throw std::invalid_argument(fmt::format("A star profile picture of {} pixels square is too large", side64));
    }
    const DataPlane plane = DataPlane::Of(image);
    const int n = 2 * halfSize + 1;
    const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    std::vector<double> sum(cells, 0.0);
    std::vector<double> cut(cells);
    std::vector<double> sorted(cells);
    int count = 0;
    for (const std::size_t index : Candidates(stars, starCount)) {
        const Star& star = stars[index];
        const double cx = std::nearbyint(star.X);
        const double cy = std::nearbyint(star.Y);
        // Written so that a NaN centre fails too.
        if (!(cx - halfSize >= 0 && cx + halfSize < plane.Width && cy - halfSize >= 0 &&
              cy + halfSize < plane.Height)) {
            continue;
        }
        if (!CutOut(plane, static_cast<int>(cx), static_cast<int>(cy), halfSize, cut)) {
            continue;
        }
        // n x n is odd, so the median is the middle element.
        std::copy(cut.begin(), cut.end(), sorted.begin());
        const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(cells / 2);
        std::nth_element(sorted.begin(), middle, sorted.end());
        const double median = *middle;
        double peak = 0;
        for (double& value : cut) {
            value -= median;
            peak = std::max(peak, value);
        }
        if (peak > 0) {
            for (std::size_t i = 0; i < cells; ++i) {
                sum[i] += cut[i] / peak;
            }
            ++count;
        }
    }
    if (count == 0) {
        return StarProfileStack{.Picture = PreviewImage{.Pixels = {0, 0, 0, 0}, .Width = 1, .Height = 1}, .Count = 0};
    }
    return StarProfileStack{.Picture = Render(sum, n, factor), .Count = count};
}

} // namespace halvorn
