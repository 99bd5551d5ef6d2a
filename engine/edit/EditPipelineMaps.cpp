#include "edit/EditPipeline.h"

#include "common/FloatLanes.h"
#include "pictures/FloatBuffer.h"
#include "pictures/FrameAllocation.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

namespace halvorn {

namespace {

constexpr int Lanes = 8;          // float lanes of the smoothing rows
constexpr double Empty = 0.00001; // a stretched luminance at or below this is an empty pixel
constexpr int ToneMaskPasses = 5; // smoothing passes of the tone mask, steps 1, 2, 4, 8, 16
constexpr int CoreTintPasses = 5; // smoothing passes that spread a star's colour into its core
// The upper end of the shadow lift: the double value of 1 - 0.67, one unit in the last place below 0.33.
constexpr double ShadowTop = 1 - 0.67;

double Clamp01(double x) {
    return x > 0 ? (x < 1 ? x : 1.0) : 0.0;
}

double S(double x) {
    return RenderPlan::Smooth(x);
}

template <typename Body> void ForRows(int height, Body body) {
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        for (int row = rows.begin(); row != rows.end(); ++row) {
            body(row);
        }
    });
}

// One output row of a B3-spline pass with holes of s: the five rows above and below (edges repeated) down the
// column into `column`, then along it into `to`, eight columns at a time. Compiled for AVX2 and for any x86-64;
// each lane is computed as the single columns are, so both copies give the same bits.
[[gnu::target_clones("avx2", "default")]] void SmoothRow(const float* far0, const float* near0, const float* centre,
                                                         const float* near1, const float* far1, float* column,
                                                         float* to, int width, int s) {
    int x = 0;
    for (; x + Lanes <= width; x += Lanes) {
        *FloatsAt(column + x) = 0.0625f * (*FloatsAt(far0 + x) + *FloatsAt(far1 + x)) +
                                0.25f * (*FloatsAt(near0 + x) + *FloatsAt(near1 + x)) + 0.375f * *FloatsAt(centre + x);
    }
    for (; x < width; ++x) {
        column[x] = 0.0625f * (far0[x] + far1[x]) + 0.25f * (near0[x] + near1[x]) + 0.375f * centre[x];
    }
    const auto edge = [&](int i) {
        const auto at = [&](int j) { return column[std::clamp(j, 0, width - 1)]; };
        to[i] = 0.0625f * (at(i - 2 * s) + at(i + 2 * s)) + 0.25f * (at(i - s) + at(i + s)) + 0.375f * column[i];
    };
    // The inner columns need no clamping.
    const int innerStart = std::min(2 * s, width);
    const int innerEnd = std::max(innerStart, width - 2 * s);
    for (x = 0; x < innerStart; ++x) {
        edge(x);
    }
    for (; x + Lanes <= innerEnd; x += Lanes) {
        const float* c = column + x;
        *FloatsAt(to + x) = 0.0625f * (*FloatsAt(c - 2 * s) + *FloatsAt(c + 2 * s)) +
                            0.25f * (*FloatsAt(c - s) + *FloatsAt(c + s)) + 0.375f * *FloatsAt(c);
    }
    for (; x < innerEnd; ++x) {
        to[x] = 0.0625f * (column[x - 2 * s] + column[x + 2 * s]) + 0.25f * (column[x - s] + column[x + s]) +
                0.375f * column[x];
    }
    for (; x < width; ++x) {
        edge(x);
    }
}

// One B3-spline pass with holes of `step` from `in` into `out`; edges repeat. Each output row is smoothed down its
// column into a row of scratch first and then along that row, so no full-size intermediate plane is written: the
// renders' maps are large, and a full-size plane costs a page-fault pass and two more trips through memory.
void SmoothInto(std::span<const float> in, std::span<float> out, int width, int height, int step) {
    const int s = std::max(1, step);
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        std::vector<float> column(static_cast<std::size_t>(width));
        const auto row = [&](int i) {
            return in.data() + static_cast<std::size_t>(std::clamp(i, 0, height - 1)) * width;
        };
        for (int y = rows.begin(); y != rows.end(); ++y) {
            SmoothRow(row(y - 2 * s), row(y - s), row(y), row(y + s), row(y + 2 * s), column.data(),
                      out.data() + static_cast<std::size_t>(y) * width, width, s);
        }
    });
}

