/*
 * Runs RawReader::Load and RawReader::PeekPixelCount over files made on the spot and over shared
 * camera files, and compares the picture, its header or the error text with what is expected.
 * Small DNGs come from Python scripts started through RunPython, CR3s are assembled from boxes in
 * memory, and both are written to a temporary folder. Load's flag asks for the pixels or for the
 * header alone, and several tests try both. A file that cannot be read shows in two ways: Load
 * throws, while a peek answers 0. Tests that decode skip themselves when LibRaw is unavailable,
 * and those on shared files also when their folder is absent.
 */
#include "pictures/raw/RawReader.h"

#include "common/ReaderErrors.h"
#include "pictures/FitsReader.h"
#include "pictures/raw/LibRawNative.h"
#include "pictures/raw/LibRawVersion.h"
#include "support/Cr3Boxes.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <fstream>
#include <sys/stat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace halvorn {
namespace {

using ::testing::StartsWith;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using namespace std::chrono_literals;
using halvorn::testing::Box;
using halvorn::testing::BoxSizedOne;
using halvorn::testing::Cr3;

TEST(RawReader, KnowsRawFilesByTheirExtension) {
    // The case of the letters does not matter, and a dot in a folder name (y.z) must not be taken
    // for the start of the extension.
    for (const char* name : {"a.cr2", "b.CR3", "c.nef", "d.NRW", "e.pef", "f.Dng", "/x/y.z/frame.cr2"}) {
        EXPECT_TRUE(RawReader::IsRaw(name)) << name;
    }
    // The last extension decides, so d.cr2.fits is no RAW file, and a bare "cr2" without a dot has
    // no extension at all.
    for (const char* name : {"a.arw", "b.raf", "c.fits", "d.cr2.fits", "cr2", "e.tif"}) {
        EXPECT_FALSE(RawReader::IsRaw(name)) << name;
    }
}

TEST(RawReader, AcceptsTheLibRawVersionsItKnows) {
    // Versions are packed one byte each for major, minor and patch: 0x00, 0x14 and 0x02 are 0, 20
    // and 2.
    constexpr int v0_20_2 = 0x001402;
    // The first argument is the version found, which the message names; the second decides which
    // versions are accepted. With 0.20.2 as the second, both 0.20 and 0.21 pass.
    EXPECT_EQ(LibRawVersion::Refusal(v0_20_2, v0_20_2), std::nullopt);
    EXPECT_EQ(LibRawVersion::Refusal(0x001400, v0_20_2), std::nullopt);
    EXPECT_EQ(LibRawVersion::Refusal(0x001500, v0_20_2), std::nullopt);
    // The patch byte does not count: 0.22.255 is accepted where 0.22.1 is the second argument.
    EXPECT_EQ(LibRawVersion::Refusal(0x0016FF, 0x001601), std::nullopt);
    // With 0.22.1 as the second argument the range moves up to 0.21 and 0.22, so 0.20.2, accepted
    // above, is now too old and 0.23.0 below is too new.
    EXPECT_EQ(LibRawVersion::Refusal(v0_20_2, 0x001601),
              "the LibRaw library found is version 0.20.2; Veldrin needs 0.21 or 0.22");
    EXPECT_EQ(LibRawVersion::Refusal(0x001700, 0x001601),
              "the LibRaw library found is version 0.23.0; Veldrin needs 0.21 or 0.22");
}

// Whether this build decodes RAW files; a build made without LibRaw refuses them all.
bool WithLibRaw() {
    // Unavailable holds the reason as text when LibRaw cannot be used and is empty otherwise; the
    // tests print that reason when they skip.
    return !LibRawNative::Unavailable().has_value();
}

TEST(RawReader, RefusesEveryFileInABuildWithoutLibRaw) {
    // The reverse of the other tests' guard: this one has something to check only where decoding
    // is impossible.
    if (WithLibRaw()) {
        GTEST_SKIP() << "this build reads RAW files";
    }
    halvorn::testing::TempDir folder;
    const auto path = folder / "M31_light_001.cr2";
    // The content is no RAW data, yet the expected message speaks of the missing library, so that
    // check has to come before any look at the bytes.
    std::ofstream(path) << "x";
    const std::string message = "RAW files need LibRaw: the LibRaw library is not installed next to Veldrin "
                                "(libraw.so.25 or .23, libraw.25.dylib or libraw.dll).";
    for (const bool pixels : {false, true}) {
        EXPECT_THAT([&] { RawReader::Load(path, pixels); }, ThrowsMessage<NotSupportedException>(StrEq(message)));
    }
    // The peek reports the same refusal as a count of 0 instead of throwing.
    EXPECT_EQ(RawReader::PeekPixelCount(path), 0);
}

// A small DNG with a colour-filter pattern, written with Python's tifffile: rows of raw numbers (y x width + x) x 37
// modulo 65536, an RGGB pattern from the top-left, and the capture metadata LibRaw reads from a DNG. An optional
// fourth argument repeats the pattern's four entries that many times (a damaged pattern tag).
constexpr const char* DngScript = R"PY(
import sys
import numpy as np, tifffile
path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
repeats = int(sys.argv[4]) if len(sys.argv) > 4 else 1
y, x = np.mgrid[0:height, 0:width]
data = ((y * width + x) * 37 % 65536).astype('<u2')
tags = [
    (50706, 'B', 4, (1, 4, 0, 0), True),           # DNGVersion
    (271, 's', 0, 'Canon', True),                  # Make
    (272, 's', 0, 'Canon EOS 6D', True),           # Model
    (33421, 'H', 2, (2, 2), True),                 # CFARepeatPatternDim
    (33422, 'B', 4 * repeats, (0, 1, 1, 2) * repeats, True), # CFAPattern: R G / G B
    (33434, '2I', 1, (1, 250), True),              # ExposureTime
    (37386, '2I', 1, (135, 1), True),              # FocalLength
    (306, 's', 0, '2024:03:05 22:41:07', True),    # DateTime
    (50714, 'H', 1, 256, True),                    # BlackLevel
    (50717, 'I', 1, 16383, True),                  # WhiteLevel
]
tifffile.imwrite(path, data, photometric=32803, extratags=tags, subfiletype=0)
)PY";

