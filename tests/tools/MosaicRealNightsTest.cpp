#include "NightStacks.h"
#include "pictures/FitsReader.h"
#include "support/Process.h"
#include "support/StackHalves.h"
#include "support/TempDir.h"
#include "support/Tycho2Database.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace halvorn;
using namespace halvorn::testing;
using Json = nlohmann::json;

// Why the real-night checks cannot run here: the frames or the star database are absent; none when they can.
std::optional<std::string> WhyNotHere() {
    if (SharedDataFolder("osc-ngc7023").empty()) {
        return "the shared NGC 7023 frames are absent";
    }
    if (!std::filesystem::exists(Tycho2Database())) {
        return "the Tycho-2 star database is absent; scripts/build-stardb (run by scripts/test) builds it";
    }
    return std::nullopt;
}

// The two NGC 7023 nights, stacked without any sky solution and turned differently on the sky, stitched together:
// each night's stack is solved blind with the star database, so every star of the mosaic is one star, not the
// same star twice a few pixels apart.
TEST(MosaicRealNights, TwoNgc7023NightsMeetWithoutDoubledStars) {
    if (const std::optional<std::string> why = WhyNotHere()) {
        GTEST_SKIP() << *why;
    }
    const std::string frames = SharedDataFolder("osc-ngc7023");
    const TempDir folder;
    const std::string first = StackNight(HVTOOL_PATH, folder / "first.fits", frames, "_20240730-");
    const std::string second = StackNight(HVTOOL_PATH, folder / "second.fits", frames, "_20250630-");
    const std::string out = (folder / "mosaic.fits").string();
    const ProcessResult result =
        RunProcess(HVTOOL_PATH, {"mosaic", first, second, "--out", out, "--db", Tycho2Database().string()});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json json = Json::parse(result.Output);
    ASSERT_EQ(json["Panels"].size(), 2u);
    for (const Json& panel : json["Panels"]) {
        EXPECT_TRUE(panel["Used"].get<bool>()) << panel.dump();
        EXPECT_EQ(panel["PlateSource"], "solved") << panel.dump();
    }

    const std::vector<StarPlace> stars = BrightStars(HVTOOL_PATH, out, 60);
    ASSERT_GE(stars.size(), 20u);
    int doubled = 0;
    for (std::size_t i = 0; i < stars.size(); ++i) {
        for (std::size_t j = i + 1; j < stars.size(); ++j) {
            const double apart = std::hypot(stars[i].X - stars[j].X, stars[i].Y - stars[j].Y);
            doubled += apart > 1.5 && apart < 12;
        }
    }
    // One night's stack alone has a close pair of its own; a night laid a few pixels off gives a dozen or more.
    EXPECT_LE(doubled, 2);
}

// The stack's solution as the star database gives it through hvtool solve.
PlateSolution SolvedBy(const std::string& stack) {
    const ProcessResult solved = RunProcess(HVTOOL_PATH, {"solve", stack, "--db", Tycho2Database().string()});
    EXPECT_EQ(solved.ExitCode, 0) << solved.Errors;
    const Json json = Json::parse(solved.Output);
    EXPECT_TRUE(json["Solved"].get<bool>()) << json.dump();
    FitsHeader header = MakeCaseInsensitiveHeader();
    for (const auto& [keyword, value] : json["WcsCards"].items()) {
        header[keyword] = value.get<std::string>();
    }
    const FitsImage image = FitsReader::ReadHeaderOnly(stack);
    return PlateSolution::FromFitsHeader(header, image.Width, image.Height).value_or(PlateSolution{});
}

class MosaicRealHalves : public ::testing::TestWithParam<std::string> {};

// The halves of a real NGC 7023 stack (one night, and both nights with their one-night corners), each with the
// stack's solution and CRPIX moved by the cut: every star of the stack lands within a pixel of its place through
// the written WCS, the halves' rows run as the stack's, and only the edge crop is trimmed.
TEST_P(MosaicRealHalves, EveryStarLandsWithinAPixel) {
    if (const std::optional<std::string> why = WhyNotHere()) {
        GTEST_SKIP() << *why;
    }
    const std::string frames = SharedDataFolder("osc-ngc7023");
    const TempDir folder;
    const std::string stack = StackNight(HVTOOL_PATH, folder / "night.fits", frames, GetParam());
    const PlateSolution plate = SolvedBy(stack);
    ASSERT_TRUE(plate.HasWcs());
    const StackHalves halves = CutIntoHalves(stack, plate, folder.Path());
    const std::string out = (folder / "mosaic.fits").string();
    const ProcessResult result =
        RunProcess(HVTOOL_PATH, {"mosaic", halves.First.string(), halves.Second.string(), "--out", out});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json json = Json::parse(result.Output);
    ASSERT_EQ(json["Panels"].size(), 2u);
    EXPECT_LT(json["Panels"][0]["Bounds"]["Y0"].get<int>(), json["Panels"][1]["Bounds"]["Y0"].get<int>());
    const StarPlacement placement = MeasureStarPlacement(halves.Stack, out);
    RecordProperty("Placement", placement.ToString());
    EXPECT_GT(placement.Stars, 40) << placement.ToString();
    EXPECT_LT(placement.LargestPx, 1) << placement.ToString();
    EXPECT_LT(placement.MedianPx, 0.2) << placement.ToString();
    EXPECT_GT(placement.KeptFraction, 0.88) << placement.ToString();
}

INSTANTIATE_TEST_SUITE_P(Stacks, MosaicRealHalves, ::testing::Values("_20240730-", "_2"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param == "_2" ? "BothNights" : "OneNight";
                         });

} // namespace
