/*
 * Checks how ordinary picture files become frames and previews: orientation, sample values, row
 * order, errors, damaged files, size limits and the choice between showing a picture as it is and
 * stretching it. Each test makes its files in a temporary folder, with ImageMagick or byte by
 * byte, and passes their paths to the loading code. Frames hold the bottom row first while QImage
 * and PPM hold the top row first, so the expected indexes are turned over. Where a preview is
 * asked for, the luminance frame is loaded first and handed in with the path.
 */
#include "decoders/PictureFiles.h"

#include "common/ReaderErrors.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "support/FitsFixture.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fmt/format.h>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using namespace halvorn::testing;

// Writes a picture with ImageMagick, from the given source and options, and stops the test when it fails.
void Magick(const std::vector<std::string>& arguments) {
    // ASSERT_EQ returns from the function it stands in, so this helper has to return void.
    const ProcessResult result = RunProcess("convert", arguments);
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
}

// A binary PPM of the given red, green, blue bytes, rows from the top.
std::filesystem::path WritePpm(const TempDir& folder, const std::string& name, int width, int height,
                               const std::vector<std::uint8_t>& rgb) {
    // The caller must give exactly width x height x 3 bytes; nothing here checks the count against
    // the header.
    const auto path = folder / name;
    WriteBytes(path, fmt::format("P6\n{} {}\n255\n", width, height) + std::string(rgb.begin(), rgb.end()));
    return path;
}

// Red, green, blue of the decoded (RGBA) bitmap at column x, row y from the top.
std::array<int, 3> Rgb(const QImage& bitmap, int x, int y) {
    // Four bytes a pixel with red first holds only for RGBA8888, so the pictures read from PPM are
    // converted to that format before they come here.
    const std::uint8_t* pixel = bitmap.constScanLine(y) + x * 4;
    return {pixel[0], pixel[1], pixel[2]};
}

// The JPEG with an EXIF segment holding only the orientation, placed right after the start-of-image marker.
std::string WithOrientation(const std::string& jpeg, int orientation) {
    // A big-endian TIFF header and one directory of one SHORT entry, tag 0x0112.
    const std::string tiff = std::string("MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01", 18) +
                             std::string(1, '\0') + std::string(1, static_cast<char>(orientation)) +
                             std::string(6, '\0');
    // The explicit length keeps the two zero bytes, which a plain C string would end at.
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    // The segment length counts its own two bytes but not the marker before it: 6 + 26 bytes of
    // payload give 34, written high byte first.
    const std::size_t length = payload.size() + 2;
    return jpeg.substr(0, 2) + "\xff\xe1" + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) +
           payload + jpeg.substr(2);
}

// A 4 x 3 grid of flat 8-pixel blocks, every block its own colour, so that any turn or mirror shows.
std::vector<std::uint8_t> BlockPicture(int& width, int& height) {
    // Blocks of 8 pixels fall exactly on the 8 x 8 squares JPEG compresses, so each square is one
    // flat colour and loses very little.
    constexpr int Block = 8;
    width = 4 * Block;
    height = 3 * Block;
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Blocks are numbered 0 to 11 along the rows. Red climbs from 0 to 220 while green
            // falls from 240 to 20, which keeps both within a byte.
            const int block = (y / Block) * 4 + x / Block;
            rgb.push_back(static_cast<std::uint8_t>(20 * block));
            rgb.push_back(static_cast<std::uint8_t>(240 - 20 * block));
            rgb.push_back(static_cast<std::uint8_t>(block % 2 == 0 ? 30 : 220));
        }
    }
    return rgb;
}

