/*
 * Checks the settings panel: switches, tool choices, program rows, the service address and the
 * temporary folder. A test fills in the settings, calls Make, changes something and then runs the
 * queued work by hand, because saving and searching finish only when ManualServices is told to run
 * them. Stored results are read back with AppSettings::Load, so a value that only reached the
 * object in memory does not pass. Programs are small shell scripts written to a temporary folder.
 */
#include "viewmodels/settings/SettingsPanel.h"

#include "../ManualServices.h"
#include "settings/AppSettings.h"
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

// Tells an unset variable (nullopt) from one set to an empty text, so that each can be put back as
// it was. The text is copied because the pointer from getenv may stop being valid once the
// environment changes.
std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// The panel with the settings saver, the runner and a status line of its own; no scan database.
class SettingsPanelTest : public ::testing::Test {
protected:
    // Builds the panel late so that a test can fill in m_settings first; the stored values are
    // looked at while the panel starts. The search path is the test's own bin folder, which keeps
    // programs in the PATH of the computer out of the results. Settle finishes the work queued at
    // the start, so tests begin with nothing pending.
    std::unique_ptr<SettingsPanel> Make() {
        ExternalApps::Roots roots;
        roots.PathFolders = {(m_programs.Path() / "bin").string()};
        m_saver.emplace(m_settings, m_services);
        m_runner.emplace(m_services.Services());
        auto panel = std::make_unique<SettingsPanel>(
            *m_saver, *m_runner,
            [this](const QString& text, bool isError) {
                m_status = text;
                m_isError = isError;
            },
            SettingsPanel::Places{.ProgramRoots = roots});
        m_services.Settle();
        return panel;
    }

    // Creates an executable script at a path relative to m_programs, with its folders, and returns
    // the full path. The stream is a temporary, so the file is written and closed before its
    // permissions change.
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
    // Both are optional because Make creates them, after the test has prepared the settings.
    std::optional<SettingsSaver> m_saver;
    std::optional<AsyncRunner> m_runner;
    QString m_status;
    bool m_isError = false;
};

TEST_F(SettingsPanelTest, EverySwitchIsStoredAtOnceAndValuesOutOfRangeChangeNothing) {
    auto panel = Make();
    struct Case {
        const char* Name;
        std::function<void(SettingsPanel&)> Change;
        std::function<bool(const AppSettings&)> Stored;
    };
    // The order matters, as all cases share one panel and its settings. A refused value is
    // recognised by the earlier one surviving: 20 kept stacks must outlast 0 and -4, and index 2
    // must outlast -1 and 3.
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
        c.Change(*panel);
        // Saving is posted rather than done in the setter, so the queue has to run before Load can
        // see the change.
        m_services.RunPosted();
        EXPECT_TRUE(c.Stored(AppSettings::Load())) << c.Name;
    }
    // The refused indexes must not have moved the panel's own choice either.
    EXPECT_EQ(panel->StarRemovalIndex(), 2);
    EXPECT_EQ(panel->NoiseReductionIndex(), 1);
    EXPECT_EQ(panel->StackKeepText(), "Saved as FITS in a Stacks folder next to the frames.");
    EXPECT_FALSE(panel->StackUseGpu());
}

TEST_F(SettingsPanelTest, AToolChoiceOfAnUnknownTextReadsAsAutomatic) {
    // Set before Make, as if read from an older or hand-edited settings file. An unknown text
    // falls back to index 0, which is written as "auto".
    m_settings.StarRemoval = "gimp";
    auto panel = Make();
    EXPECT_EQ(panel->StarRemovalIndex(), 0);
    EXPECT_EQ(SettingsPanel::TextOf(0), "auto");
    EXPECT_EQ(SettingsPanel::ChoiceOf("starnetastro"), 2);
}

