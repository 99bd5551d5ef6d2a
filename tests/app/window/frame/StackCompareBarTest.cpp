/*
 * Tests how two stored stacks of one session are compared in the real window: by blinking, by a
 * split with a draggable divider, by their difference, by bars and by a measured table. SetUp
 * writes two synthetic stacks, stores them as sets 0 and 1 and returns with set 0 on screen and
 * both ready to compare. The tests then act through clicks, simulated mouse events or the view
 * model and check that the window's items agree with it. Loading, measuring and layout finish
 * later than the call that starts them, so a wait or a round of events comes before most readings.
 */
#include "../ClickPoint.h"
#include "../WindowFixture.h"

#include "pictures/FitsWriter.h"
#include "stores/StackStore.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/edit/EditPanel.h"
#include "viewmodels/preview/PreviewPanel.h"
#include "viewmodels/stack/ComparePanel.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StackStatsPanel.h"
#include "viewmodels/stack/StoredStacks.h"

#include <QColor>
#include <QQmlProperty>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace halvorn::app {
namespace {

using testing::WindowFixture;
using namespace std::chrono;

// The viewer tool bar's comparison of two stored stacks of the selected frame's session, in the real window.
class StackCompareBarTest : public WindowFixture {
protected:
    void SetUp() override {
        ScanFrames();
        FrameRow* row = ViewModel().Frames()->ShownRows().Items().front();
        ViewModel().Frames()->SetSelectedRow(row);
        ASSERT_TRUE(WaitFor([this] { return !ViewModel().Preview()->HeroDisplay().isNull(); }));
        // Both stacks must be in the store before set "0" is selected further down, since the
        // comparison needs a pair.
        StackStore* store = ViewModel().Entries()->Stacks();
        ASSERT_NE(store, nullptr);
        for (int set : {0, 1}) {
            const std::filesystem::path path = m_dir.Path() / ("set" + std::to_string(set) + ".fits");
            std::vector<FloatBuffer> planes{FloatBuffer(64 * 64)};
            // Fixed seeds, 1 for set 0 and 2 for set 1, repeat the same noise in every run on one
            // platform, yet give the two stacks different noise.
            std::mt19937 random(static_cast<unsigned>(set + 1));
            std::normal_distribution<float> noise(0.0f, 5.0f);
            for (std::size_t i = 0; i < planes[0].size(); ++i) {
                // A ramp along each row, with the second stack 4 % brighter: before noise, set 0
                // runs from 1000 in column 0 to 1000 × (1 + 63/64) = 1984.4 in column 63, set 1
                // from 1040 to 2063.8. The stacks therefore differ in level as well as in noise,
                // which gives the difference and the bars something to show.
                planes[0][i] = (1000.0f + 40.0f * static_cast<float>(set)) * (1.0f + static_cast<float>(i % 64) / 64.0f) +
                               noise(random);
            }
            FitsWriter::WritePlanes(path, planes, 64, 64);
            // The set number is part of the key, so the second stack does not replace the first.
            // The frame counts differ too, 4 and 5.
            store->Put({.Key = StackEntries::StackKey(*row->Session(), set),
                        .Path = path.string(),
                        .Frames = 4 + set,
                        .Created = floor<seconds>(system_clock::now())});
        }
        // The floating histogram opens with the window and, in the test window's narrow viewer, lies over the
        // right end of the compare group.
        ViewModel().Preview()->SetDisplayPanelOpen(false);
        ViewModel().Stored()->SelectStackSet(QStringLiteral("0"));
        ASSERT_TRUE(WaitFor([this] { return ViewModel().ShownStack()->StackShown(); }));
        // The tabs and the blink pair come from the pool.
        ASSERT_TRUE(WaitFor([this] { return ViewModel().Stored()->CanBlinkStacks(); }));
        QCoreApplication::processEvents();
    }

    // Reads the button's own state in the window, not the view model's, so a broken binding
    // between the two shows up.
    bool Checked(const char* name) const { return QQmlProperty::read(Item(name), "checked").toBool(); }

