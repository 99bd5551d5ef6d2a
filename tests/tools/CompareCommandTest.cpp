/*
 * Draws two synthetic stacks of one star field, one with half the noise of the other, and has
 * hvtool compare them. The test then checks the figures, the wording of the verdict and the size
 * of the difference picture.
 */
#include "support/Process.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace halvorn {
namespace {

using namespace halvorn::testing;

// A 400 x 300 stack: the same star field, the deeper stack with less noise.
std::string WriteStack(const TempDir& folder, const char* name, double noise) {
    SyntheticFrameSettings settings;
    settings.Width = 400;
    settings.Height = 300;
    settings.ReadNoise = noise;
    // The noise picks the seed, so 12 gets seed 1 and 6 gets seed 2. With one seed, both stacks
    // could carry the same noise pattern at two strengths.
    settings.Seed = noise > 8 ? 1 : 2;
    settings.Stars = RandomStarField({.Count = 120, .Width = 400, .Height = 300, .Margin = 15, .MinSeparation = 12});
    const std::string path = (folder / name).string();
    WriteSyntheticFits(path, MakeSyntheticFrame(settings).Image, FitsSamples::Float);
    return path;
}

TEST(CompareCommand, JudgesTheDeeperStackAndDrawsTheDifference) {
    const TempDir folder;
    const std::string shallow = WriteStack(folder, "shallow.fits", 12);
    const std::string deep = WriteStack(folder, "deep.fits", 6);
    const std::string diff = (folder / "diff.png").string();
    const ProcessResult result =
        RunProcess(HVTOOL_PATH, {"compare", shallow, deep, "--label-a", "20 frames", "--label-b", "40 frames",
                                 "--frames-a", "20", "--frames-b", "40", "--diff", diff, "--side", "200"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto json = nlohmann::json::parse(result.Output);
    EXPECT_EQ(json["A"]["Frames"], 20);
    EXPECT_GT(json["B"]["StarSnr"].get<double>(), json["A"]["StarSnr"].get<double>());
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // verdict begins with the labels, the deeper stack first.
    EXPECT_EQ(json["Verdict"].get<std::string>().rfind("40 frames against 20 frames: ", 0), 0u);
    EXPECT_NE(json["Verdict"].get<std::string>().find("% deeper"), std::string::npos) << json["Verdict"];
    EXPECT_EQ(json["Metrics"][0]["Name"], "frames");
    // The longer side is brought to 200, which halves 400 x 300 to 200 x 150.
    EXPECT_EQ(json["Diff"]["Width"], 200);
    EXPECT_EQ(json["Diff"]["Height"], 150);
    EXPECT_TRUE(std::filesystem::exists(diff));
}

} // namespace
} // namespace halvorn
