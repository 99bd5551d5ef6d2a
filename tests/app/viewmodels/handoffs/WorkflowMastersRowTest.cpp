/*
 * Checks a single row of the masters dialog by itself: its starting frame set, its texts, the
 * limits on its indexes and what it hands back as the user's choice. Small builders make a plain
 * row, a color camera row and list entries. Most checks set an index, then read the derived values
 * and count the signals sent.
 */
#include "viewmodels/handoffs/WorkflowMastersRow.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// good and all are the sizes of the two frame sets, and set picks one of them: 0 for the good
// frames, 1 for good and rejected.
WorkflowMastersRow MonoRow(int good, int all, int set = 0) {
    return WorkflowMastersRow({.Role = 'H', .Name = "Ha", .GoodCount = good, .AllCount = all, .FrameSetIndex = set});
}

WorkflowMastersRow CameraRow(int type) {
    return WorkflowMastersRow({.Role = 'C', .Name = "L-eXtreme (color camera)", .GoodCount = 9, .AllCount = 9,
                               .HasTypeChoice = true, .TypeIndex = type});
}

MasterOption Automatic() {
    return {.Display = "Automatic: none found", .Automatic = true};
}

MasterOption File(const std::string& path) {
    return {.Path = path, .Display = QString::fromStdString(path)};
}

TEST(WorkflowMastersRow, TheStartingFrameSetTakesTheRejectedFramesOnlyWhenTheGoodOnesAreFew) {
    struct Case {
        std::optional<int> Remembered;
        int Good;
        int All;
        int Set;
    };
    // With nothing remembered, the rejected frames join in when fewer than five are good and the
    // total is at least twice that: 4 of 8 gives 1, but 4 of 7 and 5 of 25 give 0. A remembered
    // set wins over the counts and is clamped, so 7 becomes 1 and -1 becomes 0.
    for (const Case& c : {Case{std::nullopt, 3, 13, 1}, Case{std::nullopt, 5, 25, 0}, Case{std::nullopt, 0, 2, 1},
                          Case{std::nullopt, 4, 8, 1}, Case{std::nullopt, 4, 7, 0}, Case{std::nullopt, 1, 1, 0},
                          Case{0, 3, 13, 0}, Case{7, 20, 20, 1}, Case{-1, 0, 2, 0}}) {
        // -99 marks "nothing remembered" in the message, as -1 is itself a tested value.
        EXPECT_EQ(WorkflowMastersRow::StartingFrameSet(c.Remembered, c.Good, c.All), c.Set)
            << c.Remembered.value_or(-99) << " " << c.Good << "/" << c.All;
    }
}

TEST(WorkflowMastersRow, TheAutomaticTextSaysWhatEachNightGets) {
    using Nights = std::vector<std::optional<std::string>>;
    struct Case {
        Nights Nightly;
        const char* Text;
    };
    // The text depends on the distinct files. Two nights with the same dark show its bare name,
    // while a file on one night and none on the other still reads as each night's own, counting 1.
    for (const Case& c : {Case{{}, "Automatic: none found"}, Case{{std::nullopt, std::nullopt}, "Automatic: none found"},
                          Case{{"/m/dark_300.fits"}, "Automatic: dark_300.fits"},
                          Case{{"/m/dark_300.fits", "/m/dark_300.fits"}, "Automatic: dark_300.fits"},
                          Case{{"/m/a.fits", "/m/b.fits"}, "Automatic: each night's own (2 files)"},
                          Case{{"/m/a.fits", std::nullopt}, "Automatic: each night's own (1 files)"}}) {
        EXPECT_EQ(WorkflowMastersRow::AutomaticText(c.Nightly).toStdString(), c.Text);
    }
}