// Repeats the formula of DngScript, and the two must change together. Row 47, column 0 of a
// 65-column file gives 47 x 65 x 37 = 113035, which wraps to 47499. Every result is below 65536,
// so a float holds it exactly and the test can compare for equality.
float WrittenValue(int row, int column, int width) {
    return static_cast<float>((static_cast<std::int64_t>(row) * width + column) * 37 % 65536);
}

TEST(RawReader, LoadsTheMosaicOfADngBottomRowFirst) {
    if (!WithLibRaw()) {
        GTEST_SKIP() << *LibRawNative::Unavailable();
    }
    halvorn::testing::TempDir folder;
    const auto path = folder / "M31_light_001.dng";
    // Odd on purpose: the visible area is trimmed to even sizes, 64 x 48, so the last column and
    // the last row of the file must drop out.
    constexpr int fileWidth = 65;
    constexpr int fileHeight = 49;
    const auto written =
        halvorn::testing::RunPython(DngScript, {path.string(), std::to_string(fileWidth), std::to_string(fileHeight)});
    ASSERT_EQ(written.ExitCode, 0) << written.Errors;

    const auto picture = RawReader::Load(path, true);
    ASSERT_EQ(picture.RawWidth, 64);
    ASSERT_EQ(picture.Raw.size(), 64u * 48u);
    // Width and Height describe the picture binned 2 x 2, half of the 64 x 48 mosaic each way.
    EXPECT_EQ(picture.Width, 32);
    EXPECT_EQ(picture.Height, 24);
    for (int row = 0; row < 48; ++row) {
        for (int column = 0; column < 64; ++column) {
            // Row 0 of the mosaic is row 47 of the file, since row 48 was trimmed away. The values
            // still count with the file's 65 columns; using 64 here would shift each row's
            // numbers. The first sample is therefore 47499.
            ASSERT_EQ(picture.Raw[static_cast<std::size_t>(row * 64 + column)],
                      WrittenValue(47 - row, column, fileWidth))
                << row << ", " << column;
        }
    }
    // The displayed data must be exactly what FitsReader makes of the same mosaic, so that RAW and
    // FITS frames are binned alike.
    const auto binned = FitsReader::Bin2x2(picture.Raw, 64, 48);
    EXPECT_TRUE(std::equal(picture.Data.begin(), picture.Data.end(), binned.begin(), binned.end()));
    EXPECT_TRUE(picture.Planes.empty());
    EXPECT_FALSE(picture.ReleaseAction);

    // Values are header text. The file's rows read R G / G B from the top, and its row 47 comes
    // first, so the pattern starts with G B and reads GBRG. 1/250 s becomes 0.004. A pixel size of
    // 562.5 times 64 columns makes 36000 micrometres, a full-frame sensor's width. OBJECT matches
    // the M31 of the file name; the script writes no such tag.
    const FitsHeader expected = {
        {"SIMPLE", "T"},
        {"BITPIX", "16"},
        {"NAXIS", "2"},
        {"NAXIS1", "64"},
        {"NAXIS2", "48"},
        {"BAYERPAT", "GBRG"},
        {"INSTRUME", "Canon EOS 6D"},
        {"SOFTWARE", "Veldrin (RAW)"},
        {"RAWFORMAT", "DNG"},
        {"EXPTIME", "0.004"},
        {"FOCALLEN", "135"},
        {"DATE-OBS", "2024-03-05T22:41:07"},
        {"DATE-LOC", "2024-03-05T22:41:07"},
        {"BLKLEVEL", "256"},
        {"WHITELEV", "16383"},
        {"XPIXSZ", "562.5"},
        {"YPIXSZ", "562.5"},
        {"XBINNING", "1"},
        {"YBINNING", "1"},
        {"IMAGETYP", "LIGHT"},
        {"OBJECT", "M31"},
    };
    // Compares the whole header, so a card too many fails the test just as a missing or changed
    // one does.
    EXPECT_EQ(picture.Header, expected);

    // Without pixels both arrays stay empty and RawWidth is 0, but Width and Height still give the
    // binned size.
    const auto header = RawReader::Load(path, false);
    EXPECT_TRUE(header.Data.empty());
    EXPECT_TRUE(header.Raw.empty());
    EXPECT_EQ(header.RawWidth, 0);
    EXPECT_EQ(header.Width, 32);
    EXPECT_EQ(header.Height, 24);
    // The black and white levels are the only cards that depend on loading the pixels; the others
    // must be the same in both modes.
    auto withoutLevels = expected;
    withoutLevels.erase("BLKLEVEL");
    withoutLevels.erase("WHITELEV");
    EXPECT_EQ(header.Header, withoutLevels);
    // A peek counts binned pixels, 768 here, not the 3072 samples of the mosaic.
    EXPECT_EQ(RawReader::PeekPixelCount(path), 32 * 24);
}

