/*
 * Turns linear colour planes into a 16-bit picture and shrinks such a picture to 8 bits. Render
 * first gathers luma samples, fits one curve to them and builds its table; rows are then levelled
 * in parallel, and each pixel's colour is scaled about its own luma. ToPreview takes the finished
 * picture and averages square blocks. The curve must be complete before the row loop, since all
 * rows read the same table.
 */
#include "colour/ColourStretch.h"

#include "colour/ColourMath.h"
#include "display/Stretch.h"
#include "display/StretchTable.h"

#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace halvorn {

namespace {

constexpr std::size_t CurveSamples = 262'144;
constexpr double SampledPixels = 250'000;
constexpr double TargetBackground = 0.14;
constexpr double BlackSigmas = -2.8;
constexpr double ColourKeep = 0.45;
constexpr double FaintColour = 0.15;

using ColourMath::Luma;
using ColourMath::SmoothStep;

std::uint16_t Word(double level) {
    return static_cast<std::uint16_t>(std::nearbyint(std::clamp(level, 0.0, 1.0) * 65535.0));
}

} // namespace

namespace ColourStretch {

StretchedImage Render(std::span<const float> red, std::span<const float> green, std::span<const float> blue,
                      std::span<const std::uint8_t> mask, int width, int height, double pedestal, double blackScale) {
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The largest value of the whole picture heads the sample, so the curve's maximum is never missed by the
    // thinning.
    const double largest = tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, pixels), -std::numeric_limits<double>::infinity(),
        [&](const tbb::blocked_range<std::size_t>& range, double best) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                // std::max(best, x) keeps best when x is NaN, so one bad pixel cannot spoil the
                // maximum.
                if (mask[i] != 0) {
                    best = std::max(best, pedestal + Luma(red[i], green[i], blue[i]));
                }
            }
            return best;
        },
        [](double a, double b) { return std::max(a, b); });
    std::vector<double> sample;
    sample.reserve(CurveSamples);
    // Without a masked-in pixel the reduction yields minus infinity. The 0 put in its place is
    // removed by the filter below, which leaves the sample empty.
    sample.push_back(std::isfinite(largest) ? largest : 0);
    // 25,000,000 pixels give step 10 and 250,000 samples. The reserve above is no limit: 900,000
    // pixels give step 1 and up to 900,001 entries.
    const int step = std::max(1, static_cast<int>(std::floor(std::sqrt(static_cast<double>(pixels) / SampledPixels))));
    for (int y = 0; y < height; y += step) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; x += step) {
            const std::size_t i = row + static_cast<std::size_t>(x);
            if (mask[i] != 0) {
                sample.push_back(pedestal + Luma(red[i], green[i], blue[i]));
            }
        }
    }
    // As the stretch's own sampling does, only finite values above 0 are fitted.
    std::erase_if(sample, [](double value) { return !(value > 0 && std::isfinite(value)); });
    // Read before the sample is moved into the fit.
    const double maximum = sample.empty() ? 0 : *std::max_element(sample.begin(), sample.end());
    const Stretch::Curve curve =
        Stretch::Fit(std::move(sample), maximum, TargetBackground, BlackSigmas * blackScale, 1.0, true,
                     std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(), 1.0);
    // Multiplying by the maximum brings the noise back to the planes' units, in which the signal
    // below is measured. The floor keeps a zero noise from becoming a zero divisor: at maximum
    // 50,000 it is 0.005.
    const double noise = std::max(1e-7, curve.Noise) * curve.Maximum;
    const StretchTable table(curve);
    // The smooth steps' ramps as factors: a division per pixel and step would stall the loop.
    const double perNoise = 1 / noise;
    constexpr double PerSignalRamp = 1 / (1.8 - 0.35);
    constexpr double PerHighlightRamp = 1 / (0.96 - 0.8);
    constexpr double PerMidtoneRamp = 1 / (0.34 - 0.17);

    StretchedImage image{.Pixels = StretchedImage::Samples(pixels * 3), .Width = width, .Height = height,
                         .Channels = 3};
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        // The levels of a row come four pixels at a time from the table; the rows are put on the pedestal first.
        std::vector<float> onRed(static_cast<std::size_t>(width));
        // These buffers belong to one task and are reused for its rows, so threads never share
        // them.
        std::vector<float> onGreen(static_cast<std::size_t>(width));
        std::vector<float> onBlue(static_cast<std::size_t>(width));
        std::vector<Stretch::Rgb> levels(static_cast<std::size_t>(width));
        for (int a = rows.begin(); a != rows.end(); ++a) {
            // Turns the bottom-up planes over: with height 100, output row 0 reads source row 99.
            // Source and output rows pair one to one, so tasks write separate parts of the
            // picture.
            const std::size_t source = static_cast<std::size_t>(height - 1 - a) * static_cast<std::size_t>(width);
            for (int x = 0; x < width; ++x) {
                const std::size_t i = source + static_cast<std::size_t>(x);
                onRed[x] = static_cast<float>(red[i] + pedestal);
                onGreen[x] = static_cast<float>(green[i] + pedestal);
                onBlue[x] = static_cast<float>(blue[i] + pedestal);
            }
            Stretch::LevelRgbRow(table, onRed, onGreen, onBlue, ColourKeep, levels);
            std::uint16_t* out = image.Pixels.data() + static_cast<std::size_t>(a) * width * 3;
            for (int x = 0; x < width; ++x) {
                const std::size_t i = source + static_cast<std::size_t>(x);
                // Taken without the pedestal, so that the signal is the height above the sky.
                const double r = red[i];
                const double g = green[i];
                const double b = blue[i];
                const Stretch::Rgb& level = levels[static_cast<std::size_t>(x)];
                const double l = Luma(level.Red, level.Green, level.Blue);
                // In noise units. The brightest channel's share rescues pure colours the luma
                // hardly weighs: blue alone at 10 gives 7 instead of 0.722.
                const double signal = std::max(0.7 * std::max({r, g, b}), Luma(r, g, b)) * perNoise;
                // Colour is held to 0.15 up to signal 0.35 and is full from 1.8. Halfway, at
                // 1.075, it is 0.5 * 0.85 + 0.15 = 0.575.
                const double keep = SmoothStep((signal - 0.35) * PerSignalRamp) * (1 - FaintColour) + FaintColour;
                // The gain rises between luma 0.17 and 0.34 and fades between 0.8 and 0.96, so
                // luma 0.5 gets 1.25 * keep, while 0.1 and 0.97 get keep alone.
                const double chroma = ((1 - SmoothStep((l - 0.8) * PerHighlightRamp)) * 0.25 *
                                           SmoothStep((l - 0.17) * PerMidtoneRamp) +
                                       1) *
                                      keep;
                // The luma weights sum to 1, so scaling about l leaves the luma unchanged until a
                // channel clips: level 0.6 with l = 0.4 and chroma 1.25 becomes 0.65.
                out[3 * x] = Word((level.Red - l) * chroma + l);
                out[3 * x + 1] = Word((level.Green - l) * chroma + l);
                out[3 * x + 2] = Word((level.Blue - l) * chroma + l);
            }
        }
    });
    return image;
}