TEST(WorkflowMastersRow, TheFrameSetIsClampedAndItsWarningFollowsAtOnce) {
    WorkflowMastersRow row = MonoRow(4, 5);
    EXPECT_TRUE(row.HasFrameChoice());
    EXPECT_EQ(row.FrameSetNames(), (QStringList{"Good frames (4)", "Good and rejected (5)"}));
    EXPECT_EQ(row.FrameWarning(), "Only 4 frames: satellite trails and other outliers cannot be taken out.");
    QSignalSpy index(&row, &WorkflowMastersRow::FrameSetIndexChanged);
    QSignalSpy warning(&row, &WorkflowMastersRow::FrameWarningChanged);
    row.SetFrameSetIndex(7);
    EXPECT_EQ(row.FrameSetIndex(), 1);
    EXPECT_FALSE(row.HasFrameWarning()); // 5 frames are enough
    // Unlike the master indexes, the frame set signals even when its value stays the same, hence
    // two signals for two calls.
    row.SetFrameSetIndex(1);              // the same set notifies again
    EXPECT_EQ(index.count(), 2);
    EXPECT_EQ(warning.count(), 2);
    row.SetFrameSetIndex(-1);
    EXPECT_EQ(row.FrameSetIndex(), 0);
    EXPECT_TRUE(row.HasFrameWarning());
    EXPECT_FALSE(MonoRow(6, 6).HasFrameChoice());
    // The constructor clamps as the setter does, so a row cannot start with an index outside the
    // two sets.
    EXPECT_EQ(WorkflowMastersRow({.FrameSetIndex = 3}).FrameSetIndex(), 1);
}

TEST(WorkflowMastersRow, AColourCameraRowIsHandedBackUnderItsChosenFilterType) {
    struct Case {
        int Type;
        int Stored;
        char Role;
    };
    // Type 0 keeps the letter C, 1 gives D and 2 gives E. Out of range values are clamped: 5 is
    // stored as 2, -3 as 0. One signal is sent each time, even for 0 on a row that is already at
    // 0.
    for (const Case& c : {Case{0, 0, 'C'}, Case{1, 1, 'D'}, Case{2, 2, 'E'}, Case{5, 2, 'E'}, Case{-3, 0, 'C'}}) {
        WorkflowMastersRow row = CameraRow(0);
        QSignalSpy changed(&row, &WorkflowMastersRow::TypeIndexChanged);
        row.SetTypeIndex(c.Type);
        EXPECT_EQ(row.TypeIndex(), c.Stored);
        EXPECT_EQ(row.EffectiveRole(), c.Role);
        EXPECT_EQ(changed.count(), 1);
    }
    EXPECT_EQ(MonoRow(9, 9).EffectiveRole(), 'H');
    EXPECT_EQ(WorkflowMastersRow::TypeNames().size(), 3);
}

TEST(WorkflowMastersRow, OnlyExplicitChoicesAreHandedBackAndNoneIsNoMaster) {
    WorkflowMastersRow row = MonoRow(9, 9);
    for (MasterKind kind : AllMasterKinds) {
        row.SetOptions(kind, {Automatic(), MasterOption::None(), File("/m/" + std::string(MasterKindWords(kind)))}, 0);
    }
    // With each kind on automatic there is no choice to hand back, so the whole optional is empty.
    EXPECT_EQ(row.Chosen(), std::nullopt);
    QSignalSpy choice(&row, &WorkflowMastersRow::ChoiceChanged);
    row.SetDarkIndex(0); // already chosen
    EXPECT_EQ(choice.count(), 0);
    row.SetBiasIndex(1);
    row.SetFlatIndex(2);
    row.SetDarkFlatIndex(9); // outside the list
    // One signal each for the bias and the flat. Index 9 is ignored, not clamped to the last
    // entry, so the dark flat stays automatic.
    EXPECT_EQ(choice.count(), 2);
    const auto chosen = row.Chosen();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->Dark, std::nullopt);
    // Choosing none gives an engaged but empty ChosenMaster, whereas the automatic dark above is
    // nullopt.
    EXPECT_EQ(chosen->Bias, ChosenMaster{});
    EXPECT_EQ(chosen->Flat, ChosenMaster{.Path = "/m/flat"});
    EXPECT_EQ(chosen->DarkFlat, std::nullopt);
    EXPECT_TRUE(row.PickPath(MasterKind::Dark, "/m/dark"));
    EXPECT_FALSE(row.PickPath(MasterKind::Dark, "/m/other"));
    // The failed pick left the earlier one in place: a path that is not in the list changes
    // nothing.
    EXPECT_EQ(row.Chosen()->Dark, ChosenMaster{.Path = "/m/dark"});
}

} // namespace
} // namespace halvorn::app
