/*
 * Checks the choice of calibration masters before workflows stack their frames, from single rows
 * up to searches in folders. The first tests use the dialog's static functions on hand-made rows.
 * The later ones scan made-up lights, let HandOffsPanel build the rows and pass them to a dialog.
 * Searches run partly on a background pool and partly as jobs posted to the UI thread, and the
 * tests step through these by hand, so the order of the RunBackground, RunPosted and Settle calls
 * is part of what is checked.
 */
#include "viewmodels/handoffs/WorkflowMastersDialog.h"

#include "viewmodels/handoffs/HandOffsPanel.h"

#include "../ScannedFixture.h"
// After the fixture: its namespace would hide the tests' own folders and services from the fixture's members.
#include "../../../stores/MasterFixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// Every kind gets the same three entries: index 0 is automatic, 1 is no master, 2 is a file. The
// file's path holds the role and the kind, so Row('C') offers "/m/Cflat" as its flat, and a test
// can tell from the path which row a choice came from.
std::unique_ptr<WorkflowMastersRow> Row(char role, bool camera = false) {
    auto row = std::make_unique<WorkflowMastersRow>(
        WorkflowMastersRow::Facts{.Role = role, .Name = "Row", .GoodCount = 9, .AllCount = 9, .HasTypeChoice = camera});
    for (MasterKind kind : AllMasterKinds) {
        row->SetOptions(kind,
                        {{.Display = "Automatic: none found", .Automatic = true},
                         MasterOption::None(),
                         {.Path = "/m/" + std::string(1, role) + std::string(MasterKindWords(kind)), .Display = "file"}},
                        0);
    }
    return row;
}

// The pointers are borrowed: rows keeps ownership and has to outlive the result.
std::vector<WorkflowMastersRow*> Pointers(const std::vector<std::unique_ptr<WorkflowMastersRow>>& rows) {
    std::vector<WorkflowMastersRow*> pointers;
    for (const auto& row : rows) pointers.push_back(row.get());
    return pointers;
}

TEST(WorkflowMastersDialog, TheIntroCountsTheStacksAndExplainsTheCameraTypeOnlyWhenAsked) {
    const char* start = " Choose the masters to calibrate them with. Automatic takes the recommended ones (for several "
                        "nights, each night's own).";
    std::vector<std::unique_ptr<WorkflowMastersRow>> one;
    one.push_back(Row('H'));
    EXPECT_EQ(WorkflowMastersDialog::IntroFor(Pointers(one)).toStdString(),
              std::string("The workflows start by stacking this filter.") + start);
    // The second row changes two things at once: the count makes "this filter" plural, and its
    // type choice adds the closing sentences on color cameras.
    one.push_back(Row('C', true));
    EXPECT_EQ(WorkflowMastersDialog::IntroFor(Pointers(one)).toStdString(),
              std::string("The workflows start by stacking these filters.") + start +
                  " For a color camera, say what its filter is when the frames do not name it: a dual-band filter's "
                  "stack is split into Ha (or SII) and OIII.");
}

// The answer is keyed by the letter a row ends up with after its filter type is chosen, not by the
// role it was built with. Rows left wholly on automatic add no entry.
TEST(WorkflowMastersDialog, StartHandsBackTheFirstRowOfEachLetterAndCancelNothing) {
    std::vector<std::unique_ptr<WorkflowMastersRow>> rows;
    rows.push_back(Row('H'));
    rows.push_back(Row('C', true));
    rows.push_back(Row('C', true));
    rows.push_back(Row('O'));
    rows[0]->SetDarkIndex(1);      // None: no dark
    rows[1]->SetTypeIndex(2);      // SII + OIII
    rows[1]->SetFlatIndex(2);
    rows[2]->SetTypeIndex(2);
    rows[2]->SetFlatIndex(1);      // the same letter: left out
    const auto answer = WorkflowMastersDialog::AnswerOf(Pointers(rows));
    // Of four rows two remain: H with its dark set to none, and the first C row, which type 2
    // turns into E. The second C row also becomes E and is dropped.
    ASSERT_EQ(answer.size(), 2U); // the O row is all automatic
    // A default ChosenMaster stands for "use none", which differs from an unset kind, left on
    // automatic.
    EXPECT_EQ(answer.at('H').Dark, ChosenMaster{});
    // The path proves that the first of the two E rows won; the dropped row had its flat set to
    // none.
    EXPECT_EQ(answer.at('E').Flat, ChosenMaster{.Path = "/m/Cflat"});
    EXPECT_FALSE(answer.contains('C'));

    WorkflowMastersDialog started(nullptr, {});
    QSignalSpy answered(&started, &WorkflowMastersDialog::Answered);
    started.Start();
    started.Cancel(); // after an answer nothing changes
    EXPECT_EQ(answered.count(), 1);
    ASSERT_TRUE(started.Result());
    // An answer without explicit choices is an empty map, while a cancelled dialog has no map at
    // all. Code reading Result has to keep the two apart.
    EXPECT_TRUE(started.Result()->empty());
    WorkflowMastersDialog cancelled(nullptr, {});
    cancelled.Cancel();
    EXPECT_TRUE(cancelled.IsAnswered());
    EXPECT_EQ(cancelled.Result(), std::nullopt);
}

