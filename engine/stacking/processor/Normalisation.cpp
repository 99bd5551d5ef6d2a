/*
 * Rescales planes in place and derives two measures used beside them: tile medians and undershoot
 * limits. Normalise and SubtractSkyPolyCpu both end in NormalisePlane, which shares the rows out
 * to threads; each row is computed from its own pixels alone, so the split does not affect the
 * result. The tile medians are likewise independent of each other and only read the plane.
 */
#include "stacking/processor/Normalisation.h"

#include "common/FloatLanes.h"
#include "stacking/processor/FrameStackerPrepared.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace halvorn::processor {

namespace {

// Must equal the number of floats in Floats8, as the steps in NormaliseRow assume.
constexpr int Lanes = 8;
constexpr int TileSamplesPerSide = 16;
constexpr std::size_t FewestTileSamples = 128;
constexpr double LeastUndershootNoise = 0.001; // counts
constexpr double UndershootSigmas = 3;
constexpr float NanF = std::numeric_limits<float>::quiet_NaN();

// One row of a plane made (pixel - sky) x factor, then, with a polynomial, less its value at each pixel exactly as
// SkyPolynomial2D::At gives it. Eight pixels at a time, each by the same IEEE operations in the same order as alone.
[[gnu::target_clones("avx2", "default")]] void NormaliseRow(float* row, int width, int y, float sky, float factor,
                                                            const SkyPolynomial2D* polynomial) {
    // With sky 0 and factor 1 the scaling would change nothing, so it is skipped; without a
    // polynomial the row is then not touched at all.
    const bool scale = sky != 0 || factor != 1;
    if (polynomial == nullptr) {
        if (scale) {
            for (int p = 0; p < width; ++p) {
                row[p] = (row[p] - sky) * factor;
            }
        }
        return;
    }
    const SkyPolynomial2D& q = *polynomial;
    const float v = static_cast<float>(y) * q.ScaleY - 1;
    const Floats8 steps = {0, 1, 2, 3, 4, 5, 6, 7};
    int p = 0;
    for (; p + Lanes <= width; p += Lanes) {
        // The lanes hold columns p to p + 7: at p = 8 and a ScaleX of 0.5, u runs from 3 to 6.5.
        const Floats8 u = (static_cast<float>(p) + steps) * q.ScaleX - 1;
        // Keep the terms and their order in step with SkyPolynomial2D::At, which handles the last
        // pixels of the row; another order could round differently.
        const Floats8 value = q.C0 + q.Cx * u + q.Cy * v + q.Cxx * u * u + q.Cxy * u * v + q.Cyy * v * v;
        Floats8 pixels = *FloatsAt(row + p);
        if (scale) {
            pixels = (pixels - sky) * factor;
        }
        *FloatsAt(row + p) = pixels - value;
    }
    // The remaining width % 8 pixels: a row of 20 has 16 done above and 4 here.
    for (; p < width; ++p) {
        const float pixel = scale ? (row[p] - sky) * factor : row[p];
        row[p] = pixel - q.At(p, y);
    }
}

void NormalisePlane(std::span<float> plane, int width, int height, float sky, float factor,
                    const SkyPolynomial2D* polynomial) {
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y) {
            NormaliseRow(plane.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), width, y, sky,
                         factor, polynomial);
        }
    });
}

} // namespace

void Normalise(std::vector<FloatBuffer>& planes, int width, int height, const Prepared& prepared,
               std::span<const double> referencePlaneSky, bool normalize) {
    for (std::size_t i = 0; i < planes.size(); ++i) {
        // PlaneSky is checked and throws when it has too few entries; referencePlaneSky is not, so
        // it must hold a value for each plane.
        const auto sky = static_cast<float>(normalize ? prepared.PlaneSky.at(i) : referencePlaneSky[i]);
        const auto factor = static_cast<float>(normalize ? prepared.Scale : 1.0);
        // The polynomial is subtracted after scaling, so its values are in scaled units: pixel 200
        // with sky 120, scale 1.5 and a polynomial value of 5 becomes 115.
        const bool fitted = normalize && prepared.SkyPolynomials && i < prepared.SkyPolynomials->size() &&
                            (*prepared.SkyPolynomials)[i].IsNonZero();
        NormalisePlane(planes[i], width, height, sky, factor, fitted ? &(*prepared.SkyPolynomials)[i] : nullptr);
    }
}

std::vector<float> ComputeTileMediansCpu(std::span<const float> plane, int width, int height, int tileSize,
                                         int& tileRows, int& tileCols) {
    // Rounded up, so a partial tile at the edge counts: a width of 100 with tiles of 32 gives 4
    // columns, the last 4 pixels wide.
    tileCols = (width + tileSize - 1) / tileSize;
    tileRows = (height + tileSize - 1) / tileSize;
    const int cols = tileCols;
    std::vector<float> medians(static_cast<std::size_t>(tileRows) * static_cast<std::size_t>(tileCols));
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, medians.size()), [&](const tbb::blocked_range<std::size_t>& tiles) {
            std::vector<float> samples;
            samples.reserve(TileSamplesPerSide * TileSamplesPerSide);
            for (std::size_t t = tiles.begin(); t != tiles.end(); ++t) {
                const int a = static_cast<int>(t) / cols, b = static_cast<int>(t) % cols;
                const int x0 = b * tileSize, y0 = a * tileSize;
                const int tw = std::min(width - x0, tileSize), th = std::min(height - y0, tileSize);
                samples.clear();
                for (int i = 0; i < TileSamplesPerSide; ++i) {
                    // A tile 64 high is sampled at every fourth row. One only 4 high repeats each
                    // row four times, so small edge tiles still offer 256 samples and are not
                    // turned down for their size.
                    const int y = std::clamp(y0 + th * i / TileSamplesPerSide, 0, height - 1);
                    for (int j = 0; j < TileSamplesPerSide; ++j) {
                        const int x = std::clamp(x0 + tw * j / TileSamplesPerSide, 0, width - 1);
                        const float value = plane[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                                  static_cast<std::size_t>(x)];
                        // NaN must stay out for the sort as well, which needs values that can be
                        // ordered.
                        if (std::isfinite(value)) {
                            samples.push_back(value);
                        }
                    }
                }
                if (samples.size() < FewestTileSamples) {
                    medians[t] = NanF;
                    continue;
                }
                std::sort(samples.begin(), samples.end());
                const std::size_t k = samples.size();
                // An even count averages the two middle samples (200 samples: indices 99 and 100);
                // an odd count takes the same one twice (201 samples: index 100).
                medians[t] = (samples[(k - 1) / 2] + samples[k / 2]) * 0.5f;
            }
        });
    return medians;
}

void SubtractSkyPolyCpu(std::span<float> plane, int width, int height, const SkyPolynomial2D& polynomial) {
    // Sky 0 and factor 1 leave only the polynomial to subtract.
    if (polynomial.IsNonZero()) {
        NormalisePlane(plane, width, height, 0, 1, &polynomial);
    }
}

std::vector<float> Undershoot(double noise, double scale, int planes, double dataUnit) {
    // With noise 0.5, scale 2 and dataUnit 1, a is 3: three planes get 6, about 4.24 and 6, and
    // any other number of planes gets the single value 3.
    const double a = std::max(LeastUndershootNoise * dataUnit, noise * scale) * UndershootSigmas;
    if (planes == 3) {
        return {static_cast<float>(2 * a), static_cast<float>(std::numbers::sqrt2 * a), static_cast<float>(2 * a)};
    }
    return {static_cast<float>(a)};
}

} // namespace halvorn::processor
