/*
 * Drives the application's real window and checks the inspector column, with the viewer and
 * summary parts beside it, by comparing the QML items found by name with the view models. SetUp
 * scans the frames, so a row can be selected at once. Tests change state through a view model, a
 * key, a click or the controller, run the event loop so that the items catch up, and then read
 * visibility, size and text. A picture arrives later than the selection that asks for it, so tests
 * that depend on one wait for it before they measure or click.
 */
#include "../WindowFixture.h"

#include <QQmlProperty>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using testing::WindowFixture;

// The inspector column in the real window over the scanned frames.
class DetailsWindowTest : public WindowFixture {
protected:
    void SetUp() override { ScanFrames(); }
    // Looks at the first item of that name only. A name with no items counts as not shown, so an
    // EXPECT_FALSE on this holds both for a hidden item and for one that was never created.
    bool Shown(const char* name) const {
        const auto items = Items(QString::fromLatin1(name));
        return !items.isEmpty() && items.front()->isVisible();
    }
    // Takes an index into the rows as the list shows them, not into all scanned rows. The events
    // are run here so that callers can read the items straight away.
    void SelectIndex(int index) const {
        ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().Items().at(index));
        QCoreApplication::processEvents();
    }
    // Clicks a button once the workspace has laid it out again: folding or unfolding changes the panes' widths,
    // and a click aimed before that lands where the button is not yet.
    void ClickPlaced(const char* name) const {
        QQuickItem* item = Item(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(WaitFor([&] {
            // The place is mapped afresh on each poll, because the panes may still be moving. Both
            // edges must lie inside the window's width.
            const QRectF place = item->mapRectToScene(item->boundingRect());
            return item->isVisible() && place.left() >= 0 && place.right() <= Window().width();
        }, std::chrono::seconds(5)));
        Click(item);
    }
    // Gives the texts in the order in which Items returns them; callers rely on that when they
    // compare by position.
    QStringList Texts(const char* name) const {
        QStringList texts;
        for (QQuickItem* item : Items(QString::fromLatin1(name))) {
            texts << QQmlProperty::read(item, "text").toString();
        }
        return texts;
    }
};

// A row of the visibility table: the view, whether the inspector is folded and whether a frame is selected.
struct Visibility {
    const char* Name;
    const char* View;
    bool Folded;
    bool Selected;
    // Dock and Strip are both false in the summary view, where the inspector has no place at all.
    bool Dock;
    bool Strip;
    bool FrameName; // the FRAME group's name under the caption
    bool EmptyHint;
    bool File;
};

// GoogleTest finds this by its name and prints the row's name in a failure, instead of the
// struct's bytes.
void PrintTo(const Visibility& row, std::ostream* out) {
    *out << row.Name;
}

class InspectorVisibility : public DetailsWindowTest, public ::testing::WithParamInterface<Visibility> {};

TEST_P(InspectorVisibility, ShowsWhatTheViewAndTheSelectionCallFor) {
    const auto& row = GetParam();
    if (row.Folded) {
        // This toggles the fold rather than setting it, so the row means what it says only because
        // the inspector starts unfolded.
        ViewModel().Inspector()->ToggleInspectorCommand()->Run();
    }
    ViewModel().Frames()->SetView(QString::fromLatin1(row.View));
    ViewModel().Frames()->SetSelectedRow(row.Selected ? ViewModel().Frames()->ShownRows().Items().front() : nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown("InspectorDock"), row.Dock);
    EXPECT_EQ(Shown("InspectorSplitter"), row.Dock) << "the splitter goes with the dock";
    EXPECT_EQ(Shown("InspectorStrip"), row.Strip);
    EXPECT_FALSE(Shown("InspectorDock") && Shown("InspectorStrip")) << "never both";
    // The sections are checked only while the dock is open. In the folded and summary rows the
    // last three columns are therefore not compared.
    if (row.Dock) {
        EXPECT_EQ(Shown("InspectorFrameName"), row.FrameName);
        EXPECT_EQ(Shown("InspectorEmptyHint"), row.EmptyHint);
        EXPECT_EQ(Shown("FileSection"), row.File);
        EXPECT_EQ(Shown("MeasurementsSection"), row.File) << "the scan measured every frame";
        EXPECT_TRUE(Shown("ActionsSection"));
    }
}