TEST(RawReader, RefusesFilesLibRawCannotOpen) {
    if (!WithLibRaw()) {
        GTEST_SKIP() << *LibRawNative::Unavailable();
    }
    halvorn::testing::TempDir folder;
    const auto path = folder / "junk.cr2";
    // The extension promises a RAW file, but the bytes are no known format; the refusal is
    // LibRaw's own text behind the file name.
    std::ofstream(path) << std::string(5000, 'j');
    EXPECT_THAT([&] { RawReader::Load(path, true); },
                ThrowsMessage<InvalidDataException>(StrEq("junk.cr2: Unsupported file format or not RAW file")));
    EXPECT_EQ(RawReader::PeekPixelCount(path), 0);
    // A missing file is told apart from a damaged one: Load lets a filesystem error through, while
    // the peek answers 0 for either.
    EXPECT_THROW(RawReader::Load(folder / "missing.nef", false), std::filesystem::filesystem_error);
    EXPECT_EQ(RawReader::PeekPixelCount(folder / "missing.nef"), 0);
}

// A DNG as a camera without a known maker writes it: a maker (possibly empty) and a model given as they are, with
// an RGGB mosaic, or with demosaiced colour (LinearRaw) when `linear` is 1.
constexpr const char* NamedDngScript = R"PY(
import sys
import numpy as np, tifffile
path, make, model, linear = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == '1'
tags = [(50706, 'B', 4, (1, 4, 0, 0), True), (272, 's', 0, model, True)]
if make:
    tags.append((271, 's', 0, make, True))