TEST_F(SettingsPanelTest, AProgramRowShowsTheChosenProgramThenWhatIsFoundWithoutIt) {
    auto panel = Make();
    // The row belongs to the panel, so this reference is good only while the panel lives.
    StarNetAstroSetting& row = *panel->StarNetSetting();
    EXPECT_EQ(row.Heading(), "StarNet2 · star removal");
    EXPECT_EQ(panel->DeepSnrSetting()->Heading(), "DeepSNR · noise reduction");
    EXPECT_EQ(row.DialogTitle(), "Choose StarNet2's program (starnet2)");
    EXPECT_EQ(panel->RcAstroSetting()->DialogTitle(), "Choose RC-Astro's command-line program (rc-astro)");
    EXPECT_EQ(panel->GraXpertSetting()->DialogTitle(), "Choose GraXpert's program (GraXpert)");
    EXPECT_EQ(row.Text(), "Looking…") << "nothing is looked for before the settings window asks";

    const fs::path chosen = Program("tools/my-starnet");
    // Stores the path and starts a search; Settle carries the search through to the text of the
    // row.
    row.SetPathAsync(QString::fromStdString(chosen.string()));
    m_services.Settle();
    EXPECT_EQ(row.Text().toStdString(), chosen.string());
    EXPECT_TRUE(row.IsCustom());
    EXPECT_EQ(AppSettings::Load().StarNetPath, chosen.string());

    // This file is never created. With nothing in the bin folder either, the row names the missing
    // path and its note tells where the program can be had.
    const fs::path gone = m_programs.Path() / "tools/removed";
    row.SetPathAsync(QString::fromStdString(gone.string()));
    m_services.Settle();
    EXPECT_EQ(row.Text().toStdString(), "Not found: " + gone.string());
    EXPECT_TRUE(row.Note().startsWith("Free, from "));

    // The missing path is still the chosen one, yet the search goes on to the bin folder and shows
    // the program found there.
    const fs::path onPath = Program("bin/starnet2");
    row.RefreshAsync();
    m_services.Settle();
    EXPECT_EQ(row.Text().toStdString(), onPath.string()) << "a chosen path that leads nowhere: the usual places";

    // With the program removed and the choice cleared there is no path left to name, so the text
    // becomes the general one and the stored path is empty.
    fs::remove(onPath);
    row.SetPathAsync({});
    m_services.Settle();
    EXPECT_EQ(row.Text(), "Not found on this computer");
    EXPECT_FALSE(row.IsCustom());
    EXPECT_EQ(AppSettings::Load().StarNetPath, "");
}

TEST(StarNetAstroSettingNote, EachProgramsAnswerIsWorded) {
    using Kind = ProgramAnswer::Kind;
    using Question = StarNetAstroSetting::Question;
    // NoteOf turns a finished answer into words, so no program is started here. An answer without
    // a version, or a program that did not start, gives the same note for GraXpert, while DeepSNR
    // falls back to its bare name. For RC-Astro an empty product list counts as a failed question.
    const struct {
        const char* Name;
        Question Ask;
        Kind Outcome;
        const char* Output;
        const char* Note;
    } cases[] = {
        {"GraXpert", Question::Version, Kind::Answered, "GraXpert version: 3.0.2", "GraXpert 3.0.2"},
        {"GraXpert", Question::Version, Kind::Answered, "usage: GraXpert ...", "Found, but it did not say which version it is."},
        {"GraXpert", Question::Version, Kind::NoStart, "", "Found, but it did not say which version it is."},
        {"GraXpert", Question::Version, Kind::NoAnswer, "", "Found, but it did not answer within 10 s."},
        {"StarNet2", Question::MachineInfo, Kind::Answered, R"({"version":"2.5.1"})", "StarNet2 2.5.1"},
        {"DeepSNR", Question::MachineInfo, Kind::Answered, "not json", "DeepSNR"},
        {"DeepSNR", Question::MachineInfo, Kind::NoAnswer, "", "Found, but it did not answer within 10 s."},
        {"RC-Astro", Question::Tools, Kind::Answered,
         R"({"products":[{"key":"bxt","displayName":"BlurXTerminator"},{"key":"nxt","displayName":"NoiseXTerminator"}]})",
         "BlurXTerminator · NoiseXTerminator"},
        {"RC-Astro", Question::Tools, Kind::Answered, R"({"products":[]})", "Found, but it could not be asked for its tools."},
        {"RC-Astro", Question::Tools, Kind::NoAnswer, "", "Found, but it did not answer within 10 s."},
    };
    for (const auto& c : cases) {
        const StarNetAstroSetting::Program program{.Name = c.Name, .Ask = c.Ask};
        // The time limit is passed in because the note quotes it; the 10 s in the table stands for
        // ProgramQuery::TimeLimit, and changing that constant means changing these texts.
        EXPECT_EQ(StarNetAstroSetting::NoteOf(program, {.Outcome = c.Outcome, .Output = c.Output}, ProgramQuery::TimeLimit)
                      .toStdString(),
                  c.Note)
            << c.Name << " " << c.Output;
    }
    // A limit that is not a whole number of seconds keeps its fraction: 1500 ms reads as 1.5 s.
    EXPECT_EQ(StarNetAstroSetting::NoAnswerNote(std::chrono::milliseconds(1500)).toStdString(),
              "Found, but it did not answer within 1.5 s.")
        << "the time the program was given";
}

