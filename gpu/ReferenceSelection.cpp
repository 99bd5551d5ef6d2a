/*
 * Scores frames by the stars in a central band to pick the sharpest as reference, and separately
 * derives colour gains from star fluxes. For each usable frame the band is read, decoded, binned 2
 * x 2 if it is a mosaic, uploaded and searched for stars, which leaves a star count and a PSF
 * quality. The choice is made over all scores after the loop. One set of host and device buffers
 * serves every frame, so frames run strictly in turn.
 */
#include "ReferenceSelection.h"

#include "FitsFormat.h"
#include "StackCancelledException.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

namespace tarnwick {

namespace {

constexpr int LargestBandRows = 1024;
constexpr int BandTileSize = 64;
constexpr float ScanSaturation = 59000;
constexpr int MinimumPixels = 4;
constexpr int CandidateStars = 8;
constexpr double PoolShare = 0.7;
constexpr std::size_t MostGainStars = 100;
constexpr std::size_t FewestGainStars = 5;

// Big-endian samples as value x bscale + bzero, in single precision.
void DecodeSamples(std::span<const std::byte> raw, int bitPix, float bscale, float bzero, std::span<float> out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        float value = 0;
        if (bitPix == 16) {
            // The sample is swapped to little-endian order as unsigned bits and only then read as
            // signed: the bytes FF FE become 0xFFFE, which is -2.
            std::uint16_t bits = 0;
            std::memcpy(&bits, raw.data() + i * 2, 2);
            value = static_cast<float>(static_cast<std::int16_t>(__builtin_bswap16(bits)));
        } else {
            std::uint32_t bits = 0;
            std::memcpy(&bits, raw.data() + i * 4, 4);
            value = std::bit_cast<float>(__builtin_bswap32(bits));
        }
        out[i] = value * bscale + bzero;
    }
}

// Limits the result to the range of int. NaN fails the first comparison and yields the lowest int,
// which the border test in MeasureStarColorGains then rejects; 10.5 gives 10 and 11.5 gives 12.
int RoundHalfEven(double value) {
    const double rounded = std::nearbyint(value); // the default rounding mode sends halves to even
    if (!(rounded > std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return rounded < std::numeric_limits<int>::max() ? static_cast<int>(rounded) : std::numeric_limits<int>::max();
}

} // namespace

// Start and row count are both even, so a mosaic's 2 x 2 cells keep their phase. Height 3000 gives
// 1024 rows from row 988, height 1030 starts at 2 and not 3, and height 1023 gives 1022 rows from
// 0.
ReferenceScanBand ReferenceScanBand::Of(int height) {
    const int rows = height <= LargestBandRows ? height / 2 * 2 : LargestBandRows;
    return {(height - rows) / 2 / 2 * 2, rows};
}

// Returns nothing when no frame has at least 8 stars and a positive width. A NaN width fails that
// test too, which keeps the later comparison a valid ordering.
std::optional<ReferenceScore> ChooseSharpestReference(std::span<const ReferenceScore> scores) {
    std::vector<ReferenceScore> candidates;
    std::copy_if(scores.begin(), scores.end(), std::back_inserter(candidates), [](const ReferenceScore& score) {
        return score.Stars >= CandidateStars && score.Quality.EffectiveFwhm > 0;
    });
    if (candidates.empty()) {
        return std::nullopt;
    }
    std::vector<int> counts;
    for (const ReferenceScore& score : candidates) {
        counts.push_back(score.Stars);
    }
    std::sort(counts.begin(), counts.end());
    // An even number of counts takes the upper of the middle two. With 10, 20, 100 and 120 stars
    // the median is 100 and the cut 70, so the frames with 10 and 20 stars cannot win however
    // sharp they look.
    const double cut = PoolShare * counts[counts.size() / 2];
    std::vector<ReferenceScore> pool;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(pool),
                 [&](const ReferenceScore& score) { return score.Stars >= cut; });
    if (pool.empty()) {
        pool = candidates;
    }
    // min_element keeps the first of equal values: the earliest frame wins a tie.
    return *std::min_element(pool.begin(), pool.end(), [](const ReferenceScore& a, const ReferenceScore& b) {
        return a.Quality.EffectiveFwhm < b.Quality.EffectiveFwhm;
    });
}

// Needs at least one path, since the fallback index is limited to the range 0 to count - 1.
// Cancellation is checked once before each frame, and a note is added only when a score decided.
int SelectBestReferenceIndex(const ReferenceScanDevice& scan, const ReferenceCandidates& frames,
                             const GpuStackOptions& options, std::vector<std::string>& notes, std::stop_token stop) {
    Accelerator& accelerator = scan.Device;
    Stream& stream = scan.Queue;
    const Stage4BackgroundAndWeighting& stage4 = scan.Backgrounds;
    const Stage2StarDetector& stage2 = scan.Stars;
    const BufferView scratch1 = scan.Scratch1, scratch2 = scan.Scratch2;
    const std::span<const std::string> paths = frames.Paths;
    const int width = frames.Width, height = frames.Height;
    const bool mosaic = frames.Mosaic;
    const int count = static_cast<int>(paths.size());
    const ReferenceScanBand band = ReferenceScanBand::Of(height);
    const int bandWidth = mosaic ? width / 2 : width;
    const int bandHeight = mosaic ? band.Rows / 2 : band.Rows;
    const auto bandPixels = static_cast<std::size_t>(bandWidth) * static_cast<std::size_t>(bandHeight);
    const auto rowSamples = static_cast<std::size_t>(band.Rows) * static_cast<std::size_t>(width);
    std::vector<std::byte> raw(rowSamples * sizeof(float));
    std::vector<float> samples(rowSamples);
    std::vector<float> bandValues(bandPixels);
    const DeviceBuffer device = accelerator.AllocateOf<float>(std::max<std::size_t>(bandPixels, 1));
    const float aperture = static_cast<float>(mosaic ? options.Stack.ApertureRadius / 2 : options.Stack.ApertureRadius);

    std::vector<ReferenceScore> scores(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (stop.stop_requested()) {
            throw StackCancelledException();
        }
        scores[i].Index = i;
        const FitsMetadata header = FitsFormat::ParseHeaderFast(paths[i]);
        // A frame of another size, layout or sample format is passed over without an error; it
        // keeps its index and an otherwise untouched score.
        if (header.Width != width || header.Height != height || header.IsMosaic() != mosaic ||
            (header.BitPix != 16 && header.BitPix != -32) || bandPixels == 0) {
            continue;
        }
        const std::size_t sampleBytes = header.BitPix == 16 ? 2 : 4;
        const auto bytes = std::span<std::byte>(raw).first(rowSamples * sampleBytes);
        FitsFormat::ReadRawPayloadBytes(paths[i],
                                        header.DataOffset + static_cast<std::int64_t>(band.FirstRow) * width *
                                                                static_cast<std::int64_t>(sampleBytes),
                                        bytes);
        DecodeSamples(bytes, header.BitPix, header.BScale, header.BZero, samples);
        if (mosaic) {
            for (int y = 0; y < bandHeight; ++y) {
                // Each band pixel is the mean of one 2 x 2 cell: pixel (3, 1) comes from columns 6
                // and 7 of rows 2 and 3. Rows are stepped by the full width, so an odd last column
                // is left out without shifting later rows.
                const float* top = samples.data() + static_cast<std::size_t>(2 * y) * width;
                const float* bottom = top + width;
                for (int x = 0; x < bandWidth; ++x) {
                    bandValues[static_cast<std::size_t>(y) * bandWidth + x] =
                        (top[2 * x] + top[2 * x + 1] + bottom[2 * x] + bottom[2 * x + 1]) * 0.25f;
                }
            }
        } else {
            std::copy(samples.begin(), samples.end(), bandValues.begin());
        }
        const BufferView bandView = device.View(0, bandPixels * sizeof(float));
        stream.Upload<float>(bandValues, bandView);
        const GpuTileBackground background =
            stage4.ComputeTileBackground(stream, bandView, bandWidth, bandHeight, BandTileSize);
        const auto stars = stage2.DetectStars(stream, bandView, bandWidth, bandHeight, background, scratch1, scratch2,
                                              {.ThresholdSigma = options.DetectionSigma,
                                               .Saturation = ScanSaturation,
                                               .ApertureRadius = aperture,
                                               .MinPixels = MinimumPixels});
        scores[i].Stars = static_cast<int>(stars.size());
        scores[i].Quality = Stage4BackgroundAndWeighting::MeasureFramePsfQuality(stars);
    }

    const auto chosen = ChooseSharpestReference(scores);
    if (!chosen) {
        return std::clamp(options.Stack.ReferenceIndex, 0, count - 1);
    }
    const ReferenceScore& best = *chosen;
    const auto& culture = options.Culture;
    notes.push_back(fmt::format("auto-selected sharpest reference #{} ({}): FWHM={}px, e={}, stars={}", best.Index,
                                std::filesystem::path(paths[best.Index]).filename().string(),
                                culture.Format(best.Quality.MedianFwhm, "0.00"),
                                culture.Format(best.Quality.MedianEllipticity, "0.000"), best.Stars));
    return best.Index;
}

// Each plane must hold width x height floats. The gains scale the first and last plane to the
// middle one, as medians of per-star ratios, so a few odd stars carry little weight.
std::array<double, 3> MeasureStarColorGains(Stream& stream, std::span<const BufferView, 3> planes, int width,
                                            int height, std::span<const kernels::GpuStar> stars,
                                            std::span<const double> planeSky, double apertureRadius) {
    std::array<std::vector<float>, 3> host;
    for (int p = 0; p < 3; ++p) {
        host[p] = stream.Read<float>(planes[p]);
    }
    const double radius2 = apertureRadius * apertureRadius;
    // Rounding moves a centre by at most half a pixel, so a square reaching the radius rounded up
    // holds the whole circle. With X = 10.5 and radius 2.5, the columns run from 7 to 13 and the
    // circle takes 8 to 13.
    const int reach =
        static_cast<int>(std::min(std::ceil(apertureRadius), static_cast<double>(std::numeric_limits<int>::max())));
    std::vector<double> red;
    std::vector<double> blue;
    std::size_t taken = 0;
    for (const auto& star : stars) {
        if (star.Saturated != 0) {
            continue;
        }
        // Counts each unsaturated star before the border test, so stars dropped at the border use
        // up the allowance too; the 101st ends the loop.
        if (taken++ == MostGainStars) {
            break;
        }
        const int cx = RoundHalfEven(star.X);
        const int cy = RoundHalfEven(star.Y);
        if (static_cast<std::int64_t>(cx) - reach < 0 || static_cast<std::int64_t>(cy) - reach < 0 ||
            static_cast<std::int64_t>(cx) + reach >= width || static_cast<std::int64_t>(cy) + reach >= height) {
            continue;
        }
        std::array<double, 3> sums{};
        for (int i = cy - reach; i <= cy + reach; ++i) {
            for (int j = cx - reach; j <= cx + reach; ++j) {
                if ((i - star.Y) * (i - star.Y) + (j - star.X) * (j - star.X) > radius2) {
                    continue;
                }
                const std::size_t at = static_cast<std::size_t>(i) * width + j;
                for (int p = 0; p < 3; ++p) {
                    sums[p] += host[p][at] - (p < static_cast<int>(planeSky.size()) ? planeSky[p] : 0.0);
                }
            }
        }
        // All three sums must be positive, as two of them are divisors. Sums of 200, 400 and 500
        // give a red ratio of 2 and a blue ratio of 0.8.
        if (sums[0] > 0 && sums[1] > 0 && sums[2] > 0) {
            red.push_back(sums[1] / sums[0]);
            blue.push_back(sums[1] / sums[2]);
        }
    }
    // Fewer than five usable stars leave the colours unchanged.
    if (red.size() < FewestGainStars) {
        return {1.0, 1.0, 1.0};
    }
    // The lists are sorted separately, so the two medians may come from different stars.
    std::sort(red.begin(), red.end());
    std::sort(blue.begin(), blue.end());
    return {red[red.size() / 2], 1.0, blue[blue.size() / 2]};
}

} // namespace tarnwick
