/*
 * Exercises the settings side of MainViewModel: switches, tool choices, program paths and the
 * temporary folder. The view model's background jobs and posted continuations run when the
 * fixture's ManualServices is told to, so a test can hold an answer back or look at the state in
 * between. Outcomes are checked in what the view model shows and, where a value is stored, in what
 * AppSettings::Load() reads back. Values that should already be there at start must be put in
 * m_settings before Make() is called.
 */
#include "viewmodels/MainViewModel.h"

#include "ManualServices.h"
#include "services/NightVision.h"
#include "stores/ScanCache.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// Keeps an unset variable (nullopt) apart from one that is set but empty. getenv answers null for
// an unset name, and a std::string must not be built from null.
std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

class MainViewModelSettingsTest : public ::testing::Test {
protected:
    // The only search folder named here is bin under the test's own m_programs, so a test decides
    // what a search finds there by adding or removing stubs. The folder need not exist yet.
    // Settling before returning means that the work queued by the constructor is over, and what a
    // test sees later comes from its own calls.
    std::unique_ptr<MainViewModel> Make() {
        ExternalApps::Roots roots;
        roots.PathFolders = {(m_programs.Path() / "bin").string()};
        auto vm = std::make_unique<MainViewModel>(m_settings, ScanCache::TryOpen(), m_services.Services(), m_night,
                                                  MainViewModel::Startup{.ProgramRoots = roots});
        m_services.Settle();
        return vm;
    }

    // Writes a small script at the given path under m_programs, making the parent folders first
    // because ofstream does not create them. The stream is a temporary, closed at the end of its
    // statement, so the text is on disk before the permissions change. owner_all includes the
    // execute bit, which a plain new file lacks.
    fs::path Program(const std::string& path) const {
        const fs::path file = m_programs.Path() / path;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "#!/bin/sh\n";
        fs::permissions(file, fs::perms::owner_all);
        return file;
    }

    // Moving the temporary folder changes these for the process: each test puts them back as it found them.
    testing::ScopedVariable m_tmpdir{"TMPDIR", Variable("TMPDIR")};
    testing::ScopedVariable m_tmp{"TMP", Variable("TMP")};
    testing::ScopedVariable m_temp{"TEMP", Variable("TEMP")};
    testing::UserFolders m_folders;
    testing::TempDir m_programs;
    testing::ManualServices m_services;
    AppSettings m_settings;
    NightVision m_night{false};
};

