/*
 * Runs hvtool neutralize on a synthetic flat sky with a known colour cast and checks the reported
 * shifts, or the refusal when the picked place yields nothing.
 */
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <span>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

constexpr int Width = 300;
constexpr int Height = 200;

// Takes one to three planes, since skies has three entries. The count is part of the file name, so
// skies of different counts can share a folder.
std::string WriteSky(const TempDir& folder, int planeCount) {
    std::mt19937 random(4);
    std::normal_distribution<float> noise(0, 0.0005f);
    const float skies[3] = {0.052f, 0.05f, 0.049f};
    std::vector<std::vector<float>> planes(planeCount, std::vector<float>(Width * Height));
    for (int i = 0; i < Width * Height; ++i) {
        for (int p = 0; p < planeCount; ++p) {
            // A single plane takes the middle level, 0.05, the one the other two are measured
            // against.
            planes[p][i] = skies[planeCount == 1 ? 1 : p] + noise(random);
        }
    }
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    const std::string path = (folder.Path() / fmt::format("sky{}.fits", planeCount)).string();
    FitsWriter::WritePlanes(path, spans, Width, Height);
    return path;
}

TEST(NeutralizeCommand, ShiftsThePickedSkyToGrey) {
    const TempDir folder;
    const std::string out = (folder / "neutral.fits").string();
    const ProcessResult result =
        RunProcess(HVTOOL_PATH, {"neutralize", WriteSky(folder, 3), out, "--at", "150", "100"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto json = nlohmann::json::parse(result.Output);
    // Shifts are the plane's level minus the middle plane's: 0.052 - 0.05 = 0.002 and 0.049 - 0.05
    // = -0.001. The tolerance is below the noise of one sample, 0.0005, so the levels must come
    // from many pixels.
    EXPECT_NEAR(json["ShiftRed"].get<double>(), 0.002, 2e-4);
    EXPECT_NEAR(json["ShiftBlue"].get<double>(), -0.001, 2e-4);
    EXPECT_EQ(json["LooksLikeSky"], true);
    EXPECT_EQ(json["PatchSize"], 13);
    const FitsImage written = FitsReader::Read(out);
    ASSERT_EQ(written.Planes.size(), 3u);
}

TEST(NeutralizeCommand, SaysWhenNothingWasPicked) {
    const TempDir folder;
    const std::string out = (folder / "neutral.fits").string();
    // Differs from the run above in two ways: one plane, and a pick close to the corner.
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"neutralize", WriteSky(folder, 1), out, "--at", "5", "5"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find("Nothing was picked at (5, 5)"), std::string::npos) << result.Errors;
    // A refused pick must not leave an output file.
    EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace
} // namespace halvorn
