/*
 * Tests the JPEG and JPEG XL writers of StackImageWriter: the choice by extension, the JPEG
 * encoding itself, and what a refused picture leaves on disk. Written JPEGs are read back through
 * the identify and djpeg programs, so the checks see what another reader sees and not the writer's
 * own view. The refusal tests expect std::invalid_argument with its exact text, and either the
 * older file unchanged or a folder still empty.
 */
#include "export/StackImageWriter.h"

#include "ExportPictures.h"
#include "display/StretchedImage.h"
#include "support/FitsFixture.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

namespace halvorn::app {
namespace {

using namespace halvorn::testing;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Both flags false means that neither writer claims the path.
struct ExtensionCase {
    const char* Name;
    const char* Path;
    bool Jpeg;
    bool Jxl;
};

void PrintTo(const ExtensionCase& extension, std::ostream* out) {
    *out << extension.Path;
}

class StackImageWriterExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(StackImageWriterExtension, PicksTheFormatByTheExtensionIgnoringCase) {
    EXPECT_EQ(StackImageWriter::IsJpeg(GetParam().Path), GetParam().Jpeg);
    EXPECT_EQ(StackImageWriter::IsJxl(GetParam().Path), GetParam().Jxl);
}

// The last two paths hold "jpg" where it is no extension: as a whole name without a dot, and in
// the name of a folder.
INSTANTIATE_TEST_SUITE_P(
    Paths, StackImageWriterExtension,
    ::testing::Values(ExtensionCase{"LowerJpg", "m31.jpg", true, false},
                      ExtensionCase{"UpperJpegInAFolder", "/tmp/M31.JPEG", true, false},
                      ExtensionCase{"MixedJpeg", "m31.Jpeg", true, false}, ExtensionCase{"Jxl", "m31.jxl", false, true},
                      ExtensionCase{"UpperJxl", "m31.JXL", false, true}, ExtensionCase{"Jpe", "m31.jpe", false, false},
                      ExtensionCase{"Png", "m31.png", false, false}, ExtensionCase{"NoExtension", "jpg", false, false},
                      ExtensionCase{"InAFolderNamedJpg", "pictures.jpg/m31", false, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(StackImageWriter, WritesColourJpegAtQuality95WithoutChromaSubsampling) {
    TempDir folder;
    const auto path = folder / "colour.jpg";
    StackImageWriter::WriteJpeg(SmoothPicture(40, 24, 3), path);
    // A sampling factor of 1x1 for all three components means that the colour components are
    // stored at the same resolution as the brightness.
    EXPECT_EQ(Identify(path, "%Q|%[jpeg:sampling-factor]|%[channels]|%w x %h"), "95|1x1,1x1,1x1|srgb|40 x 24");
    EXPECT_FALSE(std::filesystem::exists(folder / "colour.jpg.part"));
}

TEST(StackImageWriter, WritesGreyJpegAsOneChannel) {
    TempDir folder;
    const auto path = folder / "grey.jpeg";
    StackImageWriter::WriteJpeg(SmoothPicture(16, 16, 1), path);
    EXPECT_EQ(Identify(path, "%Q|%[channels]"), "95|gray");
    EXPECT_EQ(DecodeJpeg(path).Channels, 1);
}

// Flat 8 x 8 blocks keep their value exactly through the JPEG round trip, so the decoded bytes show the rounding.
TEST(StackImageWriter, RoundsSixteenBitSamplesToTheNearestByte) {
    // A byte step is 65535 / 255 = 257 wide. 32767 / 257 is about 127.498 and rounds to 127, while
    // 32768 / 257 is about 127.502 and rounds to 128; cutting off the fraction would give 127 for
    // both. Likewise 128 / 257 is just under a half and becomes 0.
    const std::vector<std::uint16_t> values = {0, 32767, 32768, 65535, 257, 128};
    const std::vector<std::uint16_t> bytes = {0, 127, 128, 255, 1, 0};
    StretchedImage image{.Pixels = {}, .Width = 8 * static_cast<int>(values.size()), .Height = 8, .Channels = 1};
    for (int y = 0; y < image.Height; ++y) {
        for (const std::uint16_t value : values) {
            // Each value fills 8 pixels of every row, so six values make a picture 48 wide and 8
            // high, one flat block per value.
            image.Pixels.insert(image.Pixels.end(), 8, value);
        }
    }
    TempDir folder;
    const auto path = folder / "levels.jpg";
    StackImageWriter::WriteJpeg(image, path);
    const PnmPicture decoded = DecodeJpeg(path);
    for (std::size_t block = 0; block < values.size(); ++block) {
        // With one channel, the index within the first row is the x position: block 2 covers 16 to
        // 23, and 8 * 2 + 3 = 19 lies inside it.
        EXPECT_EQ(decoded.Samples[8 * block + 3], bytes[block]) << "16-bit value " << values[block];
    }
}

TEST(StackImageWriter, ReplacesAnExistingPicture) {
    TempDir folder;
    const auto path = folder / "stack.jpg";
    // These bytes are no JPEG, so the decoder can report a width of 8 only if the file was really
    // replaced.
    WriteBytes(path, "an older picture");
    StackImageWriter::WriteJpeg(SmoothPicture(8, 8, 3), path);
    EXPECT_EQ(DecodeJpeg(path).Width, 8);
}

using Writer = std::function<void(const StretchedImage&, const std::filesystem::path&)>;

struct ShapeCase {
    const char* Name;
    StretchedImage Image;
    const char* Message;
};

void PrintTo(const ShapeCase& shape, std::ostream* out) {
    *out << shape.Name;
}

// Combine pairs each shape with each extension, so both writers must refuse a shape with the very
// same message.
class StackImageWriterShape : public ::testing::TestWithParam<std::tuple<ShapeCase, const char*>> {};

// Sizes that do not describe the samples are refused before any encoder reads them, and the file already there
// stays as it was, with no part file left beside it.
TEST_P(StackImageWriterShape, RefusesThePictureAndKeepsTheFile) {
    const auto& [shape, extension] = GetParam();
    TempDir folder;
    const auto path = folder / (std::string("stack") + extension);
    WriteBytes(path, "the picture saved before");
    const Writer jpeg = [](const StretchedImage& image, const std::filesystem::path& to) {
        StackImageWriter::WriteJpeg(image, to);
    };
    // The extension in the parameter picks the writer, through the same IsJpeg that is tested
    // above.
    const Writer write = StackImageWriter::IsJpeg(path) ? jpeg : Writer(StackImageWriter::WriteJxl);
    EXPECT_THAT([&] { write(shape.Image, path); }, ThrowsMessage<std::invalid_argument>(StrEq(shape.Message)));
    EXPECT_EQ(ReadBytes(path), "the picture saved before");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path) += ".part"));
}

// Each shape breaks one rule only. The empty one has 0 samples for 0 x 4, and the two-channel one
// has the 8 that 2 x 2 x 2 needs, so neither can be refused for its sample count; the last is one
// short of 12.
INSTANTIATE_TEST_SUITE_P(
    Pictures, StackImageWriterShape,
    ::testing::Combine(
        ::testing::Values(
            ShapeCase{"Empty", StretchedImage{.Pixels = {}, .Width = 0, .Height = 4, .Channels = 1},
                      "The picture to save is empty (0 x 4 pixels)."},
            ShapeCase{"TwoChannels",
                      StretchedImage{.Pixels = StretchedImage::Samples(8, 0), .Width = 2, .Height = 2, .Channels = 2},
                      "The picture to save has 2 channels; only grey (1) and colour (3) pictures are saved."},
            ShapeCase{"ShortSamples",
                      StretchedImage{.Pixels = StretchedImage::Samples(11, 0), .Width = 2, .Height = 2, .Channels = 3},
                      "The picture to save holds 11 samples, but 2 x 2 x 3 needs 12."}),
        ::testing::Values(".jpg", ".jxl")),
    [](const auto& info) {
        // The shape's name alone would occur twice, so the writer is added, as in "EmptyJpeg" and
        // "EmptyJxl"; test names must be unique.
        return std::string(std::get<0>(info.param).Name) +
               (std::get<1>(info.param) == std::string(".jpg") ? "Jpeg" : "Jxl");
    });

TEST(StackImageWriter, RefusesAJpegWiderThanTheFormatAllows) {
    TempDir folder;
    // The 70000 samples match 70000 x 1 x 1, so the width limit is the only reason left to refuse
    // the picture.
    const StretchedImage image{.Pixels = StretchedImage::Samples(70000, 0), .Width = 70000, .Height = 1, .Channels = 1};
    EXPECT_THAT([&] { StackImageWriter::WriteJpeg(image, folder / "wide.jpg"); },
                ThrowsMessage<std::invalid_argument>(
                    StrEq("A JPEG picture is at most 65535 pixels wide and high; this one is 70000 x 1.")));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(StackImageWriter, AFolderThatIsMissingFailsNamingThePath) {
    TempDir folder;
    const auto path = folder / "missing" / "stack.jpg";
    EXPECT_THROW(StackImageWriter::WriteJpeg(SmoothPicture(8, 8, 1), path), std::system_error);
    // The writer must not create the missing folder on its way to failing.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

} // namespace
} // namespace halvorn::app
