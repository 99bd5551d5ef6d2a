/*
 * Checks how StartOptions::From combines the command line, the saved night vision setting and the
 * value of an environment variable into one set of options. All three are passed in as parameters,
 * so the tests never touch the real environment.
 */
#include "services/StartOptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

TEST(StartOptions, OptionsAreWholeArgumentsAndTheVariableMustBeExactlyOne) {
    struct Case {
        std::vector<std::string> Arguments;
        bool Saved;
        const char* Variable;
        bool Night;
        bool Software;
    };
    // Option names are case-sensitive: "--Night" does nothing, and in the "--NIGHT" case the
    // result is true only because the saved value is. For software rendering either source is
    // enough, so a variable of "0" does not cancel the argument, while "true" or " 1" does not
    // switch it on.
    const Case cases[] = {
        {{"--night", "/m31.fits"}, false, nullptr, true, false},
        {{"--Night"}, false, nullptr, false, false},
        {{"--NIGHT"}, true, nullptr, true, false}, // the saved setting decides
        {{}, false, "1", false, true},
        {{}, false, "true", false, false},
        {{}, false, " 1", false, false},
        {{"--software-rendering"}, false, "0", false, true},
    };
    for (const auto& c : cases) {
        const auto options = StartOptions::From(c.Arguments, c.Saved, c.Variable);
        EXPECT_EQ(options.NightVision, c.Night) << ::testing::PrintToString(c.Arguments);
        EXPECT_EQ(options.SoftwareRendering, c.Software) << ::testing::PrintToString(c.Arguments);
    }
}

TEST(StartOptions, TheProbeTakesTheArgumentAfterItAndTheFirstFrameSwitchIsWhole) {
    struct Case {
        std::vector<std::string> Arguments;
        std::optional<std::string> Probe;
        bool Quit;
    };
    // The probe file is the argument right after "--ui-probe", wherever that stands: in the third
    // case it is "p", behind another option.
    const Case cases[] = {
        {{"--ui-probe", "/tmp/probe.json"}, "/tmp/probe.json", false},
        {{"--ui-probe"}, std::nullopt, false}, // no file named: no probe
        {{"--quit-after-first-frame", "--ui-probe", "p"}, "p", true},
        {{"--Quit-After-First-Frame"}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto options = StartOptions::From(c.Arguments, false, nullptr);
        EXPECT_EQ(options.UiProbe, c.Probe) << ::testing::PrintToString(c.Arguments);
        EXPECT_EQ(options.QuitAfterFirstFrame, c.Quit) << ::testing::PrintToString(c.Arguments);
    }
}

} // namespace
} // namespace halvorn::app
