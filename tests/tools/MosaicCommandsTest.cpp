#include "support/Process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using Json = nlohmann::json;
using ::testing::HasSubstr;

struct OptionsCase {
    std::string Name;
    std::vector<std::string> Arguments;
    std::string Key;
    std::string Description;
};

class MosaicOptionsCommand : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(MosaicOptionsCommand, PrintsTheKeyAndTheDescription) {
    std::vector<std::string> arguments{"mosaic-options"};
    arguments.insert(arguments.end(), GetParam().Arguments.begin(), GetParam().Arguments.end());
    const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json output = Json::parse(result.Output);
    EXPECT_EQ(output["Key"], GetParam().Key);
    EXPECT_EQ(output["Description"], GetParam().Description);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MosaicOptionsCommand,
    ::testing::Values(
        OptionsCase{"Defaults",
                    {},
                    "Mosaic(GnomonicTan,1,0.18,True,True,12000,True,False,BuiltIn,2,False,False,0.3,0.025,[])",
                    "TAN, 100%, feather 18%, edge crop 2.5%, panel grad deg 2"},
        OptionsCase{"DecimalComma",
                    {"--decimal-comma"},
                    "Mosaic(GnomonicTan,1,0,18,True,True,12000,True,False,BuiltIn,2,False,False,0,3,0,025,[])",
                    "TAN, 100%, feather 18%, edge crop 2,5%, panel grad deg 2"},
        OptionsCase{"FieldsAndTrims",
                    {R"({"Projection":"Stereographic","ScaleFactor":0.5,"PanelGradientMethod":"SampleFree",
                        "PanelGradientDegree":3,"MaxOutputDimension":8000,"EdgeCropFraction":0,
                        "PanelTrims":[{"Key":"#1:M31","Brightness":0.25},{"Key":"#0","Saturation":1.2}]})"},
                    "Mosaic(Stereographic,0.5,0.18,True,True,8000,True,False,SampleFree,3,False,False,0.3,0,"
                    "[#1:M31:0.25,0,0,0,0,0,0,1;#0:0,0,0,0,0,0,0,1.2])",
                    "STG, 50%, feather 18%, panel GraXpert deg 3, 2 panels fine-tuned"}),
    [](const ::testing::TestParamInfo<OptionsCase>& info) { return info.param.Name; });

TEST(MosaicOptionsCommand, RefusesBadOptionsWithAMessage) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"Projection":"Mercator"})", "Projection"},
        {R"({"MaxOutputDimension":1.5})", "MaxOutputDimension"},
        {R"({"Colour":true})", "unknown option Colour"},
        {R"({"PanelTrims":[{"Key":"#0","Glow":1}]})", "unknown trim field Glow"},
        {R"({"ScaleFactor":"big"})", "ScaleFactor"},
        {"[1,2", "JSON"},
    };
    for (const auto& [text, message] : cases) {
        const ProcessResult result = RunProcess(HVTOOL_PATH, {"mosaic-options", text});
        EXPECT_EQ(result.ExitCode, 1) << text;
        EXPECT_THAT(result.Errors, HasSubstr(message)) << text;
    }
}

} // namespace
} // namespace halvorn
