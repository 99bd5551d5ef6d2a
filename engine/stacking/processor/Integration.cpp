/*
 * Resamples a frame onto the stack in bands of rows and merges each band into per-pixel running
 * sums. ResampleAndCombine cuts the bands on several threads and hands each to a callback.
 * Accumulate serves the first pass and keeps a weighted mean and spread, with far values clipped.
 * AccumulateLeaveOneOut needs those sums complete: it takes each value out of them again, judges
 * it against the rest and adds what passes to a second set. NaN marks a pixel without a value
 * throughout. Bands do not overlap, so threads never update the same sums and no locks are needed.
 */
#include "stacking/processor/Integration.h"

#include "common/FloatLanes.h"
#include "stacking/Resampler.h"
#include "stacking/buildup/RejectionMarks.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

namespace halvorn::processor {

namespace {

// Resampling and accumulating are fused in bands of this many rows, so a frame is never resampled into a whole copy.
constexpr int BandRows = 8;

// With a mean of 100 and a noise floor of 2, the clip distance is 6 x (0.12 x 100 + 3 x 2) = 108,
// so values from -8 to 208 pass unchanged.
constexpr float RelativeClip = 0.12f; // the first pass clips at 6 x (12 % of the mean + 3 floors) at least
constexpr float FloorsInClip = 3.0f;
constexpr float ClipSigmas = 6.0f;
constexpr std::uint8_t MostCoverage = 255;
constexpr int FewestForRejection = 4; // pixels covered by fewer frames are never judged

// The running sums are updated eight pixels at a time, each lane by the same IEEE operations in the same order as
// one pixel alone (no fused multiply-add), so the sums do not depend on how pixels are grouped into bands. A band's
// last pixels, fewer than eight, go through the same code on copies padded with pixels that have no value.
constexpr int Lanes = 8;
using Bytes8 = std::uint8_t __attribute__((vector_size(8)));
using LaneFlags = std::array<std::int32_t, Lanes>; // -1 for a lane that holds, 0 for one that does not

// Helpers take their vectors by reference: one passed by value would be passed differently by the two copies.
[[gnu::always_inline]] inline void TakeRoot(Floats8& x) {
    for (int k = 0; k < Lanes; ++k) {
        x[k] = std::sqrt(x[k]);
    }
}

// Widens the counts to 32 bits, the lane size of the floats, so that comparisons on them can
// select float lanes. The copy through memcpy works at any alignment.
[[gnu::always_inline]] inline void ReadCoverage(const std::uint8_t* at, Ints8& coverage) {
    Bytes8 bytes;
    std::memcpy(&bytes, at, sizeof(bytes));
    coverage = __builtin_convertvector(bytes, Ints8);
}

// Eight pixels of a band: their values per plane and the running sums at their place in the stack.
struct FirstPassLanes {
    // Only as many entries as there are planes are set; for mono the other two stay null and must
    // not be read.
    std::array<const float*, 3> Values{};
    float* WeightSum = nullptr;
    std::uint8_t* Coverage = nullptr;
    std::array<float*, 3> Sums{};
    std::array<float*, 3> Spreads{};
};

// The first pass's sums are const here: every frame has to be judged against the same complete
// stack, whatever the order of the frames.
struct SecondPassLanes {
    std::array<const float*, 3> Values{};
    const float* WeightSum = nullptr;
    const std::uint8_t* Coverage = nullptr;
    std::array<const float*, 3> Sums{};
    std::array<const float*, 3> Spreads{};
    std::array<float*, 3> WeightSums2{};
    std::array<float*, 3> Sums2{};
};

// Accumulate of eight pixels.
[[gnu::target_clones("avx2", "default")]] void AccumulateEight(const FirstPassLanes& at, std::size_t planes, float w,
                                                               float noiseFloor) {
    // Plane 0 alone decides whether a pixel has a value, because weight sum and coverage are
    // shared by the planes. This relies on ShareGaps having given all planes the same gaps.
    const Floats8 first = *FloatsAt(at.Values[0]);
    const Ints8 valid = first == first;
    const Floats8 wOld = *FloatsAt(at.WeightSum);
    Ints8 c;
    ReadCoverage(at.Coverage, c);
    const Floats8 wNew = wOld + w;
    *FloatsAt(at.WeightSum) = valid ? wNew : wOld;
    // The count stops at 255. Wrapping round to 0 would make the pixel look fresh and throw away
    // its sums.
    const Bytes8 raised = __builtin_convertvector((valid & (c != MostCoverage)) ? c + 1 : c, Bytes8);
    std::memcpy(at.Coverage, &raised, sizeof(raised));

    // A pixel without any weight so far has no mean: s / wOld below is 0 / 0 there. Such lanes
    // start from the new value, unclipped, and the NaN is never selected. The weight test also
    // covers earlier frames of weight 0.
    const Ints8 fresh = (c == 0) | (wOld <= 0);
    const float floors = FloorsInClip * noiseFloor;
    const Floats8 zero{};
    const Floats8 floor = zero + noiseFloor;
    for (std::size_t k = 0; k < planes; ++k) {
        const Floats8 x = *FloatsAt(at.Values[k]);
        const Floats8 s = *FloatsAt(at.Sums[k]);
        const Floats8 m2 = *FloatsAt(at.Spreads[k]);
        const Floats8 m = s / wOld;
        const Floats8 variance = m2 / wOld;
        Floats8 spread = zero < variance ? variance : zero;
        TakeRoot(spread);
        // A single value has no spread, so until two have been added the limits rest on the mean
        // and the noise floor alone.
        const Floats8 sigma = c >= 2 ? spread : zero;
        const Floats8 size = reinterpret_cast<Floats8>(reinterpret_cast<Ints8>(m) & 0x7fffffff);
        Floats8 clip = RelativeClip * size + floors;
        clip = clip < sigma ? sigma : clip;
        clip = clip < floor ? floor : clip;
        const Floats8 low = m - ClipSigmas * clip, high = m + ClipSigmas * clip;
        // With one frame of value 100 and weight 1 so far and limits of -8 and 208, a value of 500
        // with weight 1 enters as 208. The mean becomes 100 + 108 / 2 = 154 and the spread sum 108
        // x (208 - 154) = 5832.
        const Floats8 clipped = x < low ? low : (high < x ? high : x);
        const Floats8 delta = clipped - m;
        const Floats8 mNew = m + (w / wNew) * delta;
        const Floats8 sNew = fresh ? x * w : mNew * wNew;
        const Floats8 m2New = fresh ? zero : m2 + w * delta * (clipped - mNew);
        *FloatsAt(at.Sums[k]) = valid ? sNew : s;
        *FloatsAt(at.Spreads[k]) = valid ? m2New : m2;
    }
}

// AccumulateLeaveOneOut of eight pixels of one plane, with the lanes it rejected; true when there are
// any.
[[gnu::target_clones("avx2", "default")]] bool LeaveOneOutEight(const SecondPassLanes& at, std::size_t k, float w,
                                                                float kappaLow, float kappaHigh, float noiseFloor,
                                                                LaneFlags& rejectedLanes) {
    const Floats8 v = *FloatsAt(at.Values[k]);
    const Ints8 valid = v == v;
    Ints8 c;
    ReadCoverage(at.Coverage, c);
    const Floats8 wAll = *FloatsAt(at.WeightSum);
    const Floats8 wOthers = wAll - w;
    // A value that is not judged is still added, so a pixel covered by three frames keeps all
    // three. The limits also keep the divisors wOthers and cf - 2 above zero wherever the verdict
    // counts; results in other lanes are masked out.
    const Ints8 judged = valid & (c >= FewestForRejection) & (wOthers > 0);

    const Floats8 s = *FloatsAt(at.Sums[k]);
    const Floats8 m2 = *FloatsAt(at.Spreads[k]);
    const Floats8 zero{};
    const Floats8 floor = zero + noiseFloor;
    const Floats8 m = s / wAll;
    const Floats8 variance = m2 / wAll;
    Floats8 sigma = zero < variance ? variance : zero;
    TakeRoot(sigma);
    const Floats8 clip = ClipSigmas * (sigma < floor ? floor : sigma);
    const Floats8 low = m - clip, high = m + clip;
    // The first pass added the value clipped, so it is clipped again before it is taken out.
    // Subtracting a far outlier in full would remove more than it had put in and push the others'
    // mean the wrong way.
    const Floats8 clipped = v < low ? low : (high < v ? high : v);
    const Floats8 mOthers = (s - w * clipped) / wOthers;
    const Floats8 vOthers = (m2 - w * (clipped - m) * (clipped - mOthers)) / wOthers;
    const Floats8 cf = __builtin_convertvector(c, Floats8);
    // There are cf - 1 other values, so the factor (cf - 1) / (cf - 2) turns their mean squared
    // deviation into a sample variance.
    Floats8 sampleSpread = (cf - 1) * vOthers / (cf - 2);
    TakeRoot(sampleSpread);
    // Rounding in the subtraction can leave a variance slightly below zero, whose root is NaN;
    // such lanes take zero and then the floor.
    Floats8 sOthers = vOthers > 0 ? sampleSpread : zero;
    sOthers = sOthers < floor ? floor : sOthers;
    // The others' average weight relative to this frame's. A frame of low weight is allowed more
    // deviation, one of high weight no less than usual: with 5 frames, the others weighing 4
    // together and this one 0.5, the share is 4 / (4 x 0.5) = 2 and the widening sqrt(2 + 1 / 4) =
    // 1.5. The 1 / (cf - 1) allows for the uncertainty of the others' mean.
    const Floats8 share = wOthers / ((cf - 1) * w);
    const Floats8 r = 1.0f < share ? share : zero + 1.0f;
    Floats8 widening = r + 1 / (cf - 1);
    TakeRoot(widening);
    const Floats8 tolerance = sOthers * widening;
    const Floats8 deviation = v - mOthers;
    // Four frames at 100 and one at 107, all of weight 1, with a floor of 2: the others' spread is
    // 0, so the floor gives a tolerance of 2 x sqrt(1.25) = 2.24. With kappaHigh 3 the limit is
    // 6.7, and the deviation of 7 is rejected. A value exactly on a limit is kept.
    const Ints8 inside = (-kappaLow * tolerance <= deviation) & (deviation <= kappaHigh * tolerance);
    const Ints8 rejected = judged & ~inside;
    const Ints8 added = valid & ~rejected;
    const Floats8 b = *FloatsAt(at.WeightSums2[k]);
    const Floats8 sum = *FloatsAt(at.Sums2[k]);
    *FloatsAt(at.WeightSums2[k]) = added ? b + w : b;
    *FloatsAt(at.Sums2[k]) = added ? sum + v * w : sum;
    std::memcpy(rejectedLanes.data(), &rejected, sizeof(rejected));
    return AnyLane(rejected);
}

// The last pixels of a band, fewer than eight, padded to eight: copies of what the lanes read and update, the
// padding without values, so that it changes nothing.
template <typename Value> struct Padded {
    std::array<Value, Lanes> Copy{};

    Padded(const Value* from, int count, Value padding) {
        Copy.fill(padding);
        std::copy_n(from, count, Copy.begin());
    }
    void CopyTo(Value* to, int count) const { std::copy_n(Copy.begin(), count, to); }
};

} // namespace

// Adding the planes finds a gap with one test, as NaN in any plane makes the sum NaN. Red 5, green
// NaN and blue 7 become NaN in all three.
void ShareGaps(std::span<const std::span<float>> planes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        float sum = 0;
        for (const std::span<float>& plane : planes) {
            sum += plane[i];
        }
        if (std::isnan(sum)) {
            for (const std::span<float>& plane : planes) {
                plane[i] = std::numeric_limits<float>::quiet_NaN();
            }
        }
    }
}

