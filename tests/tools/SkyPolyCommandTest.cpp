/*
 * Writes tile medians as JSON, runs hvtool's skypoly command on them and checks the fitted
 * coefficients, then checks that input without the needed arrays is refused.
 */
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using Json = nlohmann::json;

TEST(SkyPolyCommand, FitsAConstantOffsetAndSkipsNullTiles) {
    TempDir folder;
    Json input;
    input["frame"] = Json::array();
    input["reference"] = Json::array();
    for (int k = 0; k < 25; ++k) {
        // Frame minus reference is 10 in 24 tiles. Were the null tile 7 read as 0, its difference
        // would be -107 and the mean would fall to 133 / 25 = 5.32.
        input["frame"].push_back(k == 7 ? Json(nullptr) : Json(110.0 + k));
        input["reference"].push_back(100.0 + k);
    }
    input["rows"] = 5;
    input["cols"] = 5;
    input["tileSize"] = 128;
    input["width"] = 640;
    input["height"] = 640;
    const auto path = folder / "medians.json";
    // The temporary stream closes the file at the end of this statement, before the process reads
    // it.
    std::ofstream(path) << input.dump();
    const ProcessResult run = RunProcess(HVTOOL_PATH, {"skypoly", path.string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const Json json = Json::parse(run.Output);
    EXPECT_NEAR(json["C0"].get<double>(), 10, 1e-3);
    EXPECT_NEAR(json["Cxx"].get<double>(), 0, 1e-3);
    EXPECT_EQ(json["Width"].get<int>(), 640);
    EXPECT_TRUE(json["IsNonZero"].get<bool>());

    std::ofstream(path) << "{\"frame\": []}";
    const ProcessResult broken = RunProcess(HVTOOL_PATH, {"skypoly", path.string()});
    EXPECT_EQ(broken.ExitCode, 1);
    EXPECT_NE(broken.Errors.find("needs frame and reference"), std::string::npos);
}

} // namespace
} // namespace halvorn
