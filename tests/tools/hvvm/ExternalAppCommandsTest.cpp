#include "HvvmOutput.h"
#include "support/Process.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

TEST(Hvvm, FindsSirilOnPathAndHandsItAFile) {
    const UserFolders folders;
    const fs::path bin = folders.Root() / "bin";
    fs::create_directories(bin);
    const fs::path record = folders.Root() / "arguments.txt";
    // The script restores a system PATH because the one it inherits holds only the bin folder,
    // where mv does not exist. Writing to .part and renaming means the record appears only once it
    // is complete.
    std::ofstream(bin / "siril") << "#!/bin/sh\nPATH=/usr/bin:/bin\necho \"[$1]\" > '" << record.string()
                                 << ".part'\nmv '" << record.string() << ".part' '" << record.string() << "'\n";
    fs::permissions(bin / "siril", fs::perms::owner_all);
    ScopedVariable path("PATH", bin.string());
    ScopedVariable data("XDG_DATA_HOME", (folders.Root() / "data").string());

    const auto found = RunProcess(HVVM_PATH, {"external-apps"});
    ASSERT_EQ(found.ExitCode, 0) << found.Errors;
    EXPECT_EQ(JsonLines(found.Output).at(0)["Found"],
              nlohmann::json::parse(R"([{"Name":"Siril","Program":")" + (bin / "siril").string() +
                                    R"(","LeadingArguments":[]}])"));

    // The space in the name would show a split argument, since the script records $1 alone.
    const fs::path picture = folders.Root() / "a frame.fits";
    const auto opened = RunProcess(HVVM_PATH, {"open-with", "Siril", picture.string()});
    ASSERT_EQ(opened.ExitCode, 0) << opened.Errors;
    EXPECT_EQ(JsonLines(opened.Output).at(0)["Started"], true);
    // Waits at most 1000 times 10 ms, about 10 seconds, then lets the comparison below fail on an
    // empty line.
    for (int i = 0; i < 1000 && !fs::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(record);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "[" + picture.string() + "]");

    const auto missing = RunProcess(HVVM_PATH, {"open-with", "PixInsight", picture.string()});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(missing.Errors.find("PixInsight was not found on this computer."), std::string::npos);
}

} // namespace
} // namespace halvorn::testing
