#include "display/StackExport.h"

#include "common/ReaderErrors.h"
#include "display/ColourBalance.h"
#include "display/ColourRender.h"
#include "display/StackPreview.h"
#include "pictures/FitsImage.h"
#include "support/SanitizedBuild.h"
#include "support/SyntheticFrame.h"

#include <gtest/gtest.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace halvorn {
namespace {

constexpr int Width = 500;
constexpr int Height = 300;

// A saved stack: red, green and blue planes of one star field, red recorded at half strength, with an uncovered
// (zero) strip along the bottom and a few NaN samples. Mono keeps only the green plane.
FitsImage MakeStack(bool colour) {
    const auto stars = testing::RandomStarField(
        {.Count = 40, .Width = Width, .Height = Height, .Margin = 10, .MinFlux = 4000, .MaxFlux = 400000, .Seed = 4});
    FitsImage image;
    image.Width = Width;
    image.Height = Height;
    image.Header = MakeCaseInsensitiveHeader();
    const double scales[3] = {0.5, 1, 1};
    for (int c = 0; c < (colour ? 3 : 1); ++c) {
        testing::SyntheticFrameSettings settings{.Width = Width,
                                                 .Height = Height,
                                                 .Seed = 40 + static_cast<std::uint64_t>(c),
                                                 .SkyLevel = 300 * scales[c],
                                                 .ReadNoise = 6 * scales[c]};
        for (auto star : stars) {
            star.Flux *= scales[c];
            settings.Stars.push_back(star);
        }
        FloatBuffer plane = std::move(testing::MakeSyntheticFrame(settings).Image.Data);
        std::fill(plane.begin(), plane.begin() + 3 * Width, 0.0f);
        plane[Width * 100 + 17] = std::numeric_limits<float>::quiet_NaN();
        if (colour) {
            image.Planes.push_back(std::move(plane));
        } else {
            image.Data = std::move(plane);
        }
    }
    if (colour) {
        image.Data = FloatBuffer(image.Planes[1].begin(), image.Planes[1].end());
    }
    return image;
}

std::string Bytes(const FloatBuffer& plane) {
    return std::string(reinterpret_cast<const char*>(plane.data()), plane.size() * sizeof(float));
}

// The words of an export worked out plainly, pixel by pixel, in double precision from the curve itself: the stored
// gains, each plane's sky standing in for its empty samples, the curve fitted to every third pixel of the whole
// binned preview, and each pixel's lifted colour (or grey level) clamped, scaled to 65535 and rounded.
// The skies of an export's planes and the display curve it uses, fitted to every third pixel of the whole binned
// preview.
struct ExportCurve {
    std::vector<double> Skies;
    Stretch::Curve Curve;
};

ExportCurve CurveOf(const FitsImage& image, int level, int side) {
    const std::vector<std::span<const float>> planes = StackExport::PlanesOf(image);
    const std::vector<double> gains = StackExport::GainsOf(image);
    std::vector<double> skies;
    for (const auto& plane : planes) {
        skies.push_back(StackExport::SkyOf(plane));
    }
    const StackPreview::Binned binned =
        StackPreview::Bin(planes, image.Width, image.Height, skies, side, StackPreview::Gaps::NaNOrZero);
    const std::vector<std::span<const float>> binnedPlanes(binned.Planes.begin(), binned.Planes.end());
    return ExportCurve{.Skies = skies,
                       .Curve = ColourRender::Curve(binnedPlanes, binned.Width, binned.Height, 3, gains, skies, level)};
}

StretchedImage ExactWords(const FitsImage& image, int level, int side) {
    const std::vector<std::span<const float>> planes = StackExport::PlanesOf(image);
    const std::vector<double> gains = StackExport::GainsOf(image);
    const auto [skies, curve] = CurveOf(image, level, side);
    const int width = image.Width, height = image.Height;
    const ColourBalance balance(planes, width, height, gains, skies);
    const auto word = [](double level) {
        const double scaled = std::nearbyint(std::clamp(level, 0.0, 1.0) * 65535);
        return scaled > 0 ? static_cast<std::uint16_t>(scaled) : std::uint16_t{0};
    };
    const std::size_t channels = planes.size();
    StretchedImage exact{.Pixels = StretchedImage::Samples(static_cast<std::size_t>(width) * height * channels),
                         .Width = width,
                         .Height = height,
                         .Channels = static_cast<int>(channels)};
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const auto& rows) {
        for (int row = rows.begin(); row != rows.end(); ++row) {
            for (int x = 0; x < width; ++x) {
                const std::size_t at = static_cast<std::size_t>(height - 1 - row) * width + x;
                std::uint16_t* out = exact.Pixels.data() + (static_cast<std::size_t>(row) * width + x) * channels;
                float balanced[3];
                for (std::size_t c = 0; c < channels; ++c) {
                    const float value = planes[c][at];
                    balanced[c] =
                        balance.Apply(c, std::isnan(value) || value == 0 ? static_cast<float>(skies[c]) : value);
                }
                if (channels == 1) {
                    out[0] = word(Stretch::Level(curve, balanced[0]));
                    continue;
                }
                const Stretch::Rgb colour = ColourRender::LiftedColour(curve, balanced[0], balanced[1], balanced[2]);
                out[0] = word(colour.Red);
                out[1] = word(colour.Green);
                out[2] = word(colour.Blue);
            }
        }
    });
    return exact;
}