// Each plane gets its own source map, since its samples may be offset from the frame's grid;
// offsets and undershoot need an entry for every plane. The callback is called from several
// threads at once, with bands in no fixed order, and its return values are added up into the
// result.
std::int64_t ResampleAndCombine(const std::vector<FloatBuffer>& planes, int width, int height,
                                const SimilarityTransform& transform, std::span<const Debayer::Offset> offsets,
                                std::span<const float> undershoot, const CombineBand& combine) {
    const std::size_t count = planes.size();
    std::vector<SimilarityTransform> sourceMaps;
    for (std::size_t i = 0; i < count; ++i) {
        sourceMaps.push_back(Resampler::SourceOf(transform, offsets[i].Dx, offsets[i].Dy));
    }
    const auto bandLength = static_cast<std::size_t>(width) * BandRows;
    struct Worker {
        std::vector<FloatBuffer> Buffers;
        // Each thread counts for itself, and the counts are added once the loop has ended, so no
        // atomic is needed.
        std::int64_t Count = 0;
    };
    tbb::enumerable_thread_specific<Worker> workers(
        [&] { return Worker{.Buffers = std::vector<FloatBuffer>(count, FloatBuffer(bandLength))}; });
    // Rounded up so that a short last band is not lost: 1001 rows give 126 bands, the last with a
    // single row.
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
                    Resampler::Row({.Samples = planes[i],
                                    .Width = width,
                                    .Height = height,
                                    .Map = sourceMaps[i],
                                    .Undershoot = undershoot[i]},
                                   y0 + j, 0, width, worker.Buffers[i],
                                   static_cast<std::size_t>(width) * static_cast<std::size_t>(j));
                }
                // The buffers are reused from band to band, so a short last band must be cut to
                // its length or old rows would follow it.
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

