/*
 * Turns the display bytes of a rendered picture into a histogram record by walking a square grid
 * of its pixels in parallel. Partial counts are filled separately and then added together, so
 * threads never write to a shared bin. Whether the visited pixels were all grey decides which
 * histogram is reported as the stretched one and whether the channel histograms are kept. The
 * median bin of the reported histogram then serves as the sky level.
 */
#include "display/HistogramData.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

namespace halvorn {

namespace {

using Counts = HistogramData::Counts;

// Sampling keeps the count of visited pixels near a million however large the picture.
constexpr double PixelsPerSample = 1'000'000;

// The four histograms of the visited pixels and whether every one of them was grey.
struct PictureCounts {
    std::array<HistogramData::Counts, 3> Channels{}; // red, green, blue
    HistogramData::Counts Luma{};
    bool Grey = true;

    // Adding a default PictureCounts (zero bins, Grey true) changes nothing, which parallel_reduce
    // needs of its starting value.
    void Add(const PictureCounts& other) {
        for (int c = 0; c < 3; ++c) {
            for (int i = 0; i < HistogramData::Bins; ++i) {
                Channels[c][i] += other.Channels[c][i];
            }
        }
        for (int i = 0; i < HistogramData::Bins; ++i) {
            Luma[i] += other.Luma[i];
        }
        Grey = Grey && other.Grey;
    }
};

} // namespace

std::string HistogramData::ToString() const {
    return fmt::format("HistogramData(Low={} High={} BlackMark={} MidMark={} WhiteMark={} SkyMark={} Sky={} "
                       "Maximum={} IsPicture={} Colour={})",
                       Low, High, BlackMark, MidMark, WhiteMark, SkyMark, Sky, Maximum, IsPicture,
                       Channels.has_value());
}

HistogramData HistogramData::OfPicture(std::span<const std::uint8_t> pixels, int width, int height, int stride) {
    assert(width <= 0 || height <= 0 ||
           pixels.size() >= static_cast<std::size_t>(height - 1) * stride + 4 * static_cast<std::size_t>(width));
    const double pixelCount = static_cast<double>(width) * height;
    // The step is rounded down: 6000 x 4000 pixels give sqrt(24) = 4.9, so step 4 and 1500 x 1000
    // visited pixels.
    const int step = std::max(1, static_cast<int>(std::sqrt(std::max(0.0, pixelCount) / PixelsPerSample)));
    const int rows = height > 0 ? (height + step - 1) / step : 0;

    const PictureCounts counts = tbb::parallel_reduce(
        tbb::blocked_range<int>(0, rows), PictureCounts{},
        [&](const tbb::blocked_range<int>& range, PictureCounts local) {
            for (int row = range.begin(); row != range.end(); ++row) {
                // Widened before multiplying, so that the byte offset of a large picture does not
                // overflow an int.
                const std::size_t rowStart = static_cast<std::size_t>(row) * step * stride;
                for (int x = 0; x < width; x += step) {
                    const std::uint8_t* pixel = pixels.data() + rowStart + 4 * static_cast<std::size_t>(x);
                    const int blue = pixel[0];
                    const int green = pixel[1];
                    const int red = pixel[2];
                    ++local.Channels[0][red];
                    ++local.Channels[1][green];
                    ++local.Channels[2][blue];
                    // Pure red gives 54.213 and lands in bin 54.
                    const auto luma = static_cast<int>(std::nearbyint(0.2126 * red + 0.7152 * green + 0.0722 * blue));
                    ++local.Luma[std::min(luma, Bins - 1)];
                    local.Grey = local.Grey && red == green && green == blue;
                }
            }
            return local;
        },
        [](PictureCounts a, const PictureCounts& b) {
            a.Add(b);
            return a;
        });

    // In a grey picture the three channels are equal, so green serves as it stands. One coloured
    // pixel among those visited is enough to switch to luma; with none visited, Grey stays true
    // and the bins are zero.
    const Counts& stretched = counts.Grey ? counts.Channels[1] : counts.Luma;
    constexpr double NoMark = std::numeric_limits<double>::quiet_NaN();
    return HistogramData{.Linear = {},
                         .Stretched = stretched,
                         .Channels = counts.Grey ? std::nullopt : std::optional(counts.Channels),
                         .Low = 0,
                         .High = 0,
                         .BlackMark = NoMark,
                         .MidMark = NoMark,
                         .WhiteMark = NoMark,
                         .SkyMark = NoMark,
                         .Sky = static_cast<double>(MedianLevel(stretched)),
                         .Maximum = 255,
                         .IsPicture = true};
}

int HistogramData::MedianLevel(std::span<const int> counts) {
    std::int64_t total = 0;
    for (const int count : counts) {
        total += count;
    }
    std::int64_t running = 0;
    for (std::size_t bin = 0; bin < counts.size(); ++bin) {
        running += counts[bin];
        // Takes the lower median: {1, 0, 2, 1} totals 4 and stops at bin 2 (6 >= 4), while {2, 0,
        // 2} stops at bin 0. All-zero counts stop at bin 0 too.
        if (2 * running >= total) {
            return static_cast<int>(bin);
        }
    }
    return 0;
}

} // namespace halvorn