TEST_F(SettingsPanelTest, FoundProgramsAreAskedAboutThemselves) {
    auto panel = Make();
    // Like Program, but with a body, and placed in the bin folder where the search looks. The
    // stream closes at the end of its statement, so the script is complete before it is made
    // executable and run.
    const auto write = [this](const std::string& name, const std::string& body) {
        const fs::path file = m_programs.Path() / "bin" / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(file, fs::perms::owner_all);
    };
    // Answers on the error stream, and only to -v, so the version is found only if that stream is
    // read too.
    write("GraXpert", R"(if [ "$1" = "-v" ]; then echo "GraXpert version: 3.0.2" >&2; fi)");
    // Stays silent unless asked with --machine-info, so the note below also proves which argument
    // was passed.
    write("starnet2", R"(if [ "$1" = "--machine-info" ]; then echo '{"version":"2.5.1"}'; fi)");
    // What a program writes on its error stream does not spoil the JSON it answers with.
    write("rc-astro", R"(echo 'licence checked' >&2; echo '{"products":[{"key":"sxt","displayName":"StarXTerminator"}]}')");
    StarNetAstroSetting& graXpert = *panel->GraXpertSetting();
    graXpert.RefreshAsync();
    // One round at a time instead of Settle: the background step finds the program, and the posted
    // step shows that and queues the question. Settle would run on to the answer, and the state in
    // between could not be seen.
    m_services.RunBackground();
    m_services.RunPosted();
    // Found, and asked: the question is under way.
    EXPECT_EQ(graXpert.Note().toStdString(), "Asking for its version…");
    EXPECT_TRUE(graXpert.IsRefreshing());
    m_services.Settle();
    EXPECT_FALSE(graXpert.IsRefreshing());
    EXPECT_EQ(panel->GraXpertNote().toStdString(), "GraXpert 3.0.2");
    // Two rows search at the same time; each must end with the answer of its own program.
    panel->StarNetSetting()->RefreshAsync();
    panel->RcAstroSetting()->RefreshAsync();
    m_services.Settle();
    EXPECT_EQ(panel->StarNetSetting()->Note().toStdString(), "StarNet2 2.5.1");
    EXPECT_EQ(panel->RcAstroNote().toStdString(), "StarXTerminator");
}

TEST_F(SettingsPanelTest, OnlyTheNewestOfOverlappingSearchesIsShown) {
    auto panel = Make();
    const fs::path first = Program("tools/first");
    // The background half of this search finishes, but its answer is still waiting to be posted
    // when the second search starts.
    panel->SetRcAstroPathAsync(QString::fromStdString(first.string()));
    m_services.RunBackground();
    m_services.HoldPosted(); // the first search's answer comes late
    // Clearing the path starts a newer search, which Settle completes while the first answer is
    // held.
    panel->SetRcAstroPathAsync({});
    m_services.Settle();
    // The late answer arrives now and must be dropped; otherwise the row would show tools/first
    // although the path was cleared.
    m_services.ReleaseHeld();
    m_services.RunPosted();
    EXPECT_EQ(panel->RcAstroText(), "Not found on this computer");
    EXPECT_FALSE(panel->RcAstroIsCustom());
}