if linear:
    tifffile.imwrite(path, np.zeros((48, 64, 3), '<u2'), photometric=34892, extratags=tags, subfiletype=0)
else:
    tags += [(33421, 'H', 2, (2, 2), True), (33422, 'B', 4, (0, 1, 1, 2), True)]
    tifffile.imwrite(path, np.zeros((48, 64), '<u2'), photometric=32803, extratags=tags, subfiletype=0)
)PY";

void WriteNamedDng(const std::filesystem::path& path, const std::string& make, const std::string& model, bool linear) {
    const auto written = halvorn::testing::RunPython(NamedDngScript, {path.string(), make, model, linear ? "1" : "0"});
    // ASSERT_EQ returns from the function it stands in, which is why this helper returns void.
    ASSERT_EQ(written.ExitCode, 0) << written.Errors;
}

// Camera names come from the file: a missing maker leaves no blank in front, and control characters (a form feed
// here) reach neither the header nor a message.
TEST(RawReader, NamesTheCameraWithoutBlanksOrControlCharacters) {
    if (!WithLibRaw()) {
        GTEST_SKIP() << *LibRawNative::Unavailable();
    }
    halvorn::testing::TempDir folder;
    const auto mosaic = folder / "mosaic.dng";
    // The form feed is dropped, not replaced by a blank, and the empty maker adds none in front:
    // the result is exactly SkyCam.
    WriteNamedDng(mosaic, "", "Sky\fCam", false);
    EXPECT_EQ(RawReader::Load(mosaic, false).Header.at("INSTRUME"), "SkyCam");
    const auto colour = folder / "colour.dng";
    // Three samples per pixel leave no mosaic to read. Even a header-only load refuses the file,
    // and the message must use the cleaned camera name.
    WriteNamedDng(colour, "", "Sky\fCam 1", true);
    EXPECT_THAT(
        [&] { RawReader::Load(colour, false); },
        ThrowsMessage<NotSupportedException>(StrEq("SkyCam 1: not a Bayer-mosaic RAW (Foveon or monochrome).")));
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before a test reads it. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << bytes;
}

// LibRaw reports reading past the end of damaged or cut data as an input/output error, which reads like a disk
// fault; the reader says what it is.
TEST(RawReader, CallsADamagedOrCutFileSo) {
    if (!WithLibRaw()) {
        GTEST_SKIP() << *LibRawNative::Unavailable();
    }
    halvorn::testing::TempDir folder;
    const auto whole = folder / "whole.dng";
    const auto written = halvorn::testing::RunPython(DngScript, {whole.string(), "65", "49"});
    ASSERT_EQ(written.ExitCode, 0) << written.Errors;
    // Makes a shortened copy and leaves the whole file as it was, so that one run of the script
    // serves both cuts.
    const auto cutCopy = [&](const std::string& name, std::uintmax_t bytes) {
        const auto cut = folder / name;
        std::filesystem::copy_file(whole, cut);
        std::filesystem::resize_file(cut, bytes);
        return cut;
    };
    const auto cr3 = folder / "free.cr3";
    WriteBytes(cr3, Cr3(BoxSizedOne("free", 7)));
    // Each file is paired with whether to ask for pixels. The samples alone take 65 x 49 x 2 =
    // 6370 bytes, so a file cut to 3000 bytes cannot hold them all. The other two already fail
    // when only the header is wanted.
    for (const auto& [path, pixels] : {std::pair{cutCopy("in-header.dng", 100), false},
                                       std::pair{cutCopy("in-pixels.dng", 3000), true}, std::pair{cr3, false}}) {
        EXPECT_THAT([&] { RawReader::Load(path, pixels); },
                    ThrowsMessage<InvalidDataException>(StrEq("The RAW file is damaged or cut short.")))
            << path;
    }
}

