/*
 * Checks where the two outside programs are looked for and which candidate wins. Each test builds
 * a small folder tree in a temporary folder, hands its roots to OutsideTools and asks
 * GraXpert::Find or RcAstro::Find for the result. Since home, system folders and PATH all come
 * from these roots, programs installed on the real machine do not affect the outcome.
 */
#include "process/tools/GraXpertLocator.h"

#include "process/tools/OutsideTools.h"
#include "process/tools/RcAstro.h"
#include "support/FakeProgram.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::TempDir;
using halvorn::testing::WriteFakeProgram;

// A computer of its own: a home folder, system folders standing for /opt and /usr/local, and PATH folders.
class FakeComputer {
public:
    fs::path Program(const std::string& path) { return WriteFakeProgram(m_root / path, "exit 0"); }
    // Creates the file with ordinary permissions, so it has the right name but no right to be run.
    fs::path PlainFile(const std::string& path) {
        fs::create_directories((m_root / path).parent_path());
        std::ofstream(m_root / path) << "not a program";
        return m_root / path;
    }
    // An empty PATH is the default, so a test that does not pass one searches the home and system
    // folders only.
    ProgramSearchRoots Roots(const std::string& pathVariable = "") const {
        return {.Home = m_root / "home",
                .SystemFolders = {m_root / "opt", m_root / "usr/local/bin", m_root / "usr/local"},
                .RcAstroFolders = {m_root / "opt/RC-Astro", m_root / "opt/RC-Astro/CLI"},
                .PathVariable = pathVariable};
    }
    fs::path operator/(const std::string& path) const { return m_root / path; }

private:
    TempDir m_root;
};

TEST(GraXpertLocator, FindsNothingOnAnEmptyComputer) {
    const FakeComputer computer;
    const OutsideTools tools(computer.Roots());
    EXPECT_FALSE(GraXpert::Find(tools));
}

TEST(GraXpertLocator, AChosenFolderHoldingTheLowerCaseProgramIsFound) {
    FakeComputer computer;
    const fs::path program = computer.Program("chosen/graxpert");
    OutsideTools tools(computer.Roots());
    // The choice may be a folder: the program inside it is found, also under its lower case name.
    tools.SetGraXpertCustomPath((computer / "chosen").string());
    EXPECT_EQ(GraXpert::Find(tools), program);
}

TEST(GraXpertLocator, AChosenFileThatIsNotRunnableIsNotFound) {
    FakeComputer computer;
    OutsideTools tools(computer.Roots());
    tools.SetGraXpertCustomPath(computer.PlainFile("chosen/GraXpert").string());
    EXPECT_FALSE(GraXpert::Find(tools));
    // A path of blanks counts as no choice, and the search of the usual folders then finds nothing
    // here.
    tools.SetGraXpertCustomPath("   ");
    EXPECT_FALSE(GraXpert::Find(tools));
}

TEST(GraXpertLocator, AVersionedFolderInOptIsFoundAndItsManualNeverTried) {
    FakeComputer computer;
    // The manual is made runnable on purpose: it must be passed over because of its name, not for
    // lack of permission.
    computer.Program("opt/graxpert-manual.pdf");
    const fs::path program = computer.Program("opt/GraXpert-3.0.2/GraXpert");
    const OutsideTools tools(computer.Roots());
    EXPECT_EQ(GraXpert::Entries(computer / "opt"), std::vector<fs::path>{computer / "opt/GraXpert-3.0.2"});
    EXPECT_EQ(GraXpert::Find(tools), program);
}

TEST(GraXpertLocator, TheNewerLookingEntryIsTriedFirst) {
    FakeComputer computer;
    // The two folder names differ in case as well as version, so both spellings must be recognised
    // and ranked together.
    computer.Program("home/Applications/GraXpert-2.0/GraXpert");
    const fs::path newer = computer.Program("home/Applications/graxpert-3.0/GraXpert");
    const OutsideTools tools(computer.Roots());
    EXPECT_EQ(GraXpert::Find(tools), newer);
}

TEST(GraXpertLocator, LooksInTheUsersFoldersBeforeTheSystemsAndPath) {
    FakeComputer computer;
    // Three runnable candidates exist at once, so only the search order decides: the one below
    // home comes before those in the system folder and on PATH.
    computer.Program("usr/local/bin/graxpert");
    computer.Program("path/GraXpert");
    const fs::path own = computer.Program("home/.local/bin/graxpert");
    const OutsideTools tools(computer.Roots((computer / "path").string()));
    EXPECT_EQ(GraXpert::Find(tools), own);
    EXPECT_EQ(GraXpert::SearchFolders(tools).front(), computer / "home/Applications");
}

TEST(GraXpertLocator, NeverRunsWhatLiesInTheHomeFolderOrDownloads) {
    FakeComputer computer;
    // Nothing else is installed, so a hit in the home folder itself or in Downloads, even in a
    // versioned folder, would show up as a result.
    computer.Program("home/graxpert");
    computer.Program("home/Downloads/graxpert");
    computer.Program("home/Downloads/GraXpert-3.0/GraXpert");
    const OutsideTools tools(computer.Roots());
    EXPECT_FALSE(GraXpert::Find(tools));
}

TEST(GraXpertLocator, SearchesTheAbsoluteFoldersOfPathInOrder) {
    FakeComputer computer;
    const fs::path second = computer.Program("b/graxpert");
    computer.Program("c/GraXpert");
    computer.PlainFile("a/GraXpert");
    // PATH is split at colons. The empty and relative entries are skipped, folder a holds only a
    // file that cannot be run, and so b wins over c.
    const OutsideTools tools(
        computer.Roots("::relative:" + (computer / "a").string() + ":" + (computer / "b").string() + ":" +
                       (computer / "c").string()));
    EXPECT_EQ(GraXpert::Find(tools), second);
}

TEST(RcAstroLocator, TakesTheChosenFileThenOptThenPath) {
    FakeComputer computer;
    const fs::path onPath = computer.Program("path/rc-astro");
    // The same object is used throughout while programs are added, so each Find has to look at the
    // disk again and not keep an earlier result.
    OutsideTools tools(computer.Roots((computer / "path").string()));
    EXPECT_EQ(RcAstro::Find(tools), onPath);
    const fs::path inOpt = computer.Program("opt/RC-Astro/CLI/rc-astro");
    EXPECT_EQ(RcAstro::Find(tools), inOpt);
    const fs::path chosen = computer.Program("mine/rc-astro-custom");
    tools.SetRcAstroCustomPath(chosen.string());
    EXPECT_EQ(RcAstro::Find(tools), chosen);
    // Unlike the other locator, this one does not look inside a chosen folder; the search goes on
    // to the fixed folders, which come before PATH.
    tools.SetRcAstroCustomPath((computer / "mine").string()); // a folder is no program
    EXPECT_EQ(RcAstro::Find(tools), inOpt);
}

} // namespace
} // namespace halvorn