// The minimum of each pixel and its four edge neighbours (and, when square, its four diagonal ones).
void MinFilterInto(std::span<const float> a, std::span<float> result, int width, int height, bool square) {
    ForRows(height, [&](int y) {
        const auto row = [&](int i) {
            return a.data() + static_cast<std::size_t>(std::clamp(i, 0, height - 1)) * width;
        };
        const float* up = row(y - 1);
        const float* here = row(y);
        const float* down = row(y + 1);
        float* out = result.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const int left = std::max(0, x - 1);
            const int right = std::min(width - 1, x + 1);
            float m = std::min({here[x], here[left], here[right], up[x], down[x]});
            if (square) {
                m = std::min({m, up[left], up[right], down[left], down[right]});
            }
            out[x] = m;
        }
    });
}

// A ratio for every pixel of a region into `ratio`: 1 on empty pixels (stretched luminance at or below 0.00001),
// else what ratioOf makes of the pixel's index and luminance. Each pixel is read before it is written, so `ratio`
// may be the luminance itself: a full-size render then needs one plane less.
template <typename RatioOf>
void RatioMap(std::span<const float> lum, std::span<float> ratio, int width, int height, const RatioOf& ratioOf) {
    ForRows(height, [&](int r) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(r) * width + x;
            const float luminance = lum[i];
            ratio[i] = luminance <= Empty ? 1.0f : static_cast<float>(ratioOf(i, luminance));
        }
    });
}

// The display levels of the sky that the local steps are shaped around.
struct FitLevels {
    double Median = 0;
    double Sky = 0;
    double Noise = 0;
    double High = 0;
    double ShadowStart = 0;
    double ShadowEnd = 0;
    double Headroom = 0;
    // Reciprocals of the widths the tone steps divide by, so that no pixel waits on those divisions.
    double PerHeadroom = 0;
    double PerShadowWidth = 0;
    double PerLaneWidth = 0;
    double PerDetailWidth = 0;
    double PerDarkWidth = 0;
    double PerHalfNoise = 0;

    explicit FitLevels(const Stretch::Curve& fit) {
        Median = Stretch::Level(fit, fit.Median * fit.Maximum);
        Sky = Stretch::Level(fit, (fit.Median + 1.2 * fit.Noise) * fit.Maximum);
        Noise = std::max(0.008, Stretch::Level(fit, (fit.Median + fit.Noise) * fit.Maximum) - Median);
        High = std::max(Stretch::Level(fit, (fit.Median + 6 * fit.Noise) * fit.Maximum), Sky + 0.001);
        ShadowStart = Median + 0.35 * Noise;
        ShadowEnd = std::max(ShadowStart + 0.001, Median + 2.2 * Noise);
        Headroom = std::max(0.001, 1 - Median);
        PerHeadroom = 1 / Headroom;
        PerShadowWidth = 1 / (ShadowEnd - ShadowStart);
        PerLaneWidth = 1 / (2.4 * Noise);
        PerDetailWidth = 1 / (High - Sky);
        PerDarkWidth = 1 / (2 * Noise);
        PerHalfNoise = 1 / (0.5 * Noise);
    }
};

// Successive smoothings of the stretched luminance at steps s0, 2 s0, 4 s0, 8 s0; only the levels asked for.
// The planes are left unset until a smoothing pass writes every sample (no serial zero-fill of full-size planes).
struct Levels {
    FloatBuffer L1, L2, L3, L4;

    Levels(const FloatBuffer& lum, int width, int height, int scale, int deepest) {
        const int s0 = std::max(1, scale);
        L1 = AllocateFrame(lum.size());
        SmoothInto(lum, L1, width, height, s0);
        if (deepest >= 3) {
            L2 = AllocateFrame(lum.size());
            L3 = AllocateFrame(lum.size());
            SmoothInto(L1, L2, width, height, 2 * s0);
            SmoothInto(L2, L3, width, height, 4 * s0);
        }
        if (deepest >= 4) {
            L4 = AllocateFrame(lum.size());
            SmoothInto(L3, L4, width, height, 8 * s0);
        }
    }
};

