#include "export/JxlNative.h"

#include "ExportPictures.h"
#include "display/StretchedImage.h"
#include "export/StackImageWriter.h"
#include "support/TempDir.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <jxl/encode.h>
#include <jxl/version.h>

#include <cmath>
#include <filesystem>

namespace halvorn::app {
namespace {

using namespace halvorn::testing;
using ::testing::HasSubstr;

// Peak signal-to-noise ratio in decibels of a decoded picture against the 16-bit original.
double Psnr(const StretchedImage& original, const PnmPicture& decoded) {
    double squares = 0.0;
    for (std::size_t at = 0; at < original.Pixels.size(); ++at) {
        const double difference = static_cast<double>(original.Pixels[at]) - decoded.Samples[at];
        squares += difference * difference;
    }
    const double meanSquare = squares / static_cast<double>(original.Pixels.size());
    return 10.0 * std::log10(65535.0 * 65535.0 / meanSquare);
}

PnmPicture DecodeJxl(const std::filesystem::path& jxl, const char* extension) {
    const auto output = std::filesystem::path(jxl) += extension;
    return DecodeToPnm("djxl", {jxl.string(), output.string()}, output);
}

TEST(JxlNative, VersionIsTheLinkedLibrarys) {
    EXPECT_EQ(JxlNative::Version(),
              fmt::format("{}.{}.{}", JPEGXL_MAJOR_VERSION, JPEGXL_MINOR_VERSION, JPEGXL_PATCH_VERSION));
}

// The encoder fills the image description it is given from the library's defaults before the writer changes a few
// fields: those defaults must sit where this build's header says, or the description written would be garbage.
TEST(JxlNative, LibraryLaysOutTheImageDescriptionAsTheHeaderSays) {
    JxlBasicInfo info{};
    JxlEncoderInitBasicInfo(&info);
    EXPECT_EQ(info.bits_per_sample, 8U);
    EXPECT_EQ(info.orientation, JXL_ORIENT_IDENTITY);
    EXPECT_EQ(info.num_color_channels, 3U);
}

class JxlNativeRoundTrip : public ::testing::TestWithParam<int> {};

// djxl writes a PGM only for a one-channel picture and a PPM for a colour one, at the file's own bit depth.
TEST_P(JxlNativeRoundTrip, DecodesAtSixteenBitsVisuallyLossless) {
    const int channels = GetParam();
    TempDir folder;
    const auto path = folder / "picture.jxl";
    const StretchedImage image = SmoothPicture(96, 64, channels);
    StackImageWriter::WriteJxl(image, path);
    const PnmPicture decoded = DecodeJxl(path, channels == 1 ? ".pgm" : ".ppm");
    ASSERT_EQ(decoded.Channels, channels);
    ASSERT_EQ(decoded.Width, 96);
    ASSERT_EQ(decoded.Height, 64);
    EXPECT_EQ(decoded.MaxValue, 65535);
    EXPECT_GT(Psnr(image, decoded), 50.0);
    EXPECT_FALSE(std::filesystem::exists(folder / "picture.jxl.part"));
}

INSTANTIATE_TEST_SUITE_P(Channels, JxlNativeRoundTrip, ::testing::Values(1, 3), [](const auto& info) {
    return info.param == 1 ? std::string("Grey") : std::string("Colour");
});

TEST(JxlNative, GreyPictureCarriesTheSrgbGreyEncoding) {
    TempDir folder;
    const auto path = folder / "grey.jxl";
    StackImageWriter::WriteJxl(SmoothPicture(40, 30, 1), path);
    const ProcessResult info = RunProcess("jxlinfo", {path.string()});
    EXPECT_THAT(info.Output, HasSubstr("16-bit Grayscale"));
    EXPECT_THAT(info.Output, HasSubstr("Color space: Grayscale, D65, sRGB transfer function"));
}

TEST(JxlNative, OutputLargerThanTheFirstBufferIsWhole) {
    // Noise barely compresses, so the file outgrows the 64 KiB the output starts with.
    StretchedImage image{.Pixels = {}, .Width = 256, .Height = 256, .Channels = 3};
    std::uint32_t state = 12345;
    for (int at = 0; at < 256 * 256 * 3; ++at) {
        state = state * 1664525U + 1013904223U;
        image.Pixels.push_back(static_cast<std::uint16_t>(state >> 16));
    }
    TempDir folder;
    const auto path = folder / "noise.jxl";
    StackImageWriter::WriteJxl(image, path);
    EXPECT_GT(std::filesystem::file_size(path), 65536U);
    EXPECT_EQ(DecodeJxl(path, ".ppm").Samples.size(), image.Pixels.size());
}

} // namespace
} // namespace halvorn::app
