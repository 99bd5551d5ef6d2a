/*
 * Runs hvtool analyze on generated frames in a temporary folder and checks the JSON array it
 * prints. Light frames, a dark, a missing file and a broken one go into a single call, so the test
 * covers both the order of the records and how a failed file sits among good ones. Records are
 * read back through FrameResult and compared with the stars that were drawn. A second test checks
 * the refusal of bad command lines.
 */
#include "measure/FrameResult.h"
#include "support/FitsFixture.h"
#include "support/Process.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

// A frame of well separated stars of FWHM 4 on a sloping sky, 16-bit like a camera's.
SyntheticFrame Field(std::uint64_t seed, std::optional<SyntheticBayer> bayer = std::nullopt) {
    // The one seed is used for the star places and for the frame, so equal seeds give equal
    // pictures and each file here gets its own.
    SyntheticFrameSettings settings{.Width = 512,
                                    .Height = 512,
                                    .Seed = seed,
                                    .SkyLevel = 800,
                                    .SkyGradientX = 0.05,
                                    .ReadNoise = 8,
                                    .ShotNoise = true,
                                    .ClipLevel = 65535,
                                    .RoundToIntegers = true,
                                    .Bayer = std::move(bayer)};
    // The width and height must match those of the frame above, or stars would be missing or
    // crowded into a part of it. A separation of 30 pixels is 7.5 star widths, so neighbours do
    // not blend.
    settings.Stars = RandomStarField({.Count = 60,
                                      .Width = 512,
                                      .Height = 512,
                                      .Margin = 20,
                                      .MinSeparation = 30,
                                      .MinFlux = 80000,
                                      .MaxFlux = 600000,
                                      .Fwhm = 4,
                                      .Seed = seed});
    return MakeSyntheticFrame(settings);
}

TEST(AnalyzeCommand, PrintsTheRecordOfEveryFileInTheOrderGiven) {
    const TempDir folder;
    const auto mono = folder / "Light_M94_300s_001.fits";
    const auto bayer = folder / "Light_M94_300s_002.fits";
    const auto dark = folder / "dark_300s.fits";
    const auto missing = folder / "missing.fits";
    const auto broken = folder / "broken.fits";
    const SyntheticFrame monoFrame = Field(3);
    WriteSyntheticFits(mono, monoFrame.Image, FitsSamples::UnsignedShort);
    WriteSyntheticFits(bayer, Field(4, SyntheticBayer{}).Image, FitsSamples::UnsignedShort);
    WriteSyntheticFits(dark, Field(5).Image, FitsSamples::UnsignedShort);
    // The header breaks off inside its first card, so the file begins like FITS but cannot be
    // read.
    WriteBytes(broken, "SIMPLE  =                    T");

    // The failing files stand between and after good ones, so a record that was dropped or moved
    // to the end would shift the indices checked below.
    const ProcessResult result = RunProcess(
        HVTOOL_PATH, {"analyze", mono.string(), dark.string(), missing.string(), bayer.string(), broken.string()});

    // Files that cannot be read do not fail the command; their errors are in their records.
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    // The ordered type keeps the members as printed. The plain one would sort them, and the text
    // comparison with ToJson below would fail.
    const auto output = nlohmann::ordered_json::parse(result.Output);
    ASSERT_EQ(output.size(), 5U);

    const FrameResult first = FrameResult::FromJson(output[0]);
    EXPECT_EQ(first.Path, mono.string());
    EXPECT_TRUE(first.Measured);
    EXPECT_FALSE(first.Error.has_value());
    // A few of the 60 stars may be missed or found in excess through noise.
    EXPECT_NEAR(first.NStars, static_cast<int>(monoFrame.Stars.size()), 3);
    ASSERT_TRUE(first.PsfFwhm.has_value());
    EXPECT_NEAR(*first.PsfFwhm, 4, 0.4);
    EXPECT_EQ(first.AnalysisBin, 1);
    // Reading the record and writing it again must give the same text, so no member is lost or
    // reordered on the way.
    EXPECT_EQ(output[0].dump(), first.ToJson().dump());
    EXPECT_NE(first.Verdict, "unknown");

    const FrameResult second = FrameResult::FromJson(output[1]);
    EXPECT_EQ(second.Path, dark.string());
    EXPECT_EQ(second.ImageType, "DARK");
    // The dark was drawn with stars like the others, so a count of 0 shows that it was passed
    // over, not that it was empty.
    EXPECT_FALSE(second.Measured);
    EXPECT_EQ(second.NStars, 0);

    for (const int failed : {2, 4}) {
        const FrameResult record = FrameResult::FromJson(output[failed]);
        EXPECT_FALSE(record.Measured);
        // This has to be an ASSERT, because the next line reads the text inside the optional.
        ASSERT_TRUE(record.Error.has_value()) << failed;
        EXPECT_FALSE(record.Error->empty());
    }
    EXPECT_EQ(output[2]["Path"], missing.string());
    EXPECT_EQ(output[4]["Path"], broken.string());

    const FrameResult fourth = FrameResult::FromJson(output[3]);
    EXPECT_TRUE(fourth.Measured);
    // The colour mosaic is analysed at half size, one pixel for each 2 by 2 cell, and so the star
    // count is only held to a loose lower limit.
    EXPECT_EQ(fourth.AnalysisBin, 2);
    EXPECT_GT(fourth.NStars, 40);
}

TEST(AnalyzeCommand, RejectsAMissingFileListAndUnknownOptions) {
    // The file a.fits is never created: the messages are about the command line alone.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"analyze"}, "usage: hvtool analyze FILE... [--profile NAME] [--reject-for KIND ...]\n"},
        {{"analyze", "a.fits", "--profile", "Strict"}, "hvtool analyze: unknown profile 'Strict'\n"},
        {{"analyze", "a.fits", "--profile"}, "hvtool analyze: --profile needs a value\n"},
        {{"analyze", "a.fits", "--fast"}, "hvtool analyze: unknown option '--fast'\n"},
    };
    for (const auto& [arguments, message] : cases) {
        const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Errors, message);
        EXPECT_EQ(result.Output, "");
    }
}

} // namespace
} // namespace halvorn
