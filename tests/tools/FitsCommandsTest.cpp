/*
 * Runs the hvtool program as a child process on small FITS files built in memory, and checks its
 * JSON, error text, exit code and written files. The fixture puts the inputs in a temporary
 * folder, hands their paths to the command, and the tests read copies back through FitsReader.
 * Since the pixel values are chosen by hand, the expected numbers can be worked out on paper. The
 * last test does the same with real frames from a shared folder and has a separate verifier judge
 * the copies.
 */
#include "common/AsciiCase.h"
#include "pictures/FitsReader.h"
#include "support/FitsFixture.h"
#include "support/FitsVerify.h"
#include "support/Process.h"
#include "support/SanitizedBuild.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace halvorn {
namespace {

using ::testing::ElementsAre;
using namespace halvorn::testing;

// Copies the viewed samples into a vector that owns them, which ElementsAre can then match and
// print.
std::vector<float> Floats(std::span<const float> values) {
    return {values.begin(), values.end()};
}

// GoogleTest builds a new fixture for each test, so two tests can both write "rgb.fits" without
// meeting each other's file.
class FitsCommandsTest : public ::testing::Test {
protected:
    std::filesystem::path Write(const std::string& name, std::string_view bytes) const {
        const auto path = m_folder / name;
        WriteBytes(path, bytes);
        return path;
    }

    // For runs that must succeed. The exit code is checked with EXPECT because ASSERT cannot be
    // used in a function that returns a value; after a failed run the parse of empty output
    // throws, which also fails the test.
    static nlohmann::json Run(const std::vector<std::string>& arguments) {
        const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
        EXPECT_EQ(result.ExitCode, 0) << result.Errors;
        return nlohmann::json::parse(result.Output);
    }

    // A 4 x 2 unsigned 16-bit Bayer frame.
    std::filesystem::path BayerFrame() const {
        // With BZERO 32768 and BSCALE 1 these stored values mean 0 to 7: -32768 + 32768 = 0, and
        // -32761 + 32768 = 7.
        const std::vector<double> stored = {-32768, -32767, -32766, -32765, -32764, -32763, -32762, -32761};
        return Write("bayer.fits", FitsFile(16, {4, 2}, stored,
                                            {ValueCard("BZERO", "32768"), ValueCard("BSCALE", "1"),
                                             ValueCard("BAYERPAT", "'RGGB'"), ValueCard("OBJECT", "'M 94'")}));
    }

    TempDir m_folder;
};

// A Bayer frame is described by its size after 2 x 2 binning, so 4 x 2 raw pixels give Width 2 and
// Height 1, while RawWidth keeps the 4. Header strings come without their FITS quotes.
TEST_F(FitsCommandsTest, InfoDescribesABayerFrame) {
    const auto info = Run({"fits-info", BayerFrame().string()});
    EXPECT_EQ(info["Width"], 2);
    EXPECT_EQ(info["Height"], 1);
    EXPECT_EQ(info["Planes"], 1);
    EXPECT_EQ(info["Bayer"], true);
    EXPECT_EQ(info["RawWidth"], 4);
    EXPECT_EQ(info["AnalysisBin"], 2);
    EXPECT_EQ(info["Header"]["BAYERPAT"], "RGGB");
    EXPECT_EQ(info["Header"]["OBJECT"], "M 94");
}

TEST_F(FitsCommandsTest, InfoCountsColourPlanes) {
    const std::vector<double> stored(2 * 2 * 3, 1.0);
    const auto info = Run({"fits-info", Write("rgb.fits", FitsFile(-32, {2, 2, 3}, stored)).string()});
    EXPECT_EQ(info["Planes"], 3);
    EXPECT_EQ(info["Bayer"], false);
    EXPECT_EQ(info["AnalysisBin"], 1);
}

TEST_F(FitsCommandsTest, StatsIgnoreNanAndCoverEachPlane) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Red has the valid values 1, 3 and 4, so its mean is 8 / 3 and its median 3. Count still
    // includes the NaN and gives 4. Green has an even number of values, so its median lies halfway
    // between 20 and 30. Blue has no valid value, and its minimum must be null rather than a
    // number.
    const std::vector<double> stored = {4, nan, 1, 3, /* green */ 10, 20, 30, 40, /* blue */ nan, nan, nan, nan};
    const auto stats = Run({"fits-stats", Write("rgb.fits", FitsFile(-32, {2, 2, 3}, stored)).string()});
    const auto& red = stats["Planes"][0];
    EXPECT_EQ(red["Count"], 4);
    EXPECT_EQ(red["NanCount"], 1);
    EXPECT_EQ(red["Min"], 1.0);
    EXPECT_EQ(red["Max"], 4.0);
    EXPECT_NEAR(red["Mean"].get<double>(), 8.0 / 3.0, 1e-12);
    EXPECT_EQ(red["Median"], 3.0);
    EXPECT_EQ(stats["Planes"][1]["Median"], 25.0);
    EXPECT_TRUE(stats["Planes"][2]["Min"].is_null());
    EXPECT_EQ(stats["Planes"][2]["NanCount"], 4);
    // Data covers one plane's 4 samples here, not all 12 of the file.
    EXPECT_EQ(stats["Data"]["Count"], 4);
}

