/*
 * Checks that the look command prints a kind's look as JSON with the --set fields applied, and
 * that it refuses a field or a value it does not know.
 */
#include "support/Process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace halvorn {
namespace {

using namespace halvorn::testing;

TEST(LookCommand, PrintsTheKindsLookWithSetFields) {
    const ProcessResult result =
        RunProcess(HVTOOL_PATH, {"look", "--kind", "stars", "--set", "Mode=Mtf", "ScnrMagenta=true", "Master=0.5,0.7"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto json = nlohmann::json::parse(result.Output);
    // Brightness is not among the fields set above, so this value comes from the stars kind
    // itself.
    EXPECT_EQ(json["Look"]["Brightness"].get<double>(), 0.15);
    EXPECT_EQ(json["Look"]["Mode"], "Mtf");
    EXPECT_TRUE(json["Look"]["ScnrMagenta"].get<bool>());
    // Two numbers were given, yet the field is printed with three.
    EXPECT_EQ(json["Look"]["Master"].size(), 3u);
    // Counts the fields of the whole look, so adding or removing one means changing this number.
    EXPECT_EQ(json["Look"].size(), 54u);
    EXPECT_TRUE(json["Text"].get<std::string>().starts_with("LayerLook { Mode = Mtf, IsPreStretched = False"));
}

TEST(LookCommand, RefusesUnknownFieldsAndBadValues) {
    ProcessResult result = RunProcess(HVTOOL_PATH, {"look", "--set", "Glow=1"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Errors, "A look has no field 'Glow' (write --set NAME=VALUE).\n");
    // Here the field exists and its value is wrong, which gets a different message from an unknown
    // name.
    result = RunProcess(HVTOOL_PATH, {"look", "--set", "Mode=Loud"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Errors, "The look's Mode cannot be \"Loud\".\n");
}

} // namespace
} // namespace halvorn
