/*
 * Runs hvtool as a child process and compares its exit code, standard output and standard error
 * with exact texts. A JSON body reaches the command through a file in a temporary folder, named
 * after --body. A run that succeeds exits with 0 and prints one line of JSON; a refused body exits
 * with 1, gives its reason on standard error and leaves standard output empty.
 */
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

TEST(SyncCommands, SyncJsonWritesNewRecordsAndReadsBodiesBack) {
    const TempDir dir;
    const auto body = dir.Path() / "body.json";
    std::ofstream(body) << R"({"Name":"x","name":"Back\u00e9","latitude":"NaN","unknown":[1]})";
    const auto places = dir.Path() / "places.json";
    std::ofstream(places) << R"([{"lat":"51.5","lon":"-0.1","display_name":"London","type":"city"},{"lon":"2"}])";
    struct Case {
        std::vector<std::string> Arguments;
        std::string Output;
    };
    // Without --body the command prints a new record. The line end is a separate literal because a
    // raw string would keep \n as two characters.
    const Case cases[] = {
        {{"sync-json", "TokenExchangeRequest"}, R"({"token":"","deviceName":"Orbisk app","installId":null,"codeVerifier":null})" "\n"},
        {{"sync-json", "Location", "--body", body.string()},
         R"({"id":0,"name":"Back\u00E9","description":null,"latitude":"NaN","longitude":0,"altitude":0})" "\n"},
        {{"sync-json", "NominatimPlace[]"}, "[]\n"},
        {{"sync-json", "NominatimPlace[]", "--body", places.string()},
         R"([{"lat":"51.5","lon":"-0.1","display_name":"London"},{"lat":"","lon":"2","display_name":""}])" "\n"},
    };
    for (const auto& c : cases) {
        const ProcessResult result = RunProcess(HVTOOL_PATH, c.Arguments);
        EXPECT_EQ(result.ExitCode, 0) << result.Errors;
        EXPECT_EQ(result.Output, c.Output);
    }
}

TEST(SyncCommands, SyncJsonRefusesABodyOutsideTheProfile) {
    const TempDir dir;
    const auto body = dir.Path() / "body.json";
    std::ofstream(body) << R"({"id":"5"})";
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"sync-json", "Location", "--body", body.string()});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Errors, "Could not read: the value at $.id is not a 64-bit integer\n");
    EXPECT_EQ(result.Output, "");
    EXPECT_EQ(RunProcess(HVTOOL_PATH, {"sync-json", "Nothing"}).ExitCode, 1);

    // The first place is valid, so the path $[1].lat shows that the index counts from 0.
    std::ofstream(body, std::ios::trunc) << R"([{"lat":"1","lon":"2"},{"lat":51.5}])";
    const ProcessResult places = RunProcess(HVTOOL_PATH, {"sync-json", "NominatimPlace[]", "--body", body.string()});
    EXPECT_EQ(places.ExitCode, 1);
    EXPECT_EQ(places.Errors, "Could not read: the value at $[1].lat is not a text\n");
    std::ofstream(body, std::ios::trunc) << R"({"lat":"1"})";
    EXPECT_EQ(RunProcess(HVTOOL_PATH, {"sync-json", "NominatimPlace[]", "--body", body.string()}).ExitCode, 1)
        << "one place is no list of places";
}

TEST(SyncCommands, SyncRedactPrintsTheMaskedText) {
    // Masks count the characters they hide: abc gives 3, wxyz gives 4, and x=1 stays readable.
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"sync-redact", R"(?token=abc&x=1 {"state": "wxyz"})"});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_EQ(result.Output, R"({"Text":"?token=<3 chars>&x=1 {\"state\":\"<4 chars>\"}"})" "\n");
}

} // namespace
} // namespace halvorn
