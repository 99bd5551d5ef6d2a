#include "BackgroundProcess.h"

#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::testing {
namespace {

std::vector<std::string> Entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// What the program writes on stderr is kept in the run's temporary folder under a name the run's check for left-behind
// files knows, and is gone once the test is done with the program.
TEST(BackgroundProcess, KeepsItsErrorsInTheTemporaryFolderUntilItIsDone) {
    TempDir temporary;
    const ScopedVariable folder("TMPDIR", temporary.Path().string());
    {
        BackgroundProcess program("sh", {"-c", "echo 'no such frame' >&2"});
        ASSERT_EQ(program.Wait(std::chrono::seconds(60)), 0);
        EXPECT_EQ(program.Errors(), "no such frame\n");
        const std::vector<std::string> kept = Entries(temporary.Path());
        ASSERT_EQ(kept.size(), 1U);
        EXPECT_TRUE(kept.front().starts_with("halvorn-test-")) << kept.front();
    }
    EXPECT_TRUE(Entries(temporary.Path()).empty());
}

} // namespace
} // namespace halvorn::testing