// Index i counts within the band, p within the whole stack. Values are clipped against the mean of
// the frames added before, so the sums depend on the order of the frames.
void Accumulate(const FrameBand& frame, float noiseFloor, const FirstPassSums& running) {
    const auto band = frame.Planes;
    const std::int64_t first = frame.First;
    const int count = frame.Count;
    const auto weightSum = running.WeightSum;
    const auto sums = running.Sums;
    const auto spreads = running.Spreads;
    const auto coverage = running.Coverage;
    const auto w = static_cast<float>(frame.Weight);
    const std::size_t planes = band.size();
    const auto lanesAt = [&](std::size_t i) {
        const auto p = static_cast<std::size_t>(first) + i;
        FirstPassLanes at{.WeightSum = &weightSum[p], .Coverage = &coverage[p]};
        for (std::size_t k = 0; k < planes; ++k) {
            at.Values[k] = &band[k][i];
            at.Sums[k] = &sums[k][p];
            at.Spreads[k] = &spreads[k][p];
        }
        return at;
    };
    // A band of eight full rows is always a multiple of eight pixels, so a rest arises only in a
    // shorter last band: 3 rows of 101 pixels are 303, of which 296 go through here and 7 remain.
    const auto whole = static_cast<std::size_t>(count / Lanes * Lanes);
    for (std::size_t i = 0; i < whole; i += Lanes) {
        AccumulateEight(lanesAt(i), planes, w, noiseFloor);
    }
    const int rest = count - static_cast<int>(whole);
    if (rest == 0) {
        return;
    }
    const FirstPassLanes real = lanesAt(whole);
    constexpr float NoValue = std::numeric_limits<float>::quiet_NaN();
    Padded<float> weights(real.WeightSum, rest, 0);
    Padded<std::uint8_t> covered(real.Coverage, rest, 0);
    std::vector<Padded<float>> values, sumLanes, spreadLanes;
    FirstPassLanes padded{.WeightSum = weights.Copy.data(), .Coverage = covered.Copy.data()};
    for (std::size_t k = 0; k < planes; ++k) {
        values.emplace_back(real.Values[k], rest, NoValue);
        sumLanes.emplace_back(real.Sums[k], rest, 0.0f);
        spreadLanes.emplace_back(real.Spreads[k], rest, 0.0f);
    }
    // The pointers are taken in a second loop because growing the vectors above may move their
    // elements.
    for (std::size_t k = 0; k < planes; ++k) {
        padded.Values[k] = values[k].Copy.data();
        padded.Sums[k] = sumLanes[k].Copy.data();
        padded.Spreads[k] = spreadLanes[k].Copy.data();
    }
    AccumulateEight(padded, planes, w, noiseFloor);
    // Only the real pixels are written back; a full group of eight would reach past the end of the
    // band.
    weights.CopyTo(real.WeightSum, rest);
    covered.CopyTo(real.Coverage, rest);
    for (std::size_t k = 0; k < planes; ++k) {
        sumLanes[k].CopyTo(real.Sums[k], rest);
        spreadLanes[k].CopyTo(real.Spreads[k], rest);
    }
}

