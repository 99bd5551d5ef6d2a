#include "stacking/Resampler.h"

#include "common/FloatLanes.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace halvorn {

namespace {

constexpr int Lobes = 3;
constexpr int Taps = 2 * Lobes;
// The support starts this many pixels before the integer part of the source point.
constexpr int TapsBefore = Lobes - 1;

double Lanczos3(double x) {
    if (x == 0) {
        return 1;
    }
    if (std::abs(x) >= Lobes) {
        return 0;
    }
    const double pix = std::numbers::pi * x;
    return Lobes * std::sin(pix) * std::sin(pix / Lobes) / (pix * pix);
}

struct Tables {
    std::array<float, Resampler::KernelEntries> Kernel{};
    std::array<Resampler::WeightRow, Resampler::TableSteps + 1> Weights{};

    Tables() {
        for (int i = 0; i < Resampler::KernelEntries; ++i) {
            Kernel[i] = static_cast<float>(Lanczos3(static_cast<double>(i) / Resampler::TableSteps - Lobes));
        }
        for (int r = 0; r <= Resampler::TableSteps; ++r) {
            std::array<float, Taps> entries{};
            double sum = 0;
            for (int j = 0; j < Taps; ++j) {
                entries[j] = Kernel[r - Resampler::TableSteps * j + (Taps - 1) * Resampler::TableSteps];
                sum += entries[j];
            }
            for (int j = 0; j < Taps; ++j) {
                Weights[r][j] = static_cast<float>(entries[j] / sum);
            }
        }
    }
};

const Tables& SharedTables() {
    static const Tables tables;
    return tables;
}

// A weight row in eight lanes, the last two 0.
using PaddedRow = std::array<float, 8>;

const std::array<PaddedRow, Resampler::TableSteps + 1>& PaddedWeights() {
    static const auto padded = [] {
        std::array<PaddedRow, Resampler::TableSteps + 1> rows{};
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::copy(SharedTables().Weights[r].begin(), SharedTables().Weights[r].end(), rows[r].begin());
        }
        return rows;
    }();
    return padded;
}

// The six lanes a support row uses.
constexpr Ints8 SupportLanes = {-1, -1, -1, -1, -1, -1, 0, 0};

constexpr std::size_t PaddedTaps = PaddedRow{}.size();

// The weighted sum of a 6 x 6 support whose top left sample is `corner`: each column's rows are summed from row 0 down
// (wy[j] times the sample), each column sum is weighted by wx, and the six column terms are added as
// (c0 + c4) + (c2 + 0) and (c1 + c5) + (c3 + 0), then those two. Always this order, so the result depends neither on
// the processor nor on the thread count. The columns go in vector lanes: eight samples are read from each row (all
// must be readable) and the two beyond the support are dropped, as a NaN there must not count.
[[gnu::always_inline]] inline float SupportSum(const float* corner, std::size_t stride, const PaddedRow& wx,
                                               const Resampler::WeightRow& wy) {
    Floats8 columns = wy[0] * *FloatsAt(corner);
#pragma GCC unroll 5
    for (int j = 1; j < Taps; ++j) {
        columns = columns + wy[j] * *FloatsAt(corner + static_cast<std::size_t>(j) * stride);
    }
    const Floats8 products = *FloatsAt(wx.data()) * columns;
    const Floats8 terms = reinterpret_cast<Floats8>(reinterpret_cast<Ints8>(products) & SupportLanes);
    const Floats4 halves =
        __builtin_shufflevector(terms, terms, 0, 1, 2, 3) + __builtin_shufflevector(terms, terms, 4, 5, 6, 7);
    const Floats4 pairs = halves + __builtin_shufflevector(halves, halves, 2, 3, 2, 3);
    return pairs[0] + pairs[1];
}

// SupportSum of a support at the very end of the samples, whose eight-sample rows would read past them: the support
// is copied out first.
[[gnu::noinline]] float SupportSumAtEnd(const float* corner, std::size_t stride, const PaddedRow& wx,
                                        const Resampler::WeightRow& wy) {
    std::array<float, Taps * PaddedTaps> copy{};
    for (int j = 0; j < Taps; ++j) {
        std::copy_n(corner + static_cast<std::size_t>(j) * stride, Taps, copy.begin() + j * PaddedTaps);
    }
    return SupportSum(copy.data(), PaddedTaps, wx, wy);
}

// Adding and taking away 1.5 x 2^52 rounds a double below 2^51 to the nearest integer, halves to even.
constexpr double RoundingShift = 6755399441055744.0;

// Where four consecutive output pixels take their samples: whole source pixel, weight rows, and whether the
// support lies inside the source.
struct PixelSources {
    std::array<std::int32_t, 4> X{};
    std::array<std::int32_t, 4> Y{};
    std::array<std::int32_t, 4> WeightX{};
    std::array<std::int32_t, 4> WeightY{};
    std::array<float, 4> FractionX{};
    std::array<float, 4> FractionY{};
    std::array<std::int64_t, 4> Inside{};
};

