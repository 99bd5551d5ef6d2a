#include "display/StackExport.h"

#include "common/ReaderErrors.h"
#include "display/StackPreview.h"
#include "pictures/FitsImage.h"
#include "support/SyntheticFrame.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <cstring>
#include <limits>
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