// How far two pictures' words lie apart: the largest difference, and how many words differ at all.
struct WordDifference {
    int Largest = 0;
    std::size_t Differing = 0;
};

WordDifference DifferenceOf(const StretchedImage& a, const StretchedImage& b) {
    return tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, a.Pixels.size()), WordDifference{},
        [&](const auto& range, WordDifference found) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                const int difference = std::abs(static_cast<int>(a.Pixels[i]) - static_cast<int>(b.Pixels[i]));
                found.Largest = std::max(found.Largest, difference);
                found.Differing += difference != 0 ? 1 : 0;
            }
            return found;
        },
        [](WordDifference x, WordDifference y) {
            return WordDifference{.Largest = std::max(x.Largest, y.Largest), .Differing = x.Differing + y.Differing};
        });
}

// How a random stack is made: a pedestal added to every sample and the width of each plane's own noise (data
// units), and whether it has stars.
struct StackShape {
    float Pedestal = 0;
    float Spread = 3;
    bool Stars = true;
};

// A random stack: a sky of its own in each plane with noise partly shared between them, a slow gradient, stars of
// many brightnesses and colours (some far past the brightest binned pixel), and samples without data (an uncovered
// zero strip, scattered zeros and NaNs) and a few infinities.
FitsImage RandomStack(int width, int height, bool colour, const StackShape& shape, std::uint64_t seed) {
    const auto random = [seed](std::uint64_t index) {
        std::uint64_t z = (index + seed * 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 31)) * 0x94D049BB133111EBull;
        return static_cast<double>((z ^ (z >> 29)) >> 11) / 9007199254740992.0;
    };
    const std::size_t channels = colour ? 3 : 1;
    const double skies[3] = {310, 400, 280};
    struct Blob {
        double X, Y, Sigma, Peak, Tint[3];
    };
    std::vector<Blob> blobs;
    const int blobCount = shape.Stars ? std::max(20, width * height / 4000) : 0;
    for (int i = 0; i < blobCount; ++i) {
        const std::uint64_t key = 1000000000ull + static_cast<std::uint64_t>(i) * 8;
        blobs.push_back(Blob{.X = random(key) * width,
                             .Y = random(key + 1) * height,
                             .Sigma = 0.8 + 3 * random(key + 2),
                             .Peak = 20 * std::pow(3000.0, random(key + 3)),
                             .Tint = {0.4 + random(key + 4), 0.6 + 0.8 * random(key + 5), 0.4 + random(key + 6)}});
    }
    FitsImage image;
    image.Width = width;
    image.Height = height;
    image.Header = MakeCaseInsensitiveHeader();
    const std::size_t count = static_cast<std::size_t>(width) * height;
    std::vector<FloatBuffer> planes(channels, FloatBuffer(count));
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const auto& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * width + x;
                const double shared = 6 * (random(4 * at) + random(4 * at + 1) - 1);
                for (std::size_t c = 0; c < channels; ++c) {
                    planes[c][at] = static_cast<float>(shape.Pedestal + skies[c] + 0.01 * x + shared +
                                                       shape.Spread * (random(4 * at + 2 + c) - 0.5));
                }
            }
        }
    });
    for (const Blob& blob : blobs) {
        const int reach = static_cast<int>(std::ceil(4 * blob.Sigma));
        for (int y = std::max(0, static_cast<int>(blob.Y) - reach);
             y <= std::min(height - 1, static_cast<int>(blob.Y) + reach); ++y) {
            for (int x = std::max(0, static_cast<int>(blob.X) - reach);
                 x <= std::min(width - 1, static_cast<int>(blob.X) + reach); ++x) {
                const double r2 = (x - blob.X) * (x - blob.X) + (y - blob.Y) * (y - blob.Y);
                const double light = blob.Peak * std::exp(-r2 / (2 * blob.Sigma * blob.Sigma));
                for (std::size_t c = 0; c < channels; ++c) {
                    planes[c][static_cast<std::size_t>(y) * width + x] += static_cast<float>(light * blob.Tint[c]);
                }
            }
        }
    }
    const float specials[] = {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()};
    for (std::size_t c = 0; c < channels; ++c) {
        std::fill(planes[c].begin(), planes[c].begin() + 2 * width, 0.0f);
        for (std::size_t i = 0; i < count / 5000 + 4; ++i) {
            const auto at = static_cast<std::size_t>(random(2000000000ull + 4 * i + c) * static_cast<double>(count));
            planes[c][at] = specials[i % (i < 8 ? 4 : 2)];
        }
    }
    if (colour) {
        image.Planes = std::move(planes);
        image.Data = FloatBuffer(image.Planes[1].begin(), image.Planes[1].end());
    } else {
        image.Data = std::move(planes[0]);
    }
    return image;
}