// The tone mask (preview size) read bilinearly at a region pixel of the view.
struct MaskReader {
    const FloatBuffer& Mask;
    int MaskWidth;
    int MaskHeight;
    double ScaleX;
    double ScaleY;
    bool SameGrid = ScaleX == 1 && ScaleY == 1; // a preview region reads the mask pixel for pixel

    float At(int x, int y) const {
        if (SameGrid) {
            return Mask[static_cast<std::size_t>(y) * MaskWidth + x]; // bilinear weights of 0: the sample itself
        }
        const double my = std::clamp((y + 0.5) * ScaleY - 0.5, 0.0, static_cast<double>(MaskHeight - 1));
        const double mx = std::clamp((x + 0.5) * ScaleX - 0.5, 0.0, static_cast<double>(MaskWidth - 1));
        const int y0 = static_cast<int>(std::floor(my));
        const int x0 = static_cast<int>(std::floor(mx));
        const int y1 = std::min(y0 + 1, MaskHeight - 1);
        const int x1 = std::min(x0 + 1, MaskWidth - 1);
        const double fy = my - y0;
        const double fx = mx - x0;
        const auto at = [&](int yy, int xx) {
            return static_cast<double>(Mask[static_cast<std::size_t>(yy) * MaskWidth + xx]);
        };
        const double top = at(y0, x0) + (at(y0, x1) - at(y0, x0)) * fx;
        const double bottom = at(y1, x0) + (at(y1, x1) - at(y1, x0)) * fx;
        return static_cast<float>(top + (bottom - top) * fy);
    }
};

// The local tone ratio of one pixel (g: stretched luminance, u: its first smoothing, v: the tone mask).
double ToneRatio(const RenderPlan& plan, const FitLevels& f, double g, double u, double v, double l2, double l3,
                 double l4) {
    if (g <= Empty) {
        return 1;
    }
    const double w = u < v ? 0.75 * u + 0.25 * v : v;
    const double c = Clamp01((w - f.Median) * f.PerHeadroom);
    const double d = Clamp01((v - f.Median) * f.PerHeadroom);
    const double q = S((w - f.ShadowStart) * f.PerShadowWidth);

    const double shadows = plan.Shadows;
    double lift = 1;
    if (shadows > 0 && c > 0.000001 && c < ShadowTop) {
        const double x = c * (1 / ShadowTop);
        lift = 1 + 2.65 * shadows * S(x * (1 / 0.14)) * (2 * x + 1) * (1 - x) * (1 - x) * (1 - 0.9 * (1 - q)) *
                       (1 - S((g - v) * (1 / 0.22)));
    }
    const double laneStart = f.Median + 0.4 * f.Noise;
    if (shadows > 0 && v > u && v > laneStart) {
        // Hold the lift back in dark lanes next to brighter surroundings.
        const double inset = Clamp01((v - u) / std::max(0.02, v - f.Median));
        lift *= 1 - 0.38 * shadows * S((v - laneStart) * f.PerLaneWidth) * S(inset * (1 / 0.42));
    }
    double deepen = 1;
    if (shadows < 0) {
        deepen = 1 + 0.7 * shadows * (1 - S(w * (1 / 0.36))) * (1 - S(4 * (g - v)));
    }
    double highlights = 1;
    const double h = plan.Highlights;
    if (h != 0) {
        const double k = S((d - 0.35) * (1 / 0.65));
        const double moved = h < 0 ? (1 + 0.5 * h * k) * d : d + 0.5 * h * k * (1 - d);
        highlights = (f.Median + f.Headroom * moved) / (f.Median + f.Headroom * d);
    }
    double n = (g > f.Median ? f.Median + (g - f.Median) * lift : std::min(1.0, lift) * g) * highlights * deepen;

    if (plan.FineDetail > 0) {
        const double y = S((l2 - f.Sky) * f.PerDetailWidth);
        n += 2.2 * plan.FineDetail * y * (0.3 * (g - u) + (u - l2) + 0.6 * (l2 - l3)) * highlights *
             std::sqrt(std::max(0.5, lift));
        n = std::max({n, 0.38 * f.Median, 0.42 * g * highlights * deepen});
    }
    if (plan.DarkStructures > 0) {
        const double t = S((l4 - (f.Median + 0.5 * f.Noise)) * f.PerDarkWidth);
        const double depth = 0.6 * std::max(l3 - u, 0.0) + 0.4 * std::max(l4 - l2, 0.0);
        const double base = std::max(l3, l4);
        if (t > 0 && depth > 0 && base > 0.0001) {
            const double darken =
                1 - 0.65 * plan.DarkStructures * t * S(depth * f.PerHalfNoise) * std::min(1.0, depth / base / 0.3);
            n = std::max(darken * n, std::min(n, 0.35 * f.Median));
        }
    }
    return std::clamp(Clamp01(n) / g, 0.3, 6.0);
}