// The sign-in service's address: a safe one is stored for the next start, an unsafe one refused with the reason,
// blank text goes back to the standard address.
TEST_F(SettingsPanelTest, TheServiceAddressIsStoredOnlyWhenItIsSafe) {
    auto panel = Make();
    EXPECT_TRUE(panel->ServiceAddress().isEmpty());
    panel->SetServiceAddress(QStringLiteral("  http://127.0.0.1:8080 "));
    m_services.RunPosted();
    EXPECT_EQ(panel->ServiceAddress(), QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_EQ(panel->ServiceAddressNote(), QStringLiteral("Used from the next start."));
    EXPECT_EQ(AppSettings::Load().ServiceAddress, "http://127.0.0.1:8080");

    // Plain http to another host is refused. The reason goes to the note, and the address stored
    // before stays.
    panel->SetServiceAddress(QStringLiteral("http://orbisk.example"));
    m_services.RunPosted();
    EXPECT_EQ(panel->ServiceAddressNote(), QStringLiteral("Not kept: plain http is allowed only to this computer."));
    EXPECT_EQ(AppSettings::Load().ServiceAddress, "http://127.0.0.1:8080") << "the refused address is not stored";

    panel->SetServiceAddress(QStringLiteral("  "));
    m_services.RunPosted();
    EXPECT_TRUE(panel->ServiceAddress().isEmpty());
    EXPECT_TRUE(AppSettings::Load().ServiceAddress.empty());
}

TEST_F(SettingsPanelTest, ATemporaryFolderIsTriedBeforeItIsStored) {
    auto panel = Make();
    EXPECT_TRUE(panel->TemporaryFolderText().endsWith(" (the system's)"));
    EXPECT_FALSE(panel->TemporaryFolderIsCustom());

    // The folder does not exist yet, which is no reason to refuse it.
    const fs::path folder = m_programs.Path() / "scratch";
    panel->SetTemporaryFolder(QString::fromStdString(folder.string()));
    m_services.RunPosted();
    EXPECT_EQ(panel->TemporaryFolderText().toStdString(), folder.string());
    EXPECT_TRUE(panel->TemporaryFolderIsCustom());
    EXPECT_TRUE(panel->TemporaryFolderNote().endsWith(" free"));
    EXPECT_EQ(AppSettings::Load().TemporaryFolder, folder.string());

    // A regular file cannot serve as a folder. The refusal shows as an error in the status line,
    // and both the stored and the shown folder stay at the last one that worked.
    const fs::path file = Program("not-a-folder");
    panel->SetTemporaryFolder(QString::fromStdString(file.string()));
    m_services.RunPosted();
    EXPECT_TRUE(m_isError);
    EXPECT_TRUE(m_status.startsWith("Cannot use ")) << m_status.toStdString();
    EXPECT_EQ(AppSettings::Load().TemporaryFolder, folder.string()) << "the refused folder is not stored";
    EXPECT_EQ(panel->TemporaryFolderText().toStdString(), folder.string());

    // An empty path is not an error: it drops the choice and goes back to the system's folder.
    panel->SetTemporaryFolder({});
    m_services.RunPosted();
    EXPECT_FALSE(panel->TemporaryFolderIsCustom());
    EXPECT_EQ(AppSettings::Load().TemporaryFolder, "");
}

TEST_F(SettingsPanelTest, AStoredTemporaryFolderThatCannotBeUsedIsForgottenAtStart) {
    // Points the setting at a regular file before the panel exists, so the check made at the start
    // is the one that has to reject it.
    m_settings.TemporaryFolder = Program("plain-file").string();
    auto panel = Make();
    EXPECT_FALSE(panel->TemporaryFolderIsCustom());
    EXPECT_EQ(AppSettings::Load().TemporaryFolder, "");
}

} // namespace
} // namespace halvorn::app