struct WordsCase {
    std::string Name;
    int Width = 0;
    int Height = 0;
    bool Colour = true;
    int Level = 0;
    int Side = 2400;
    const char* RedGain = nullptr;  // "XKGAINR", none when null
    const char* BlueGain = nullptr; // "XKGAINB", none when null
    StackShape Shape{};
    bool Large = false; // left out of the sanitizer build
};

void PrintTo(const WordsCase& given, std::ostream* out) {
    *out << given.Name;
}

class StackExportWords : public ::testing::TestWithParam<WordsCase> {};

// Every word within one of the word the curve itself gives the pixel, worked out plainly in double precision: the
// export may round a level that lies within a hair of half way between two words the other way, nothing more.
TEST_P(StackExportWords, StayWithinOneOfTheExactCurve) {
    const WordsCase& given = GetParam();
    if (given.Large && testing::SanitizedBuild) {
        GTEST_SKIP() << "a full-size stack takes too long under the sanitizer";
    }
    FitsImage image = RandomStack(given.Width, given.Height, given.Colour, given.Shape, 7 + given.Width);
    if (given.RedGain != nullptr) {
        image.Header["XKGAINR"] = given.RedGain;
    }
    if (given.BlueGain != nullptr) {
        image.Header["XKGAINB"] = given.BlueGain;
    }
    const StretchedImage rendered = StackExport::Render(image, given.Level, given.Side);
    const StretchedImage exact = ExactWords(image, given.Level, given.Side);
    ASSERT_EQ(rendered.Width, exact.Width);
    ASSERT_EQ(rendered.Height, exact.Height);
    ASSERT_EQ(rendered.Channels, exact.Channels);
    ASSERT_EQ(rendered.Pixels.size(), exact.Pixels.size());
    const WordDifference difference = DifferenceOf(rendered, exact);
    RecordProperty("LargestWordDifference", difference.Largest);
    RecordProperty("DifferingWords", static_cast<int>(difference.Differing));
    EXPECT_LE(difference.Largest, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StackExportWords,
    ::testing::Values(WordsCase{.Name = "ColourNormal", .Width = 1003, .Height = 611, .Level = 0, .Side = 400},
                      WordsCase{.Name = "ColourStrongWithGains",
                                .Width = 777,
                                .Height = 501,
                                .Level = 1,
                                .Side = 300,
                                .RedGain = "1.3",
                                .BlueGain = "0.85"},
                      WordsCase{.Name = "ColourExtremeNarrow", .Width = 13, .Height = 400, .Level = 2, .Side = 5},
                      // 16-bit data on a pedestal thousands of noises high.
                      WordsCase{.Name = "ColourHighPedestal",
                                .Width = 1001,
                                .Height = 409,
                                .Level = 1,
                                .Side = 500,
                                .RedGain = "1.1",
                                .Shape = {.Pedestal = 30000}},
                      // A flat field with a wide spread and no stars: its sky lies so high up the curve that the
                      // midtone balance passes a half, and the curve is steep near white.
                      WordsCase{.Name = "ColourFlatBrightSky",
                                .Width = 603,
                                .Height = 401,
                                .Level = 0,
                                .Side = 300,
                                .Shape = {.Pedestal = 1000, .Spread = 1600, .Stars = false}},
                      WordsCase{
                          .Name = "MonoExtreme", .Width = 901, .Height = 333, .Colour = false, .Level = 2, .Side = 300},
                      WordsCase{.Name = "ColourFullSize",
                                .Width = 6001,
                                .Height = 4000,
                                .Level = 0,
                                .RedGain = "1.3",
                                .BlueGain = "0.9",
                                .Large = true}),
    [](const auto& info) { return info.param.Name; });

// Where the export's single-precision lanes are hardest pressed, as balanced colours around the sky S, in steps of
// its noise N, up to the curve's maximum M and past it.
struct HardScale {
    double Sky = 0;
    double Noise = 0;
    double Maximum = 0;
};
using HardPixels = std::vector<std::array<float, 3>>;

struct HardCase {
    std::string Name;
    HardPixels (*Pixels)(const HardScale&, int width);
};

void PrintTo(const HardCase& given, std::ostream* out) {
    *out << given.Name;
}

// The balanced colour whose luminance lies `luma` above the sky with red and blue `red` and `blue` above it.
std::array<float, 3> WithLuminance(const HardScale& at, double luma, double red, double blue) {
    const double green = (luma - 0.2126 * red - 0.0722 * blue) / 0.7152;
    return {static_cast<float>(at.Sky + red), static_cast<float>(at.Sky + green), static_cast<float>(at.Sky + blue)};
}

// A luminance within a hair of the sky and strong colour on either side of it: the gain is a rise of the level
// over an excess far smaller than the channels' own.
HardPixels NearTheSky(const HardScale& at, int) {
    HardPixels pixels;
    for (const double luma : {0.0, 1e-7, 1e-5, 1e-3, 0.01, 0.1, 0.25, 0.3, 0.5, 1.0, 3.0}) {
        for (const double sign : {1.0, -1.0}) {
            for (double red = -3; red <= 3; red += 0.125) {
                for (const double blue : {-2.0, -0.5, 0.0, 0.5, 2.0}) {
                    pixels.push_back(WithLuminance(at, sign * luma * at.Noise, red * at.Noise, blue * at.Noise));
                }
            }
        }
    }
    return pixels;
}

// The sky's noise, shared by the channels and of their own.
HardPixels Noise(const HardScale& at, int) {
    std::mt19937 random(11);
    std::normal_distribution<double> spread(0.0, 2 * at.Noise);
    HardPixels pixels;
    for (int i = 0; i < 20000; ++i) {
        const double shared = i % 2 == 0 ? spread(random) : 0;
        pixels.push_back({static_cast<float>(at.Sky + shared + spread(random)),
                          static_cast<float>(at.Sky + shared + spread(random)),
                          static_cast<float>(at.Sky + shared + spread(random))});
    }
    return pixels;
}

// Coloured stars from faint to twice the maximum, sampled from the core out to the sky.
HardPixels Stars(const HardScale& at, int) {
    const std::array<std::array<double, 3>, 4> tints{{{1, 0.5, 0.3}, {0.3, 0.6, 1}, {1, 1, 0.2}, {0.9, 1, 0.95}}};
    HardPixels pixels;
    for (double peak = 3 * at.Noise; peak < 2 * at.Maximum; peak *= 1.15) {
        for (const auto& tint : tints) {
            for (double r = 0; r <= 4; r += 0.25) {
                const double light = peak * std::exp(-r * r / 2);
                pixels.push_back({static_cast<float>(at.Sky + light * tint[0]),
                                  static_cast<float>(at.Sky + light * tint[1]),
                                  static_cast<float>(at.Sky + light * tint[2])});
            }
        }
    }
    return pixels;
}

// Cores at and past the maximum in one, two or all channels, the others anywhere from the sky up.
HardPixels SaturatedCores(const HardScale& at, int) {
    const double levels[] = {at.Sky, at.Sky + at.Noise, 0.5 * at.Maximum, 0.9 * at.Maximum, 0.999 * at.Maximum,
                             at.Maximum, 1.5 * at.Maximum};
    HardPixels pixels;
    for (const double red : levels) {
        for (const double green : levels) {
            for (const double blue : levels) {
                pixels.push_back({static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue)});
            }
        }
    }
    return pixels;
}