    halvorn::testing::TempDir m_dir;
};

TEST_F(StackCompareBarTest, TheTogglesFollowTheComparisonAndExcludeEachOther) {
    QQuickItem* group = Item("StackCompareGroup");
    ASSERT_TRUE(group->isVisible()) << "two stacks of the session are stored";
    ComparePanel& compare = *ViewModel().Compare();

    Click(Item("StackBlinkToggle"));
    ASSERT_TRUE(WaitFor([&] { return compare.StackBlinking(); })) << ViewModel().StatusBar()->Status().toStdString();
    EXPECT_TRUE(Checked("StackBlinkToggle"));
    // Set 0 was on screen at the start, so seeing set 1 proves that the blink timer has fired at
    // least once.
    ASSERT_TRUE(WaitFor([this] { return ViewModel().ShownStack()->ShownStackSet() == 1; }))
        << "the timer shows B";

    // The view model's toggles from here on: the tool tip of the button just clicked lies over its neighbours.
    compare.ToggleStackDiff();
    // Checked without a wait: asking for the difference must end the blinking at once, while the
    // difference picture itself may take longer.
    EXPECT_FALSE(compare.StackBlinking());
    ASSERT_TRUE(WaitFor([&] { return compare.StackDiffShown(); })) << ViewModel().StatusBar()->Status().toStdString();
    EXPECT_TRUE(Checked("StackDiffToggle"));
    EXPECT_FALSE(Checked("StackBlinkToggle"));
    // Equal cache keys mean that both QImages share the same data, so the viewer shows the
    // difference picture itself and not a copy with altered pixels.
    EXPECT_EQ(QQmlProperty::read(Item("HeroImage"), "image").value<QImage>().cacheKey(),
              compare.DifferencePicture().cacheKey());

    compare.ToggleStackSplit();
    ASSERT_TRUE(WaitFor([&] { return compare.StackSplitVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(Checked("StackDiffToggle"));
    EXPECT_TRUE(Checked("StackSliderToggle"));
    EXPECT_TRUE(Item("StackSplitView")->isVisible());
    // Set 0 is side A and lies left of the divider until the pair is swapped.
    EXPECT_EQ(QQmlProperty::read(Item("StackSplitLeftText"), "text").toString(), "GOOD FRAMES");

    ViewModel().Stored()->SwapBlinkPair();
    QCoreApplication::processEvents();
    // Side A's box now stands on its second entry, the stack that was B before the swap.
    EXPECT_EQ(QQmlProperty::read(Item("StackABox"), "currentIndex").toInt(), 1);
    compare.ToggleStackSplit();
    QCoreApplication::processEvents();
    EXPECT_FALSE(compare.StackSplitVisible());
    EXPECT_FALSE(Item("StackSplitView")->isVisible());
}

// The split divider is grabbed by its round handle and dragged across the picture; the stacks' names ride beside
// it in their boxes and are left out where they would not fit.
TEST_F(StackCompareBarTest, TheSplitDividerIsDraggedByItsHandle) {
    ComparePanel& compare = *ViewModel().Compare();
    compare.ToggleStackSplit();
    ASSERT_TRUE(WaitFor([&] { return compare.StackSplitVisible() && Item("StackSplitView")->isVisible(); }));
    QCoreApplication::processEvents();
    QQuickItem* split = Item("StackSplitView");
    QQuickItem* handle = Item("StackSplitHandle");
    QQuickItem* divider = Item("StackSplitDivider");
    QQuickItem* shadow = Item("StackSplitShadow");
    // Works in scene coordinates, so items with different parents can be compared. It measures
    // anew at each call, which lets the same lambda check the divider before and after a drag.
    const auto middleOf = [](QQuickItem* item) { return item->mapToScene({item->width() / 2, item->height() / 2}); };
    EXPECT_EQ(handle->width(), 28);
    EXPECT_EQ(handle->property("radius").toDouble(), 14) << "round";
    EXPECT_NEAR(middleOf(handle).y(), middleOf(split).y(), 0.5) << "at half height";
    EXPECT_NEAR(middleOf(handle).x(), middleOf(divider).x(), 0.5);
    EXPECT_GT(shadow->width(), divider->width()) << "the dark shadow under the white line";
    EXPECT_TRUE(Item("StackSplitChevrons")->isVisible());
    QQuickItem* left = Item("StackSplitLeftText");
    QQuickItem* right = Item("StackSplitRightText");
    ASSERT_TRUE(left->isVisible());
    ASSERT_TRUE(right->isVisible());
    // Measured from the name's right edge, since this box grows away from the divider; the
    // right-hand name is measured from its left edge.
    EXPECT_NEAR(left->mapToScene({left->width(), 0}).x(), middleOf(divider).x() - 10, 0.5) << "boxed 10 left of it";
    EXPECT_NEAR(right->mapToScene({0, 0}).x(), middleOf(divider).x() + 10, 0.5) << "and 10 right of it";
    // Below the tool bar, which wraps onto several lines in the test window's viewer.
    QQuickItem* bar = Item("ViewerToolBar");
    // The lower of two limits wins: 44 below the picture pane's top, or 9 below the tool bar's
    // bottom. With both starting at scene y 0 and no scaling, a bar 30 high gives max(44, 39) =
    // 44, and a wrapped one 80 high gives max(44, 89) = 89.
    EXPECT_EQ(left->mapToScene({0, 0}).y(), std::max(Item("HeroPicturePane")->mapToScene({0, 44}).y(),
                                                      bar->mapToScene({0, bar->height() + 8}).y() + 1));

    // A drag of the handle 60 to the left moves the divider with the pointer.
    const double before = compare.StackSplitPosition();
    // Rounded to whole pixels, as mouse events take a QPoint; the tolerance of 1.0 on the
    // divider's place below leaves room for that.
    const QPoint grab = middleOf(handle).toPoint();
    QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, grab);
    // Six moves of 10 make up the 60, and the release comes at the last move's point, so it adds
    // no movement of its own.
    for (int step = 1; step <= 6; ++step) {
        QTest::mouseMove(&Window(), grab - QPoint(10 * step, 0));
    }
    QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier, grab - QPoint(60, 0));
    EXPECT_LT(compare.StackSplitPosition(), before);
    EXPECT_NEAR(middleOf(divider).x(), grab.x() - 60, 1.0) << "the divider follows the pointer";

    // Dragged to the picture's left edge, the left name has no room and is left out; the right one stays.
    const QPoint now = middleOf(handle).toPoint();
    QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, now);
    // The pointer goes to the window's left edge, which may lie beyond the picture's. The position
    // must then stop at exactly 0 and not turn negative.
    QTest::mouseMove(&Window(), QPoint(0, now.y()));
    QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier, QPoint(0, now.y()));
    EXPECT_EQ(compare.StackSplitPosition(), 0);
    EXPECT_FALSE(left->isVisible());
    EXPECT_TRUE(right->isVisible());
}