// One view model goes through all the cases, so each case starts from what the earlier ones left
// behind.
TEST_F(MainViewModelSettingsTest, EverySwitchIsStoredAtOnceAndValuesOutOfRangeChangeNothing) {
    auto vm = Make();
    struct Case {
        const char* Name;
        std::function<void(MainViewModel&)> Change;
        std::function<bool(const AppSettings&)> Stored;
    };
    // The order matters: a refused value is recognised by the previous case's value still being
    // stored. Kept stacks is set to 20, then 0 and -4 must leave 20. Star removal is set to index
    // 2, then -1 and 3 must leave "starnetastro". Moving a refused case ahead of its valid one
    // would make it fail.
    const std::vector<Case> cases{
        {"reject outliers", [](auto& m) { m.SetStackRejectOutliers(false); },
         [](const AppSettings& s) { return !s.RejectOutliers; }},
        {"keep stacks", [](auto& m) { m.SetStackKeep(true); }, [](const AppSettings& s) { return s.KeepStacks; }},
        {"kept stacks", [](auto& m) { m.SetKeptRecentStacks(20); },
         [](const AppSettings& s) { return s.KeptRecentStacks == 20; }},
        {"no kept stacks", [](auto& m) { m.SetKeptRecentStacks(0); },
         [](const AppSettings& s) { return s.KeptRecentStacks == 20; }},
        {"negative kept stacks", [](auto& m) { m.SetKeptRecentStacks(-4); },
         [](const AppSettings& s) { return s.KeptRecentStacks == 20; }},
        {"full resolution", [](auto& m) { m.SetStackFullResolution(true); },
         [](const AppSettings& s) { return s.FullResolutionColour; }},
        {"build-up", [](auto& m) { m.SetStackBuildUp(false); }, [](const AppSettings& s) { return !s.ShowBuildUp; }},
        {"GPU", [](auto& m) { m.SetStackUseGpu(false); }, [](const AppSettings& s) { return s.UseGpu == false; }},
        {"stored scans at start", [](auto& m) { m.SetLoadStoredScansAtStart(true); },
         [](const AppSettings& s) { return s.LoadStoredScansAtStart; }},
        {"welcome", [](auto& m) { m.SetShowWelcomeOnStartup(false); },
         [](const AppSettings& s) { return !s.ShowWelcome; }},
        {"next steps", [](auto& m) { m.SetShowNextStepsSetting(false); },
         [](const AppSettings& s) { return !s.ShowNextSteps; }},
        {"star removal", [](auto& m) { m.SetStarRemovalIndex(2); },
         [](const AppSettings& s) { return s.StarRemoval == "starnetastro"; }},
        {"star removal below the list", [](auto& m) { m.SetStarRemovalIndex(-1); },
         [](const AppSettings& s) { return s.StarRemoval == "starnetastro"; }},
        {"star removal past the list", [](auto& m) { m.SetStarRemovalIndex(3); },
         [](const AppSettings& s) { return s.StarRemoval == "starnetastro"; }},
        {"noise reduction", [](auto& m) { m.SetNoiseReductionIndex(1); },
         [](const AppSettings& s) { return s.NoiseReduction == "rcastro"; }},
    };
    for (const auto& c : cases) {
        c.Change(*vm);
        m_services.RunPosted();
        // Loading afresh for each case shows that the change reached the stored settings, not just
        // the view model. The case's name is printed because the loop would otherwise not tell
        // which one failed.
        EXPECT_TRUE(c.Stored(AppSettings::Load())) << c.Name;
    }
    // The refused -1 and 3 left the shown index alone as well as the stored text.
    EXPECT_EQ(vm->StarRemovalIndex(), 2);
    EXPECT_EQ(vm->NoiseReductionIndex(), 1);
    EXPECT_EQ(vm->StackKeepText(), "Saved as FITS in a Stacks folder next to the frames.");
    EXPECT_FALSE(vm->StackUseGpu());
}

// The settings hold a tool choice as text, while the view model offers it as an index. A text that
// matches no choice falls back to index 0, whose own text is "auto", so a hand-edited settings
// file cannot select an entry that does not exist.
TEST_F(MainViewModelSettingsTest, AToolChoiceOfAnUnknownTextReadsAsAutomatic) {
    m_settings.StarRemoval = "gimp";
    auto vm = Make();
    EXPECT_EQ(vm->StarRemovalIndex(), 0);
    EXPECT_EQ(MainViewModel::TextOf(0), "auto");
    EXPECT_EQ(MainViewModel::ChoiceOf("starnetastro"), 2);
}

// Follows one row through four states in a fixed order: a chosen program that exists, a chosen
// path that leads nowhere, the same bad path with a program in the search folder, and no choice
// with nothing to find. Each step relies on the files left by the one before.
TEST_F(MainViewModelSettingsTest, AProgramRowShowsTheChosenProgramThenWhatIsFoundWithoutIt) {
    auto vm = Make();
    StarNetAstroSetting& row = *vm->StarNetSetting();
    EXPECT_EQ(row.Heading(), "StarNet2 · star removal");
    EXPECT_EQ(vm->DeepSnrSetting()->Heading(), "DeepSNR · noise reduction");
    EXPECT_EQ(row.DialogTitle(), "Choose StarNet2's program (starnet2)");
    EXPECT_EQ(vm->RcAstroSetting()->DialogTitle(), "Choose RC-Astro's command-line program (rc-astro)");
    EXPECT_EQ(vm->GraXpertSetting()->DialogTitle(), "Choose GraXpert's program (GraXpert)");
    EXPECT_EQ(row.Text(), "Looking…") << "nothing is looked for before the settings window asks";

    const fs::path chosen = Program("tools/my-starnet");
    row.SetPathAsync(QString::fromStdString(chosen.string()));
    m_services.Settle();
    EXPECT_EQ(row.Text().toStdString(), chosen.string());
    EXPECT_TRUE(row.IsCustom());
    EXPECT_EQ(AppSettings::Load().StarNetPath, chosen.string());

    // This path is never created, and bin holds no starnet2 yet, so there is nothing to fall back
    // on and the row names the missing path.
    const fs::path gone = m_programs.Path() / "tools/removed";
    row.SetPathAsync(QString::fromStdString(gone.string()));
    m_services.Settle();
    EXPECT_EQ(row.Text().toStdString(), "Not found: " + gone.string());
    EXPECT_TRUE(row.Note().startsWith("Free, from "));

    // The stub appears after the last search has ended, so the row must be asked to look again.
    // The chosen path is still the missing one.
    const fs::path onPath = Program("bin/starnet2");
    row.RefreshAsync();
    m_services.Settle();
    EXPECT_EQ(row.Text().toStdString(), onPath.string()) << "a chosen path that leads nowhere: the usual places";

    // Has to go before the choice is cleared, or the search would find bin/starnet2 again and show
    // its path.
    fs::remove(onPath);
    row.SetPathAsync({});
    m_services.Settle();
    EXPECT_EQ(row.Text(), "Not found on this computer");
    EXPECT_FALSE(row.IsCustom());
    EXPECT_EQ(AppSettings::Load().StarNetPath, "");
}