// A region of a view with its plan, as the picture layer's two ratio maps read it.
struct RegionOf {
    const EditPipeline::View& View;
    const RenderPlan& Plan;
    int X0, Y0, Width, Height;
};

// How far the local tone steps smooth the luminance: L2 and L3 for fine detail, L4 too for dark structures.
int ToneDepth(const RenderPlan& plan) {
    return plan.DarkStructures > 0 ? 4 : plan.FineDetail > 0 ? 3 : 1;
}

// The local tone ratio of each pixel into `ratio` (which may be the luminance: each pixel is read before it is
// written).
void ToneFrom(const RegionOf& region, std::span<const float> lum, const Levels& levels, std::span<float> ratio) {
    const RenderPlan& plan = region.Plan;
    const FitLevels f(plan.Fit);
    const int deepest = ToneDepth(plan);
    const EditLayer& layer = *region.View.Layer;
    const MaskReader mask{*plan.ToneMask, layer.PreviewWidth(), layer.PreviewHeight(),
                          static_cast<double>(layer.PreviewWidth()) / region.View.Width,
                          static_cast<double>(layer.PreviewHeight()) / region.View.Height};
    const int width = region.Width;
    ForRows(region.Height, [&](int r) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(r) * width + x;
            const double l2 = deepest >= 3 ? levels.L2[i] : 0.0;
            const double l3 = deepest >= 3 ? levels.L3[i] : 0.0;
            const double l4 = deepest >= 4 ? levels.L4[i] : 0.0;
            ratio[i] = static_cast<float>(
                ToneRatio(plan, f, lum[i], levels.L1[i], mask.At(region.X0 + x, region.Y0 + r), l2, l3, l4));
        }
    });
}

// The multiscale compression of one row, four pixels side by side: each step as the single-pixel form writes it, in
// its order and with its float and double roundings, so every pixel gets the same bits. The lanes stay inside this
// function. Compiled for AVX2 and for any x86-64.
struct MultiscaleRowConstants {
    double Amount;         // the look's highlight compression
    double Sky;            // the sky's display level
    double Median;         // the sky median's display level
    double PerSkyWidth;    // 1 / the width the weight rises over above the sky
    double PerMedianWidth; // 1 / the width it rises over above the median
};

