/*
 * Resamples a frame in parallel bands and hands each band to a combine callback, with NaN standing
 * for a pixel the frame does not cover. Two band routines form a two-pass mean: the first keeps a
 * clipped running mean and spread for each pixel, the second judges each sample against those
 * figures with its own share taken out. The second therefore needs the first to have seen all
 * frames, and the same weight for a frame in both passes.
 */
#include "stacking/FrameStacker.h"

#include "stacking/RejectionMarks.h"
#include "stacking/Resampler.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace halvorn {

namespace {

// Resampling and accumulating are fused in bands of this many rows, so a frame is never resampled into a whole copy.
constexpr int BandRows = 8;

// With a mean of 1000 and a noise floor of 5, the least clip is 6 x (120 + 15) = 810 counts to
// either side.
constexpr float RelativeClip = 0.12f; // the first pass clips at 6 x (12 % of the mean + 3 floors) at least
constexpr float FloorsInClip = 3.0f;
constexpr float ClipSigmas = 6.0f;
constexpr std::uint8_t MostCoverage = 255;
constexpr int FewestForRejection = 4; // pixels covered by fewer frames are never judged

} // namespace

void FrameStacker::ShareGaps(std::span<const std::span<float>> planes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        float sum = 0;
        for (const std::span<float>& plane : planes) {
            sum += plane[i];
        }
        // A NaN in one plane makes the sum NaN, so one test covers all planes. Accumulate relies
        // on the shared gaps, as it looks for NaN in band[0] alone.
        if (std::isnan(sum)) {
            for (const std::span<float>& plane : planes) {
                plane[i] = std::numeric_limits<float>::quiet_NaN();
            }
        }
    }
}

// Returns the sum of what combine returned for the bands. Combine runs on several threads at once,
// but each call gets its own pixel range, so it can write per-pixel arrays without locks; anything
// else it shares needs its own protection. Offsets and undershoot need an entry for every plane.
std::int64_t FrameStacker::ResampleAndCombine(const std::vector<FloatBuffer>& planes, int width, int height,
                                              const SimilarityTransform& transform,
                                              std::span<const Debayer::Offset> offsets,
                                              std::span<const float> undershoot, const CombineBand& combine) {
    const std::size_t count = planes.size();
    std::vector<SimilarityTransform> sourceMaps;
    for (std::size_t i = 0; i < count; ++i) {
        sourceMaps.push_back(Resampler::SourceOf(transform, offsets[i].Dx, offsets[i].Dy));
    }
    const auto bandLength = static_cast<std::size_t>(width) * BandRows;
    struct Worker {
        std::vector<FloatBuffer> Buffers;
        std::int64_t Count = 0;
    };
    // Each thread keeps one set of buffers and reuses it for all its bands.
    tbb::enumerable_thread_specific<Worker> workers(
        [&] { return Worker{.Buffers = std::vector<FloatBuffer>(count, FloatBuffer(bandLength))}; });
    // Rounds up so that leftover rows get a band: 20 rows give 3 bands, the last with 4 rows.
    const int bands = (height + BandRows - 1) / BandRows;
    tbb::parallel_for(tbb::blocked_range<int>(0, bands), [&](const tbb::blocked_range<int>& range) {
        Worker& worker = workers.local();
        std::vector<std::span<float>> views(count);
        std::vector<std::span<const float>> band(count);
        for (int b = range.begin(); b != range.end(); ++b) {
            const int y0 = b * BandRows;
            const int rows = std::min(BandRows, height - y0);
            const auto length = static_cast<std::size_t>(rows) * static_cast<std::size_t>(width);
            for (std::size_t i = 0; i < count; ++i) {
                for (int j = 0; j < rows; ++j) {
                    Resampler::Row(planes[i], width, height, sourceMaps[i], y0 + j, 0, width, undershoot[i],
                                   worker.Buffers[i], static_cast<std::size_t>(width) * static_cast<std::size_t>(j));
                }
                // A short last band leaves older rows at the end of a reused buffer; the view cuts
                // them off.
                views[i] = std::span<float>(worker.Buffers[i]).first(length);
                band[i] = views[i];
            }
            if (count > 1) {
                ShareGaps(views, length);
            }
            worker.Count += combine(band, static_cast<std::int64_t>(width) * y0, static_cast<int>(length));
        }
    });
    std::int64_t total = 0;
    for (const Worker& worker : workers) {
        total += worker.Count;
    }
    return total;
}