TEST(WorkflowMastersDialog, TheKindsFixedForAllNightsAreNamedInTheirOwnOrder) {
    const auto row = Row('H');
    EXPECT_TRUE(WorkflowMastersDialog::FixedKindsOf(*row).isEmpty());
    row->SetDarkIndex(2);
    row->SetFlatIndex(1); // "None" fixes the kind too
    // The dark was set before the flat, yet the flat comes first: the order belongs to the kinds
    // and does not follow the calls.
    EXPECT_EQ(WorkflowMastersDialog::FixedKindsOf(*row), (QStringList{"flat", "dark"}));
    row->SetBiasIndex(2);
    row->SetDarkFlatIndex(2);
    EXPECT_EQ(WorkflowMastersDialog::FixedKindsOf(*row), (QStringList{"flat", "dark", "dark flat", "bias"}));
}

class WorkflowStacksToMakeTest : public ScannedFixture {
protected:
    HandOffsPanel& HandOffs() { return *m_viewModel.HandOffs(); }
    // Finds a row by its letter, so that the tests need not rely on the order of the rows. The
    // pointer belongs to rows, and is null when no row has the letter.
    static const WorkflowMastersRow* RowOf(const std::vector<std::unique_ptr<WorkflowMastersRow>>& rows, char role) {
        for (const auto& row : rows) {
            if (row->Role() == role) return row.get();
        }
        return nullptr;
    }
};

TEST_F(WorkflowStacksToMakeTest, EachFilterStillToStackGetsARowWithItsFramesAndLists) {
    // The third Ha light carries a date of its own, which puts the Ha frames on two nights, while
    // the OIII frames share one.
    Scan({ScannedLight("/d/h/1.fits", "M31", "Ha"), ScannedLight("/d/h/2.fits", "M31", "Ha"),
          ScannedLight("/d/h/3.fits", "M31", "Ha", false, "300", "2024-03-10T23:30:00"),
          ScannedLight("/d/o/1.fits", "M31", "OIII"), ScannedLight("/d/o/2.fits", "M31", "OIII"),
          ScannedLight("/d/o/3.fits", "M31", "OIII")});
    ASSERT_NE(HandOffs().Stacks(), nullptr);
    const auto rows = HandOffs().WorkflowStacksToMake("M31", false, {});
    ASSERT_EQ(rows.size(), 2U);
    const WorkflowMastersRow* ha = RowOf(rows, 'H');
    ASSERT_NE(ha, nullptr);
    EXPECT_EQ(ha->Name(), "Ha");
    EXPECT_EQ(ha->Detail(), "3 frames of 2 nights");
    EXPECT_TRUE(ha->HasNights());
    EXPECT_FALSE(ha->HasFrameChoice());
    EXPECT_EQ(ha->FrameWarning(), "Only 3 frames: satellite trails and other outliers cannot be taken out.");
    // Target and filter name, the latter in capitals. The same key finds the remembered frame set
    // in the settings.
    EXPECT_EQ(ha->SetKey(), "M31|HA");
    // With no master remembered, a list still holds two entries, automatic and none; files would
    // follow from index 2 on.
    ASSERT_EQ(ha->Options(MasterKind::Dark).size(), 2U);
    EXPECT_EQ(ha->Options(MasterKind::Dark)[0].Display, "Automatic: none found");
    EXPECT_EQ(ha->Options(MasterKind::Dark)[1], MasterOption::None());
    const WorkflowMastersRow* oiii = RowOf(rows, 'O');
    ASSERT_NE(oiii, nullptr);
    EXPECT_EQ(oiii->Detail(), "3 frames");
    EXPECT_FALSE(oiii->HasNights());
    EXPECT_FALSE(oiii->HasTypeChoice());
    // The night rows of the stack over two nights, one per night.
    EXPECT_EQ(HandOffs().WorkflowNightRows(*ha)->size(), 2U);
    EXPECT_TRUE(HandOffs().WorkflowNightRows(*oiii)->size() <= 1U);
}

