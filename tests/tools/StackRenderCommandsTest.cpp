/*
 * Runs hvtool on synthetic FITS stacks written to a temporary folder, then checks the JSON it
 * prints and the headers of the PNG files it makes. The colour and mono stacks come from one
 * writer with fixed seeds, so the expected sizes, gains and sky levels follow from the constants
 * used there. Runs that should succeed go through a helper that parses stdout; runs meant to fail
 * are started directly, because their exit code and stderr are what is checked.
 */
#include "pictures/FitsWriter.h"
#include "support/FitsFixture.h"
#include "support/PngHeader.h"
#include "support/Process.h"
#include "support/SyntheticFrame.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

constexpr int Width = 480;
constexpr int Height = 320;

// A saved stack of one star field: three planes (red at 0.6 of the others) with a red gain card, or one plane.
std::filesystem::path WriteStack(const TempDir& folder, const std::string& name, bool colour) {
    // The list is drawn once and shared by the planes, so a star has the same position in each
    // colour and only its flux differs.
    const auto stars = RandomStarField({.Count = 40,
                                        .Width = Width,
                                        .Height = Height,
                                        .Margin = 30,
                                        .MinSeparation = 30,
                                        .MinFlux = 30000,
                                        .MaxFlux = 300000,
                                        .Fwhm = 3.5,
                                        .Seed = 5});
    std::vector<FloatBuffer> planes;
    const double scales[3] = {0.6, 1, 1};
    for (int c = 0; c < (colour ? 3 : 1); ++c) {
        // Each plane has its own seed (50, 51, 52). The sky is scaled like the stars: 400 * 0.6 =
        // 240 in red and 400 in the other two.
        SyntheticFrameSettings settings{.Width = Width,
                                        .Height = Height,
                                        .Seed = 50 + static_cast<std::uint64_t>(c),
                                        .SkyLevel = 400 * scales[c],
                                        .ReadNoise = 4};
        // The scaling is done on a copy, so the shared list keeps its full flux for the next
        // plane.
        for (auto star : stars) {
            star.Flux *= scales[c];
            settings.Stars.push_back(star);
        }
        planes.push_back(std::move(MakeSyntheticFrame(settings).Image.Data));
    }
    // The card goes into the mono file too, where the export is still expected to report a single
    // gain of 1.0.
    const FitsWriter::Cards cards{{"XKGAINR", "1.6667"}};
    const auto path = folder / name;
    FitsWriter::WritePlanes(path, planes, Width, Height, &cards);
    return path;
}

nlohmann::json RunJson(const std::vector<std::string>& arguments) {
    const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    // A failed exit code does not end the test here; if stdout then holds no valid JSON, the parse
    // throws and the test fails on that.
    return nlohmann::json::parse(result.Output);
}

TEST(StackRenderCommands, PreviewAndExportAColourStack) {
    TempDir folder;
    const auto stack = WriteStack(folder, "stack.fits", true);
    const auto preview = folder / "preview.png";
    const auto previewJson = RunJson({"stack-preview", stack.string(), preview.string(), "--side", "200"});
    // The bin is the smallest whole divisor that brings the longer side within 200: 480 / 2 = 240
    // is too long, 480 / 3 = 160 fits. The height is rounded down, 320 / 3 = 106.
    EXPECT_EQ(previewJson["Bin"], 3);
    EXPECT_EQ(previewJson["Width"], 160);
    EXPECT_EQ(previewJson["Height"], 106);
    EXPECT_EQ(previewJson["Channels"], 3);
    EXPECT_EQ(previewJson["LevelName"], "Normal");
    // The tolerance is tight enough to show that the gain comes from the card: a measured 1 / 0.6
    // would differ from 1.6667 by about 3e-5.
    EXPECT_NEAR(previewJson["Gains"][0].get<double>(), 1.6667, 1e-9);
    EXPECT_NEAR(previewJson["Skies"][1].get<double>(), 400, 2);
    EXPECT_EQ(ReadPngHeader(preview), (PngHeader{.Width = 160, .Height = 106, .BitDepth = 8, .ColourType = 2}));

    const auto exported = folder / "export.png";
    const auto exportJson = RunJson({"stack-export", stack.string(), exported.string(), "--level", "2"});
    EXPECT_EQ(exportJson["Width"], Width);
    EXPECT_EQ(exportJson["Channels"], 3);
    EXPECT_EQ(exportJson["LevelName"], "Extreme");
    // An export keeps the full size and 16 bits per sample, where the preview has 8. PNG colour
    // type 2 is RGB and 0 is greyscale.
    EXPECT_EQ(ReadPngHeader(exported), (PngHeader{.Width = Width, .Height = Height, .BitDepth = 16, .ColourType = 2}));
    EXPECT_FALSE(std::filesystem::exists(folder / "export.png.part"));
}

TEST(StackRenderCommands, ExportsAMonoStackAsGrey) {
    TempDir folder;
    const auto stack = WriteStack(folder, "mono.fits", false);
    const auto exported = folder / "mono.png";
    const auto result = RunJson({"stack-export", stack.string(), exported.string()});
    EXPECT_EQ(result["Channels"], 1);
    EXPECT_EQ(result["Gains"], nlohmann::json::array({1.0}));
    EXPECT_EQ(ReadPngHeader(exported), (PngHeader{.Width = Width, .Height = Height, .BitDepth = 16, .ColourType = 0}));
}

TEST(StackRenderCommands, StarColourMeasuresTheGainsThatMakeStarsWhite) {
    TempDir folder;
    const auto stack = WriteStack(folder, "stack.fits", true);
    const auto result = RunJson({"star-colour", stack.string()});
    EXPECT_EQ(result["Channels"], 3);
    EXPECT_GE(result["StarCount"].get<int>(), 30);
    EXPECT_EQ(result["Stars"].size(), result["StarCount"].get<std::size_t>());
    // Red was written at 0.6 of the others, so 1 / 0.6 = 1.667 evens it out. Green is the
    // reference and must be exactly 1.0.
    EXPECT_NEAR(result["Gains"][0].get<double>(), 1 / 0.6, 0.05);
    EXPECT_EQ(result["Gains"][1], 1.0);
    EXPECT_NEAR(result["Gains"][2].get<double>(), 1.0, 0.03);
    ASSERT_EQ(result["StarSnr"].size(), 3u);
    EXPECT_GT(result["StarSnr"][1].get<double>(), result["StarSnr"][0].get<double>());
}

TEST(StackRenderCommands, WrongArgumentsFailWithTheUsage) {
    TempDir folder;
    const auto stack = WriteStack(folder, "stack.fits", false);
    const auto noLevel =
        RunProcess(HVTOOL_PATH, {"stack-export", stack.string(), (folder / "o.png").string(), "--level", "3"});
    EXPECT_EQ(noLevel.ExitCode, 1);
    EXPECT_EQ(noLevel.Errors,
              "--level needs 0, 1 or 2; usage: hvtool stack-export STACK OUT.png [--side N] [--level 0|1|2]\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "o.png"));
    const auto noSide =
        RunProcess(HVTOOL_PATH, {"stack-preview", stack.string(), (folder / "o.png").string(), "--side", "0"});
    EXPECT_EQ(noSide.ExitCode, 1);
    const auto usage = RunProcess(HVTOOL_PATH, {"star-colour"});
    EXPECT_EQ(usage.Errors, "usage: hvtool star-colour STACK\n");
}

} // namespace
} // namespace halvorn