// LibRaw loops for ever on a CR3 whose handler or free box claims size 1. The decoder is stopped at the time limit
// and the file fails alone.
TEST(RawReader, StopsDecodingACr3WithABoxOfSizeOne) {
    if (!WithLibRaw()) {
        GTEST_SKIP() << *LibRawNative::Unavailable();
    }
    halvorn::testing::TempDir folder;
    // The size-one box sits in a different place in each file: a handler box placed directly, and
    // a free box nested inside a track's media box.
    const std::pair<const char*, std::string> files[] = {
        {"handler.cr3", Cr3(BoxSizedOne("hdlr", 25))},
        {"free.cr3", Cr3(Box("trak", Box("mdia", BoxSizedOne("free", 25))))},
    };
    // One second replaces the default limit to keep the test short, because decoding these files
    // ends only when it is stopped.
    const RawReaderOptions shortLimit{.Decoder = {}, .TimeLimit = 1s, .Stop = {}};
    for (const auto& [name, bytes] : files) {
        WriteBytes(folder / name, bytes);
        EXPECT_THAT([&] { RawReader::Load(folder / name, true, shortLimit); },
                    ThrowsMessage<InvalidDataException>(StrEq("The RAW file could not be decoded in time.")))
            << name;
        // The peek takes the same options: it must come back too, and it answers 0 instead of
        // throwing.
        EXPECT_EQ(RawReader::PeekPixelCount(folder / name, shortLimit), 0) << name;
    }
}

// A FIFO named like a RAW file would block the reader in opening it: it is refused unopened.
TEST(RawReader, RefusesAFifoWithoutOpeningIt) {
    halvorn::testing::TempDir folder;
    const auto fifo = folder / "IMG_0001.cr3";
    // Opening a FIFO for reading waits until someone opens it for writing, and nobody does here.
    // Should the reader ever open it, this test would hang instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    if (!WithLibRaw()) {
        GTEST_SKIP() << *LibRawNative::Unavailable();
    }
    // This message gives the full path, unlike the refusal of junk.cr2, which gives the file name
    // alone.
    EXPECT_THAT([&] { RawReader::Load(fifo, true); },
                ThrowsMessage<InvalidDataException>(StrEq("The RAW file " + fifo.string() + " is not a regular file.")));
    EXPECT_EQ(RawReader::PeekPixelCount(fifo), 0);
}

// A decoder that dies costs its file, not the program: the reader reports it, a peek counts nothing, and the next
// file reads as before. LibRaw 0.20 crashes on a DNG whose 2 x 2 pattern tag holds 36 entries (it takes them for an
// X-Trans pattern); under the sanitizers the crash ends as an abort. The abort itself is shown by a stand-in.
TEST(RawReader, GoesOnAfterTheDecoderCrashes) {
    if (!WithLibRaw()) {
        GTEST_SKIP() << *LibRawNative::Unavailable();
    }
    halvorn::testing::TempDir folder;
    const auto sound = folder / "M31_light_001.dng";
    const auto crashing = folder / "M31_light_002.dng";
    // The last argument is the script's repeat count: 9 times the pattern's four entries gives the
    // 36 that make the decoder crash, while 1 gives the ordinary file.
    for (const auto& [path, repeats] : {std::pair{sound, "1"}, std::pair{crashing, "9"}}) {
        const auto written = halvorn::testing::RunPython(DngScript, {path.string(), "65", "49", repeats});
        ASSERT_EQ(written.ExitCode, 0) << written.Errors;
    }
    for (const bool pixels : {false, true}) {
        // Only the start is compared, because the signal named after the bracket depends on how
        // the decoder was built.
        EXPECT_THAT([&] { RawReader::Load(crashing, pixels); },
                    ThrowsMessage<InvalidDataException>(
                        StartsWith("The RAW file could not be decoded: the decoder crashed (")));
    }
    EXPECT_EQ(RawReader::PeekPixelCount(crashing), 0);
    // The ordinary file is read after the crashes, which shows that none of them left the reader
    // unusable.
    EXPECT_EQ(RawReader::Load(sound, true).RawWidth, 64);

    const auto aborting = folder / "aborting-decoder";
    // The shell sends the abort signal to itself ($$ is its own process number). The temporary
    // stream closes the script here, which matters because Linux refuses to run a file that is
    // still open for writing.
    std::ofstream(aborting) << "#!/bin/sh\nkill -ABRT $$\n";
    // The script has to be executable, or starting it would fail before it could abort.
    std::filesystem::permissions(aborting, std::filesystem::perms::owner_all);
    const RawReaderOptions aborts{.Decoder = aborting, .Stop = {}};
    // The ordinary file is used, so the failure can come only from the decoder. The signal is
    // known here, so the whole text is compared.
    EXPECT_THAT([&] { RawReader::Load(sound, true, aborts); },
                ThrowsMessage<InvalidDataException>(
                    StrEq("The RAW file could not be decoded: the decoder crashed (Aborted, signal 6).")));
    EXPECT_EQ(RawReader::PeekPixelCount(sound, aborts), 0);
}