TEST(PictureFiles, EveryExifOrientationLoadsUprightLikeImageMagicksAutoOrient) {
    const TempDir folder;
    int width = 0;
    int height = 0;
    const auto base = WritePpm(folder, "base.ppm", width, height, BlockPicture(width, height));
    const auto plain = folder / "plain.jpg";
    // Top quality and colour kept at full resolution stop neighbouring blocks from bleeding into
    // each other, which the small tolerance below depends on.
    Magick({base.string(), "-quality", "100", "-sampling-factor", "1x1", plain.string()});
    const std::string plainBytes = ReadBytes(plain);
    // The reference is the PPM from before compression, so the difference measured below includes
    // what the JPEG lost.
    const QImage stored = QImage(QString::fromStdString(base.string())).convertToFormat(QImage::Format_RGBA8888);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const auto jpeg = folder / fmt::format("o{}.jpg", orientation);
        const auto upright = folder / fmt::format("o{}.ppm", orientation);
        WriteBytes(jpeg, WithOrientation(plainBytes, orientation));
        // PPM has no place for an orientation, so ImageMagick has to turn the pixels themselves.
        Magick({jpeg.string(), "-auto-orient", upright.string()});

        const QImage decoded = PictureFiles::Decode(jpeg);
        const QImage expected =
            QImage(QString::fromStdString(upright.string())).convertToFormat(QImage::Format_RGBA8888);
        // Orientations 5 to 8 swap rows and columns, so the 32 x 24 picture comes out as 24 x 32.
        const bool turned = orientation >= 5;
        ASSERT_EQ(decoded.width(), turned ? height : width);
        ASSERT_EQ(decoded.height(), turned ? width : height);
        ASSERT_EQ(decoded.size(), expected.size());
        int worst = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Where the stored pixel (x, y) lands when the orientation is applied.
                const int w = width - 1 - x;
                const int h = height - 1 - y;
                // Entry n - 1 belongs to orientation n. For orientation 6, a quarter turn
                // clockwise, the stored top left pixel (0, 0) lands at (23, 0), the top right
                // corner of the turned picture.
                const std::array<std::array<int, 2>, 8> targets{
                    {{x, y}, {w, y}, {w, h}, {x, h}, {y, x}, {height - 1 - y, x}, {height - 1 - y, w}, {y, w}}};
                const auto [tx, ty] = targets[orientation - 1];
                const auto got = Rgb(decoded, tx, ty);
                const auto want = Rgb(stored, x, y);
                const auto magick = Rgb(expected, tx, ty);
                for (int c = 0; c < 3; ++c) {
                    // Each pixel is held against both the known source colour and ImageMagick's
                    // answer, so a mistake in the table of targets cannot pass unnoticed.
                    worst = std::max({worst, std::abs(got[c] - want[c]), std::abs(got[c] - magick[c])});
                }
            }
        }
        EXPECT_LE(worst, 6);
    }
}

TEST(PictureFiles, PicturesLoadAsFramesBottomRowFirstWithTheDocumentedValues) {
    const TempDir folder;
    // Top row white and pure red, bottom row black and mid grey.
    const auto ppm = WritePpm(folder, "values.ppm", 2, 2, {255, 255, 255, 255, 0, 0, 0, 0, 0, 127, 128, 129});
    for (const char* extension : {".png", ".bmp", ".webp"}) {
        SCOPED_TRACE(extension);
        const auto picture = folder / (std::string("values") + extension);
        // WebP loses detail by default, and the exact comparisons below would then fail; the
        // setting concerns that format alone.
        Magick({ppm.string(), "-define", "webp:lossless=true", picture.string()});

        // An 8-bit level v becomes v x 257, so 255 fills the 16-bit range at 65535. Planes hold
        // red, green and blue in that order, and Data holds their mean.
        const FitsImage colour = PictureFiles::LoadColour(picture);
        ASSERT_EQ(colour.Width, 2);
        ASSERT_EQ(colour.Height, 2);
        ASSERT_EQ(colour.Planes.size(), 3U);
        // Stored row 1 is the top row.
        EXPECT_EQ(colour.Data[2], 65535.0F);
        // Pure red has a mean of 65535 / 3 = 21845.
        EXPECT_EQ(colour.Data[3], 21845.0F);
        EXPECT_EQ(colour.Data[0], 0.0F);
        // Adding 1 before the whole-number division by 3 rounds to the nearest value: (384 x 257 +
        // 1) / 3 gives 32896.
        EXPECT_EQ(colour.Data[1], static_cast<float>(((127 + 128 + 129) * 257 + 1) / 3));
        EXPECT_EQ(colour.Planes[0][2], 65535.0F);
        EXPECT_EQ(colour.Planes[0][3], 65535.0F);
        EXPECT_EQ(colour.Planes[1][3], 0.0F);
        EXPECT_EQ(colour.Planes[2][1], 129.0F * 257);
        EXPECT_EQ(colour.Header.at("IMAGETYP"), "LIGHT");
        EXPECT_EQ(colour.Header.at("NAXIS1"), "2");
        EXPECT_EQ(colour.Header.at("NAXIS2"), "2");
        EXPECT_EQ(colour.Header.count("imagetyp"), 0U) << "keywords compare exactly";

        const FitsImage luminance = PictureFiles::LoadLuminance(picture);
        // A luminance load leaves the planes empty, yet its Data has to match the colour load
        // value for value.
        EXPECT_TRUE(luminance.Planes.empty());
        EXPECT_EQ(std::vector<float>(luminance.Data.begin(), luminance.Data.end()),
                  std::vector<float>(colour.Data.begin(), colour.Data.end()));
    }
}

