#include "NightStacks.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace halvorn::testing;
using Json = nlohmann::json;

// The two NGC 7023 nights, stacked without any sky solution and turned differently on the sky, stitched together:
// the second night is placed by the stars it shares with the first, so every star of the mosaic is one star, not
// the same star twice a few pixels apart.
TEST(MosaicRealNights, TwoNgc7023NightsMeetWithoutDoubledStars) {
    const std::string frames = SharedDataFolder("osc-ngc7023");
    if (frames.empty()) {
        GTEST_SKIP() << "the shared NGC 7023 frames are absent";
    }
    const TempDir folder;
    const std::string first = StackNight(HVTOOL_PATH, folder / "first.fits", frames, "_20240730-");
    const std::string second = StackNight(HVTOOL_PATH, folder / "second.fits", frames, "_20250630-");
    const std::string out = (folder / "mosaic.fits").string();
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"mosaic", first, second, "--out", out});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json json = Json::parse(result.Output);
    ASSERT_EQ(json["Panels"].size(), 2u);
    for (const Json& panel : json["Panels"]) {
        EXPECT_TRUE(panel["Used"].get<bool>()) << panel.dump();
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

} // namespace