TEST_F(WorkflowStacksToMakeTest, AColourCameraWithoutAFilterNameAsksItsTypeAndStartRemembersIt) {
    Scan({ScannedLight("/d/c/1.fits", "Veil Panel 2", "", true), ScannedLight("/d/c/2.fits", "Veil Panel 2", "", true),
          ScannedLight("/d/c/3.fits", "Veil Panel 2", "", true)});
    auto rows = HandOffs().WorkflowStacksToMake("Veil Panel 2", false, {});
    ASSERT_EQ(rows.size(), 1U);
    WorkflowMastersRow& row = *rows.front();
    EXPECT_EQ(row.Role(), 'C');
    EXPECT_EQ(row.Name(), "No filter name (color camera)");
    EXPECT_TRUE(row.HasTypeChoice());
    EXPECT_TRUE(row.TypeNotStored());
    // The type is filed under the target without its panel number, so "Veil Panel 2" is looked up
    // as "Veil".
    EXPECT_EQ(row.FilterKeys(), (std::vector<std::pair<std::string, std::string>>{{"Veil", ""}}));
    // Left as detected, an unknown type is still stored; the frame set is remembered under the row's key.
    HandOffs().RememberFilterTypes({&row});
    ASSERT_NE(HandOffs().FilterTypes(), nullptr);
    EXPECT_EQ(HandOffs().FilterTypes()->Get("Veil", ""), CameraFilterType::Broadband);
    // Remembering the types also writes the row's frame set, here 0, the good frames.
    EXPECT_EQ(m_settings.WorkflowFrameSets.at(row.SetKey()), 0);
}

TEST_F(WorkflowStacksToMakeTest, ARememberedFrameSetAndStackAgainDecideTheRows) {
    Scan({ScannedLight("/d/h/1.fits", "M31", "Ha"), ScannedLight("/d/h/2.fits", "M31", "Ha"),
          ScannedLight("/d/h/3.fits", "M31", "Ha")});
    // Has to be set before the rows are built, because the remembered set is read while they are
    // made.
    m_settings.WorkflowFrameSets["M31|HA"] = 1;
    auto rows = HandOffs().WorkflowStacksToMake("M31", true, {});
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows.front()->FrameSetIndex(), 1);
    // No scanned light belongs to M42, which gives an empty list and not an error.
    EXPECT_TRUE(HandOffs().WorkflowStacksToMake("M42", false, {}).empty());
}

TEST_F(WorkflowStacksToMakeTest, TheDialogLooksNearTheLightsAndReportsWhatItAdded) {
    Scan({ScannedLight("/d/h/1.fits", "M31", "Ha"), ScannedLight("/d/h/2.fits", "M31", "Ha")});
    // The rows move into the dialog, as a vector of unique_ptr cannot be copied. From here on the
    // dialog owns them.
    WorkflowMastersDialog dialog(&HandOffs(), HandOffs().WorkflowStacksToMake("M31", false, {}));
    ASSERT_EQ(dialog.RowObjects().size(), 1);
    dialog.Opened();
    // The note is set at once, before any search job has run; Settle then lets the queued work
    // finish.
    EXPECT_EQ(dialog.Note(), "Looking for masters near the lights\u2026");
    m_services.Settle();
    EXPECT_EQ(dialog.Note(), ""); // nothing near made-up frames
    const std::filesystem::path notMaster = m_folders.Root() / "notes.fits";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // dialog reads the file.
    std::ofstream(notMaster) << "not a FITS file";
    QSignalSpy adding(&dialog, &WorkflowMastersDialog::AddingChanged);
    dialog.AddFilePaths({notMaster.string()});
    EXPECT_TRUE(dialog.Adding());
    EXPECT_EQ(dialog.Note(), "Reading the files\u2026");
    m_services.Settle();
    EXPECT_FALSE(dialog.Adding());
    // One signal when adding begins and one when it ends.
    EXPECT_EQ(adding.count(), 2);
    EXPECT_EQ(dialog.Note(), "None of these files is a master dark, flat, dark flat or bias.");
    const std::filesystem::path empty = m_folders.Root() / "masters";
    std::filesystem::create_directories(empty);
    // The folder exists but is empty, hence "0 files looked at" in the note.
    dialog.FindInFolderPath(empty.string());
    EXPECT_EQ(dialog.Note().toStdString(), "Looking for masters in " + empty.string() + "\u2026");
    m_services.Settle();
    EXPECT_EQ(dialog.Note().toStdString(),
              "No master calibration frames found in " + empty.string() + " (0 files looked at).");
}