// Adds one frame's band to the running figures: sums holds mean times weight, spreads the weighted
// sum of squared deviations. Weight and coverage are shared by the planes, so they are updated
// once per pixel and the old values are kept for the plane loop.
void FrameStacker::Accumulate(std::span<const std::span<const float>> band, std::int64_t first, int count,
                              double weight, float noiseFloor, std::span<float> weightSum,
                              std::span<const std::span<float>> sums, std::span<const std::span<float>> spreads,
                              std::span<std::uint8_t> coverage) {
    const auto w = static_cast<float>(weight);
    for (int i = 0; i < count; ++i) {
        if (std::isnan(band[0][static_cast<std::size_t>(i)])) {
            continue;
        }
        const auto p = static_cast<std::size_t>(first + i);
        const float wOld = weightSum[p];
        const std::uint8_t c = coverage[p];
        weightSum[p] = wOld + w;
        // Coverage stops at 255; wrapping to 0 would make the next frame restart the mean.
        if (c != MostCoverage) {
            coverage[p] = static_cast<std::uint8_t>(c + 1);
        }
        for (std::size_t k = 0; k < band.size(); ++k) {
            const float x = band[k][static_cast<std::size_t>(i)];
            float& s = sums[k][p];
            float& m2 = spreads[k][p];
            if (c == 0 || wOld <= 0) {
                s = x * w;
                m2 = 0;
                continue;
            }
            const float m = s / wOld;
            const float sigma = c >= 2 ? std::sqrt(std::max(0.0f, m2 / wOld)) : 0.0f;
            const float clip = std::max({RelativeClip * std::fabs(m) + FloorsInClip * noiseFloor, sigma, noiseFloor});
            // A far outlier is pulled to the limit instead of dropped, so it moves the mean only
            // so far. At weight 1 and noise floor 5, a 1000 followed by a 5000 enters as 1810: the
            // mean becomes 1405 and the spread sum 810 x 405 = 328050.
            const float xClipped = std::clamp(x, m - ClipSigmas * clip, m + ClipSigmas * clip);
            const float delta = xClipped - m;
            const float mNew = m + (w / (wOld + w)) * delta;
            s = mNew * (wOld + w);
            // The deviation from the old mean times that from the new one updates the spread in a
            // single pass, without revisiting earlier frames.
            m2 += w * delta * (xClipped - mNew);
        }
    }
}

// Adds the samples that pass to weightSums2 and sums2 and returns how many were rejected. Planes
// are judged separately, so a pixel can lose its sample in one plane and keep it in another, which
// is why each plane has its own weight sum.
std::int64_t FrameStacker::AccumulateLeaveOneOut(std::span<const std::span<const float>> band, std::int64_t first,
                                                 int count, double weight, std::span<const float> weightSum,
                                                 std::span<const std::span<const float>> sums,
                                                 std::span<const std::span<const float>> spreads,
                                                 std::span<const std::uint8_t> coverage, float kappaLow,
                                                 float kappaHigh, float noiseFloor,
                                                 std::span<const std::span<float>> weightSums2,
                                                 std::span<const std::span<float>> sums2, RejectionMarks* marks) {
    const auto w = static_cast<float>(weight);
    std::int64_t rejected = 0;
    for (std::size_t k = 0; k < band.size(); ++k) {
        for (int j = 0; j < count; ++j) {
            const float v = band[k][static_cast<std::size_t>(j)];
            if (std::isnan(v)) {
                continue;
            }
            const auto p = static_cast<std::size_t>(first + j);
            const int c = coverage[p];
            const float wAll = weightSum[p];
            const float wOthers = wAll - w;
            // Pixels that fail this test keep their sample unjudged. The minimum coverage also
            // keeps the divisors c - 1 and c - 2 below above zero.
            if (c >= FewestForRejection && wOthers > 0) {
                const float s = sums[k][p];
                const float m2 = spreads[k][p];
                const float m = s / wAll;
                const float sigma = std::sqrt(std::max(0.0f, m2 / wAll));
                const float clip = ClipSigmas * std::max(sigma, noiseFloor);
                // The first pass added a clipped value, so a clipped value is taken out again;
                // removing a raw outlier would push the others' mean too far the other way.
                const float xClipped = std::clamp(v, m - clip, m + clip);
                const float mOthers = (s - w * xClipped) / wOthers;
                const float vOthers = (m2 - w * (xClipped - m) * (xClipped - mOthers)) / wOthers;
                const auto cf = static_cast<float>(c);
                // Rounding or clipping can leave the remaining variance at or below zero; it then
                // counts as 0 and the noise floor takes over.
                float sOthers = vOthers > 0 ? std::sqrt((cf - 1) * vOthers / (cf - 2)) : 0.0f;
                sOthers = std::max(sOthers, noiseFloor);
                // A frame lighter than the others' average gets a wider tolerance, a heavier one
                // no narrower. With 5 frames and the others weighing 4 in all, weight 1 gives r =
                // 1 and a tolerance of 1.118 x sOthers, weight 0.5 gives r = 2 and 1.5 x sOthers.
                const float r = std::max(1.0f, wOthers / ((cf - 1) * w));
                const float tolerance = sOthers * std::sqrt(r + 1 / (cf - 1));
                const float deviation = v - mOthers;
                // Written as a negated range test so that a NaN in the figures rejects the sample;
                // a deviation exactly on a limit is kept.
                if (!(-kappaLow * tolerance <= deviation && deviation <= kappaHigh * tolerance)) {
                    ++rejected;
                    if (marks != nullptr) {
                        marks->Mark(static_cast<std::int64_t>(p));
                    }
                    continue;
                }
            }
            // The second sums take the raw value, not the clipped one: clipping serves only to
            // judge.
            weightSums2[k][p] += w;
            sums2[k][p] += v * w;
        }
    }
    return rejected;
}

} // namespace halvorn