TEST(PictureFiles, TheDecoderLetsTheFrameReaderOpenPicturesAndPassesTheirErrorsOn) {
    const TempDir folder;
    const auto png = folder / "frame.png";
    Magick({"-size", "6x4", "xc:white", png.string()});
    // The name promises a JPEG but the content is text, so the failure has to come from decoding.
    const auto text = folder / "notes.jpg";
    WriteBytes(text, "This is a text file, not a picture.\n");

    EXPECT_TRUE(PictureFiles::IsPicture(png));
    EXPECT_FALSE(PictureFiles::IsPicture(folder / "frame.fits"));
    // The frame reader gets the picture decoder as an option, and the result must equal what
    // PictureFiles::Read gives directly.
    const FitsImage frame = FitsReader::Read(png, {.Pictures = PictureFiles::Decoder()});
    EXPECT_EQ(frame.Width, 6);
    EXPECT_EQ(frame.Data[0], 65535.0F);
    EXPECT_EQ(PictureFiles::Read(png).Data, frame.Data);
    EXPECT_EQ(PictureFiles::LoadColour(png).Planes.size(), 3U);

    try {
        PictureFiles::Read(text);
        FAIL() << "a text file was read as a picture";
    } catch (const InvalidDataException& error) {
        EXPECT_STREQ(error.what(), "This is not a picture Veldrin can decode.");
    }
    // A file that isn't there keeps its file system error and isn't reported as an undecodable
    // picture.
    EXPECT_THROW(PictureFiles::Read(folder / "missing.png"), std::filesystem::filesystem_error);
    EXPECT_TRUE(PictureFiles::IsDisplayReady(text, frame)) << "an undecodable file is shown as it is";
}

TEST(PictureFiles, DamagedPicturesAreUsedAsFarAsTheyDecodeOrFailWithTheReadersReason) {
    const TempDir folder;
    const auto jpeg = folder / "whole.jpg";
    Magick({"-size", "640x480", "gradient:white-black", "-attenuate", "0.3", "+noise", "Uniform", "-quality", "90",
            jpeg.string()});
    const std::string bytes = ReadBytes(jpeg);
    const auto cut = folder / "cut.jpg";
    // Half of the file still holds the header and the upper rows, so the frame keeps its full size
    // and the part that decoded.
    WriteBytes(cut, bytes.substr(0, bytes.size() / 2));
    const FitsImage partial = PictureFiles::LoadLuminance(cut);
    EXPECT_EQ(partial.Width, 640);
    EXPECT_EQ(partial.Height, 480);
    // Rows run from the bottom, so row 479 is the top one, where the gradient is white. The limit
    // of 50000 leaves room for the added noise.
    EXPECT_GT(partial.Data[479 * 640], 50000.0F) << "the top row decoded";

    const auto png = folder / "whole.png";
    Magick({"-size", "64x48", "plasma:", png.string()});
    const std::string pngBytes = ReadBytes(png);
    const auto headerOnly = folder / "header-only.png";
    // The PNG signature takes 8 bytes and the header chunk 25, so 33 bytes end just before the
    // first chunk that follows the header.
    WriteBytes(headerOnly, pngBytes.substr(0, 33));
    try {
        PictureFiles::LoadColour(headerOnly);
        FAIL() << "a picture without pixels was read";
    } catch (const InvalidDataException& error) {
        // The middle of the message is the decoder's own reason, so only its fixed start and end
        // are compared.
        EXPECT_TRUE(std::string(error.what()).starts_with("The picture could not be decoded (")) << error.what();
        EXPECT_TRUE(std::string(error.what()).ends_with(").")) << error.what();
    }
}

// A PNG signature and header declaring width x height pixels, with no pixel data.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
    std::string chunk = "IHDR";
    for (const std::uint32_t value : {width, height}) {
        // PNG numbers go high byte first: 50000 is written as 00 00 C3 50.
        for (int shift = 24; shift >= 0; shift -= 8) {
            chunk.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    }
    chunk += std::string("\x08\x02\x00\x00\x00", 5);
    // A chunk's checksum covers its name and data but not its length, so it is taken before the
    // length is put in front.
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size())));
    std::string png = "\x89PNG\r\n\x1a\n";
    // The length counts the 13 data bytes only, without the four letters of the name.
    png += std::string("\x00\x00\x00\x0d", 4) + chunk;
    for (int shift = 24; shift >= 0; shift -= 8) {
        png.push_back(static_cast<char>((crc >> shift) & 0xFF));
    }
    // The reader learns the size when it reaches the first data chunk: an empty one, with its checksum.
    const auto dataCrc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("IDAT"), 4));
    png += std::string("\x00\x00\x00\x00IDAT", 8);
    for (int shift = 24; shift >= 0; shift -= 8) {
        png.push_back(static_cast<char>((dataCrc >> shift) & 0xFF));
    }
    return png;
}