std::filesystem::path RawData(const std::string& name) {
    const auto folder = halvorn::testing::SharedDataFolder("raw");
    // An absent folder must give an empty path, since that is what the tests check before
    // skipping. Joining an empty folder and a name would give the bare name, a relative path that
    // is not empty.
    return folder.empty() ? std::filesystem::path() : std::filesystem::path(folder) / name;
}

// Camera files whose image data was stripped but whose metadata is the cameras' own.
TEST(RawReader, DescribesRealCameraFiles) {
    if (RawData("").empty() || !WithLibRaw()) {
        GTEST_SKIP() << "shared RAW files or LibRaw absent";
    }
    // The expected values are the header's text, so a change of rounding alone, such as 0.067
    // becoming 0.0667, fails the test.
    const struct {
        const char* Name;
        const char* Instrument;
        const char* Pattern;
        int Width;
        int Height;
        const char* Exposure;
        const char* Iso;
        const char* FocalLength;
        const char* Captured;
    } cases[] = {
        {"exiftool/CanonRaw.cr3", "Canon EOS M50", "GBRG", 6000, 4000, "0.013", "12800", "15", "2018-02-21T12:08:56"},
        {"exiftool/Nikon.nef", "Nikon D70", "GRBG", 3038, 2014, "0.05", "200", "18", "2004-06-09T16:02:35"},
        {"exiftool/DNG.dng", "Canon EOS 350D", "RGGB", 3456, 2304, "0.067", "400", "55", "2005-08-03T18:59:18"},
    };
    for (const auto& c : cases) {
        const auto picture = RawReader::Load(RawData(c.Name), true);
        const auto& header = picture.Header;
        EXPECT_EQ(header.at("INSTRUME"), c.Instrument) << c.Name;
        EXPECT_EQ(header.at("BAYERPAT"), c.Pattern) << c.Name;
        EXPECT_EQ(header.at("NAXIS1"), std::to_string(c.Width)) << c.Name;
        EXPECT_EQ(header.at("NAXIS2"), std::to_string(c.Height)) << c.Name;
        EXPECT_EQ(header.at("EXPTIME"), c.Exposure) << c.Name;
        EXPECT_EQ(header.at("ISOSPEED"), c.Iso) << c.Name;
        EXPECT_EQ(header.at("FOCALLEN"), c.FocalLength) << c.Name;
        EXPECT_EQ(header.at("DATE-OBS"), c.Captured) << c.Name;
        EXPECT_EQ(picture.RawWidth, c.Width) << c.Name;
        EXPECT_EQ(picture.Raw.size(), static_cast<std::size_t>(c.Width) * static_cast<std::size_t>(c.Height));
        // Each side is halved before multiplying: 3038 x 2014 gives 1519 x 1007 = 1529633.
        EXPECT_EQ(RawReader::PeekPixelCount(RawData(c.Name)), std::int64_t{c.Width / 2} * (c.Height / 2)) << c.Name;
    }
    // The temperature is part of the metadata, so it is there without loading pixels.
    EXPECT_EQ(RawReader::Load(RawData("exiftool/CanonRaw.cr3"), false).Header.at("CCD-TEMP"), "38");
}