TEST_F(FitsCommandsTest, CopyKeepsPixelsAndHeaderAndAddsCards) {
    const auto output = m_folder / "copy.fits";
    // The three cards cover three cases: OBJECT replaces a value from the file, "naxis" names a
    // structural keyword and must not change the real NAXIS of 2, and "xkgainr" is new and is
    // stored in upper case.
    const auto result = Run({"fits-copy", BayerFrame().string(), output.string(), "--card", "OBJECT=M 31", "--card",
                             "naxis=7", "--card", "xkgainr=1.25"});
    // The copy reports the raw 4 x 2 mosaic, unlike fits-info, which gives the binned size.
    EXPECT_EQ(result["Width"], 4);
    EXPECT_EQ(result["Height"], 2);
    EXPECT_EQ(result["Planes"], 1);
    EXPECT_FALSE(std::filesystem::exists(output.string() + ".part"));

    const FitsImage copy = FitsReader::Read(output);
    EXPECT_THAT(Floats(copy.Raw), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7)); // still a Bayer frame, scaling applied once
    EXPECT_EQ(copy.RawWidth, 4);
    EXPECT_EQ(copy.Header.at("BITPIX"), "-32");
    EXPECT_EQ(copy.Header.at("NAXIS"), "2");
    EXPECT_EQ(copy.Header.at("BAYERPAT"), "RGGB");
    EXPECT_EQ(copy.Header.at("OBJECT"), "M 31");
    EXPECT_EQ(copy.Header.at("XKGAINR"), "1.25");
    // The copy holds floats that are already scaled. If BZERO stayed in the header, a reader would
    // add 32768 a second time.
    EXPECT_FALSE(copy.Header.contains("BZERO"));
    EXPECT_FALSE(copy.Header.contains("BSCALE"));
}

TEST_F(FitsCommandsTest, CopyWritesColourPlanes) {
    std::vector<double> stored(2 * 1 * 3);
    // The planes lie one after the other, two samples each: 1 2, then 3 4, then 5 6. The middle
    // plane is therefore 3, 4.
    std::iota(stored.begin(), stored.end(), 1.0);
    const auto output = m_folder / "rgb-copy.fits";
    Run({"fits-copy", Write("rgb.fits", FitsFile(8, {2, 1, 3}, stored)).string(), output.string()});
    const FitsImage copy = FitsReader::Read(output);
    ASSERT_EQ(copy.Planes.size(), 3u);
    EXPECT_THAT(Floats(copy.Planes[1]), ElementsAre(3, 4));
}

TEST_F(FitsCommandsTest, BrokenFileFailsWithTheReadersMessage) {
    const std::vector<double> stored(100, 1.0);
    // The header fills one block of 2880 bytes and the pixels need 100 * 2 = 200 more. Keeping 150
    // of them leaves a valid header with a quarter of the data gone.
    const auto cut = Write("cut.fits", FitsFile(16, {10, 10}, stored).substr(0, 2880 + 150));
    for (const char* command : {"fits-info", "fits-stats"}) {
        const ProcessResult result = RunProcess(HVTOOL_PATH, {command, cut.string()});
        EXPECT_EQ(result.ExitCode, 1) << command;
        EXPECT_EQ(result.Errors, "Truncated FITS data\n") << command;
        EXPECT_TRUE(result.Output.empty()) << command;
    }
    const auto output = m_folder / "never.fits";
    const ProcessResult copy = RunProcess(HVTOOL_PATH, {"fits-copy", cut.string(), output.string()});
    EXPECT_EQ(copy.ExitCode, 1);
    EXPECT_EQ(copy.Errors, "Truncated FITS data\n");
    // A failed copy must leave neither the output nor its ".part" file behind.
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_FALSE(std::filesystem::exists(output.string() + ".part"));

    // Here the input is good, so the failure can come only from the card without an equals sign.
    const ProcessResult badCard =
        RunProcess(HVTOOL_PATH, {"fits-copy", BayerFrame().string(), output.string(), "--card", "NOVALUE"});
    EXPECT_EQ(badCard.ExitCode, 1);
    EXPECT_EQ(badCard.Errors, "--card needs KEY=VALUE, not 'NOVALUE'\n");
}

