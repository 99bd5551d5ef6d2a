#include "stacking/Resampler.h"

#include "common/FloatLanes.h"
#include "common/Lanczos3.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace halvorn {

namespace {

constexpr int Lobes = Lanczos3Reach;
constexpr int Taps = 2 * Lobes;
// The support starts this many pixels before the integer part of the source point.
constexpr int TapsBefore = Lobes - 1;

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

using PaddedTable = std::array<PaddedRow, Resampler::TableSteps + 1>;

const PaddedTable& PaddedWeights() {
    static const auto padded = [] {
        PaddedTable rows{};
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
                                               const PaddedRow& wy) {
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
                                        const PaddedRow& wy) {
    std::array<float, Taps * PaddedTaps> copy{};
    for (int j = 0; j < Taps; ++j) {
        std::copy_n(corner + static_cast<std::size_t>(j) * stride, Taps, copy.begin() + j * PaddedTaps);
    }
    return SupportSum(copy.data(), PaddedTaps, wx, wy);
}

// Adding and taking away 1.5 x 2^52 rounds a double below 2^51 to the nearest integer, halves to even.
constexpr double RoundingShift = 6755399441055744.0;

// Where four consecutive output pixels take their samples, in vector lanes: whole source pixel, weight rows,
// fractions, and whether the support lies inside the source (all bits set).
struct SourceLanes {
    Ints4 X, Y, WeightX, WeightY;
    Floats4 FractionX, FractionY;
    Longs4 Inside;
};

// One output row's map into the source: the terms of the transform that stay the same along the row, and the
// source's size.
struct RowMap {
    double M00, M10;    // the source's steps per output column
    double RowX, RowY;  // M01 y and M11 y of the row
    double Br, Bi;      // the transform's offset
    int Width, Height;  // of the source
};

RowMap MapOfRow(const Resampler::Source& source, int y) {
    const SimilarityTransform& map = source.Map;
    return {.M00 = map.M00(),
            .M10 = map.M10(),
            .RowX = map.M01() * y,
            .RowY = map.M11() * y,
            .Br = map.Br,
            .Bi = map.Bi,
            .Width = source.Width,
            .Height = source.Height};
}

// The source points of output pixels x ... x + 3 of a row, as Apply computes them: (M00 x + M01 y) + Br. A point is
// inside when 2 <= s < size - 3 on both axes (floor(s) >= 2 and floor(s) + 3 < size); NaN fails. Inside,
// truncation is the floor; outside, the point is moved to 2 so that no conversion leaves the int range.
[[gnu::always_inline]] inline SourceLanes SourcesOf(double x, const RowMap& row) {
    const Doubles4 xs = {x, x + 1, x + 2, x + 3};
    const Doubles4 sx = row.M00 * xs + row.RowX + row.Br;
    const Doubles4 sy = row.M10 * xs + row.RowY + row.Bi;
    const Longs4 inside =
        (sx >= TapsBefore) & (sx < row.Width - Lobes) & (sy >= TapsBefore) & (sy < row.Height - Lobes);
    const Doubles4 cx = inside ? sx : Doubles4{} + TapsBefore;
    const Doubles4 cy = inside ? sy : Doubles4{} + TapsBefore;
    const Ints4 ix = __builtin_convertvector(cx, Ints4);
    const Ints4 iy = __builtin_convertvector(cy, Ints4);
    const Doubles4 fx = cx - __builtin_convertvector(ix, Doubles4);
    const Doubles4 fy = cy - __builtin_convertvector(iy, Doubles4);
    return {.X = ix,
            .Y = iy,
            .WeightX = __builtin_convertvector(fx * Resampler::TableSteps + RoundingShift - RoundingShift, Ints4),
            .WeightY = __builtin_convertvector(fy * Resampler::TableSteps + RoundingShift - RoundingShift, Ints4),
            .FractionX = __builtin_convertvector(fx, Floats4),
            .FractionY = __builtin_convertvector(fy, Floats4),
            .Inside = inside};
}

// Output pixel k of four drawn alone: its support summed by SupportSum, then the undershoot guard.
[[gnu::always_inline]] inline float DrawPixel(std::span<const float> source, std::size_t stride,
                                              const PaddedTable& padded, const SourceLanes& sources, int k,
                                              float undershoot) {
    if (!sources.Inside[k]) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    const float* samples = source.data();
    const std::size_t ix = static_cast<std::size_t>(sources.X[k]);
    const std::size_t iy = static_cast<std::size_t>(sources.Y[k]);
    const std::size_t first = (iy - TapsBefore) * stride + ix - TapsBefore;
    const PaddedRow& wx = padded[static_cast<std::size_t>(sources.WeightX[k])];
    const PaddedRow& wy = padded[static_cast<std::size_t>(sources.WeightY[k])];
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
    return value;
}

constexpr int GroupSize = 8;

// Turns the lanes' order round (the helpers take references: a vector passed by value would be passed differently by
// the two compiled copies).
template <typename Lanes> [[gnu::always_inline]] inline void Reverse(Lanes& lanes) {
    lanes = __builtin_shufflevector(lanes, lanes, 7, 6, 5, 4, 3, 2, 1, 0);
}

// Whether any lane has a bit set.
[[gnu::always_inline]] inline bool AnyBits(const Ints8& lanes) {
    const Ints4 half =
        __builtin_shufflevector(lanes, lanes, 0, 1, 2, 3) | __builtin_shufflevector(lanes, lanes, 4, 5, 6, 7);
    const Ints4 quarter = half | __builtin_shufflevector(half, half, 2, 3, 2, 3);
    return (quarter[0] | quarter[1]) != 0;
}

// Eight neighbouring output pixels whose supports sit side by side in the source: their whole source columns are
// consecutive (left to right, or right to left for a frame turned half round) and their whole source rows differ by
// at most one. Such a group is drawn with one pixel per vector lane; lane k holds the pixel whose source column is
// Column + k, so a reversed group's lanes run from its last pixel to its first.
struct Group {
    bool Fits;
    bool Reversed;
    bool Mixed; // some lanes read one row lower
    std::size_t Column;
    std::size_t Row;
    Ints8 Lower;
    Ints8 WeightX, WeightY;
    Floats8 FractionX, FractionY;
};

[[gnu::always_inline]] inline Group GroupOf(const SourceLanes& left, const SourceLanes& right) {
    Group group{};
    const Longs4 inside = left.Inside & right.Inside;
    if (!(inside[0] & inside[1] & inside[2] & inside[3])) {
        return group;
    }
    const Ints8 xs = __builtin_shufflevector(left.X, right.X, 0, 1, 2, 3, 4, 5, 6, 7);
    const Ints8 ys = __builtin_shufflevector(left.Y, right.Y, 0, 1, 2, 3, 4, 5, 6, 7);
    constexpr Ints8 steps = {0, 1, 2, 3, 4, 5, 6, 7};
    const Ints8 offsets = xs - xs[0];
    group.Reversed = AnyBits(offsets ^ steps);
    if (group.Reversed && AnyBits(offsets + steps)) {
        return group;
    }
    Ints8 top = ys < __builtin_shufflevector(ys, ys, 4, 5, 6, 7, 0, 1, 2, 3)
                    ? ys
                    : __builtin_shufflevector(ys, ys, 4, 5, 6, 7, 0, 1, 2, 3);
    top = top < __builtin_shufflevector(top, top, 2, 3, 0, 1, 6, 7, 4, 5)
              ? top
              : __builtin_shufflevector(top, top, 2, 3, 0, 1, 6, 7, 4, 5);
    top = top < __builtin_shufflevector(top, top, 1, 0, 3, 2, 5, 4, 7, 6)
              ? top
              : __builtin_shufflevector(top, top, 1, 0, 3, 2, 5, 4, 7, 6);
    const Ints8 below = ys - top;
    if (AnyBits(below & ~1)) {
        return group;
    }
    group.Fits = true;
    group.Mixed = AnyBits(below);
    group.Row = static_cast<std::size_t>(top[0]);
    group.Lower = -below;
    group.WeightX = __builtin_shufflevector(left.WeightX, right.WeightX, 0, 1, 2, 3, 4, 5, 6, 7);
    group.WeightY = __builtin_shufflevector(left.WeightY, right.WeightY, 0, 1, 2, 3, 4, 5, 6, 7);
    group.FractionX = __builtin_shufflevector(left.FractionX, right.FractionX, 0, 1, 2, 3, 4, 5, 6, 7);
    group.FractionY = __builtin_shufflevector(left.FractionY, right.FractionY, 0, 1, 2, 3, 4, 5, 6, 7);
    if (group.Reversed) {
        Reverse(group.Lower);
        Reverse(group.WeightX);
        Reverse(group.WeightY);
        Reverse(group.FractionX);
        Reverse(group.FractionY);
    }
    group.Column = static_cast<std::size_t>(group.Reversed ? xs[GroupSize - 1] : xs[0]);
    return group;
}

// Entry j of the weight rows picked for each lane, in lane order: the eight rows are transposed in registers.
struct LaneWeights {
    std::array<Floats8, Taps> Entry;
};

[[gnu::always_inline]] inline LaneWeights WeightsOfLanes(const PaddedTable& padded, const Ints8& rows) {
    std::array<Floats8, GroupSize> r;
#pragma GCC unroll 8
    for (int k = 0; k < GroupSize; ++k) {
        r[k] = *FloatsAt(padded[static_cast<std::size_t>(rows[k])].data());
    }
    std::array<Floats8, GroupSize> t, u;
#pragma GCC unroll 8
    for (int k = 0; k < GroupSize; k += 2) {
        t[k] = __builtin_shufflevector(r[k], r[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[k + 1] = __builtin_shufflevector(r[k], r[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
#pragma GCC unroll 8
    for (int k = 0; k < GroupSize; k += 4) {
        u[k] = __builtin_shufflevector(t[k], t[k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        u[k + 1] = __builtin_shufflevector(t[k], t[k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        u[k + 2] = __builtin_shufflevector(t[k + 1], t[k + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        u[k + 3] = __builtin_shufflevector(t[k + 1], t[k + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
    LaneWeights weights;
#pragma GCC unroll 8
    for (int j = 0; j < 4; ++j) {
        weights.Entry[j] = __builtin_shufflevector(u[j], u[j + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    }
#pragma GCC unroll 8
    for (int j = 4; j < Taps; ++j) {
        weights.Entry[j] = __builtin_shufflevector(u[j - 4], u[j], 4, 5, 6, 7, 12, 13, 14, 15);
    }
    return weights;
}

// The eight pixels of a group, each computed exactly as DrawPixel computes it (the same products and sums in the
// same order), so a pixel has the same bits whichever way it is drawn.
template <bool Mixed>
[[gnu::always_inline]] inline void DrawGroup(const float* samples, std::size_t stride, const PaddedTable& padded,
                                             const Group& group, float undershoot, float* out) {
    const LaneWeights wx = WeightsOfLanes(padded, group.WeightX);
    const LaneWeights wy = WeightsOfLanes(padded, group.WeightY);
    const float* corner = samples + (group.Row - TapsBefore) * stride + group.Column - TapsBefore;
    // Column i of each lane's support, rows 0 ... 5, its four nearest samples kept for the guard.
    std::array<Floats8, Taps> products;
    Floats8 a{}, b{}, c{}, d{};
#pragma GCC unroll 8
    for (int i = 0; i < Taps; ++i) {
        constexpr int readRows = Mixed ? Taps + 1 : Taps;
        std::array<Floats8, readRows> rows;
#pragma GCC unroll 8
        for (int j = 0; j < readRows; ++j) {
            rows[j] = *FloatsAt(corner + static_cast<std::size_t>(j) * stride + static_cast<std::size_t>(i));
        }
        std::array<Floats8, Taps> support;
#pragma GCC unroll 8
        for (int j = 0; j < Taps; ++j) {
            if constexpr (Mixed) {
                support[j] = group.Lower ? rows[j + 1] : rows[j];
            } else {
                support[j] = rows[j];
            }
        }
        Floats8 column = wy.Entry[0] * support[0];
#pragma GCC unroll 8
        for (int j = 1; j < Taps; ++j) {
            column = column + wy.Entry[j] * support[j];
        }
        products[i] = wx.Entry[i] * column;
        if (i == TapsBefore) {
            a = support[TapsBefore];
            c = support[TapsBefore + 1];
        } else if (i == TapsBefore + 1) {
            b = support[TapsBefore];
            d = support[TapsBefore + 1];
        }
    }
    const Floats8 zero{};
    Floats8 value =
        ((products[0] + products[4]) + (products[2] + zero)) + ((products[1] + products[5]) + (products[3] + zero));
    const Floats8 floor = value + undershoot;
    const Ints8 flat = (a > floor) & (b > floor) & (c > floor) & (d > floor);
    const Floats8 top = a + (b - a) * group.FractionX;
    const Floats8 bottom = c + (d - c) * group.FractionX;
    value = flat ? top + (bottom - top) * group.FractionY : value;
    if (group.Reversed) {
        Reverse(value);
    }
    *FloatsAt(out) = value;
}

// Resampler::Row's pixels, eight at a time where their supports sit side by side, else one by one; compiled for
// AVX2 and for any x86-64, the copy chosen when the program loads.
[[gnu::target_clones("avx2", "default")]] void DrawRow(const Resampler::Source& from, int y, int x0, int count,
                                                       float* out) {
    const RowMap row = MapOfRow(from, y);
    const std::span<const float> source = from.Samples;
    const float undershoot = from.Undershoot;
    const std::size_t stride = static_cast<std::size_t>(from.Width);
    const PaddedTable& padded = PaddedWeights();
    int i = 0;
    for (; i + GroupSize <= count; i += GroupSize) {
        const double x = static_cast<double>(x0) + i;
        const SourceLanes left = SourcesOf(x, row);
        const SourceLanes right = SourcesOf(x + 4, row);
        const Group group = GroupOf(left, right);
        if (group.Fits && group.Mixed) {
            DrawGroup<true>(source.data(), stride, padded, group, undershoot, out + i);
        } else if (group.Fits) {
            DrawGroup<false>(source.data(), stride, padded, group, undershoot, out + i);
        } else {
            for (int k = 0; k < 4; ++k) {
                out[i + k] = DrawPixel(source, stride, padded, left, k, undershoot);
                out[i + 4 + k] = DrawPixel(source, stride, padded, right, k, undershoot);
            }
        }
    }
    for (; i < count; i += 4) {
        const SourceLanes sources = SourcesOf(static_cast<double>(x0) + i, row);
        for (int k = 0; k < std::min(4, count - i); ++k) {
            out[i + k] = DrawPixel(source, stride, padded, sources, k, undershoot);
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

void Resampler::Row(const Source& source, int y, int x0, int count, std::span<float> destination,
                    std::size_t destinationIndex) {
    assert(source.Samples.size() >= static_cast<std::size_t>(source.Width) * static_cast<std::size_t>(source.Height));
    assert(destination.size() >= destinationIndex + static_cast<std::size_t>(count));
    DrawRow(source, y, x0, count, destination.data() + destinationIndex);
}

void Resampler::ResampleRows(const Source& source, int firstRow, int rows, int x0, int count,
                             std::span<float> destination) {
    assert(destination.size() >= static_cast<std::size_t>(rows) * static_cast<std::size_t>(count));
    tbb::parallel_for(tbb::blocked_range<int>(0, rows), [&](const tbb::blocked_range<int>& range) {
        for (int r = range.begin(); r != range.end(); ++r) {
            Row(source, firstRow + r, x0, count, destination,
                static_cast<std::size_t>(r) * static_cast<std::size_t>(count));
        }
    });
}

} // namespace halvorn