// The comparison bars tick the best stack of each quantity, bright, on an empty track.
TEST_F(StackCompareBarTest, TheComparisonBarsTickTheBestStack) {
    ASSERT_TRUE(WaitFor([&] { return !ViewModel().StackStats()->StackStatsBusy(); }));
    ASSERT_TRUE(WaitFor([&] { return Item("StackBars")->isVisible(); }));
    QCoreApplication::processEvents();
    const auto& groups = ViewModel().StackStats()->StackBarGroups();
    ASSERT_FALSE(groups.empty());
    const QList<QQuickItem*> rows = Items("StackBarRow");
    const QList<QQuickItem*> values = Items("StackBarValue");
    const QList<QQuickItem*> tracks = Items("StackBarTrack");
    // Counts on across the groups, because the rows come as one flat list in the order of the
    // groups. After a first group of three bars, the second group's first bar is row 3.
    std::size_t shown = 0;
    for (const auto& group : groups) {
        // Runs parallel to group.Bars: best[i] tells whether bar i gets the tick and the bright
        // colour.
        const std::vector<bool> best = StackStatsPanel::BestBars(group);
        for (std::size_t i = 0; i < group.Bars.size(); ++i, ++shown) {
            // Stops before the lists are indexed past the last row.
            ASSERT_LT(shown, static_cast<std::size_t>(rows.size()));
            const QString text = QQmlProperty::read(values[static_cast<qsizetype>(shown)], "text").toString();
            EXPECT_EQ(text, (best[i] ? QStringLiteral("✓ ") : QString()) + group.Bars[i].Text) << group.Name.toStdString();
            EXPECT_EQ(QQmlProperty::read(values[static_cast<qsizetype>(shown)], "color").value<QColor>(),
                      best[i] ? QColor(0xE6, 0xED, 0xF3) : QColor(0x8B, 0x94, 0x9E));
            EXPECT_EQ(QQmlProperty::read(tracks[static_cast<qsizetype>(shown)], "color").value<QColor>(),
                      QColor(0x1A, 0x20, 0x2A));
        }
        // A group may go without a tick only if all its values are equal: adjacent_find looks for
        // two neighbours that differ and returns end() when there are none. For 2, 2, 2 it finds
        // nothing and no tick is needed; for 2, 2, 3 it stops at the second value, so one bar must
        // be ticked.
        EXPECT_TRUE(std::ranges::any_of(best, [](bool b) { return b; }) ||
                    std::ranges::adjacent_find(group.Bars, [](const auto& a, const auto& b) { return a.Value != b.Value; }) ==
                        group.Bars.end())
            << group.Name.toStdString() << ": a group of different values ticks its best";
    }
    // The loop proves that each bar has a row; equal counts prove that no row is left over.
    EXPECT_EQ(shown, static_cast<std::size_t>(rows.size()));
}

