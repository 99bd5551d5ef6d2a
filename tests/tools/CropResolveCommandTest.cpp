#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

namespace halvorn {
namespace {

using namespace halvorn::testing;

TEST(CropResolveCommand, ResolvesAnAutoTrimmedSquareInTheBounds) {
    const TempDir folder;
    const std::string options = (folder / "crop.json").string();
    { std::ofstream(options) << R"({"AspectIndex": 2, "AutoTrim": true})"; }
    const ProcessResult result = RunProcess(
        HVTOOL_PATH, {"crop-resolve", "6000", "4000", "--options", options, "--bounds", "100", "50", "5800", "3900"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto json = nlohmann::json::parse(result.Output);
    EXPECT_EQ(json["X"], 1050);
    EXPECT_EQ(json["Y"], 50);
    EXPECT_EQ(json["Width"], 3900);
    EXPECT_EQ(json["Height"], 3900);
    EXPECT_EQ(json["Angle"], 0.0);
    EXPECT_EQ(json["IsFullFrame"], false);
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
    result = RunProcess(HVTOOL_PATH, {"crop-resolve", "12", "400", "--options", plain});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find("too small to crop"), std::string::npos) << result.Errors;
}

} // namespace
} // namespace halvorn