[[gnu::target_clones("avx2", "default")]] void MultiscaleRow(const MultiscaleRowConstants& k, const float* lum,
                                                             const float* l1, const float* l2, const float* l3,
                                                             const float* l4, float* ratio, int count) {
    const double a = k.Amount;
    const Doubles4 zero{}, one = zero + 1.0;
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        Doubles4 b, d, rest, fine, middle, coarse;
        Longs4 empty;
        for (int lane = 0; lane < 4; ++lane) {
            const int at = x + lane;
            b[lane] = lum[at];
            d[lane] = l4[at];
            rest[lane] = lum[at] - l1[at];
            fine[lane] = l1[at] - l2[at];
            middle[lane] = l2[at] - l3[at];
            coarse[lane] = l3[at];
            empty[lane] = lum[at] <= Empty ? -1 : 0;
        }
        Doubles4 e = d - k.Sky;
        const Doubles4 x1 = e * k.PerSkyWidth;
        const Doubles4 x2 = (b - 0.55 * k.Median) * k.PerMedianWidth;
        const Doubles4 g = (x1 > zero ? (x1 < one ? x1 : one) : zero) * (x2 > zero ? (x2 < one ? x2 : one) : zero);
        const Longs4 flat = g <= zero;
        const Doubles4 A = g * g * (3 - 2 * g);
        const Doubles4 B = 0.9 * d + 1;
        e = e < zero ? zero : e;
        rest = rest < zero ? rest * 0.35 : rest;
        Doubles4 c = (1 + 1.05 * a * A * B) * fine + (1 + 0.4 * a * A * B) * rest + (1 + a * A * B) * middle +
                     (1 + 0.55 * a * A) * (coarse - d) + k.Sky + e / (1 + 0.85 * a * A * e);
        const Doubles4 kept = (1 - 0.48 * a * A) * b;
        const Doubles4 floor = zero + 0.38 * k.Median;
        const Doubles4 atLeastKept = c < kept ? kept : c;
        c = b > c ? (atLeastKept < floor ? floor : atLeastKept) : c;
        const Doubles4 shown = (c > zero ? (c < one ? c : one) : zero) / b;
        const Doubles4 bounded = shown < 0.45 ? zero + 0.45 : (3.0 < shown ? zero + 3.0 : shown);
        for (int lane = 0; lane < 4; ++lane) {
            ratio[x + lane] = empty[lane] ? 1.0f : static_cast<float>(flat[lane] ? 1.0 : bounded[lane]);
        }
    }
    for (; x < count; ++x) {
        const float b = lum[x];
        if (b <= Empty) {
            ratio[x] = 1.0f;
            continue;
        }
        const double d = l4[x];
        double e = d - k.Sky;
        const double g = Clamp01(e * k.PerSkyWidth) * Clamp01((b - 0.55 * k.Median) * k.PerMedianWidth);
        if (g <= 0) {
            ratio[x] = 1.0f;
            continue;
        }
        const double A = g * g * (3 - 2 * g);
        const double B = 0.9 * d + 1;
        e = std::max(e, 0.0);
        double rest = b - l1[x]; // detail finer than the first level, softened where it is a dip
        if (rest < 0) {
            rest *= 0.35;
        }
        double c = (1 + 1.05 * a * A * B) * static_cast<float>(l1[x] - l2[x]) + (1 + 0.4 * a * A * B) * rest +
                   (1 + a * A * B) * static_cast<float>(l2[x] - l3[x]) + (1 + 0.55 * a * A) * (l3[x] - d) + k.Sky +
                   e / (1 + 0.85 * a * A * e);
        if (b > c) {
            c = std::max({c, (1 - 0.48 * a * A) * b, 0.38 * k.Median}); // no pixel loses more than 48 %
        }
        ratio[x] = static_cast<float>(std::clamp(Clamp01(c) / b, 0.45, 3.0));
    }
}

// The multiscale compression ratio of each pixel into `ratio` (which may be the luminance: each pixel is read
// before it is written).
void MultiscaleFrom(const RegionOf& region, std::span<const float> lum, const Levels& levels, std::span<float> ratio) {
    const FitLevels f(region.Plan.Fit);
    const int width = region.Width;
    // The widths the weight rises over, as reciprocals: no pixel waits on a division by them.
    const MultiscaleRowConstants constants{.Amount = region.Plan.HighlightCompress,
                                           .Sky = f.Sky,
                                           .Median = f.Median,
                                           .PerSkyWidth = 1 / std::max(0.045, 0.45 * f.Sky),
                                           .PerMedianWidth = 1 / std::max(0.045, 0.65 * f.Median)};
    ForRows(region.Height, [&](int r) {
        const std::size_t start = static_cast<std::size_t>(r) * width;
        MultiscaleRow(constants, lum.data() + start, levels.L1.data() + start, levels.L2.data() + start,
                      levels.L3.data() + start, levels.L4.data() + start, ratio.data() + start, width);
    });
}

} // namespace