TEST_F(StackCompareBarTest, TheDifferenceIsBadgedAndExplainedInPlaceOfTheStatistics) {
    ComparePanel& compare = *ViewModel().Compare();
    ShownStackPanel& shown = *ViewModel().ShownStack();
    const auto text = [this](const char* name) { return QQmlProperty::read(Item(name), "text").toString(); };
    ASSERT_TRUE(WaitFor([&] { return !ViewModel().StackStats()->StackStatsBusy(); }));
    // The section names the stack as the frame header does: its caption, badge, title and the bars' caption; the
    // statistics have no heading of their own.
    const auto shownItem = [this](const char* name) { return Item(name)->isVisible(); };
    EXPECT_EQ(text("InspectorStackCaption"), "STACK");
    EXPECT_TRUE(shownItem("InspectorStackBadge"));
    // Colours and texts are compared with the panel's own values, so a new palette or wording
    // there needs no change here.
    EXPECT_EQ(QQmlProperty::read(Item("InspectorStackBadge"), "color").value<QColor>(), shown.ShownStackSoft());
    EXPECT_EQ(QQmlProperty::read(Item("InspectorStackBadge"), "border.color").value<QColor>(), shown.ShownStackAccent());
    EXPECT_EQ(text("InspectorStackTitle"), shown.ShownStackTitle());
    EXPECT_TRUE(text("InspectorStackTitle").startsWith("Stack · "));
    EXPECT_EQ(text("InspectorStackDetail"), shown.ShownStackDetail());
    EXPECT_EQ(shownItem("InspectorStackDetail"), !shown.ShownStackDetail().isEmpty());
    EXPECT_FALSE(shownItem("StackStatsHeading"));
    ASSERT_TRUE(WaitFor([&] { return shownItem("StackBars"); }));
    EXPECT_EQ(text("AllStacksCaption"), "ALL STACKS");

    compare.ToggleStackDiff();
    ASSERT_TRUE(WaitFor([&] { return compare.StackDiffShown(); })) << ViewModel().StatusBar()->Status().toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.ShownStackBadge(), "DIFFERENCE");
    // The sign between the names is U+2212, the true minus, so a plain hyphen would not match.
    EXPECT_EQ(shown.ShownStackTag(), QString::fromUtf8("DIFFERENCE · ALL \u2212 GOOD"));
    EXPECT_EQ(shown.ShownStackAccent(), shown.Accent(3)) << "the colour pictures' blue, not the good frames' green";
    EXPECT_EQ(text("StackStatsHeading"), "DIFFERENCE");
    EXPECT_TRUE(shownItem("StackStatsHeading"));
    EXPECT_EQ(text("StackStatsNoteText"), compare.DifferenceNote());
    // Rows that exist but are hidden pass, and so does an empty list; what counts is that none can
    // be seen beside the note.
    EXPECT_TRUE(std::ranges::none_of(Items("StackStatRow"), [](QQuickItem* row) { return row->isVisible(); }));
    EXPECT_FALSE(Item("StackBars")->isVisible());
    EXPECT_FALSE(ViewModel().Edit()->CanEdit()) << "the difference is no picture to edit";

    // A second toggle leaves the difference and brings back the stack shown before it, with its
    // badge, its accent and the right to edit.
    compare.ToggleStackDiff();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.ShownStackBadge(), "GOOD FRAMES");
    EXPECT_EQ(shown.ShownStackAccent(), shown.Accent(0));
    EXPECT_TRUE(ViewModel().Edit()->CanEdit());
    // The statistics may be measured again after the return, so they are read when that work has
    // ended.
    ASSERT_TRUE(WaitFor([&] { return !ViewModel().StackStats()->StackStatsBusy(); }));
    EXPECT_FALSE(shownItem("StackStatsHeading"));
    EXPECT_EQ(QQmlProperty::read(Item("InspectorStackBadge"), "color").value<QColor>(), shown.ShownStackSoft());
    EXPECT_FALSE(ViewModel().StackStats()->StackStats().empty());
}

