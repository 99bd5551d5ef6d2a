/*
 * Builds throw-away folder trees that stand for a computer and checks which astronomy programs
 * ExternalApps finds in them, and in what order. FakeComputer makes the files and hands their
 * locations over as Roots, so Detect and FindProgram look inside the temporary tree rather than at
 * the machine running the tests. The last two tests leave detection aside and call
 * ExternalApp::Open, one on a real shell script and one on a path where nothing exists.
 */
#include "services/ExternalApps.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A fake computer: folders standing for PATH entries, a system root and the user's data folder.
class FakeComputer {
public:
    // Creates the file with its parent folders and returns its full path, which the tests compare
    // with what detection reports. The mode is set after the text is written, because a new file
    // gets no execute bit by itself and a read-only one could not be filled afterwards.
    fs::path Program(const std::string& path, fs::perms mode = fs::perms::owner_all) {
        const fs::path file = m_root / path;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "#!/bin/sh\n";
        fs::permissions(file, mode);
        return file;
    }
    void Folder(const std::string& path) { fs::create_directories(m_root / path); }
    // Keeps the order of the given folders, since that is the search order. It creates none of
    // them, so a test can list a PATH folder that does not exist.
    ExternalApps::Roots Roots(const std::vector<std::string>& pathFolders) const {
        ExternalApps::Roots roots;
        for (const auto& folder : pathFolders) {
            roots.PathFolders.push_back((m_root / folder).string());
        }
        roots.SystemRoot = (m_root / "sys").string();
        roots.UserData = (m_root / "home/.local/share").string();
        return roots;
    }
    fs::path operator/(const std::string& path) const { return m_root / path; }

private:
    TempDir m_root;
};

// Neither "bin" nor the system and user folders are made here, so every place searched is missing
// and the result must be an empty list, not an error.
TEST(ExternalApps, FindsNothingOnAnEmptyComputer) {
    const FakeComputer computer;
    EXPECT_TRUE(ExternalApps::Detect(computer.Roots({"bin"})).empty());
}

// PixInsight exists three times: b and c are on PATH and sys/opt is an install folder. The copy in
// b wins, as PATH goes before install folders and b before c. Siril exists only under
// sys/usr/local/bin, yet is still found, and is listed second. Each program gives one entry,
// however many copies there are.
TEST(ExternalApps, SearchesPathInOrderThenInstallFoldersWithPixInsightFirst) {
    FakeComputer computer;
    const auto siril = computer.Program("sys/usr/local/bin/siril");
    computer.Program("sys/opt/PixInsight/bin/PixInsight");
    const auto pixInsight = computer.Program("b/PixInsight");
    computer.Program("c/PixInsight.sh");
    const auto found = ExternalApps::Detect(computer.Roots({"a", "b", "c"}));
    const std::vector<ExternalApp> expected{{"PixInsight", pixInsight.string(), {}}, {"Siril", siril.string(), {}}};
    EXPECT_EQ(found, expected);
}

// Folders a to d each hold a different obstacle and the only usable siril is in e, the last one.
// The search therefore has to get past all four without stopping or throwing.
TEST(ExternalApps, PassesOverFoldersAndFilesItCannotUse) {
    FakeComputer computer;
    computer.Folder("a/siril");                                                  // a folder of the program's name
    computer.Program("b/siril", fs::perms::owner_read | fs::perms::owner_write); // not executable
    computer.Folder("c");
    // The link points at itself, so following it ends in a file system error rather than a plain
    // "not found".
    fs::create_directory_symlink(computer / "c/loop", computer / "c/loop"); // an entry no one can look into
    computer.Folder("d");
    if (::geteuid() != 0) {
        fs::permissions(computer / "d", fs::perms::none); // unreadable for anyone but the super-user
    }
    const auto siril = computer.Program("e/siril");
    const auto found = ExternalApps::Detect(computer.Roots({"a", "b", "c/loop", "d", "e"}));
    // Access is given back before the checks, because ASSERT_EQ leaves the test at once when it
    // fails and the folder would then stay closed during cleanup.
    fs::permissions(computer / "d", fs::perms::owner_all);
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0], (ExternalApp{"Siril", siril.string(), {}}));
}

