#include "stacking/Resampler.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <emmintrin.h>
#include <xmmintrin.h>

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

// The weight row of a fraction: fraction x 1024 rounded to the nearest integer, halves to even (the processor's
// own rounding, without a library call in the inner loop).
std::size_t WeightRowOf(double fraction) {
    return static_cast<std::size_t>(_mm_cvtsd_si32(_mm_set_sd(fraction * Resampler::TableSteps)));
}

// Two consecutive floats in the low half of a vector (a 64-bit load that needs no alignment).
__m128 PairAt(const float* at) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
}

// Columns 4 and 5 of a support: the sum over the rows j of wy[j] (wx[4] v[j][4] + wx[5] v[j][5]), added from
// row 0 on. The six row terms do not depend on each other, so they are made four and two at a time; only their sum
// runs one by one, in the order a plain loop adds them, so the result is the plain loop's to the bit.
float LastColumns(const float* corner, std::size_t stride, const Resampler::WeightRow& wx,
                  const Resampler::WeightRow& wy) {
    const auto rowPair = [corner, stride](int j) { return PairAt(corner + static_cast<std::size_t>(j) * stride + 4); };
    const __m128 wxPair = _mm_movelh_ps(PairAt(wx.data() + 4), PairAt(wx.data() + 4));
    // Lanes (row j column 4, row j column 5, row j + 1 column 4, row j + 1 column 5), times their column weights.
    const __m128 rows01 = _mm_mul_ps(wxPair, _mm_movelh_ps(rowPair(0), rowPair(1)));
    const __m128 rows23 = _mm_mul_ps(wxPair, _mm_movelh_ps(rowPair(2), rowPair(3)));
    const __m128 rows45 = _mm_mul_ps(wxPair, _mm_movelh_ps(rowPair(4), rowPair(5)));
    // Column 4's products plus column 5's, row by row.
    const __m128 sums0123 = _mm_add_ps(_mm_shuffle_ps(rows01, rows23, _MM_SHUFFLE(2, 0, 2, 0)),
                                       _mm_shuffle_ps(rows01, rows23, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128 sums45 = _mm_add_ps(_mm_shuffle_ps(rows45, rows45, _MM_SHUFFLE(2, 0, 2, 0)),
                                     _mm_shuffle_ps(rows45, rows45, _MM_SHUFFLE(3, 1, 3, 1)));
    std::array<float, 8> terms{};
    _mm_storeu_ps(terms.data(), _mm_mul_ps(_mm_loadu_ps(wy.data()), sums0123));
    _mm_storeu_ps(terms.data() + 4, _mm_mul_ps(PairAt(wy.data() + 4), sums45));
    float last = 0;
    for (int j = 0; j < Taps; ++j) {
        last += terms[j];
    }
    return last;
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
    const double m00 = sourceMap.M00(), m01 = sourceMap.M01(), m10 = sourceMap.M10(), m11 = sourceMap.M11();
    // As Apply computes it: (M00 x + M01 y) + Br.
    const double rowX = m01 * y;
    const double rowY = m11 * y;
    const double br = sourceMap.Br, bi = sourceMap.Bi;
    const auto& weights = SharedTables().Weights;
    const std::size_t stride = static_cast<std::size_t>(width);
    const float* samples = source.data();
    float* out = destination.data() + destinationIndex;
    for (int i = 0; i < count; ++i) {
        const double x = static_cast<double>(x0) + i;
        const double sx = m00 * x + rowX + br;
        const double sy = m10 * x + rowY + bi;
        // floor(s) >= 2 and floor(s) + 3 < size hold exactly when 2 <= s < size - 3; NaN fails both, and a point
        // beyond the int range is outside. Inside, truncation is the floor.
        if (!(sx >= TapsBefore && sx < width - Lobes && sy >= TapsBefore && sy < height - Lobes)) {
            out[i] = std::numeric_limits<float>::quiet_NaN();
            continue;
        }
        const std::int64_t ix = static_cast<std::int64_t>(sx);
        const std::int64_t iy = static_cast<std::int64_t>(sy);
        const double fx = sx - static_cast<double>(ix);
        const double fy = sy - static_cast<double>(iy);
        const WeightRow& wx = weights[WeightRowOf(fx)];
        const WeightRow& wy = weights[WeightRowOf(fy)];
        const float* corner =
            samples + static_cast<std::size_t>(iy - TapsBefore) * stride + static_cast<std::size_t>(ix - TapsBefore);
        // Four of the six columns in one vector, the last two in LastColumns: each row's weighted sum of its first
        // four columns is added up across the rows in the vector and summed at the end. Always the same order, so
        // the result does not depend on where or on how many threads the row runs.
        const __m128 wxFirst = _mm_loadu_ps(wx.data());
        __m128 first = _mm_setzero_ps();
#pragma GCC unroll 6
        for (int j = 0; j < Taps; ++j) {
            const __m128 weight = _mm_set1_ps(wy[j]);
            const __m128 row = _mm_loadu_ps(corner + static_cast<std::size_t>(j) * stride);
            first = _mm_add_ps(first, _mm_mul_ps(weight, _mm_mul_ps(wxFirst, row)));
        }
        const __m128 pairs = _mm_add_ps(first, _mm_movehl_ps(first, first));
        float value =
            _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1))) + LastColumns(corner, stride, wx, wy);
        const float* nearest = samples + static_cast<std::size_t>(iy) * stride + static_cast<std::size_t>(ix);
        const float a = nearest[0], b = nearest[1], c = nearest[stride], d = nearest[stride + 1];
        const float floor = value + undershoot;
        if (a > floor && b > floor && c > floor && d > floor) {
            const float ffx = static_cast<float>(fx);
            const float ffy = static_cast<float>(fy);
            const float top = a + (b - a) * ffx;
            const float bottom = c + (d - c) * ffx;
            value = top + (bottom - top) * ffy;
        }
        out[i] = value;
    }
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