TEST_F(StackCompareBarTest, TheStacksButtonListsTheSessionsStacksAndShowsOne) {
    Click(Item("StacksButton"));
    // Both conditions are needed: the menu can be open while its list is still being gathered, and
    // the heading's count would then be early.
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().StacksList()->IsListing() && Item("StacksMenu")->isVisible(); }));
    QCoreApplication::processEvents();
    // Brought into the heading's form: a target of " m 94 " gives "STACKS · M 94 · 2". A target of
    // blanks alone counts as none.
    const QString target = ViewModel().Frames()->SelectedRow()->Session()->Target().trimmed().toUpper();
    // Frames without a target list every stack; the target's own otherwise.
    EXPECT_EQ(QQmlProperty::read(Item("StacksMenuHeading"), "text").toString(),
              target.isEmpty() ? QStringLiteral("ALL STACKS · 2") : "STACKS · " + target + " · 2");
    const QList<QQuickItem*> segments = Items("StacksMenuSegment");
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(QQmlProperty::read(segments[0], "text").toString(), "Good");
    EXPECT_TRUE(QQmlProperty::read(segments[0], "checked").toBool()) << "the good stack is on screen";
    EXPECT_FALSE(QQmlProperty::read(segments[1], "checked").toBool());
    EXPECT_TRUE(Item("StacksMenuCompare")->isVisible());

    // Set 0 is on screen, so the second segment is the one whose click changes something.
    Click(segments[1]);
    ASSERT_TRUE(WaitFor([this] { return ViewModel().ShownStack()->ShownStackSet() == 1; }));
    EXPECT_FALSE(ViewModel().StacksList()->IsOpen()) << "a segment closes the pop-up";
}

TEST_F(StackCompareBarTest, TheStackCardMeasuresTheSessionsStacksIntoATable) {
    ViewModel().Stack()->OpenStack(0);
    ASSERT_TRUE(WaitFor([this] { return ViewModel().Stack()->StackVisible(); }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(Item("CompareStacksButton")->isVisible()) << "two stacks of the session are stored";
    EXPECT_FALSE(Item("StackComparisonText")->isVisible());
    Click(Item("CompareStacksButton"));
    ComparePanel& compare = *ViewModel().Compare();
    // Not comparing is also true before the work has begun, so the wait asks for a result as well.
    ASSERT_TRUE(WaitFor([&] { return !compare.IsComparingStacks() && compare.HasStackComparison(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(Item("StackComparisonText")->isVisible());
    EXPECT_EQ(QQmlProperty::read(Item("StackComparisonText"), "text").toString(), compare.StackComparison());
    // A failure is reported through the same text, which the equality above would accept; this
    // tells a table from an error message.
    EXPECT_FALSE(compare.StackComparison().startsWith("Could not")) << compare.StackComparison().toStdString();
}

// The stacks' names beside the divider stay below the viewer's tool bar, also where a narrow viewer wraps its
// buttons onto more lines.
TEST_F(StackCompareBarTest, TheSplitNamesLieBelowTheToolBarAtEveryWidth) {
    ComparePanel& compare = *ViewModel().Compare();
    compare.ToggleStackSplit();
    ASSERT_TRUE(WaitFor([&] { return compare.StackSplitVisible() && Item("StackSplitView")->isVisible(); }));
    QQuickItem* bar = Item("ViewerToolBar");
    QQuickItem* viewer = Item("HeroViewport");
    // From wide to narrow, so the tool bar has to wrap anew as the window shrinks under an open
    // split.
    for (const int width : {1600, 1100, 900}) {
        Window().resize(width, 900);
        ASSERT_TRUE(WaitFor([&] { return Window().width() == width; })) << width;
        // The bar's height changes with the wrapping, so its bottom edge is measured after it has
        // come to rest.
        ASSERT_TRUE(halvorn::testing::StandsStill(*bar)) << width;
        QCoreApplication::processEvents();
        const double barBottom = bar->mapToScene({0, bar->height()}).y();
        // The lowest bottom edge counted as a single line, 36 below the bar's top. With the top at
        // 50 that is 86, and a bar ending at 120 has wrapped.
        const double oneLine = bar->mapToScene({0, 0}).y() + 36;
        bool shown = false;
        for (const char* name : {"StackSplitLeftText", "StackSplitRightText"}) {
            QQuickItem* label = Item(name);
            // A name without room beside the divider is hidden and has no place to check; the flag
            // below makes sure that at least one of the two was checked at this width.
            if (!label->isVisible()) {
                continue;
            }
            shown = true;
            EXPECT_GE(label->mapToScene({0, 0}).y(), barBottom + 4)
                << name << " at a viewer " << viewer->width() << " wide, the bar " << bar->height() << " high";
        }
        EXPECT_TRUE(shown) << "a name shows beside the divider at " << width;
        // Without this the test could pass with a bar of one line at all three widths and never
        // meet the case it is about.
        if (width == 900) {
            EXPECT_GT(barBottom, oneLine) << "the bar wraps in the narrowest viewer, as the check needs";
        }
    }
}

} // namespace
} // namespace halvorn::app
