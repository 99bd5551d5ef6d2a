/*
 * Checks the resizing code in two ways: the filter curve at a few exact points, then whole
 * pictures shrunk to three sizes and held against ImageMagick's result. Both programs start from
 * the same pixels, because PPM stores the 8-bit levels without loss. The second test needs the
 * convert program to run.
 */
#include "decoders/MitchellResize.h"

#include "support/FitsFixture.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <random>
#include <string>

namespace halvorn::app {
namespace {

using namespace halvorn::testing;

TEST(MitchellResize, TheFilterHasTheOneThirdCubicsShape) {
    // The weights one pixel apart add up to one, 1/18 + 8/9 + 1/18, so a flat area keeps its
    // level.
    EXPECT_NEAR(MitchellResize::Weight(0), 8.0 / 9.0, 1e-12);
    EXPECT_NEAR(MitchellResize::Weight(1), 1.0 / 18.0, 1e-12);
    EXPECT_NEAR(MitchellResize::Weight(-1), 1.0 / 18.0, 1e-12);
    EXPECT_NEAR(MitchellResize::Weight(2), 0, 1e-12);
    EXPECT_LT(MitchellResize::Weight(1.5), 0) << "the negative lobe";
}

// ImageMagick's Mitchell filter is the same cubic, widened when shrinking: both give the same picture.
TEST(MitchellResize, ShrinksLikeImageMagicksMitchellFilter) {
    constexpr int Width = 301;
    constexpr int Height = 203;
    QImage source(Width, Height, QImage::Format_RGB32);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-40, 40);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            // The wave runs from 28 to 228 and the noise adds up to 40 either way, so red could
            // reach -12 or 268. qRgb keeps only the low eight bits, so without the clamp such
            // values would wrap round.
            const int level = 128 + static_cast<int>(100 * std::sin(x / 9.0) * std::cos(y / 13.0));
            source.setPixel(x, y, qRgb(std::clamp(level + noise(random), 0, 255), (x * 255) / Width,
                                       (x / 20 + y / 20) % 2 == 0 ? 230 : 20));
        }
    }
    const TempDir folder;
    const auto input = folder / "in.ppm";
    const auto output = folder / "out.ppm";
    ASSERT_TRUE(source.save(QString::fromStdString(input.string()), "PPM"));
    // The sizes shrink both sides, then hardly the width (300 of 301), then the width alone.
    for (const auto& [width, height] : {std::pair{137, 91}, std::pair{300, 60}, std::pair{50, 203}}) {
        SCOPED_TRACE(::testing::Message() << width << " x " << height);
        // The exclamation mark makes ImageMagick take the size as given; without it the
        // proportions would be kept and the size check below would fail.
        const ProcessResult magick = RunProcess("convert", {input.string(), "-filter", "Mitchell", "-resize",
                                                            fmt::format("{}x{}!", width, height), output.string()});
        ASSERT_EQ(magick.ExitCode, 0) << magick.Errors;
        const QImage expected(QString::fromStdString(output.string()));
        const QImage resized = MitchellResize::Resize(source, width, height);
        ASSERT_EQ(resized.size(), expected.size());
        int worst = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const QRgb got = resized.pixel(x, y);
                const QRgb want = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                                  std::abs(qBlue(got) - qBlue(want))});
            }
        }
        EXPECT_LE(worst, 2);
        EXPECT_EQ(qAlpha(resized.pixel(width / 2, height / 2)), 255);
    }
}

} // namespace
} // namespace halvorn::app