// Coloured pixels brightened in fine steps through the bounds where the roll-off of the brightest channel starts
// (a kept level of 0.92, a luminance level of 0.999) and past the point where it bends.
HardPixels RollOffBounds(const HardScale& at, int) {
    const std::array<std::array<double, 3>, 4> tints{{{1, 0.5, 0.3}, {0.3, 0.6, 1}, {1, 1, 0.2}, {0.2, 1, 0.2}}};
    HardPixels pixels;
    constexpr int steps = 6000;
    for (const auto& tint : tints) {
        for (int i = 0; i <= steps; ++i) {
            const double light = 1.2 * (at.Maximum - at.Sky) * std::pow(static_cast<double>(i) / steps, 3);
            pixels.push_back({static_cast<float>(at.Sky + light * tint[0]),
                              static_cast<float>(at.Sky + light * tint[1]),
                              static_cast<float>(at.Sky + light * tint[2])});
        }
    }
    return pixels;
}

// Samples without data (NaN, 0) and infinities in any channel, beside sky and star values.
HardPixels NoData(const HardScale& at, int) {
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            0.0f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            static_cast<float>(at.Sky),
                            static_cast<float>(at.Sky + 5 * at.Noise),
                            static_cast<float>(at.Maximum)};
    HardPixels pixels;
    for (int repeat = 0; repeat < 9; ++repeat) { // eight pixels a step, and every offset in a row
        for (const float red : values) {
            for (const float green : values) {
                for (const float blue : values) {
                    pixels.push_back({red, green, blue});
                }
            }
        }
    }
    return pixels;
}