PreviewImage ToPreview(const StretchedImage& picture, int largestWidth) {
    if (picture.Channels != 3) {
        throw std::invalid_argument("A color picture has three channels.");
    }
    // Whole blocks of the fewest pixels that bring the width down to the largest one (rounded up without adding
    // to the largest width, which may be the largest int).
    const int largest = std::max(1, largestWidth);
    // Width 6000 with a largest of 1920 gives 5999 / 1920 + 1 = 4, so 1500 wide; 5760 gives
    // exactly 3.
    const int factor = picture.Width > largest ? (picture.Width - 1) / largest + 1 : 1;
    // Pixels beyond the last whole block are dropped: width 6001 at factor 4 gives 1500 and leaves
    // one column out. No block reaches past the edge.
    const int width = picture.Width / factor;
    const int height = picture.Height / factor;
    PreviewImage preview{.Pixels = std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4),
                         .Width = width,
                         .Height = height};
    const double block = static_cast<double>(factor) * factor;
    tbb::parallel_for(0, height, [&](int y) {
        for (int x = 0; x < width; ++x) {
            std::array<double, 3> sums{};
            for (int dy = 0; dy < factor; ++dy) {
                const std::size_t row = static_cast<std::size_t>(y * factor + dy) * picture.Width;
                for (int dx = 0; dx < factor; ++dx) {
                    const std::size_t at = (row + static_cast<std::size_t>(x * factor + dx)) * 3;
                    for (int c = 0; c < 3; ++c) {
                        sums[c] += picture.Pixels[at + c];
                    }
                }
            }
            std::uint8_t* out = preview.Pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            for (int c = 0; c < 3; ++c) {
                // 65535 / 257 is exactly 255, so the mean maps onto the full byte range. The index
                // 2 - c reverses the channels: the bytes run blue, green, red, alpha.
                out[2 - c] = static_cast<std::uint8_t>(std::nearbyint(sums[c] / block / 257.0));
            }
            out[3] = 255;
        }
    });
    return preview;
}

} // namespace ColourStretch
} // namespace halvorn