// Two things are needed together: the folder of Siril's exact application id, in the user's or the
// system's flatpak tree, and a runnable flatpak in a PATH folder. The third case has the first
// without the second, the fourth has a flatpak but another application's id, and both must give
// nothing.
TEST(ExternalApps, FindsSirilAsAFlatpakOfTheUserOrTheSystem) {
    struct Case {
        const char* Install;
        bool FlatpakOnPath;
        bool Found;
    };
    const Case cases[] = {
        {"home/.local/share/flatpak/app/org.siril.Siril", true, true},
        {"sys/var/lib/flatpak/app/org.siril.Siril", true, true},
        {"sys/var/lib/flatpak/app/org.siril.Siril", false, false},
        {"home/.local/share/flatpak/app/org.other.App", true, false},
    };
    for (const auto& test : cases) {
        // A new computer for each case keeps the install folder of one case from being found in
        // the next.
        FakeComputer computer;
        computer.Folder(test.Install);
        const auto flatpak = computer.Program(test.FlatpakOnPath ? "bin/flatpak" : "elsewhere/flatpak");
        const auto found = ExternalApps::Detect(computer.Roots({"bin"}));
        SCOPED_TRACE(test.Install);
        if (test.Found) {
            // The program to start is flatpak itself, with "run" and the application id as leading
            // arguments. Open puts the picture after them.
            const std::vector<ExternalApp> expected{{"Siril", flatpak.string(), {"run", "org.siril.Siril"}}};
            EXPECT_EQ(found, expected);
        } else {
            EXPECT_TRUE(found.empty());
        }
    }
}

// Both forms are present, but Siril may be listed only once, and the entry has to start the
// program in sys/opt directly instead of going through flatpak.
TEST(ExternalApps, AnInstalledSirilComesBeforeItsFlatpak) {
    FakeComputer computer;
    computer.Folder("sys/var/lib/flatpak/app/org.siril.Siril");
    computer.Program("bin/flatpak");
    const auto siril = computer.Program("sys/opt/siril/bin/siril");
    const auto found = ExternalApps::Detect(computer.Roots({"bin"}));
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].Program, siril.string());
}

// FindProgram takes the chosen path if it is a file the user may run, whatever its name:
// "my-starnet" is accepted for "starnet2". Otherwise it looks for the file name along PATH, where
// a/starnet2 is passed over for b/starnet2. In the last case the chosen path is a folder and the
// only "deepsnr" on PATH is a folder too, so the result is nullopt.
TEST(ExternalApps, AChosenProgramComesFirstThenItsNameOnPath) {
    FakeComputer computer;
    const auto chosen = computer.Program("tools/my-starnet");
    const auto notRunnable = computer.Program("tools/plain", fs::perms::owner_read);
    const auto onPath = computer.Program("b/starnet2");
    computer.Program("a/starnet2", fs::perms::owner_read); // a namesake this user may not run
    computer.Folder("c/deepsnr");                          // a folder of the program's name
    // The tools folder is left out of PATH on purpose: a program in it can only be returned
    // because it was chosen.
    const auto roots = computer.Roots({"a", "b", "c"});
    struct Case {
        std::string Chosen;
        std::string FileName;
        std::optional<std::string> Expected;
    };
    const std::vector<Case> cases{
        {chosen.string(), "starnet2", chosen.string()},
        {notRunnable.string(), "starnet2", onPath.string()},
        {(computer / "tools/gone").string(), "starnet2", onPath.string()},
        {"", "starnet2", onPath.string()},
        {"", "deepsnr", std::nullopt},
        {(computer / "tools").string(), "deepsnr", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExternalApps::FindProgram(c.Chosen, c.FileName, roots), c.Expected)
            << "chosen '" << c.Chosen << "', name " << c.FileName;
    }
}

TEST(ExternalApp, HandsAPathWithBlanksOverAsOneArgument) {
    const TempDir root;
    const auto program = root / "record";
    const auto record = root / "arguments.txt";
    // The script writes each argument in brackets on a line of its own. It fills a ".part" file
    // and renames it at the end, so once the record exists it is complete. The stream is a
    // temporary that closes with this statement, which matters because Linux can refuse to run a
    // file still open for writing.
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" << record.string() << ".part'\n"
                           << "mv '" << record.string() << ".part' '" << record.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    const auto picture = root / "my frames/M 31.fits";
    const ExternalApp app{"Siril", program.string(), {"run", "org.siril.Siril"}};
    ASSERT_EQ(app.Open(picture.string()), std::nullopt);
    // The program runs on its own; wait (generously) for what it wrote.
    for (int i = 0; i < 1000 && !fs::exists(record); ++i) {
        // A thousand waits of 10 ms give the script about ten seconds. If the record never
        // appears, the text read below is empty and the comparison fails.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(record);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Had the path been split at its blanks, the last line would have become three, ending in
    // "[31.fits]".
    EXPECT_EQ(written, "[run]\n[org.siril.Siril]\n[" + picture.string() + "]\n");
}

// Open reports a failed start through its return value: a message if the program could not be
// started, nullopt if it could.
TEST(ExternalApp, ReportsAProgramThatIsGone) {
    const TempDir root;
    const ExternalApp app{"PixInsight", (root / "removed/PixInsight.sh").string(), {}};
    const auto message = app.Open((root / "a.fits").string());
    ASSERT_TRUE(message.has_value());
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    // The size check after it makes sure that a reason follows.
    EXPECT_EQ(message->rfind("Could not start PixInsight: ", 0), 0U) << *message;
    EXPECT_GT(message->size(), std::string("Could not start PixInsight: ").size());
}

} // namespace
} // namespace halvorn::app
