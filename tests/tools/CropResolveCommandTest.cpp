/*
 * Runs hvtool's crop-resolve with a picture size, a JSON file of options and sometimes bounds, and
 * checks the crop it prints. One test works out an exact result, one feeds in extreme values and
 * asks only that the crop stays inside the picture, and one expects refusals.
 */
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

TEST(CropResolveCommand, ResolvesAnAutoTrimmedSquareInTheBounds) {
    const TempDir folder;
    // The stream that writes the options is a temporary, so the file is flushed and closed at the
    // end of that statement, before hvtool opens it.
    const std::string options = (folder / "crop.json").string();
    { std::ofstream(options) << R"({"AspectIndex": 2, "AutoTrim": true})"; }
    const ProcessResult result = RunProcess(
        HVTOOL_PATH, {"crop-resolve", "6000", "4000", "--options", options, "--bounds", "100", "50", "5800", "3900"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto json = nlohmann::json::parse(result.Output);
    // The largest square in bounds of 5800 x 3900 has sides of 3900. Centred, it starts at 100 +
    // (5800 - 3900) / 2 = 1050 across and at the upper bound of 50 down.
    EXPECT_EQ(json["X"], 1050);
    EXPECT_EQ(json["Y"], 50);
    EXPECT_EQ(json["Width"], 3900);
    EXPECT_EQ(json["Height"], 3900);
    EXPECT_EQ(json["Angle"], 0.0);
    EXPECT_EQ(json["IsFullFrame"], false);
}

struct HostileCrop {
    std::string Options;
    std::vector<std::string> Bounds; // none, or X Y W H
};

// However the options and bounds are set, the crop, turned or not, lies inside the 640 x 480 picture.
TEST(CropResolveCommand, EveryCropLiesInsideThePicture) {
    // The bounds reach to the largest 32-bit integer, stick out of the picture or miss it
    // altogether; the options hold sizes and positions far beyond an integer's range, and a height
    // far below one pixel.
    const std::vector<HostileCrop> cases{
        {R"({"RotationDegrees": 30})", {"-2000000000", "0", "2100000000", "480"}},
        {R"({"RotationDegrees": 30})", {"0", "0", "2147483647", "2147483647"}},
        {R"({"RotationDegrees": 30})", {"600", "400", "2000", "2000"}},
        {R"({"RotationDegrees": 30})", {"5000", "5000", "100", "100"}},
        {R"({"AutoTrim": false, "RotationDegrees": 30, "Width": 1e12})", {}},
        {R"({"AutoTrim": false, "RotationDegrees": 45, "Width": 1e7, "Height": 1e-9})", {}},
        {R"({"AutoTrim": false, "RotationDegrees": -60, "X": -1e300, "Y": 1e300})", {}},
    };
    const TempDir folder;
    const std::string options = (folder / "crop.json").string();
    for (const HostileCrop& row : cases) {
        { std::ofstream(options) << row.Options; }
        std::vector<std::string> arguments{"crop-resolve", "640", "480", "--options", options};
        if (!row.Bounds.empty()) {
            arguments.push_back("--bounds");
            arguments.insert(arguments.end(), row.Bounds.begin(), row.Bounds.end());
        }
        const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
        ASSERT_EQ(result.ExitCode, 0) << result.Errors;
        const auto json = nlohmann::json::parse(result.Output);
        const int x = json["X"];
        const int y = json["Y"];
        const int width = json["Width"];
        const int height = json["Height"];
        // Besides lying inside, each side must keep at least 16 pixels, so an empty crop does not
        // pass.
        EXPECT_TRUE(x >= 0 && y >= 0 && width >= 16 && height >= 16 && x + width <= 640 && y + height <= 480)
            << row.Options << " gave " << result.Output;
        // Dividing by 2.0 keeps the half: a crop from 10 with a width of 101 has its centre at
        // 60.5.
        EXPECT_DOUBLE_EQ(json["CenterX"], x + width / 2.0) << row.Options;
        EXPECT_DOUBLE_EQ(json["CenterY"], y + height / 2.0) << row.Options;
    }
}

TEST(CropResolveCommand, RefusesUnknownOptionsAndTinyPictures) {
    const TempDir folder;
    const std::string unknown = (folder / "unknown.json").string();
    { std::ofstream(unknown) << R"({"Angle": 3})"; }
    ProcessResult result = RunProcess(HVTOOL_PATH, {"crop-resolve", "600", "400", "--options", unknown});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find("There is no crop option Angle."), std::string::npos) << result.Errors;

    const std::string plain = (folder / "plain.json").string();
    { std::ofstream(plain) << R"({"AutoTrim": false})"; }
    // The 12 columns are fewer than the 16 a crop must have, while the options are valid, so the
    // size alone causes the refusal.
    result = RunProcess(HVTOOL_PATH, {"crop-resolve", "12", "400", "--options", plain});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find("too small to crop"), std::string::npos) << result.Errors;
}

} // namespace
} // namespace halvorn
