/*
 * Tests which format PictureFile reads from a file name and how Save puts a picture on disk.
 * FormatOf is checked on names alone, while Save writes real files into a TempDir, judged by their
 * leading bytes and by what the identify program reports. Where a test first writes a file holding
 * "older", a finished save must have replaced it by way of a single ".part" file, and a refused or
 * stopped one must leave it untouched with no part file beside it.
 */
#include "export/PictureFile.h"

#include "ExportPictures.h"
#include "display/StretchedImage.h"
#include "common/OperationErrors.h"
#include "export/ExportError.h"
#include "support/FileBytes.h"
#include "support/FileOpenWatch.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

namespace halvorn::app {
namespace {

using namespace halvorn::testing;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Name becomes the test's suffix, where GoogleTest takes no dots or slashes, so it is kept apart
// from File. An empty Format means that the file name picks no format.
struct FormatCase {
    const char* Name;
    const char* File;
    std::optional<PictureFile::Format> Format;
};

// GoogleTest finds this by argument-dependent lookup and shows the file name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const FormatCase& format, std::ostream* out) {
    *out << format.File;
}

class PictureFileFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PictureFileFormat, IsNamedByTheExtensionInAnyLetterCase) {
    EXPECT_EQ(PictureFile::FormatOf(GetParam().File), GetParam().Format);
}

using F = PictureFile::Format;
// The bare name "png" has no dot and so no extension, and "m94.png.part" ends in ".part": neither
// may count as PNG.
INSTANTIATE_TEST_SUITE_P(
    Names, PictureFileFormat,
    ::testing::Values(FormatCase{"Jpg", "m94.jpg", F::Jpeg}, FormatCase{"UpperJpeg", "/p/M94.JPEG", F::Jpeg},
                      FormatCase{"Jxl", "m94.Jxl", F::JpegXl}, FormatCase{"Png", "m94-final.png", F::Png},
                      FormatCase{"UpperPng", "m94.PNG", F::Png}, FormatCase{"Tif", "m94.tif", F::Tiff},
                      FormatCase{"Tiff", "m94.TIFF", F::Tiff}, FormatCase{"Bmp", "m94.bmp", std::nullopt},
                      FormatCase{"Fits", "m94.fits", std::nullopt}, FormatCase{"None", "png", std::nullopt},
                      FormatCase{"PartOfAPng", "m94.png.part", std::nullopt}),
    [](const auto& info) { return std::string(info.param.Name); });

struct SaveCase {
    const char* Name;
    const char* File;
    std::string Magic; // the file's first bytes
};

void PrintTo(const SaveCase& save, std::ostream* out) {
    *out << save.File;
}

class PictureFileSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(PictureFileSave, WritesTheFormatTheNameSaysOverAnOlderFileThroughAPartFile) {
    TempDir folder;
    const auto path = folder / GetParam().File;
    std::ofstream(path) << "older";
    // The watch starts after the older file is written and is read before the test looks at the
    // result, so the set holds what Save opened and not the test's own access.
    FileOpenWatch opens(folder.Path());
    PictureFile::Save(SmoothPicture(40, 24, 3), path);
    // One part file, not the encoder's own inside it ("<name>.part.part").
    EXPECT_EQ(opens.Opened(), std::set<std::string>{path.filename().string() + ".part"});
    EXPECT_EQ(FirstBytes(path, GetParam().Magic.size()), GetParam().Magic);
    EXPECT_EQ(Identify(path, "%w x %h"), "40 x 24");
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));
}

// The TIFF signature ends in a zero byte, so its string is built with a length of 4. From the bare
// literal it would stop at 3 bytes, and the test would compare only "II*".
INSTANTIATE_TEST_SUITE_P(Formats, PictureFileSave,
                         ::testing::Values(SaveCase{"Jpeg", "a.JPG", "\xff\xd8\xff"},
                                           SaveCase{"Png", "m94-final.png", "\x89PNG\r\n"},
                                           SaveCase{"Tiff", "a.tiff", std::string("II*\0", 4)}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PictureFile, WritesPngAtSixteenBitsOrAtEightForAPictureDrawnOnScreen) {
    TempDir folder;
    PictureFile::Save(SmoothPicture(30, 20, 1), folder / "deep.png");
    // With no options given the depth is 16 bits; the second save asks for ScreenBits and must
    // come out at 8.
    EXPECT_EQ(Identify(folder / "deep.png", "%z|%[channels]|%w x %h"), "16|gray|30 x 20");
    PictureFile::Save(SmoothPicture(30, 20, 3), folder / "screen.png", {.PngBits = PngWriter::ScreenBits});
    EXPECT_EQ(Identify(folder / "screen.png", "%z|%[channels]|%w x %h"), "8|srgb|30 x 20");
}

TEST(PictureFile, RefusesANameOfNoFormatWithTheListAndWritesNothing) {
    TempDir folder;
    const auto path = folder / "m94-final.bmp";
    EXPECT_THAT([&] { PictureFile::Save(SmoothPicture(8, 8, 3), path); },
                ThrowsMessage<ExportError>(StrEq("m94-final.bmp names no picture format: save as JPEG (.jpg, .jpeg), "
                                                 "JPEG XL (.jxl), PNG (.png) or 16-bit TIFF (.tif, .tiff).")));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(PictureFile, AFailedSaveKeepsTheOlderFileAndLeavesNoPart) {
    TempDir folder;
    // A picture whose sizes do not describe its samples fails before anything is written.
    StretchedImage wrong = SmoothPicture(8, 8, 3);
    // The samples still number 8 x 8 x 3 = 192, while the sizes now ask for 9 x 8 x 3 = 216.
    wrong.Width = 9;
    for (const char* name : {"a.png", "a.tif", "a.jpg"}) {
        const auto path = folder / name;
        std::ofstream(path) << "older";
        EXPECT_THROW(PictureFile::Save(wrong, path), std::invalid_argument) << name;
        EXPECT_EQ(FirstBytes(path, 16), "older") << name;
        EXPECT_FALSE(std::filesystem::exists(path.string() + ".part")) << name;
    }
    // A folder that is not there: the file system's error, naming the path.
    const auto nowhere = folder / "missing" / "a.png";
    EXPECT_THROW(PictureFile::Save(SmoothPicture(8, 8, 3), nowhere), std::system_error);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST(PictureFile, AStopAskedForDuringTheSaveKeepsTheOlderFileAndLeavesNoPart) {
    TempDir folder;
    std::stop_source stop;
    // The stop is requested before Save is called, so the outcome does not hang on timing: the
    // token is already set whenever the save looks at it.
    stop.request_stop();
    for (const char* name : {"a.png", "a.tif", "a.jpg"}) {
        const auto path = folder / name;
        std::ofstream(path) << "older";
        EXPECT_THROW(PictureFile::Save(SmoothPicture(40, 24, 3), path, {.Stop = stop.get_token()}), Cancelled)
            << name;
        EXPECT_EQ(FirstBytes(path, 16), "older") << name;
    }
    // Three older files were written, so exactly three entries means that no part file or other
    // leftover stayed for any of the names.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 3);
}

} // namespace
} // namespace halvorn::app
