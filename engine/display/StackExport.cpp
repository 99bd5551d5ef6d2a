#include "display/StackExport.h"

#include "common/ReaderErrors.h"
#include "display/ColourBalance.h"
#include "display/ColourRender.h"
#include "display/CurveLanes.h"
#include "display/ExportWords.h"
#include "display/StackPreview.h"
#include "measure/Stats.h"
#include "pictures/FitsImage.h"
#include "pictures/FrameAllocation.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace halvorn {

namespace {

constexpr std::size_t ColourPlanes = 3;
constexpr std::size_t MostSkySamples = 200000;
constexpr std::size_t SkySampleGrain = 16384;
constexpr int CurveStep = 3;
constexpr std::array<std::string_view, ColourPlanes> GainCards{"XKGAINR", "XKGAING", "XKGAINB"};

// A stored gain: the card's number when it parses and is a positive finite value, else 1.
double GainOf(const FitsImage& image, std::string_view card) {
    const auto gain = image.GetDouble({card});
    return gain && std::isfinite(*gain) && *gain > 0 ? *gain : 1.0;
}

} // namespace

std::vector<std::span<const float>> StackExport::PlanesOf(const FitsImage& image) {
    if (image.Planes.size() == ColourPlanes) {
        return {image.Planes.begin(), image.Planes.end()};
    }
    return {std::span<const float>(image.Data)};
}

std::vector<double> StackExport::GainsOf(const FitsImage& image) {
    if (image.Planes.size() != ColourPlanes) {
        return {1.0};
    }
    std::vector<double> gains;
    for (const std::string_view card : GainCards) {
        gains.push_back(GainOf(image, card));
    }
    return gains;
}

double StackExport::SkyOf(std::span<const float> plane) {
    const std::size_t stride = std::max<std::size_t>(1, plane.size() / MostSkySamples);
    const std::size_t count = (plane.size() + stride - 1) / stride;
    // Each sample lies in a cache line of its own: the samples are read on many threads, each into its own slot
    // (NaN for one without data), and the slots without data are dropped after, in order.
    std::vector<double> sample(count);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, SkySampleGrain), [&](const auto& slots) {
        for (std::size_t i = slots.begin(); i != slots.end(); ++i) {
            const float value = plane[i * stride];
            sample[i] = std::isfinite(value) && value != 0 ? value : std::numeric_limits<double>::quiet_NaN();
        }
    });
    sample.erase(std::remove_if(sample.begin(), sample.end(), [](double value) { return std::isnan(value); }),
                 sample.end());
    return Stats::Median(std::move(sample));
}

StretchedImage StackExport::Render(const FitsImage& image, int level, int side) {
    const std::vector<std::span<const float>> planes = PlanesOf(image);
    const bool colour = planes.size() == ColourPlanes;
    const int width = image.Width;
    const int height = image.Height;
    const std::size_t pixelCount = static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0);
    if (pixelCount == 0 || std::any_of(planes.begin(), planes.end(),
                                       [pixelCount](const auto& plane) { return plane.size() < pixelCount; })) {
        throw InvalidDataException("The stack holds no picture to export.");
    }

    const std::vector<double> gains = GainsOf(image);
    std::vector<double> skies(planes.size());
    tbb::parallel_for(std::size_t{0}, planes.size(),
                      [&](std::size_t c) { skies[c] = SkyOf(planes[c].first(pixelCount)); });

    // The curve is fitted to every third pixel of the binned picture: only those are binned.
    const StackPreview::Binned binned =
        StackPreview::Bin(planes, width, height, skies, side, StackPreview::Gaps::NaNOrZero, CurveStep);
    const std::vector<std::span<const float>> binnedPlanes(binned.Planes.begin(), binned.Planes.end());
    const Stretch::Curve curve = ColourRender::Curve(binnedPlanes, binned.Width, binned.Height, 1, gains, skies, level);

    // Millions of pixels are levelled: the curve is worked out in vector lanes.
    const CurveLanes levels(curve);
    // Empty samples are replaced by the sky as each row is read, so the caller's planes stay untouched.
    const ColourBalance balance(planes, width, height, gains, skies);
    const std::size_t channels = planes.size();
    std::array<float, ColourPlanes> fills{};
    for (std::size_t c = 0; c < channels; ++c) {
        fills[c] = static_cast<float>(skies[c]);
    }
    const std::size_t rowLength = static_cast<std::size_t>(width);
    StretchedImage result{.Pixels = StretchedImage::Samples(pixelCount * channels),
                          .Width = width,
                          .Height = height,
                          .Channels = static_cast<int>(channels)};
    AdviseHugePages(result.Pixels.data(), result.Pixels.size() * sizeof(std::uint16_t));
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const auto& rows) {
        for (int row = rows.begin(); row != rows.end(); ++row) {
            const std::size_t from = static_cast<std::size_t>(height - 1 - row) * rowLength;
            const std::span<std::uint16_t> words(
                result.Pixels.data() + static_cast<std::size_t>(row) * rowLength * channels, rowLength * channels);
            if (colour) {
                ExportWords::Colour(levels, balance, planes[0].subspan(from, rowLength),
                                    planes[1].subspan(from, rowLength), planes[2].subspan(from, rowLength), fills,
                                    words);
            } else {
                ExportWords::Grey(levels, balance, planes[0].subspan(from, rowLength), fills[0], words);
            }
        }
    });
    return result;
}

} // namespace halvorn