EditPipeline::Map EditPipeline::ComputeToneRatio(const View& view, const Plan& plan, int x0, int y0, int width,
                                                 int height, int scale) {
    if (!plan.ToneMask) {
        return std::nullopt;
    }
    FloatBuffer lum = StretchedLuminance(view, plan, x0, y0, width, height);
    const Levels levels(lum, width, height, scale, ToneDepth(plan));
    ToneFrom({view, plan, x0, y0, width, height}, lum, levels, lum);
    return lum;
}

EditPipeline::Map EditPipeline::ComputeMultiscaleRatio(const View& view, const Plan& plan, int x0, int y0, int width,
                                                       int height, int scale) {
    if (!(plan.HighlightCompress > 0.001)) {
        return std::nullopt;
    }
    FloatBuffer lum = StretchedLuminance(view, plan, x0, y0, width, height);
    const Levels levels(lum, width, height, scale, 4);
    MultiscaleFrom({view, plan, x0, y0, width, height}, lum, levels, lum);
    return lum;
}

std::vector<float> EditPipeline::AtrousSmooth(std::span<const float> a, int width, int height, int step) {
    std::vector<float> result(a.size());
    SmoothInto(a, result, width, height, step);
    return result;
}

std::vector<float> EditPipeline::MinFilter(std::span<const float> a, int width, int height, bool square) {
    std::vector<float> result(static_cast<std::size_t>(width) * height);
    MinFilterInto(a, result, width, height, square);
    return result;
}

FloatBuffer EditPipeline::StretchedLuminance(const View& view, const Plan& plan, int x0, int y0, int width,
                                             int height) {
    FloatBuffer lum = AllocateFrame(static_cast<std::size_t>(width) * height);
    const EditLayer::PlaneList& planes = *view.Planes;
    std::optional<StretchTable> ownLevels;
    const StretchTable& levels = plan.LevelsOf(ownLevels);
    ForRows(height, [&](int r) {
        const int stored = view.BottomUp ? view.Height - 1 - (y0 + r) : y0 + r;
        const std::size_t start = static_cast<std::size_t>(stored) * view.Width + x0;
        float* out = lum.data() + static_cast<std::size_t>(r) * width;
        for (int x = 0; x < width; ++x) {
            out[x] = static_cast<float>(levels.Level(EditLayer::Luminance(planes, start + x)));
        }
    });
    return lum;
}

std::shared_ptr<const FloatBuffer> EditPipeline::ToneMaskOf(const Plan& plan, const LayerLook& look) {
    const LayerFitKey key = look.FitKey();
    if (const auto hit = m_toneMaskCache.find(key); hit != m_toneMaskCache.end()) {
        return hit->second;
    }
    const View view = SkyView(true);
    FloatBuffer mask = StretchedLuminance(view, plan, 0, 0, view.Width, view.Height);
    FloatBuffer next = AllocateFrame(mask.size());
    for (int pass = 0; pass < ToneMaskPasses; ++pass) {
        SmoothInto(mask, next, view.Width, view.Height, 1 << pass);
        mask.swap(next);
    }
    auto shared = std::make_shared<const FloatBuffer>(std::move(mask));
    m_toneMaskCache.clear();
    m_toneMaskCache.emplace(key, shared);
    return shared;
}