// The source points of output pixels x ... x + 3 of a row, as Apply computes them: (M00 x + M01 y) + Br. A point is
// inside when 2 <= s < size - 3 on both axes (floor(s) >= 2 and floor(s) + 3 < size); NaN fails. Inside,
// truncation is the floor; outside, the point is moved to 2 so that no conversion leaves the int range.
[[gnu::always_inline]] inline PixelSources SourcesOf(double x, double m00, double m10, double rowX, double rowY,
                                                     double br, double bi, int width, int height) {
    const Doubles4 xs = {x, x + 1, x + 2, x + 3};
    const Doubles4 sx = m00 * xs + rowX + br;
    const Doubles4 sy = m10 * xs + rowY + bi;
    const Longs4 inside = (sx >= TapsBefore) & (sx < width - Lobes) & (sy >= TapsBefore) & (sy < height - Lobes);
    const Doubles4 cx = inside ? sx : Doubles4{} + TapsBefore;
    const Doubles4 cy = inside ? sy : Doubles4{} + TapsBefore;
    const Ints4 ix = __builtin_convertvector(cx, Ints4);
    const Ints4 iy = __builtin_convertvector(cy, Ints4);
    const Doubles4 fx = cx - __builtin_convertvector(ix, Doubles4);
    const Doubles4 fy = cy - __builtin_convertvector(iy, Doubles4);
    // Written out lane by lane, not through a helper: a vector handed to a function that is not inlined would be
    // passed differently by the AVX2 copy of the caller and the plain copy of the callee.
    const Ints4 weightX = __builtin_convertvector(fx * Resampler::TableSteps + RoundingShift - RoundingShift, Ints4);
    const Ints4 weightY = __builtin_convertvector(fy * Resampler::TableSteps + RoundingShift - RoundingShift, Ints4);
    const Floats4 fractionX = __builtin_convertvector(fx, Floats4);
    const Floats4 fractionY = __builtin_convertvector(fy, Floats4);
    PixelSources sources;
    for (int k = 0; k < 4; ++k) {
        sources.X[k] = ix[k];
        sources.Y[k] = iy[k];
        sources.WeightX[k] = weightX[k];
        sources.WeightY[k] = weightY[k];
        sources.FractionX[k] = fractionX[k];
        sources.FractionY[k] = fractionY[k];
        sources.Inside[k] = inside[k];
    }
    return sources;
}

// Resampler::Row's pixels; compiled for AVX2 and for any x86-64, the copy chosen when the program loads.
[[gnu::target_clones("avx2", "default")]] void DrawRow(std::span<const float> source, int width, int height,
                                                       const SimilarityTransform& sourceMap, int y, int x0, int count,
                                                       float undershoot, float* out) {
    const double m00 = sourceMap.M00(), m01 = sourceMap.M01(), m10 = sourceMap.M10(), m11 = sourceMap.M11();
    const double rowX = m01 * y;
    const double rowY = m11 * y;
    const auto& weights = SharedTables().Weights;
    const auto& padded = PaddedWeights();
    const std::size_t stride = static_cast<std::size_t>(width);
    const float* samples = source.data();
    for (int i = 0; i < count; i += 4) {
        const PixelSources sources =
            SourcesOf(static_cast<double>(x0) + i, m00, m10, rowX, rowY, sourceMap.Br, sourceMap.Bi, width, height);
        for (int k = 0; k < std::min(4, count - i); ++k) {
            if (!sources.Inside[k]) {
                out[i + k] = std::numeric_limits<float>::quiet_NaN();
                continue;
            }
            const std::size_t ix = static_cast<std::size_t>(sources.X[k]);
            const std::size_t iy = static_cast<std::size_t>(sources.Y[k]);
            const std::size_t first = (iy - TapsBefore) * stride + ix - TapsBefore;
            const PaddedRow& wx = padded[static_cast<std::size_t>(sources.WeightX[k])];
            const Resampler::WeightRow& wy = weights[static_cast<std::size_t>(sources.WeightY[k])];
            float value = first + (Taps - 1) * stride + PaddedTaps <= source.size()
                              ? SupportSum(samples + first, stride, wx, wy)
                              : SupportSumAtEnd(samples + first, stride, wx, wy);
            const float* nearest = samples + iy * stride + ix;
            const float a = nearest[0], b = nearest[1], c = nearest[stride], d = nearest[stride + 1];
            const float floor = value + undershoot;
            if (a > floor && b > floor && c > floor && d > floor) {
                const float top = a + (b - a) * sources.FractionX[k];
                const float bottom = c + (d - c) * sources.FractionX[k];
                value = top + (bottom - top) * sources.FractionY[k];
            }
            out[i + k] = value;
        }
    }
}

} // namespace

std::span<const float, Resampler::KernelEntries> Resampler::Kernel() {
    return SharedTables().Kernel;
}

std::span<const Resampler::WeightRow, Resampler::TableSteps + 1> Resampler::Weights() {
    return SharedTables().Weights;
}

SimilarityTransform Resampler::SourceOf(const SimilarityTransform& transform, double dx, double dy) {
    SimilarityTransform inverse = transform.Inverse();
    inverse.Br -= dx;
    inverse.Bi -= dy;
    return inverse;
}

void Resampler::Row(std::span<const float> source, int width, int height, const SimilarityTransform& sourceMap, int y,
                    int x0, int count, float undershoot, std::span<float> destination, std::size_t destinationIndex) {
    assert(source.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    assert(destination.size() >= destinationIndex + static_cast<std::size_t>(count));
    DrawRow(source, width, height, sourceMap, y, x0, count, undershoot, destination.data() + destinationIndex);
}

void Resampler::ResampleRows(std::span<const float> source, int width, int height, const SimilarityTransform& sourceMap,
                             int firstRow, int rows, int x0, int count, float undershoot,
                             std::span<float> destination) {
    assert(destination.size() >= static_cast<std::size_t>(rows) * static_cast<std::size_t>(count));
    tbb::parallel_for(tbb::blocked_range<int>(0, rows), [&](const tbb::blocked_range<int>& range) {
        for (int r = range.begin(); r != range.end(); ++r) {
            Row(source, width, height, sourceMap, firstRow + r, x0, count, undershoot, destination,
                static_cast<std::size_t>(r) * static_cast<std::size_t>(count));
        }
    });
}

} // namespace halvorn