// The flags follow the struct's order. Apart from the view, single_selected and sheet_selected
// differ only in FrameName: with the same frame selected, the name is expected in the grid and not
// in the single view.
INSTANTIATE_TEST_SUITE_P(
    Views, InspectorVisibility,
    ::testing::Values(Visibility{"single_selected", "single", false, true, true, false, false, false, true},
                      Visibility{"single_nothing", "single", false, false, true, false, false, true, false},
                      Visibility{"sheet_selected", "grid", false, true, true, false, true, false, true},
                      Visibility{"table_nothing", "table", false, false, true, false, false, true, false},
                      Visibility{"single_folded", "single", true, true, false, true, false, false, false},
                      Visibility{"summary_open", "summary", false, true, false, false, false, false, false},
                      Visibility{"summary_folded", "summary", true, true, false, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DetailsWindowTest, ListsTheFileFactsAndMeasurementsInOrder) {
    SelectIndex(0);
    const QStringList facts = Texts("FileFactValue");
    // The size is asserted first, because the fixed indexes below are valid only in a list of this
    // length.
    ASSERT_EQ(facts.size(), 8);
    const FrameRow& row = *ViewModel().Frames()->SelectedRow();
    EXPECT_EQ(facts[0], row.Object());
    EXPECT_EQ(facts[1], row.Camera());
    EXPECT_EQ(facts[3], row.Dimensions());
    EXPECT_EQ(facts[5], row.ExposureText());
    const QStringList measured = Texts("MeasurementValue");
    ASSERT_EQ(measured.size(), 11);
    EXPECT_EQ(measured[0], row.TrailPercent());
    EXPECT_EQ(measured[3], QString::number(row.Stars()));
    EXPECT_EQ(measured[10], row.SessionSize());
    EXPECT_FALSE(Shown("NotMeasuredHint"));
}

TEST_F(DetailsWindowTest, TheFoldKeyAndButtonsSwitchDockAndStripAndTheFoldIsKept) {
    ASSERT_TRUE(Shown("InspectorDock"));
    Click(Item("HeroViewport")); // the keys go to the view, not to the folder box
    Key(Qt::Key_BracketRight);
    EXPECT_TRUE(Shown("InspectorStrip"));
    ClickPlaced("InspectorUnfoldButton");
    EXPECT_TRUE(Shown("InspectorDock"));
    ClickPlaced("InspectorFoldButton");
    EXPECT_TRUE(Shown("InspectorStrip"));
    CloseWindow();
    // No key or click comes between reopening and the check, so the strip can only come from the
    // kept fold.
    OpenWindow();
    EXPECT_TRUE(Shown("InspectorStrip")) << "the fold survives a restart";
    EXPECT_FALSE(Shown("InspectorDock"));
}

TEST_F(DetailsWindowTest, TheSplitterWidensTheDockWithinItsLimits) {
    QQuickItem* splitter = Item("InspectorSplitter");
    const QPointF centre = splitter->mapToScene(QPointF(splitter->width() / 2, splitter->height() / 2));
    Controller().PressInspectorSplitter(centre.x());
    Controller().MoveSplitter(centre.x() - 50);
    // The expected 342 is 50 more than a width of 292 at the press. At the same rate the next two
    // moves would lead to 2292 and -1708, far past the limits of 640 and 240.
    EXPECT_EQ(ViewModel().Inspector()->InspectorWidth(), 342) << "dragging left widens";
    Controller().MoveSplitter(centre.x() - 2000);
    EXPECT_EQ(ViewModel().Inspector()->InspectorWidth(), 640);
    Controller().MoveSplitter(centre.x() + 2000);
    EXPECT_EQ(ViewModel().Inspector()->InspectorWidth(), 240);
    Controller().EndSplitterDrag();
    QCoreApplication::processEvents();
    EXPECT_EQ(Item("InspectorDock")->width(), 240);
}

TEST_F(DetailsWindowTest, TheMoveActionsOpenTheMoveCard) {
    SelectIndex(0);
    QQuickItem* rejected = Item("MoveRejectedAction");
    ASSERT_TRUE(rejected->isVisible());
    EXPECT_EQ(QQmlProperty::read(rejected, "enabled").toBool(), ViewModel().Frames()->HasRejected());
    // Emitting the signal by hand does not look at whether the action is enabled, so a rejected
    // frame is made sure of first.
    ASSERT_TRUE(ViewModel().Frames()->HasRejected()) << "the trailed frames are rejected";
    // The actions close the inspector's scrolled column, below the window's edge here: clicked as a key would.
    QMetaObject::invokeMethod(rejected, "clicked");
    ASSERT_TRUE(ViewModel().Move()->IsMoveVisible());
    EXPECT_EQ(Texts("MoveTitle").value(0), ViewModel().Move()->MoveTitle());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(ViewModel().Move()->IsMoveVisible());
}

TEST_F(DetailsWindowTest, ActualSizeShowsTheFramesFullSize) {
    SelectIndex(0);
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().Preview()->HeroDisplay().isNull(); }));
    // A frame smaller than the viewer is fitted again by the next picture (the view keeps the visible part of the
    // width, at most all of it): what counts is that 1:1 showed it pixel for pixel once drawn at its full size.
    QQuickItem* hero = Item("HeroImage");
    bool pixelForPixel = false;
    // Connected before the click, since the scale may be 1 only for a moment. The flag stays true
    // once it has been set.
    QObject::connect(hero, &QQuickItem::scaleChanged, hero,
                     [&] { pixelForPixel = pixelForPixel || hero->scale() == 1; });
    Click(Item("ZoomActualButton"));
    ASSERT_TRUE(WaitFor(
        [this] { return ViewModel().Preview()->ShowsFullSize() && !ViewModel().Preview()->IsRenderingPreview(); }));
    const FrameResult& frame = ViewModel().Frames()->SelectedRow()->Result();
    EXPECT_EQ(ViewModel().Preview()->HeroDisplay().width(), frame.Width);
    EXPECT_TRUE(WaitFor([&] { return pixelForPixel; })) << "one picture pixel a screen unit";
    Click(Item("ZoomFitButton"));
    EXPECT_FALSE(ViewModel().Preview()->FullResolution());
    EXPECT_EQ(QQmlProperty::read(Item("ZoomLabel"), "text").toString(), "Fit");
}

