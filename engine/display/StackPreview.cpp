#include "display/StackPreview.h"

#include "common/FloatLanes.h"
#include "display/ColourBalance.h"
#include "display/ColourRender.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace halvorn {

namespace {

// The preview's curve is fitted to every third binned pixel.
constexpr int CurveStep = 3;
constexpr std::size_t BlockLanes = 4;

// Adds one full-resolution row to the sums of the blocks across it (`blocks` blocks of `bin` samples, starting
// `spacing` samples apart), a gap (NaN, or 0 when zeroIsGap) counting as the sky: each block takes its samples in
// column order, so a block's sum is the same whichever way the blocks are gathered. Four blocks at a time, one lane
// each; compiled for AVX2 and for any x86-64, the copy chosen when the program loads.
[[gnu::target_clones("avx2", "default")]] void AddRowToSums(const float* samples, int bin, std::size_t spacing,
                                                            std::size_t blocks, float sky, bool zeroIsGap,
                                                            double* sums) {
    const std::size_t columns = static_cast<std::size_t>(bin);
    const std::size_t stride = spacing;
    std::size_t i = 0;
    for (; i + BlockLanes <= blocks; i += BlockLanes) {
        const float* first = samples + i * stride;
        Doubles4 sum;
        std::memcpy(&sum, sums + i, sizeof sum);
        for (std::size_t column = 0; column < columns; ++column) {
            const Floats4 value = {first[column], first[column + stride], first[column + 2 * stride],
                                   first[column + 3 * stride]};
            const Ints4 gap = (value != value) | (zeroIsGap ? value == 0.0f : Ints4{});
            sum = sum + __builtin_convertvector(gap ? Floats4{} + sky : value, Doubles4);
        }
        std::memcpy(sums + i, &sum, sizeof sum);
    }
    for (; i < blocks; ++i) {
        for (std::size_t column = 0; column < columns; ++column) {
            const float value = samples[i * stride + column];
            sums[i] += (std::isnan(value) || (zeroIsGap && value == 0)) ? sky : value;
        }
    }
}

} // namespace

int StackPreview::BinFor(int width, int side) {
    if (side < 1) {
        throw std::invalid_argument(
            fmt::format("A preview side of {} pixels is too small; it must be at least 1.", side));
    }
    const double bin = std::ceil(static_cast<double>(width) / side);
    if (!(bin > 1)) {
        return 1;
    }
    return bin >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(bin);
}

StackPreview::Binned StackPreview::Bin(std::span<const std::span<const float>> planes, int width, int height,
                                       std::span<const double> skies, int side, Gaps gaps, int every) {
    if (skies.size() != planes.size()) {
        throw std::invalid_argument(
            fmt::format("{} planes need as many sky levels, not {}.", planes.size(), skies.size()));
    }
    ColourBalance::CheckPlanes(planes, width, height);
    if (every < 1) {
        throw std::invalid_argument(
            fmt::format("Every {}-th binned pixel is no choice; it must be at least 1.", every));
    }
    const int bin = BinFor(width, side);
    const int fullWidth = width / bin, fullHeight = height / bin;
    Binned binned{.Planes = {},
                  .Width = fullWidth / every + (fullWidth % every != 0 ? 1 : 0),
                  .Height = fullHeight / every + (fullHeight % every != 0 ? 1 : 0),
                  .Bin = bin};
    const std::size_t spacing = static_cast<std::size_t>(bin) * static_cast<std::size_t>(every);
    const std::size_t binnedWidth = static_cast<std::size_t>(binned.Width);
    const bool zeroIsGap = gaps == Gaps::NaNOrZero;
    const double blockSize = static_cast<double>(bin) * bin;
    binned.Planes.assign(planes.size(), std::vector<float>(binnedWidth * static_cast<std::size_t>(binned.Height)));
    // The planes are binned side by side, so that no plane waits for the last rows of the one before.
    tbb::parallel_for(std::size_t{0}, planes.size(), [&](std::size_t p) {
        const std::span<const float> plane = planes[p];
        const float sky = static_cast<float>(skies[p]);
        std::vector<float>& out = binned.Planes[p];
        tbb::parallel_for(tbb::blocked_range<int>(0, binned.Height), [&](const auto& rows) {
            std::vector<double> sums(binnedWidth);
            for (int r = rows.begin(); r != rows.end(); ++r) {
                std::fill(sums.begin(), sums.end(), 0.0);
                for (int k = 0; k < bin; ++k) {
                    const int displayRow = r * every * bin + k;
                    const std::size_t rowStart =
                        static_cast<std::size_t>(height - 1 - displayRow) * static_cast<std::size_t>(width);
                    AddRowToSums(plane.data() + rowStart, bin, spacing, binnedWidth, sky, zeroIsGap, sums.data());
                }
                for (std::size_t i = 0; i < binnedWidth; ++i) {
                    out[static_cast<std::size_t>(r) * binnedWidth + i] = static_cast<float>(sums[i] / blockSize);
                }
            }
        });
    });
    return binned;
}

PreviewImage StackPreview::Render(std::span<const std::span<const float>> planes, int width, int height,
                                  std::span<const double> gains, std::span<const double> skies, int side, int level) {
    const Binned binned = Bin(planes, width, height, skies, side, Gaps::NaNOrZero);
    const std::vector<std::span<const float>> binnedPlanes(binned.Planes.begin(), binned.Planes.end());
    const Stretch::Curve curve =
        ColourRender::Curve(binnedPlanes, binned.Width, binned.Height, CurveStep, gains, skies, level);
    return PreviewImage{.Pixels = ColourRender::ToBgra(binnedPlanes, binned.Width, binned.Height, curve, gains, skies),
                        .Width = binned.Width,
                        .Height = binned.Height};
}

} // namespace halvorn
