/*
 * Checks how the list of RC-Astro tools is obtained and read. The table gives JSON text straight
 * to ToolsOf, while the other tests run shell scripts through Tools and RunToEnd. Tools answers
 * with an empty list when the program cannot start, whereas RunToEnd throws an RcAstroException
 * and a stop surfaces as Cancelled.
 */
#include "process/tools/RcAstro.h"

#include "common/OperationErrors.h"
#include "process/tools/OutsideTools.h"
#include "process/tools/RcAstroException.h"
#include "support/FakeProgram.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace halvorn {
namespace {

using halvorn::testing::TempDir;
using halvorn::testing::WriteFakeProgram;
using ::testing::ThrowsMessage;

// Only the chosen path is looked at.
ProgramSearchRoots NoStandardFolders() {
    return {.Home = {}, .SystemFolders = {}, .RcAstroFolders = {}, .PathVariable = {}};
}

// An empty Tools means that the listing as a whole gives nothing; no error is expected.
struct ListingCase {
    const char* Name;
    std::string Listing;
    std::vector<RcTool> Tools;
};

class RcAstroListing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(RcAstroListing, ReadsTheToolsOrNothing) {
    EXPECT_EQ(RcAstro::ToolsOf(GetParam().Listing), GetParam().Tools);
}

// A null name falls back to the key and a null key becomes empty text, but a missing key or a
// value of the wrong type discards the whole listing, including good entries such as bxt beside
// it. Broken or very deeply nested text must also end in an empty list and not in an exception.
INSTANTIATE_TEST_SUITE_P(
    Answers, RcAstroListing,
    ::testing::Values(
        ListingCase{"KeysAndNames",
                    R"({"products":[{"key":"bxt","displayName":"BlurXTerminator","v":2},{"key":"nxt","displayName":null},
                       {"key":null,"displayName":"Unnamed"}]})",
                    {{"bxt", "BlurXTerminator"}, {"nxt", "nxt"}, {"", "Unnamed"}}},
        ListingCase{"NoProducts", R"({"version":"1.0"})", {}}, ListingCase{"NotJson", "RC-Astro 1.0\nusage: ...", {}},
        ListingCase{"RootNotAnObject", R"([{"key":"bxt"}])", {}},
        ListingCase{"ProductsNotAnArray", R"({"products":{"key":"bxt"}})", {}},
        ListingCase{"KeyNotAString", R"({"products":[{"key":5}]})", {}},
        ListingCase{"NameNotAString", R"({"products":[{"key":"sxt","displayName":[1]}]})", {}},
        ListingCase{"ElementWithoutKey", R"({"products":[{"key":"bxt"},{"displayName":"x"}]})", {}},
        ListingCase{"NestedTooDeep", "{\"products\":[], \"x\":" + std::string(200, '[') + std::string(200, ']') + "}",
                    {}}),
    [](const auto& info) { return info.param.Name; });

TEST(RcAstro, AsksTheProgramForItsListing) {
    const TempDir folder;
    // The script ends with code 2 unless its first two arguments are --json and --no-banner. Its
    // line on the error stream must not get into the JSON that is parsed.
    const auto program = WriteFakeProgram(
        folder / "rc-astro", "[ \"$1 $2\" = \"--json --no-banner\" ] || exit 2\necho 'banner on error' >&2\n"
                             "echo '{\"products\":[{\"key\":\"sxt\",\"displayName\":\"StarXTerminator\"}]}'");
    OutsideTools tools(NoStandardFolders());
    tools.SetRcAstroCustomPath(program.string());
    EXPECT_EQ(RcAstro::Tools(tools, {}), (std::vector<RcTool>{{"sxt", "StarXTerminator"}}));
}

TEST(RcAstro, AProgramThatCannotStartListsNothingAndRunsFailWithTheMessage) {
    const TempDir folder;
    const auto program = WriteFakeProgram(folder / "rc-astro", "exit 0");
    // Without execute permission the program is found at its path but cannot be started, a
    // different case from the missing file in the next check.
    std::filesystem::permissions(program, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_THAT([&] { RcAstro::RunToEnd(folder / "missing", {}, {}); },
                ThrowsMessage<RcAstroException>("RC-Astro did not start."));
    OutsideTools tools(NoStandardFolders());
    tools.SetRcAstroCustomPath(program.string());
    EXPECT_TRUE(RcAstro::Tools(tools, {}).empty());
}

TEST(RcAstro, AStopWhileListingPassesOn) {
    const TempDir folder;
    const auto program = WriteFakeProgram(folder / "rc-astro", "sleep 30");
    OutsideTools tools(NoStandardFolders());
    tools.SetRcAstroCustomPath(program.string());
    std::stop_source stop;
    // The stop is already requested when the listing begins, so the call must end with Cancelled
    // and not pass off the interrupted program as one without tools.
    stop.request_stop();
    EXPECT_THROW(RcAstro::Tools(tools, stop.get_token()), Cancelled);
}

} // namespace
} // namespace halvorn