TEST_F(DetailsWindowTest, TickingAStarMarkKeepsTheViewerStillUnderItsFlyout) {
    SelectIndex(0);
    // A rendering still running could change the viewer during the test, so it must be over before
    // the height is taken.
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().Preview()->IsRenderingPreview(); }));
    QCoreApplication::processEvents();
    Click(Item("StarMarksButton"));
    ASSERT_TRUE(WaitFor([this] {
        const auto checks = Items("WhiskersCheck");
        // The check may not exist until the flyout opens, so an empty list means wait, not fail.
        return !checks.isEmpty() && checks.front()->isVisible();
    }));
    const double height = Item("HeroViewport")->height();
    Click(Item("WhiskersCheck"));
    ASSERT_TRUE(ViewModel().Preview()->ShowWhiskers());
    // The redraw's caption comes and goes while the flyout stays open.
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::processEvents();
        // Sampled 20 times about 20 ms apart, some 400 ms in all, so that a short jump of the
        // height is caught and not only a lasting one.
        EXPECT_EQ(Item("HeroViewport")->height(), height);
        QTest::qWait(20);
    }
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().Preview()->IsRenderingPreview(); }));
    EXPECT_EQ(Item("HeroViewport")->height(), height);
}

TEST_F(DetailsWindowTest, WithoutAPictureTheZoomLabelReadsFit) {
    SelectIndex(0);
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().Preview()->HeroDisplay().isNull(); }));
    for (int i = 0; i < 5; ++i) {
        Click(Item("ZoomInButton"));
    }
    // Makes sure the zoom has really left the fit, or the last check would pass without the label
    // having changed.
    ASSERT_NE(QQmlProperty::read(Item("ZoomLabel"), "text").toString(), "Fit");
    FrameRow* unreadable = nullptr;
    for (FrameRow* row : ViewModel().Frames()->AllRows()) {
        // Keeps the last row whose result holds an error; the pointer stays null when there is
        // none.
        unreadable = row->Result().Error ? row : unreadable;
    }
    ASSERT_NE(unreadable, nullptr);
    ViewModel().Frames()->SetSelectedRow(unreadable);
    QCoreApplication::processEvents();
    EXPECT_EQ(QQmlProperty::read(Item("ZoomLabel"), "text").toString(), "Fit");
}