// Returns the number of samples rejected, counted per plane: a pixel rejected in all three planes
// counts three times. The first pass's sums are only read.
std::int64_t AccumulateLeaveOneOut(const FrameBand& frame, const SecondPassSums& running,
                                   const RejectionLimits& limits) {
    const auto band = frame.Planes;
    const std::int64_t first = frame.First;
    const int count = frame.Count;
    const auto weightSum = running.WeightSum;
    const auto sums = running.Sums;
    const auto spreads = running.Spreads;
    const auto coverage = running.Coverage;
    const auto weightSums2 = running.WeightSums2;
    const auto sums2 = running.Sums2;
    const float kappaLow = limits.KappaLow;
    const float kappaHigh = limits.KappaHigh;
    const float noiseFloor = limits.NoiseFloor;
    RejectionMarks* const marks = limits.Marks;
    const auto w = static_cast<float>(frame.Weight);
    const std::size_t planes = band.size();
    std::int64_t rejected = 0;
    LaneFlags flags{};
    // Only the first lanes entries of the flags are looked at, so padding is never counted.
    // firstPixel is an index into the whole stack, which is what the marks are given.
    const auto judge = [&](const SecondPassLanes& at, std::int64_t firstPixel, int lanes) {
        for (std::size_t k = 0; k < planes; ++k) {
            if (!LeaveOneOutEight(at, k, w, kappaLow, kappaHigh, noiseFloor, flags)) {
                continue;
            }
            for (int lane = 0; lane < lanes; ++lane) {
                if (flags[static_cast<std::size_t>(lane)] != 0) {
                    ++rejected;
                    if (marks != nullptr) {
                        marks->Mark(firstPixel + lane);
                    }
                }
            }
        }
    };
    const auto lanesAt = [&](std::size_t i) {
        const auto p = static_cast<std::size_t>(first) + i;
        SecondPassLanes at{.WeightSum = &weightSum[p], .Coverage = &coverage[p]};
        for (std::size_t k = 0; k < planes; ++k) {
            at.Values[k] = &band[k][i];
            at.Sums[k] = &sums[k][p];
            at.Spreads[k] = &spreads[k][p];
            at.WeightSums2[k] = &weightSums2[k][p];
            at.Sums2[k] = &sums2[k][p];
        }
        return at;
    };
    const auto whole = static_cast<std::size_t>(count / Lanes * Lanes);
    for (std::size_t i = 0; i < whole; i += Lanes) {
        judge(lanesAt(i), first + static_cast<std::int64_t>(i), Lanes);
    }
    const int rest = count - static_cast<int>(whole);
    if (rest == 0) {
        return rejected;
    }
    const SecondPassLanes real = lanesAt(whole);
    constexpr float NoValue = std::numeric_limits<float>::quiet_NaN();
    const Padded<float> weights(real.WeightSum, rest, 0);
    const Padded<std::uint8_t> covered(real.Coverage, rest, 0);
    std::vector<Padded<float>> values, sumLanes, spreadLanes, weightLanes2, sumLanes2;
    for (std::size_t k = 0; k < planes; ++k) {
        values.emplace_back(real.Values[k], rest, NoValue);
        sumLanes.emplace_back(real.Sums[k], rest, 0.0f);
        spreadLanes.emplace_back(real.Spreads[k], rest, 0.0f);
        weightLanes2.emplace_back(real.WeightSums2[k], rest, 0.0f);
        sumLanes2.emplace_back(real.Sums2[k], rest, 0.0f);
    }
    SecondPassLanes padded{.WeightSum = weights.Copy.data(), .Coverage = covered.Copy.data()};
    for (std::size_t k = 0; k < planes; ++k) {
        padded.Values[k] = values[k].Copy.data();
        padded.Sums[k] = sumLanes[k].Copy.data();
        padded.Spreads[k] = spreadLanes[k].Copy.data();
        padded.WeightSums2[k] = weightLanes2[k].Copy.data();
        padded.Sums2[k] = sumLanes2[k].Copy.data();
    }
    judge(padded, first + static_cast<std::int64_t>(whole), rest);
    // Weights, coverage and the first pass's sums were copied for reading only, so just the second
    // pass's sums go back.
    for (std::size_t k = 0; k < planes; ++k) {
        weightLanes2[k].CopyTo(real.WeightSums2[k], rest);
        sumLanes2[k].CopyTo(real.Sums2[k], rest);
    }
    return rejected;
}

} // namespace halvorn::processor