TEST(RawReader, RefusesRealFilesItCannotRead) {
    if (RawData("").empty() || !WithLibRaw()) {
        GTEST_SKIP() << "shared RAW files or LibRaw absent";
    }
    // Both have a RAW extension but are not accepted by LibRaw. The message keeps only the last
    // part of the path, without the folder.
    for (const char* name : {"exiftool/CanonRaw.cr2", "exiv2/Canon-R6-pruned.CR3"}) {
        const auto file = std::filesystem::path(name).filename().string();
        EXPECT_THAT([&] { RawReader::Load(RawData(name), false); },
                    ThrowsMessage<InvalidDataException>(StrEq(file + ": Unsupported file format or not RAW file")));
        EXPECT_EQ(RawReader::PeekPixelCount(RawData(name)), 0) << name;
    }
    // A phone's linear DNG holds demosaiced colour, not a mosaic.
    for (const bool pixels : {false, true}) {
        EXPECT_THAT([&] { RawReader::Load(RawData("exiv2/IMG_1361.dng"), pixels); },
                    ThrowsMessage<NotSupportedException>(
                        StrEq("Apple iPhone13,3 back camera: not a Bayer-mosaic RAW (Foveon or monochrome).")));
    }
}

// The DNG holds the first M 94 frame's mosaic rows in the FITS file's order as a top-down picture: read bottom row
// first, its mosaic is that frame's turned over, and so is its pattern.
TEST(RawReader, ReadsTheMosaicOfTheFitsFrameItWasMadeFrom) {
    const auto dng = RawData("seestar_m94_cfa.dng");
    const auto frames = halvorn::testing::SharedDataFolder("osc-m94");
    if (dng.empty() || frames.empty() || !WithLibRaw()) {
        GTEST_SKIP() << "shared RAW or M 94 frames absent";
    }
    std::vector<std::filesystem::path> compressed;
    for (const auto& entry : std::filesystem::directory_iterator(frames)) {
        compressed.push_back(entry.path());
    }
    // A directory lists its entries in no fixed order; sorting makes the first path the same frame
    // on each run.
    std::sort(compressed.begin(), compressed.end());
    halvorn::testing::TempDir folder;
    const auto plain = folder / "first.fit";
    // Unpacks the frame into the temporary folder, so the shared file stays untouched; this needs
    // the funpack program.
    const auto unpacked = halvorn::testing::RunProcess("funpack", {"-O", plain.string(), compressed.front().string()});
    ASSERT_EQ(unpacked.ExitCode, 0) << unpacked.Errors;

    const auto fits = FitsReader::Read(plain);
    const auto raw = RawReader::Load(dng, true);
    ASSERT_EQ(raw.RawWidth, fits.RawWidth);
    ASSERT_EQ(raw.Raw.size(), fits.Raw.size());
    const auto width = static_cast<std::size_t>(raw.RawWidth);
    // Height of the picture is the binned one, so the mosaic's height comes from the number of
    // samples.
    const std::size_t height = raw.Raw.size() / width;
    EXPECT_EQ(width, 1080u);
    EXPECT_EQ(height, 1920u);
    for (std::size_t row = 0; row < height; ++row) {
        // Row 0 is compared with row 1919 of the FITS frame, row 1 with 1918, and so on. The
        // columns keep their order, as the picture is turned over and not rotated.
        ASSERT_TRUE(std::equal(raw.Raw.begin() + static_cast<std::ptrdiff_t>(row * width),
                               raw.Raw.begin() + static_cast<std::ptrdiff_t>((row + 1) * width),
                               fits.Raw.begin() + static_cast<std::ptrdiff_t>((height - 1 - row) * width)))
            << "row " << row;
    }
    // The FITS rows alternate G R and B G. With 1920 rows, an even number, the last one reads B G
    // and the one before it G R, so reading from that end gives BGGR.
    EXPECT_EQ(fits.Header.at("BAYERPAT"), "GRBG");
    EXPECT_EQ(raw.Header.at("BAYERPAT"), "BGGR");
    EXPECT_EQ(raw.Header.at("WHITELEV"), "65535");
    EXPECT_EQ(raw.Header.at("BLKLEVEL"), "0");
}

} // namespace
} // namespace halvorn
