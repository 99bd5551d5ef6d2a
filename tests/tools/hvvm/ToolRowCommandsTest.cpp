/*
 * Checks how hvvm finds outside tools on PATH, asks them for their versions and lets the user
 * choose another program. Small fake programs stand in for the real ones, and one of them hangs to
 * exercise the time limit. Three commands run in one process, so the printed lines show the rows
 * as found, after a choice and after that choice is dropped; refused arguments follow in runs of
 * their own.
 */
#include "HvvmOutput.h"
#include "support/FakeProgram.h"
#include "support/Process.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

TEST(HvvmTools, EachFoundProgramIsAskedAndOneThatHangsIsNamed) {
    const UserFolders folders;
    const fs::path bin = folders.Root() / "bin";
    // This fake prints only when its first argument is -v, so the version in the note below also
    // proves which question was asked. The next two are as strict about their own flags.
    WriteFakeProgram(bin / "GraXpert", R"(if [ "$1" = "-v" ]; then echo "GraXpert version: 3.0.2"; fi)");
    WriteFakeProgram(bin / "starnet2", R"(if [ "$1" = "--machine-info" ]; then echo '{"version":"2.5.1"}'; fi)");
    WriteFakeProgram(bin / "rc-astro",
                     R"(if [ "$1" = "--json" ] && [ "$2" = "--no-banner" ]; then
echo '{"products":[{"key":"bxt","displayName":"BlurXTerminator"},{"key":"sxt","displayName":"StarXTerminator"}]}'
fi)");
    // The full path to sleep is needed because PATH will hold nothing but bin. With exec the sleep
    // takes the place of the script's shell, so the started process is itself the one that hangs.
    WriteFakeProgram(bin / "deepsnr", "exec /bin/sleep 60");
    // Lies outside bin, so the search of PATH can't come upon it and only --set can bring it into
    // the row.
    const fs::path chosen = WriteFakeProgram(folders.Root() / "mine" / "graxpert-3.1",
                                             R"(echo "version: 3.1.0")");
    // Has to stay in scope until the last run below, since the child processes inherit this PATH.
    // Real copies of the tools in the tester's usual PATH folders can't turn up in the rows.
    ScopedVariable path("PATH", bin.string());
    // The hung DeepSNR is given 1 s, not the program's 10, at each of the three refreshes.
    const auto result = RunProcess(HVVM_PATH, {"--answer-seconds", "1", "tools", ";", "tools", "--set", "GraXpert",
                                               chosen.string(), ";", "tools", "--set", "GraXpert", "none"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 3U);
    const auto& rows = lines[0];
    EXPECT_EQ(rows["GraXpert"]["Text"], (bin / "GraXpert").string());
    EXPECT_EQ(rows["GraXpert"]["Note"], "GraXpert 3.0.2");
    EXPECT_EQ(rows["StarNet2"]["Heading"], "StarNet2 · star removal");
    EXPECT_EQ(rows["StarNet2"]["Note"], "StarNet2 2.5.1");
    EXPECT_EQ(rows["RcAstro"]["Note"], "BlurXTerminator · StarXTerminator");
    EXPECT_EQ(rows["DeepSNR"]["Text"], (bin / "deepsnr").string());
    EXPECT_EQ(rows["DeepSNR"]["Note"], "Found, but it did not answer within 1 s.");
    EXPECT_FALSE(rows["GraXpert"]["IsCustom"]);
    EXPECT_FALSE(rows["NightVisionTip"].get<std::string>().empty());

    EXPECT_EQ(lines[1]["GraXpert"]["Text"], chosen.string());
    EXPECT_EQ(lines[1]["GraXpert"]["Note"], "GraXpert 3.1.0");
    EXPECT_TRUE(lines[1]["GraXpert"]["IsCustom"]);
    // The word "none" drops the choice, and the row falls back to the program found on PATH.
    EXPECT_EQ(lines[2]["GraXpert"]["Text"], (bin / "GraXpert").string());
    EXPECT_FALSE(lines[2]["GraXpert"]["IsCustom"]);

    const auto bad = RunProcess(HVVM_PATH, {"tools", "--set", "Photoshop", "none"});
    EXPECT_EQ(bad.ExitCode, 1);
    EXPECT_NE(bad.Errors.find("usage: hvvm tools"), std::string::npos);
    // The range is above 0 up to 3600, so 0 and 7200 fall just outside its rule at either end.
    // "1s" checks that a number with text after it is refused and not read as 1.
    for (const char* seconds : {"0", "-1", "ten", "1s", "7200"}) {
        const auto refused = RunProcess(HVVM_PATH, {"--answer-seconds", seconds, "tools"});
        EXPECT_EQ(refused.ExitCode, 1) << seconds;
        EXPECT_TRUE(refused.Errors.starts_with("hvvm: --answer-seconds takes a number of seconds above 0, at most 3600\n"))
            << refused.Errors;
    }
}

} // namespace
} // namespace halvorn::testing