// Lights of a camera's 8 x 6 sensor, which masters written by WriteMaster fit.
FrameResult CameraLight(const std::string& path, const std::string& filter) {
    FrameResult light = ScannedLight(path, "M31", filter);
    light.Width = 8;
    light.Height = 6;
    // Must stay the same text as the INSTRUME card in CameraMaster, which ties the masters to this
    // camera.
    light.Instrument = "ZWO ASI2600MM";
    return light;
}

// A master of that camera: "Master Dark", "Master Flat" (of a filter) or "Master Bias".
void CameraMaster(const std::filesystem::path& path, const std::string& type, const std::string& filter = "") {
    // Flats and the bias get the 300 s exposure too. A FILTER card is added just for a named
    // filter, so the dark and the bias have none.
    testing::Cards cards{{"IMAGETYP", type}, {"INSTRUME", "ZWO ASI2600MM"}, {"EXPTIME", "300"}};
    if (!filter.empty()) cards.push_back({"FILTER", filter});
    testing::WriteMaster(path, cards);
}

// Copies the four lists of a row so that two rows can be compared in one check. The kinds are
// written out by hand: a new kind has to be added here as well, or it goes uncompared.
std::array<std::vector<MasterOption>, 4> ListsOf(const WorkflowMastersRow& row) {
    return {row.Options(MasterKind::Dark), row.Options(MasterKind::Flat), row.Options(MasterKind::DarkFlat),
            row.Options(MasterKind::Bias)};
}

// "Find in folder…" remembers the masters and reads the rows' lists on the pool; the rows get them all at once, in
// the order and with the entries a fresh dialog shows, and only then does the note say what was added.
TEST_F(WorkflowStacksToMakeTest, FindInFolderReadsTheListsOnThePoolAndHandsThemToEveryRowAtOnce) {
    Scan({CameraLight("/d/h/1.fits", "Ha"), CameraLight("/d/h/2.fits", "Ha"), CameraLight("/d/h/3.fits", "Ha"),
          CameraLight("/d/o/1.fits", "OIII"), CameraLight("/d/o/2.fits", "OIII"), CameraLight("/d/o/3.fits", "OIII")});
    const std::filesystem::path folder = m_folders.Root() / "masters";
    CameraMaster(folder / "dark_300s.fits", "Master Dark");
    CameraMaster(folder / "flat_Ha.fits", "Master Flat", "Ha");
    CameraMaster(folder / "flat_OIII.fits", "Master Flat", "OIII");
    CameraMaster(folder / "bias.fits", "Master Bias");
    WorkflowMastersDialog dialog(&HandOffs(), HandOffs().WorkflowStacksToMake("M31", false, {}));
    // These pointers stay in use after the search, so the refill has to change the rows in place
    // and not replace them.
    const std::vector<WorkflowMastersRow*> rows = dialog.RowList();
    ASSERT_EQ(rows.size(), 2U);
    ASSERT_EQ(rows[0]->Options(MasterKind::Dark).size(), 2U) << "nothing remembered yet";

    dialog.FindInFolderPath(folder.string());
    m_services.RunBackground(); // the folder's masters are remembered
    m_services.RunPosted();     // and the rows' lists asked for
    // Still automatic and none: the masters are remembered by now, but reading the lists is a
    // second background job that has not run yet.
    EXPECT_EQ(rows[0]->Options(MasterKind::Dark).size(), 2U) << "the lists were read on the UI thread";
    EXPECT_TRUE(HandOffs().RefillingWorkflowMasters());
    EXPECT_TRUE(dialog.Adding());
    std::vector<std::size_t> darksWhenNoted;
    // Connected after the "Looking for masters" note was set, so that one is not recorded. A
    // single final note with two rows gives two entries; a further note would make it four.
    QObject::connect(&dialog, &WorkflowMastersDialog::NoteChanged, [&] {
        for (const WorkflowMastersRow* row : rows) darksWhenNoted.push_back(row->Options(MasterKind::Dark).size());
    });
    m_services.Settle();
    EXPECT_FALSE(dialog.Adding());
    EXPECT_FALSE(HandOffs().RefillingWorkflowMasters());
    EXPECT_EQ(dialog.Note(), "Added 4 masters: 1 dark, 2 flat, 0 dark flat, 1 bias.");
    // Three entries are automatic, none and the new dark. A 2 here would mean that the note was
    // sent before that row had its list.
    EXPECT_EQ(darksWhenNoted, (std::vector<std::size_t>{3U, 3U})) << "the note came before the lists";

    // Rows built now read the remembered masters directly, which makes them the yardstick for the
    // refilled ones.
    const auto fresh = HandOffs().WorkflowStacksToMake("M31", false, {});
    ASSERT_EQ(fresh.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->Name(), fresh[i]->Name());
        EXPECT_EQ(ListsOf(*rows[i]), ListsOf(*fresh[i])) << rows[i]->Name().toStdString();
    }
    const auto ha = std::ranges::find_if(rows, [](const WorkflowMastersRow* row) { return row->Role() == 'H'; });
    ASSERT_NE(ha, rows.end());
    const auto flats = (*ha)->Options(MasterKind::Flat);
    // Both flats were remembered, but the list holds automatic, none and one file, so the OIII
    // flat was left out for this filter.
    ASSERT_EQ(flats.size(), 3U);
    EXPECT_EQ(flats[2].Path, (folder / "flat_Ha.fits").string()) << "the Ha row offers its own flat only";
}