// Rows that no frame covered (every channel 0), or NaN, or 0 in one channel alone.
HardPixels UncoveredRows(const HardScale& at, int width) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float sky = static_cast<float>(at.Sky);
    HardPixels pixels;
    for (const std::array<float, 3> pixel : {std::array<float, 3>{0, 0, 0}, std::array<float, 3>{nan, nan, nan},
                                             std::array<float, 3>{0, sky, sky}, std::array<float, 3>{sky, sky, 0}}) {
        pixels.insert(pixels.end(), 3 * static_cast<std::size_t>(width), pixel);
    }
    return pixels;
}

class StackExportHardCases : public ::testing::TestWithParam<HardCase> {};

// Every word of the hard pixels within one of the exact double-precision curve's, at each stretch level, written
// into a random stack with stored gains (the curve and skies fitted to it first, and again with the pixels in).
TEST_P(StackExportHardCases, StayWithinOneOfTheExactCurve) {
    constexpr int width = 1001, height = 500, firstRow = 100;
    for (const int level : {0, 1, 2}) {
        FitsImage image = RandomStack(width, height, true, StackShape{}, 3);
        image.Header["XKGAINR"] = "1.3";
        image.Header["XKGAINB"] = "0.85";
        const auto [skies, curve] = CurveOf(image, level, 400);
        const HardScale scale{.Sky = Stretch::SkyOf(curve),
                              .Noise = curve.Noise * curve.Maximum,
                              .Maximum = curve.Maximum};
        const HardPixels pixels = GetParam().Pixels(scale, width);
        ASSERT_LE(pixels.size(), static_cast<std::size_t>(height - firstRow) * width);
        // Balanced values back to the stored ones: v = (s - sky_c) x gain_c + sky_green.
        const double gains[3] = {1.3, 1, 0.85};
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const std::size_t at = static_cast<std::size_t>(firstRow) * width + i;
            for (std::size_t c = 0; c < 3; ++c) {
                const float value = pixels[i][c];
                const bool kept = !std::isfinite(value) || value == 0;
                image.Planes[c][at] =
                    kept ? value : static_cast<float>((value - skies[1]) / gains[c] + skies[c]);
            }
        }
        const WordDifference difference =
            DifferenceOf(StackExport::Render(image, level, 400), ExactWords(image, level, 400));
        EXPECT_LE(difference.Largest, 1) << "level " << level;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StackExportHardCases,
                         ::testing::Values(HardCase{"NearTheSky", NearTheSky}, HardCase{"Noise", Noise},
                                           HardCase{"Stars", Stars}, HardCase{"SaturatedCores", SaturatedCores},
                                           HardCase{"RollOffBounds", RollOffBounds}, HardCase{"NoData", NoData},
                                           HardCase{"UncoveredRows", UncoveredRows}),
                         [](const auto& info) { return info.param.Name; });

// The star field of the other tests, with its uncovered strip and NaN sample, in colour and grey.
TEST(StackExport, TheStarFieldStaysWithinOneOfTheExactCurve) {
    for (const bool colour : {true, false}) {
        for (const int level : {0, 1, 2}) {
            const FitsImage image = MakeStack(colour);
            EXPECT_LE(DifferenceOf(StackExport::Render(image, level, 200), ExactWords(image, level, 200)).Largest, 1)
                << colour << " " << level;
        }
    }
}