// Two searches overlap and the older one answers last. The late answer must be dropped, not shown
// over the newer one.
TEST_F(MainViewModelSettingsTest, OnlyTheNewestOfOverlappingSearchesIsShown) {
    auto vm = Make();
    const fs::path first = Program("tools/first");
    vm->SetRcAstroPathAsync(QString::fromStdString(first.string()));
    // Runs the first search itself but not its continuation, which is then held back while the
    // second search starts and finishes.
    m_services.RunBackground();
    m_services.HoldPosted(); // the first search's answer comes late
    vm->SetRcAstroPathAsync({});
    m_services.Settle();
    m_services.ReleaseHeld();
    m_services.RunPosted();
    // Had the released answer been taken, the text would be the path of tools/first, a program
    // that does exist.
    EXPECT_EQ(vm->RcAstroText(), "Not found on this computer");
    EXPECT_FALSE(vm->RcAstroIsCustom());
}

TEST_F(MainViewModelSettingsTest, ATemporaryFolderIsTriedBeforeItIsStored) {
    auto vm = Make();
    EXPECT_TRUE(vm->TemporaryFolderText().endsWith(" (the system's)"));
    EXPECT_FALSE(vm->TemporaryFolderIsCustom());

    // The test does not create this folder itself, and it is accepted all the same.
    const fs::path folder = m_programs.Path() / "scratch";
    vm->SetTemporaryFolder(QString::fromStdString(folder.string()));
    m_services.RunPosted();
    EXPECT_EQ(vm->TemporaryFolderText().toStdString(), folder.string());
    EXPECT_TRUE(vm->TemporaryFolderIsCustom());
    EXPECT_TRUE(vm->TemporaryFolderNote().endsWith(" free"));
    EXPECT_EQ(AppSettings::Load().TemporaryFolder, folder.string());

    // An existing regular file cannot serve as a folder. The refusal must show as an error and
    // leave both the stored and the shown folder at scratch.
    const fs::path file = Program("not-a-folder");
    vm->SetTemporaryFolder(QString::fromStdString(file.string()));
    m_services.RunPosted();
    EXPECT_TRUE(vm->IsError());
    EXPECT_TRUE(vm->Status().startsWith("Cannot use ")) << vm->Status().toStdString();
    EXPECT_EQ(AppSettings::Load().TemporaryFolder, folder.string()) << "the refused folder is not stored";
    EXPECT_EQ(vm->TemporaryFolderText().toStdString(), folder.string());

    vm->SetTemporaryFolder({});
    m_services.RunPosted();
    EXPECT_FALSE(vm->TemporaryFolderIsCustom());
    EXPECT_EQ(AppSettings::Load().TemporaryFolder, "");
}

// Set before Make() because the stored folder is looked at during start. A regular file stands
// where a folder is expected, so the view model goes back to the system's folder.
TEST_F(MainViewModelSettingsTest, AStoredTemporaryFolderThatCannotBeUsedIsForgottenAtStart) {
    m_settings.TemporaryFolder = Program("plain-file").string();
    auto vm = Make();
    EXPECT_FALSE(vm->TemporaryFolderIsCustom());
    EXPECT_EQ(AppSettings::Load().TemporaryFolder, "");
}

} // namespace
} // namespace halvorn::app
