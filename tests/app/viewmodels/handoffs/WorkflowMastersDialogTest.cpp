#include "viewmodels/handoffs/WorkflowMastersDialog.h"

#include "viewmodels/handoffs/HandOffsPanel.h"

#include "../ScannedFixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace halvorn::app {
namespace {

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
    one.push_back(Row('C', true));
    EXPECT_EQ(WorkflowMastersDialog::IntroFor(Pointers(one)).toStdString(),
              std::string("The workflows start by stacking these filters.") + start +
                  " For a color camera, say what its filter is when the frames do not name it: a dual-band filter's "
                  "stack is split into Ha (or SII) and OIII.");
}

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
    ASSERT_EQ(answer.size(), 2U); // the O row is all automatic
    EXPECT_EQ(answer.at('H').Dark, ChosenMaster{});
    EXPECT_EQ(answer.at('E').Flat, ChosenMaster{.Path = "/m/Cflat"});
    EXPECT_FALSE(answer.contains('C'));

    WorkflowMastersDialog started(nullptr, {});
    QSignalSpy answered(&started, &WorkflowMastersDialog::Answered);
    started.Start();
    started.Cancel(); // after an answer nothing changes
    EXPECT_EQ(answered.count(), 1);
    ASSERT_TRUE(started.Result());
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
    EXPECT_EQ(WorkflowMastersDialog::FixedKindsOf(*row), (QStringList{"flat", "dark"}));
    row->SetBiasIndex(2);
    row->SetDarkFlatIndex(2);
    EXPECT_EQ(WorkflowMastersDialog::FixedKindsOf(*row), (QStringList{"flat", "dark", "dark flat", "bias"}));
}

class WorkflowStacksToMakeTest : public ScannedFixture {
protected:
    HandOffsPanel& HandOffs() { return *m_viewModel.HandOffs(); }
    static const WorkflowMastersRow* RowOf(const std::vector<std::unique_ptr<WorkflowMastersRow>>& rows, char role) {
        for (const auto& row : rows) {
            if (row->Role() == role) return row.get();
        }
        return nullptr;
    }
};

TEST_F(WorkflowStacksToMakeTest, EachFilterStillToStackGetsARowWithItsFramesAndLists) {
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
    EXPECT_EQ(ha->SetKey(), "M31|HA");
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
    EXPECT_EQ(row.FilterKeys(), (std::vector<std::pair<std::string, std::string>>{{"Veil", ""}}));
    // Left as detected, an unknown type is still stored; the frame set is remembered under the row's key.
    HandOffs().RememberFilterTypes({&row});
    ASSERT_NE(HandOffs().FilterTypes(), nullptr);
    EXPECT_EQ(HandOffs().FilterTypes()->Get("Veil", ""), CameraFilterType::Broadband);
    EXPECT_EQ(m_settings.WorkflowFrameSets.at(row.SetKey()), 0);
}

TEST_F(WorkflowStacksToMakeTest, ARememberedFrameSetAndStackAgainDecideTheRows) {
    Scan({ScannedLight("/d/h/1.fits", "M31", "Ha"), ScannedLight("/d/h/2.fits", "M31", "Ha"),
          ScannedLight("/d/h/3.fits", "M31", "Ha")});
    m_settings.WorkflowFrameSets["M31|HA"] = 1;
    auto rows = HandOffs().WorkflowStacksToMake("M31", true, {});
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows.front()->FrameSetIndex(), 1);
    EXPECT_TRUE(HandOffs().WorkflowStacksToMake("M42", false, {}).empty());
}

TEST_F(WorkflowStacksToMakeTest, TheDialogLooksNearTheLightsAndReportsWhatItAdded) {
    Scan({ScannedLight("/d/h/1.fits", "M31", "Ha"), ScannedLight("/d/h/2.fits", "M31", "Ha")});
    WorkflowMastersDialog dialog(&HandOffs(), HandOffs().WorkflowStacksToMake("M31", false, {}));
    ASSERT_EQ(dialog.RowObjects().size(), 1);
    dialog.Opened();
    EXPECT_EQ(dialog.Note(), "Looking for masters near the lights\u2026");
    m_services.Settle();
    EXPECT_EQ(dialog.Note(), ""); // nothing near made-up frames
    const std::filesystem::path notMaster = m_folders.Root() / "notes.fits";
    std::ofstream(notMaster) << "not a FITS file";
    QSignalSpy adding(&dialog, &WorkflowMastersDialog::AddingChanged);
    dialog.AddFilePaths({notMaster.string()});
    EXPECT_TRUE(dialog.Adding());
    EXPECT_EQ(dialog.Note(), "Reading the files\u2026");
    m_services.Settle();
    EXPECT_FALSE(dialog.Adding());
    EXPECT_EQ(adding.count(), 2);
    EXPECT_EQ(dialog.Note(), "None of these files is a master dark, flat, dark flat or bias.");
    const std::filesystem::path empty = m_folders.Root() / "masters";
    std::filesystem::create_directories(empty);
    dialog.FindInFolderPath(empty.string());
    EXPECT_EQ(dialog.Note().toStdString(), "Looking for masters in " + empty.string() + "\u2026");
    m_services.Settle();
    EXPECT_EQ(dialog.Note().toStdString(),
              "No master calibration frames found in " + empty.string() + " (0 files looked at).");
}

} // namespace
} // namespace halvorn::app