TEST(StackExport, SkyOfIsTheMedianOfTheSamplesWithData) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(StackExport::SkyOf(std::vector<float>{nan, 0, 3, 1, 0, 2, nan}), 2.0);
    EXPECT_EQ(StackExport::SkyOf(std::vector<float>{nan, nan}), 0.0);
    EXPECT_EQ(StackExport::SkyOf(std::vector<float>(10, 0.0f)), 0.0);
    EXPECT_EQ(StackExport::SkyOf(std::vector<float>{}), 0.0);
    // A large plane is sampled every (count / 200000)-th value: here every second, all 7.
    std::vector<float> large(800000, 7.0f);
    for (std::size_t i = 1; i < large.size(); i += 2) {
        large[i] = 1000;
    }
    EXPECT_EQ(StackExport::SkyOf(large), 7.0);
}

TEST(StackExport, RendersWithoutChangingThePicture) {
    const FitsImage image = MakeStack(true);
    std::vector<std::string> before;
    for (const auto& plane : image.Planes) {
        before.push_back(Bytes(plane));
    }
    const std::string dataBefore = Bytes(image.Data);

    StretchedImage one;
    StretchedImage many;
    tbb::task_arena(1).execute([&] { one = StackExport::Render(image, 1, 200); });
    tbb::task_arena(15).execute([&] { many = StackExport::Render(image, 1, 200); });
    EXPECT_EQ(one, many);
    EXPECT_EQ(one.Width, Width);
    EXPECT_EQ(one.Height, Height);
    EXPECT_EQ(one.Channels, 3);
    ASSERT_EQ(one.Pixels.size(), static_cast<std::size_t>(Width) * Height * 3);

    for (std::size_t c = 0; c < image.Planes.size(); ++c) {
        EXPECT_EQ(Bytes(image.Planes[c]), before[c]) << c;
    }
    EXPECT_EQ(Bytes(image.Data), dataBefore);

    // The empty strip along the bottom of the picture (the first stored rows) renders as the sky, not black.
    const std::size_t bottom = static_cast<std::size_t>(Height - 1) * Width * 3;
    EXPECT_GT(one.Pixels[bottom + 1], 1000);
}

TEST(StackExport, StoredGainsBalanceTheChannelsAndBadCardsCountAsOne) {
    FitsImage image = MakeStack(true);
    const StretchedImage plain = StackExport::Render(image, 0, 2400);
    image.Header["XKGAINR"] = "2";
    const StretchedImage balanced = StackExport::Render(image, 0, 2400);
    // Without the gain the half-strength red leaves the stars cyan; with it they are grey again. The stars are the
    // pixels bright in green without the gain.
    double plainExcess = 0;
    double balancedExcess = 0;
    for (std::size_t i = 0; i < plain.Pixels.size(); i += 3) {
        if (plain.Pixels[i + 1] > 30000) {
            plainExcess += static_cast<double>(plain.Pixels[i + 1]) - plain.Pixels[i];
            balancedExcess += static_cast<double>(balanced.Pixels[i + 1]) - balanced.Pixels[i];
        }
    }
    EXPECT_GT(plainExcess, 0);
    EXPECT_LT(std::abs(balancedExcess), plainExcess / 4);

    for (const std::string text : {"abc", "0", "-1", ""}) {
        image.Header["XKGAINR"] = text;
        EXPECT_EQ(StackExport::Render(image, 0, 2400), plain) << text;
    }
}

TEST(StackExport, AMonoStackRendersOneGreyChannel) {
    const FitsImage image = MakeStack(false);
    const StretchedImage rendered = StackExport::Render(image, 2, 2400);
    EXPECT_EQ(rendered.Channels, 1);
    EXPECT_EQ(rendered.Pixels.size(), static_cast<std::size_t>(Width) * Height);
    // Rows come out top first: the picture's top row is the last stored row.
    FitsImage flipped = MakeStack(false);
    std::fill(flipped.Data.end() - Width, flipped.Data.end(), 1e6f);
    const StretchedImage bright = StackExport::Render(flipped, 2, 2400);
    EXPECT_EQ(bright.Pixels[0], 65535);
    EXPECT_LT(rendered.Pixels[0], 65535);
}

TEST(StackExport, APictureWithoutSamplesIsRefused) {
    FitsImage image;
    image.Width = 10;
    image.Height = 10;
    EXPECT_THROW(StackExport::Render(image, 0, 2400), InvalidDataException);
}

} // namespace
} // namespace halvorn
