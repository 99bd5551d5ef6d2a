/*
 * Stacks a small synthetic session with hvtool, hands the resulting report to buildup-crops and
 * compares the last crop with the same window of the stack. The stack command has to run first,
 * because its report is the crop command's input. A second test feeds in a handwritten report that
 * lists no frames and expects a refusal.
 */
#include "pictures/FitsReader.h"
#include "support/Process.h"
#include "support/SyntheticSession.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>

namespace halvorn {
namespace {

using namespace halvorn::testing;

// Sums in double so that many float samples add up without noticeable rounding. An empty image
// gives 0 / 0, a NaN, which EXPECT_NEAR reports as a failure.
double Mean(const FitsImage& image) {
    double sum = 0;
    for (const float v : image.Data) {
        sum += v;
    }
    return sum / static_cast<double>(image.Data.size());
}

TEST(BuildUpCropsCommand, RemakesEveryStepsCropFromTheStackReport) {
    const TempDir folder;
    WriteSynthSession(folder.Path() / "lights",
                      SynthSession{.Light = {.Width = 320, .Height = 256, .Seed = 4, .Stars = 80}, .Frames = 4});
    const auto stack = folder / "stack.fits";
    const auto report = folder / "report.json";
    const ProcessResult stacked = RunProcess(HVTOOL_PATH, {"stack", (folder.Path() / "lights").string(), "--out",
                                                           stack.string(), "--report", report.string()});
    ASSERT_EQ(stacked.ExitCode, 0) << stacked.Errors;
    // The crop count is held to the report's own figure, not to the 4 frames written, so it still
    // fits should the stacker leave one out.
    const int used = nlohmann::json::parse(std::ifstream(report))["UsedFrames"].get<int>();

    const auto out = folder / "crops";
    const ProcessResult result =
        RunProcess(HVTOOL_PATH, {"buildup-crops", report.string(), "--centre", "100", "80", "--out", out.string()});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto json = nlohmann::json::parse(result.Output);
    ASSERT_EQ(json["Crops"].size(), static_cast<std::size_t>(used));
    const auto window = nlohmann::json::parse(std::ifstream(out / "window.json"));
    EXPECT_EQ(window, json["Window"]);
    const FitsImage last = FitsReader::Read(json["Crops"].back().get<std::string>());
    EXPECT_EQ(last.Width, window["Width"].get<int>());
    EXPECT_EQ(last.Height, window["Height"].get<int>());

    // The last crop is the running mean of all frames: close to the stack itself in that window.
    const FitsImage whole = FitsReader::Read(stack);
    double sum = 0;
    const int x0 = window["X"].get<int>();
    const int top = window["Y"].get<int>();
    for (int j = 0; j < last.Height; ++j) {
        // The window's Y counts from the top while the image rows are stored from the bottom up:
        // with a height of 256 and a top of 60, the first crop row is stored row 195.
        const int stored = whole.Height - 1 - (top + j);
        for (int k = 0; k < last.Width; ++k) {
            sum += whole.Data[static_cast<std::size_t>(stored) * whole.Width + x0 + k];
        }
    }
    const double stackMean = sum / (static_cast<double>(last.Width) * last.Height);
    EXPECT_NEAR(Mean(last), stackMean, 0.02 * std::abs(stackMean));
}

// The report is valid JSON with a size, so the refusal has to come from the absent frame list and
// not from parsing.
TEST(BuildUpCropsCommand, RefusesAReportWithoutFrames) {
    const TempDir folder;
    const auto report = folder / "report.json";
    std::ofstream(report) << R"({"Width": 10, "Height": 10})";
    const ProcessResult result = RunProcess(
        HVTOOL_PATH, {"buildup-crops", report.string(), "--centre", "5", "5", "--out", (folder / "o").string()});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find("The stack report is not usable: it lists no frames."), std::string::npos)
        << result.Errors;
}

} // namespace
} // namespace halvorn