TEST_F(DetailsWindowTest, TheStarSectionsFollowTheFramesPictures) {
    SelectIndex(0);
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().Preview()->IsRenderingPreview(); }));
    QCoreApplication::processEvents();
    const PreviewPanel& preview = *ViewModel().Preview();
    ASSERT_TRUE(preview.HasStarProfile()) << "the generated frames hold measured stars";
    EXPECT_TRUE(Shown("StarProfileSection"));
    EXPECT_TRUE(Shown("StarProfileImage"));
    EXPECT_EQ(Texts("StarProfileCaption").value(0), preview.StarProfileCaption());
    // Optics and the field map may be missing for a frame, so the items are compared with the
    // model and not with a fixed answer.
    EXPECT_EQ(Shown("AcrossTheFieldSection"), preview.HasOptics());
    EXPECT_EQ(Shown("FwhmMapView"), preview.HasFieldMap());
    EXPECT_EQ(Items("RegionTile").size(), static_cast<qsizetype>(preview.RegionTiles().size()));

    FrameRow* unreadable = nullptr;
    for (FrameRow* row : ViewModel().Frames()->AllRows()) {
        unreadable = row->Result().Error ? row : unreadable;
    }
    ASSERT_NE(unreadable, nullptr);
    // Selecting a frame without a picture must clear the star sections of the frame before it,
    // while the file facts stay and a hint replaces the measurements.
    ViewModel().Frames()->SetSelectedRow(unreadable);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Shown("StarProfileSection")) << "no picture, no profile";
    EXPECT_FALSE(Shown("AcrossTheFieldSection"));
    EXPECT_TRUE(Shown("FileSection"));
    EXPECT_TRUE(Shown("NotMeasuredHint"));
    EXPECT_FALSE(Shown("MeasurementsSection"));
}

TEST_F(DetailsWindowTest, TheSummaryViewListsItsLinesAndACountNarrowsTheList) {
    ViewModel().Frames()->SetView("summary");
    QCoreApplication::processEvents();
    const SummaryPanel& summary = *ViewModel().Summary();
    ASSERT_TRUE(summary.HasStorage());
    ASSERT_TRUE(Shown("SummaryView"));
    EXPECT_TRUE(Shown("SummaryHeadline"));
    EXPECT_GT(Item("SummaryView")->width(), 600) << "the view takes the room the inspector leaves";
    EXPECT_GT(Item("SummaryHeadline")->width(), 100);
    EXPECT_EQ(Texts("SummaryHeadline").value(0), summary.StorageHeadline());
    EXPECT_FALSE(Shown("SummaryEmptyText"));
    EXPECT_EQ(Items("SummaryRow").size(), static_cast<qsizetype>(summary.SummaryGroups().size()));
    EXPECT_EQ(Items("SummaryHeader").size(), 5);
    EXPECT_FALSE(Shown("ShowingBanner"));

    // Runs the command with the map it takes instead of clicking a count. It puts a focus on the
    // frame list, which the banner shows and the back button removes.
    ViewModel().Summary()->OpenSummaryPickCommand()->Run(QVariantMap{{"Index", 0}, {"Kind", "all"}});
    QCoreApplication::processEvents();
    EXPECT_TRUE(Shown("ShowingBanner"));
    EXPECT_EQ(Texts("ShowingTitle").value(0), ViewModel().Frames()->FocusTitle());
    Click(Item("BackToSummaryButton"));
    EXPECT_FALSE(ViewModel().Frames()->HasFocus());
    EXPECT_TRUE(ViewModel().Frames()->IsSummaryView());
    EXPECT_FALSE(Shown("ShowingBanner"));
}

} // namespace
} // namespace halvorn::app