TEST(PictureFiles, PicturesOfMoreSamplesThanAFrameHoldsAreRefusedBeforeDecoding) {
    const TempDir folder;
    const auto huge = folder / "huge.png";
    // The file has no pixels to decode, so this exact message shows that the declared size alone
    // led to the refusal.
    WriteBytes(huge, PngHeader(50000, 50000));
    try {
        PictureFiles::LoadLuminance(huge);
        FAIL() << "a 2.5-gigapixel picture was decoded";
    } catch (const NotSupportedException& error) {
        EXPECT_STREQ(error.what(), "Frame too large");
    }
    // 30000 x 30000 pixels fit one plane but not three.
    const auto wide = folder / "wide.png";
    // In colour, 900 million pixels become 2.7 billion samples, more than the 2.5 billion refused
    // above for a single plane.
    WriteBytes(wide, PngHeader(30000, 30000));
    EXPECT_THROW(PictureFiles::LoadColour(wide), NotSupportedException);
}

TEST(PictureFiles, EightBitPicturesPreviewAsTheyAreBinnedWithHalvesToEven) {
    const TempDir folder;
    // One 2 x 2 block of red 2 and 3 (mean 2.5), green 1 and 2 (1.5), blue 255; the next all 10.
    const auto ppm = WritePpm(folder, "bins.ppm", 4, 2, {2, 1, 255, 3, 2, 255, 10, 10, 10, 10, 10, 10,   //
                                                         2, 1, 255, 3, 2, 255, 10, 10, 10, 10, 10, 10}); //
    const auto png = folder / "bins.png";
    Magick({ppm.string(), png.string()});
    const FitsImage frame = PictureFiles::LoadLuminance(png);
    EXPECT_TRUE(PictureFiles::IsDisplayReady(png, frame));
    // The second argument limits the preview's size: 4 x 2 pixels become 2 x 1, each the mean of a
    // 2 x 2 block. The second result tells whether the levels were stretched.
    const auto [preview, curved] = PictureFiles::ColourPreview(png, 2, frame);
    EXPECT_FALSE(curved);
    ASSERT_EQ(preview.Width, 2);
    ASSERT_EQ(preview.Height, 1);
    // Blue comes first and alpha last. Red 2.5 and green 1.5 both become 2; rounding halves up
    // would give red 3, and rounding them down would give green 1.
    EXPECT_EQ(preview.Pixels, (std::vector<std::uint8_t>{255, 2, 2, 255, 10, 10, 10, 255}));
}

TEST(PictureFiles, SixteenBitPicturesAreStretchedOnlyWhenTheirLevelIsLow) {
    const TempDir folder;
    struct Case {
        const char* Source;
        bool Ready;
    };
    // The two gradients lie well apart, at 1 to 3 and 20 to 60 percent of full level, so the test
    // doesn't fix where the limit between them is.
    const Case cases[] = {
        {"gradient:gray(1%)-gray(3%)", false},
        {"gradient:gray(20%)-gray(60%)", true},
    };
    for (const Case& given : cases) {
        SCOPED_TRACE(given.Source);
        const auto png = folder / "deep.png";
        Magick({"-size", "120x90", given.Source, "-depth", "16", png.string()});
        const FitsImage frame = PictureFiles::LoadLuminance(png);
        EXPECT_EQ(PictureFiles::IsDisplayReady(png, frame), given.Ready);
        const auto [preview, curved] = PictureFiles::ColourPreview(png, 60, frame);
        // The preview has to agree with IsDisplayReady: a picture that isn't ready is stretched,
        // and a ready one is left as it is.
        EXPECT_EQ(curved, !given.Ready);
        // The longer side shrinks from 120 to 60 and the other follows in proportion, from 90 to
        // 45.
        EXPECT_EQ(preview.Width, 60);
        EXPECT_EQ(preview.Height, 45);
    }
}

} // namespace
} // namespace halvorn::app