EditPipeline::Map EditPipeline::SkyRatio(const View& view, const Plan& plan, int x0, int y0, int width, int height,
                                         int scale) {
    if (!plan.ToneMask || !(plan.HighlightCompress > 0.001)) {
        Map multiscale = ComputeMultiscaleRatio(view, plan, x0, y0, width, height, scale);
        return multiscale ? std::move(multiscale) : ComputeToneRatio(view, plan, x0, y0, width, height, scale);
    }
    // Both maps read the same luminance and smoothings: made once. The tone ratio takes the luminance's place, and
    // the product then the tone ratio's.
    FloatBuffer lum = StretchedLuminance(view, plan, x0, y0, width, height);
    const Levels levels(lum, width, height, scale, 4);
    FloatBuffer multiscale = AllocateFrame(lum.size());
    MultiscaleFrom({view, plan, x0, y0, width, height}, lum, levels, multiscale);
    ToneFrom({view, plan, x0, y0, width, height}, lum, levels, lum);
    ForRows(height, [&](int r) {
        const std::size_t start = static_cast<std::size_t>(r) * width;
        for (std::size_t i = start; i < start + width; ++i) {
            lum[i] = std::clamp(lum[i] * multiscale[i], 0.3f, 6.0f);
        }
    });
    return lum;
}

FloatBuffer EditPipeline::CoreTintOf(const View& view, const Plan& plan, int x0, int y0, int width, int height,
                                     int scale) {
    const std::size_t count = static_cast<std::size_t>(width) * height;
    // The red, green, blue and weight planes side by side in one buffer: the result takes the place of the first
    // three, so a full-size render needs three planes fewer. Every sample is written below, so they start unset.
    FloatBuffer tint = AllocateFrame(count * 4);
    const auto plane = [&](int p) { return std::span<float>(tint.data() + p * count, count); };
    const std::span<float> red = plane(0), green = plane(1), blue = plane(2), weight = plane(3);
    const double maximum = std::max(plan.Fit.Maximum, 0.000000000001);
    const EditLayer::PlaneList& planes = *view.Planes;
    std::optional<StretchTable> ownLevels;
    const StretchTable& levels = plan.LevelsOf(ownLevels);
    ForRows(height, [&](int r) {
        const int stored = view.BottomUp ? view.Height - 1 - (y0 + r) : y0 + r;
        const std::size_t start = static_cast<std::size_t>(stored) * view.Width + x0;
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(r) * width + x;
            red[i] = green[i] = blue[i] = weight[i] = 0;
            const double r0 = planes[0][start + x];
            const double g0 = planes[1][start + x];
            const double b0 = planes[2][start + x];
            if (r0 == 0 && g0 == 0 && b0 == 0) {
                continue;
            }
            const Stretch::Rgb c = Stretch::LevelRgb(levels, r0, g0, b0, plan.ColorKeep, 0, 1, 1, 1);
            const double l = RenderPlan::Luminance(c.Red, c.Green, c.Blue);
            if (l <= 0.0001) {
                continue;
            }
            // Bright enough to show but not near saturation: the star's body, which carries its colour.
            const double v = S((l - 0.05) / 0.07) * (1 - S((std::max({r0, g0, b0}) / maximum - 0.22) / 0.18));
            if (v > 0) {
                red[i] = static_cast<float>(c.Red * v / l);
                green[i] = static_cast<float>(c.Green * v / l);
                blue[i] = static_cast<float>(c.Blue * v / l);
                weight[i] = static_cast<float>(v);
            }
        }
    });
    FloatBuffer next = AllocateFrame(count);
    for (int p = 0; p < 4; ++p) {
        std::span<float> from = plane(p);
        std::span<float> to = next;
        for (int pass = 0; pass < CoreTintPasses; ++pass) {
            SmoothInto(from, to, width, height, std::max(1, scale) << pass);
            std::swap(from, to);
        }
        if (from.data() != plane(p).data()) {
            ForRows(height, [&](int r) {
                const std::size_t start = static_cast<std::size_t>(r) * width;
                std::copy_n(from.data() + start, width, plane(p).data() + start);
            });
        }
    }
    ForRows(height, [&](int r) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(r) * width + x;
            const double c = weight[i];
            if (c > 0.000001) {
                const double k = S(c / 0.05);
                for (const std::span<float>& colour : {red, green, blue}) {
                    colour[i] = static_cast<float>(1 + (std::clamp(colour[i] / c, 0.2, 3.0) - 1) * k);
                }
            } else {
                red[i] = green[i] = blue[i] = 1;
            }
        }
    });
    tint.resize(count * 3); // the weight plane is done with
    return tint;
}