// Card order matters because the FITS standard wants WCSAXES ahead of the other WCS keywords. It
// moves up behind the NAXISn cards, while the rest keep their order. BZERO drops out, a replaced
// card (AIRMASS) stays in its place, and a new one (NOTE) goes to the end.
TEST_F(FitsCommandsTest, CopyKeepsTheFilesCardOrderWithWcsaxesFirst) {
    const std::vector<double> stored(4, 1.0);
    const auto input = Write(
        "ordered.fits", FitsFile(16, {2, 2}, stored,
                                 {ValueCard("OBJECT", "'M 94'"), ValueCard("CDELT1", "-0.00066"),
                                  ValueCard("BZERO", "32768"), ValueCard("CTYPE1", "'RA---TAN'"),
                                  ValueCard("WCSAXES", "2"), ValueCard("AIRMASS", "1.1"), ValueCard("EXPTIME", "10")}));
    const auto output = m_folder / "ordered-copy.fits";
    Run({"fits-copy", input.string(), output.string(), "--card", "airmass=1.2", "--card", "NOTE=added"});
    std::vector<std::string> keywords;
    for (const HeaderCard& card : FitsReader::ReadCards(output)) {
        keywords.push_back(card.Keyword);
    }
    EXPECT_THAT(keywords, ElementsAre("SIMPLE", "BITPIX", "NAXIS", "NAXIS1", "NAXIS2", "WCSAXES", "OBJECT", "CDELT1",
                                      "CTYPE1", "AIRMASS", "EXPTIME", "NOTE"));
    EXPECT_EQ(FitsReader::Read(output).Header.at("AIRMASS"), "1.2");
}

// Every real frame the readers take (FITS, tile-compressed FITS, XISF, camera RAW) copies into a file fitsverify
// finds no error in, and that reads back. fitsverify warns of nothing in these copies. The sanitizer build copies
// every fourth file (in the folder's sorted order).
TEST_F(FitsCommandsTest, CopiesOfRealFramesPassFitsverify) {
    const std::string folder = SharedDataFolder("");
    if (folder.empty()) {
        GTEST_SKIP() << "the shared data folder is absent";
    }
    const std::vector<std::string> extensions = {".fit", ".fits", ".fz", ".xisf", ".dng", ".nef", ".cr2", ".cr3"};
    std::vector<std::filesystem::path> frames;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Lower case lets names such as "IMG_0001.CR2" match. Only the last extension counts, so
        // "frame.fits.fz" is found by ".fz".
        const std::string extension = ToAsciiLower(entry.path().extension().string());
        if (entry.is_regular_file() && std::find(extensions.begin(), extensions.end(), extension) != extensions.end()) {
            frames.push_back(entry.path());
        }
    }
    // Directory iteration has no fixed order. Sorting makes the index, and so the choice of
    // skipped files, the same on each run over the same folder.
    std::sort(frames.begin(), frames.end());
    int copied = 0;
    for (int index = 0; index < static_cast<int>(frames.size()); ++index) {
        if (SanitizedBuildSkips(index)) {
            continue;
        }
        const std::filesystem::path& frame = frames[static_cast<std::size_t>(index)];
        const std::string extension = ToAsciiLower(frame.extension().string());
        // Every frame is copied to this same path, so each copy must be verified and read back
        // before the next pass.
        const auto output = m_folder / "real-copy.fits";
        const ProcessResult copy = RunProcess(HVTOOL_PATH, {"fits-copy", frame.string(), output.string()});
        // Some RAW files are refused by the RAW reader (no Bayer mosaic, a format LibRaw does not know).
        const bool isRaw = extension == ".dng" || extension == ".nef" || extension == ".cr2" || extension == ".cr3";
        // Only exit code 1 counts as a refusal. Any other failure on a RAW file, such as a crash,
        // still reaches the assertion below.
        if (isRaw && copy.ExitCode == 1) {
            continue;
        }
        ASSERT_EQ(copy.ExitCode, 0) << frame << ": " << copy.Errors;
        const FitsVerification verification = VerifyFits(output);
        EXPECT_EQ(verification.Errors, 0) << frame << "\n" << verification.Report;
        EXPECT_EQ(verification.Warnings, 0) << frame << "\n" << verification.Report;
        EXPECT_NO_THROW(FitsReader::Read(output)) << frame;
        ++copied;
    }
    // Without a lower limit the test would pass even if no frame had been found or every RAW file
    // had been refused.
    EXPECT_GT(copied, SanitizedBuild ? 12 : 60);
}

} // namespace
} // namespace halvorn