// A refill asked for while another is under way overtakes it: the older lists never land, and what waited for the
// older one comes once the newer has landed.
TEST_F(WorkflowStacksToMakeTest, ANewerSearchOvertakesTheRefillOfAnOlderOne) {
    Scan({CameraLight("/d/h/1.fits", "Ha"), CameraLight("/d/h/2.fits", "Ha"), CameraLight("/d/h/3.fits", "Ha")});
    const std::filesystem::path darks = m_folders.Root() / "darks";
    const std::filesystem::path flats = m_folders.Root() / "flats";
    CameraMaster(darks / "dark_300s.fits", "Master Dark");
    CameraMaster(flats / "flat_Ha.fits", "Master Flat", "Ha");
    WorkflowMastersDialog dialog(&HandOffs(), HandOffs().WorkflowStacksToMake("M31", false, {}));
    WorkflowMastersRow& row = *dialog.RowList().at(0);

    dialog.FindInFolderPath(darks.string());
    m_services.RunBackground();
    m_services.RunPosted();
    // Must run before the flats are added: the older refill has then read a library without them,
    // and its lists are out of date when they come to land.
    m_services.RunBackground(); // the older refill has read the library (the darks alone)...
    m_services.HoldPosted();    // ...and its lists wait to land
    QString added;
    // Goes to the panel directly with its own callback, so this search's note ends up in added
    // while the dialog's note still belongs to the older search.
    HandOffs().AddWorkflowMasters({&row}, flats.string(), {}, [&](const QString& note) { added = note; });
    m_services.RunBackground();
    m_services.RunPosted(); // the flats remembered; the newer refill waits for the older one's end
    // Each landing replaces the four kinds' lists one after another.
    int replaced = 0;
    // Connected before the held jobs are released, so it counts every landing: four signals for
    // one refill, eight if the older lists landed as well.
    QObject::connect(&row, &WorkflowMastersRow::ListsChanged, [&] { ++replaced; });
    m_services.ReleaseHeld();
    m_services.Settle();
    EXPECT_EQ(replaced, static_cast<int>(AllMasterKinds.size())) << "the older lists landed too";
    // Automatic, none and one file. The newer refill read the library after both searches, so its
    // dark list and its flat list each hold their file.
    EXPECT_EQ(row.Options(MasterKind::Dark).size(), 3U);
    EXPECT_EQ(row.Options(MasterKind::Flat).size(), 3U);
    // Each note counts what its own search added, although both wait for the same final lists.
    EXPECT_EQ(dialog.Note(), "Added 1 master: 1 dark, 0 flat, 0 dark flat, 0 bias.");
    EXPECT_FALSE(dialog.Adding());
    EXPECT_EQ(added, "Added 1 master: 0 dark, 1 flat, 0 dark flat, 0 bias.");
}

} // namespace
} // namespace halvorn::app