EditPipeline::Map EditPipeline::StarsRatio(const View& view, Plan& plan, int x0, int y0, int width, int height,
                                           int scale) const {
    plan.CoreTint = nullptr;
    if (plan.CoreSoftness > 0 && view.Planes->size() == 3) {
        plan.CoreTint = std::make_shared<const FloatBuffer>(CoreTintOf(view, plan, x0, y0, width, height, scale));
    }
    if (!(plan.StarReduce > 0)) {
        return std::nullopt;
    }
    const FloatBuffer lum = StretchedLuminance(view, plan, x0, y0, width, height);
    // Two alternating passes (cross, then square) at full resolution; fewer, the last partly blended, at preview
    // size, so the erosion covers the same part of the sky.
    const double passes = 2.0 * std::max(1, scale) / std::max(1, RenderLayer()->Bin());
    const int whole = static_cast<int>(std::floor(passes));
    FloatBuffer passed = AllocateFrame(lum.size());
    FloatBuffer next = AllocateFrame(lum.size());
    std::span<const float> eroded = lum;
    for (int i = 0; i < whole; ++i) {
        MinFilterInto(eroded, next, width, height, i % 2 == 1);
        passed.swap(next);
        eroded = passed;
    }
    const double part = passes - whole;
    if (part > 0.001) {
        MinFilterInto(eroded, next, width, height, whole % 2 == 1);
        ForRows(height, [&](int r) {
            const std::size_t start = static_cast<std::size_t>(r) * width;
            for (std::size_t i = start; i < start + width; ++i) {
                next[i] = static_cast<float>(eroded[i] + (next[i] - eroded[i]) * part);
            }
        });
        eroded = next;
    }
    // The ratio takes the place of the last erosion pass (each pixel is read before it is written).
    RatioMap(lum, next, width, height, [&](std::size_t i, double c) {
        // In halo mode bright cores keep their brightness and the faint halo is pulled to the eroded level.
        const double d = plan.StarReduceHalo ? plan.StarReduce * (1 - S((c - 0.25) / 0.45)) : plan.StarReduce;
        return Clamp01(((eroded[i] - c) * d + c) / c);
    });
    return next;
}

EditPipeline::Plan EditPipeline::PlanOf(LayerKind kind) {
    const bool sky = kind == LayerKind::Sky;
    const std::shared_ptr<EditLayer> layer = sky ? RenderLayer() : RenderStars();
    const LayerLook look = sky ? Look() : StarsLook();
    const int planes = layer->PlaneCount();
    const Stretch::Curve fit = FitOf(sky ? LayerKind::Sky : LayerKind::Stars);
    Plan plan = Plan::Of(fit, look, planes, sky ? LayerKind::Sky : LayerKind::Stars, TableOf(fit));
    if (sky && planes == 3 && !look.IsPreStretched && look.ChannelStretch > 0) {
        plan.ChannelFits = ChannelFitsOf(look);
        for (std::size_t c = 0; c < 3; ++c) {
            plan.ChannelLevels[c] = TableOf((*plan.ChannelFits)[c]);
        }
        plan.ChannelStretch = std::clamp(look.ChannelStretch, 0.0, 1.0);
    }
    if (!sky) {
        if (planes == 3 && look.HaloMagenta > 0.0001) {
            plan.HaloMagenta = std::clamp(look.HaloMagenta, 0.0, 1.0);
        }
        if (look.StarReduce > 0.0001) {
            plan.StarReduce = std::clamp(look.StarReduce, 0.0, 1.0);
            plan.StarReduceHalo = look.StarReduceMode == StarReduceMethod::Halo;
        }
        return plan;
    }
    if (look.HasLocalTone()) {
        plan.Shadows = std::clamp(look.Shadows, -1.0, 1.0);
        plan.Highlights = std::clamp(look.Highlights, -1.0, 1.0);
        plan.DarkStructures = std::clamp(look.DarkStructures, 0.0, 1.0);
        plan.FineDetail = std::clamp(look.FineDetail, 0.0, 1.0);
        plan.ToneMask = ToneMaskOf(plan, look);
    }
    return plan;
}

} // namespace halvorn
