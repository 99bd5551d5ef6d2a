#include "display/StackExport.h"

#include "common/FloatLanes.h"
#include "common/ReaderErrors.h"
#include "display/ColourBalance.h"
#include "display/ColourRender.h"
#include "display/StackPreview.h"
#include "display/StretchTable.h"
#include "measure/Stats.h"
#include "pictures/FitsImage.h"
#include "pictures/FrameAllocation.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace halvorn {

namespace {

constexpr std::size_t ColourPlanes = 3;
constexpr std::size_t MostSkySamples = 200000;
constexpr std::size_t PixelsAtOnce = 512;
constexpr int CurveStep = 3;
constexpr double WordScale = 65535;
constexpr std::array<std::string_view, ColourPlanes> GainCards{"XKGAINR", "XKGAING", "XKGAINB"};

// Adding and taking away 2^52 rounds a double in 0 ... 2^51 to the nearest integer, halves to even: what
// std::nearbyint gives in the default rounding mode, without its library call for each of millions of samples.
constexpr double RoundingShift = 4503599627370496.0;

// A display level as a 16-bit word: clamped to 0..1, times 65535, rounded half to even; NaN gives 0.
std::uint16_t ToWord(double level) {
    if (!(level > 0)) {
        return 0;
    }
    return static_cast<std::uint16_t>(std::min(level, 1.0) * WordScale + RoundingShift - RoundingShift);
}

// ToWord of each level of `count` colours (red, green, blue each), four levels at a time; compiled for AVX2 and for
// any x86-64, the copy chosen when the program loads.
[[gnu::target_clones("avx2", "default")]] void WordsOf(const Stretch::Rgb* colours, std::size_t count,
                                                       std::uint16_t* out) {
    static_assert(sizeof(Stretch::Rgb) == 3 * sizeof(double));
    const double* levels = &colours->Red;
    const std::size_t total = count * 3;
    constexpr std::size_t lanes = 4;
    std::size_t i = 0;
    for (; i + lanes <= total; i += lanes) {
        const Doubles4 level = *DoublesAt(levels + i);
        const Doubles4 kept = 1.0 < level ? Doubles4{} + 1.0 : level;
        const Doubles4 word = level > 0 ? kept * WordScale + RoundingShift - RoundingShift : Doubles4{};
        const Ints4 whole = __builtin_convertvector(word, Ints4);
        for (std::size_t k = 0; k < lanes; ++k) {
            out[i + k] = static_cast<std::uint16_t>(whole[k]);
        }
    }
    for (; i < total; ++i) {
        out[i] = ToWord(levels[i]);
    }
}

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
    std::vector<double> sample;
    sample.reserve(plane.size() / stride + 1);
    for (std::size_t i = 0; i < plane.size(); i += stride) {
        if (std::isfinite(plane[i]) && plane[i] != 0) {
            sample.push_back(plane[i]);
        }
    }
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

    // Millions of pixels are levelled, so the curve is read from a table of it.
    const StretchTable levels(curve);
    // Empty samples are replaced by the sky as each row is read, so the caller's planes stay untouched.
    const ColourBalance balance(planes, width, height, gains, skies);
    std::array<float, ColourPlanes> fill{};
    for (std::size_t c = 0; c < planes.size(); ++c) {
        fill[c] = static_cast<float>(skies[c]);
    }
    const auto sampleAt = [&](std::size_t c, std::size_t at) {
        const float value = planes[c][at];
        return std::isnan(value) || value == 0 ? fill[c] : value;
    };
    const std::size_t channels = planes.size();
    const std::size_t rowLength = static_cast<std::size_t>(width);
    StretchedImage result{.Pixels = StretchedImage::Samples(pixelCount * channels),
                          .Width = width,
                          .Height = height,
                          .Channels = static_cast<int>(channels)};
    AdviseHugePages(result.Pixels.data(), result.Pixels.size() * sizeof(std::uint16_t));
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const auto& rows) {
        // A stretch of a row's balanced samples, then its lifted colours: short enough that both stay in the
        // nearest cache beside the level table.
        std::vector<float> balanced(colour ? PixelsAtOnce * ColourPlanes : 0);
        std::vector<Stretch::Rgb> lifted(colour ? PixelsAtOnce : 0);
        for (int row = rows.begin(); row != rows.end(); ++row) {
            const std::size_t from = static_cast<std::size_t>(height - 1 - row) * rowLength;
            std::uint16_t* out = result.Pixels.data() + static_cast<std::size_t>(row) * rowLength * channels;
            if (!colour) {
                for (std::size_t x = 0; x < rowLength; ++x) {
                    *out++ = ToWord(levels.Level(sampleAt(0, from + x)));
                }
                continue;
            }
            for (std::size_t first = 0; first < rowLength; first += PixelsAtOnce) {
                const std::size_t count = std::min(PixelsAtOnce, rowLength - first);
                for (std::size_t c = 0; c < ColourPlanes; ++c) {
                    balance.ApplyRow(c, planes[c].subspan(from + first, count), fill[c],
                                     std::span(balanced).subspan(c * count, count));
                }
                const std::span<const float> all(balanced);
                const std::span<Stretch::Rgb> colours = std::span(lifted).first(count);
                ColourRender::LiftedColours(levels, all.subspan(0, count), all.subspan(count, count),
                                            all.subspan(2 * count, count), colours);
                WordsOf(colours.data(), count, out);
                out += count * ColourPlanes;
            }
        }
    });
    return result;
}

} // namespace halvorn
