#include "ClickPoint.h"
#include "WindowFixture.h"
#include "SmallStoredStack.h"

#include "pictures/FitsWriter.h"
#include "stores/StackStore.h"
#include "viewmodels/sky/SkyColourSetting.h"
#include "viewmodels/stack/RecentStackCards.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StoredStacks.h"
#include "window/SkyOverlay.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

namespace halvorn::app::testing {
namespace {

using SkyOverlayWindowTest = WindowFixture;

// A solution of the frame's sensor pointing at M 94.
PlateSolution AtM94(int width, int height) {
    constexpr double Scale = 2.0 / 3600;
    return {.RaDeg = 192.7775,
            .DecDeg = 41.1168,
            .PixelScaleArcsec = 2,
            .FovWidthDeg = width * Scale,
            .FovHeightDeg = height * Scale,
            .Matched = 100,
            .SensorWidth = width,
            .SensorHeight = height,
            .CdXX = -Scale,
            .CdXY = 0,
            .CdYX = 0,
            .CdYY = Scale};
}

TEST_F(SkyOverlayWindowTest, AnnotateDrawsTheSkyOfASolvedFrameAndTheMenuChoosesItsLayers) {
    ScanFrames();
    ViewModel().Preview()->SetDisplayPanelOpen(false);
    FrameRow* row = ViewModel().Frames()->ShownRows().At(0);
    ViewModel().Frames()->SetSelectedRow(row);
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().Preview()->HeroDisplay().isNull(); }));
    QQuickItem* toggle = Item(QStringLiteral("AnnotateToggle"));
    // Unsolved, it can still be annotated: the star database beside the program finds where it points.
    EXPECT_EQ(toggle->isEnabled(), ViewModel().Sky()->CanAnnotate());
    // What the annotations draw is chosen for a picture with sky data; without it the menu opens only to offer
    // "Solve", where the database can still try. A scanned frame is no picture to edit.
    EXPECT_FALSE(ViewModel().Sky()->HasSkyData());
    EXPECT_EQ(Item(QStringLiteral("AnnotateMenuButton"))->isEnabled(), ViewModel().Sky()->CanSolve());
    EXPECT_FALSE(ViewModel().Edit()->CanEdit());
    EXPECT_FALSE(Item(QStringLiteral("EditButton"))->isVisible()) << "Edit… is not drawn where it cannot act";

    RecordCopies solved{.Copies = {row->Result()}, .Sources = {row->Result().InstanceStamp()}};
    solved.Copies[0].Plate = AtM94(row->Result().Width * std::max(1, row->Result().AnalysisBin),
                                   row->Result().Height * std::max(1, row->Result().AnalysisBin));
    ASSERT_EQ(ViewModel().Frames()->ApplyPlates(solved), 1);
    ViewModel().Sky()->UpdateSkyOverlay();
    ASSERT_TRUE(WaitFor([toggle] { return toggle->isEnabled(); }));
    Click(toggle);
    auto* layer = qobject_cast<SkyOverlay*>(Item(QStringLiteral("SkyLayer")));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(ViewModel().Sky()->ShowSky());
    EXPECT_TRUE(layer->annotations().isValid());
    ASSERT_TRUE(WaitFor([layer] { return layer->labelsDrawn() > 0; }));

    // The saved picture carries what the overlay draws.
    const halvorn::testing::TempDir out;
    ViewModel().Save()->SavePictureAsync(QString::fromStdString((out / "annotated.png").string()));
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().Save()->IsSaving(); }));
    EXPECT_TRUE(ViewModel().StatusBar()->Status().endsWith(", with its annotations."))
        << ViewModel().StatusBar()->Status().toStdString();

    ASSERT_TRUE(ViewModel().Sky()->HasSkyData()) << "solved";
    ASSERT_TRUE(Item(QStringLiteral("AnnotateMenuButton"))->isEnabled()) << "solved: the menu opens";
    Click(Item(QStringLiteral("AnnotateMenuButton")));
    ASSERT_TRUE(WaitFor([this] { return Items(QStringLiteral("SkyObjectsCheck")).size() == 1; }));
    QQuickItem* objects = Item(QStringLiteral("SkyObjectsCheck"));
    ASSERT_TRUE(WaitFor([objects] { return objects->isVisible(); }));
    EXPECT_EQ(Item(QStringLiteral("SkyMenuHeading"))->property("text").toString(), "ANNOTATIONS");
    const auto tip = [](QQuickItem* item) {
        return QQmlProperty::read(item, QStringLiteral("ToolTip.text"), qmlContext(item)).toString();
    };
    EXPECT_EQ(tip(objects), "Galaxies amber, nebulae pink, planetary nebulae teal, clusters blue");
    EXPECT_EQ(tip(Item(QStringLiteral("SkyDetectedCheck"))), "Ring the stars the analysis found");
    EXPECT_TRUE(tip(Item(QStringLiteral("SkyConstellationsCheck"))).contains("CC BY 4.0"));
    QQuickItem* visibleOnly = Item(QStringLiteral("SkyVisibleOnlyCheck"));
    EXPECT_EQ(visibleOnly->property("text").toString(), "Only objects visible in the picture");
    EXPECT_EQ(tip(visibleOnly), "Only objects the picture actually shows");
    EXPECT_DOUBLE_EQ(visibleOnly->mapToScene({0, 0}).x() - objects->mapToScene({0, 0}).x(), 18) << "indented";
    EXPECT_TRUE(visibleOnly->isEnabled());
    // The label density's slider goes back to all labels on a double click.
    QQuickItem* density = Item(QStringLiteral("SkyDensitySlider"));
    EXPECT_EQ(tip(density), "Fewer labels (left) to all that fit (right)");
    ViewModel().Sky()->SetSkyDensity(0.3);
    ASSERT_TRUE(WaitFor([density] { return std::abs(density->property("value").toDouble() - 0.3) < 1e-9; }));
    QTest::mouseDClick(&Window(), Qt::LeftButton, Qt::NoModifier,
                       halvorn::testing::ClickPoint(*density, QPointF(density->width() * 0.2, density->height() / 2)));
    EXPECT_TRUE(WaitFor([this] { return ViewModel().Sky()->SkyDensity() == 1.0; }));
    Click(objects);
    EXPECT_FALSE(ViewModel().Sky()->SkyObjects());
    EXPECT_FALSE(layer->showObjects());
    EXPECT_FALSE(visibleOnly->isEnabled()) << "greyed while the deep-sky objects are off";

    // "Fonts and colors…" opens the style panel; its reset puts the text size back.
    ViewModel().Sky()->SetSkyTextScale(2);
    EXPECT_DOUBLE_EQ(layer->textScale(), 2);
    Click(Item(QStringLiteral("SkyStyleButton")));
    QQuickItem* style = Item(QStringLiteral("SkyStylePanel"));
    ASSERT_TRUE(WaitFor([style] { return style->isVisible(); }));
    Click(Item(QStringLiteral("SkyStyleResetButton")));
    EXPECT_DOUBLE_EQ(ViewModel().Sky()->SkyTextScale(), 1);
    EXPECT_DOUBLE_EQ(layer->textScale(), 1);

    Click(toggle);
    EXPECT_FALSE(layer->annotations().isValid());
}

TEST_F(SkyOverlayWindowTest, AnnotateOnAHeaderOnlyFrameMeasuresItsRowInPlace) {
    ASSERT_FALSE(ViewModel().Scan()->CalculateMetrics());
    ScanByEnter(QString::fromStdString(WindowFrames::Folder().string()));
    WaitForScanEnd();
    ASSERT_EQ(ViewModel().Frames()->FrameCount(), WindowFrames::Count);
    ViewModel().Preview()->SetDisplayPanelOpen(false);
    FrameRow* before = ViewModel().Frames()->ShownRows().At(0);
    ViewModel().Frames()->SetSelectedRow(before);
    ASSERT_FALSE(before->Result().Measured);
    const std::string path = before->Result().Path;
    QQuickItem* toggle = Item(QStringLiteral("AnnotateToggle"));
    ASSERT_TRUE(WaitFor([toggle] { return toggle->isEnabled(); })); // the database beside the program can solve it
    EXPECT_TRUE(ViewModel().Sky()->NeedsMeasuringForSky());

    // Toggled as a click toggles it: the toggle's own handler switches the sky on.
    toggle->setProperty("checked", true);
    ASSERT_TRUE(QMetaObject::invokeMethod(toggle, "toggled"));
    EXPECT_TRUE(ViewModel().Sky()->ShowSky());
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().Sky()->IsMeasuringForSky(); }));
    // The frame got a measured row of its own in the old one's place, still selected; the small database covers
    // another part of the sky, so the status says it found no solution.
    const FrameRow* after = ViewModel().Frames()->SelectedRow();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->Result().Path, path);
    EXPECT_TRUE(after->Result().Measured);
    EXPECT_GT(after->Result().NStars, 0);
    EXPECT_EQ(ViewModel().Frames()->RowOf(QString::fromStdString(path)), after);
    EXPECT_TRUE(ViewModel().StatusBar()->IsError());
    EXPECT_TRUE(ViewModel().StatusBar()->Status().endsWith(
        ": could not tell where it points - its stars did not match the catalogue."))
        << ViewModel().StatusBar()->Status().toStdString();
    EXPECT_FALSE(ViewModel().Sky()->HasSkyData());
}

// A stack without a sky solution on screen while a star database is open (one installed after it was made, say):
// Annotate asks for its solution, and the annotations menu offers "Solve" for it as long as it has none. The
// small database beside the program covers another part of the sky, so the solve finds nothing and says so.
TEST_F(SkyOverlayWindowTest, AnUnsolvedStackIsSolvedFromAnnotateAndTheMenusSolve) {
    StackStore* store = ViewModel().Entries()->Stacks();
    ASSERT_NE(store, nullptr);
    const auto stack = PutSmallM94Stack(*store, m_folders.Root(), "Ha");
    ViewModel().Entries()->RefreshRecentStacks(RecentStackCards::KeptCount(12));
    Click(Item(QStringLiteral("StartRecentStacksToggle")));
    ASSERT_TRUE(WaitFor([&] { return Items(QStringLiteral("RecentStackCard")).size() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return Items(QStringLiteral("RecentStackThumbnail")).size() == 1; }));
    Click(Item(QStringLiteral("RecentStackCard")));
    ASSERT_TRUE(WaitFor([&] { return ViewModel().ShownStack()->StackShown(); }));
    ASSERT_TRUE(WaitFor([&] { return ViewModel().StatusBar()->Status() == "M94 · Ha — stack shown."; }))
        << ViewModel().StatusBar()->Status().toStdString();
    ASSERT_FALSE(ViewModel().Sky()->HasSkyData());
    EXPECT_TRUE(ViewModel().Sky()->CanSolve());

    QQuickItem* toggle = Item(QStringLiteral("AnnotateToggle"));
    ASSERT_TRUE(WaitFor([toggle] { return toggle->isVisible() && toggle->isEnabled(); }))
        << "an unsolved stack can be annotated once it is solved";
    // Each solve reads the stack's file on the pool, and the stored stacks say so twice (reading, then done).
    QSignalSpy solves(ViewModel().Stored(), &StoredStacks::ReadingChanged);
    Click(toggle);
    EXPECT_TRUE(ViewModel().Sky()->ShowSky());
    ASSERT_TRUE(WaitFor([&] { return solves.count() == 2 && !ViewModel().Stored()->IsReading(); }));
    EXPECT_TRUE(ViewModel().StatusBar()->Status().endsWith(" — stack shown."))
        << ViewModel().StatusBar()->Status().toStdString();

    Click(Item(QStringLiteral("AnnotateMenuButton")));
    ASSERT_TRUE(WaitFor([this] { return Items(QStringLiteral("SkySolveButton")).size() == 1; }));
    QQuickItem* solve = Item(QStringLiteral("SkySolveButton"));
    ASSERT_TRUE(WaitFor([solve] { return solve->isVisible(); }));
    Click(solve);
    ASSERT_TRUE(WaitFor([&] { return solves.count() == 4 && !ViewModel().Stored()->IsReading(); }))
        << "the menu's Solve solves the stack again";
    EXPECT_TRUE(ViewModel().StatusBar()->Status().endsWith(" — stack shown."))
        << ViewModel().StatusBar()->Status().toStdString();
    EXPECT_FALSE(ViewModel().Sky()->HasSkyData());
}

TEST_F(SkyOverlayWindowTest, TheStylePanelsColourRowsAndTheHorizonReachTheOverlay) {
    ScanFrames();
    ViewModel().Preview()->SetDisplayPanelOpen(false);
    FrameRow* row = ViewModel().Frames()->ShownRows().At(0);
    ViewModel().Frames()->SetSelectedRow(row);
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().Preview()->HeroDisplay().isNull(); }));
    auto* layer = qobject_cast<SkyOverlay*>(Item(QStringLiteral("SkyLayer")));
    ASSERT_NE(layer, nullptr);

    ViewModel().Sky()->SetSkyStyleOpen(true);
    QQuickItem* style = Item(QStringLiteral("SkyStylePanel"));
    ASSERT_TRUE(WaitFor([style] { return style->isVisible(); }));
    const QList<QQuickItem*> rows = Items(QStringLiteral("SkyColourRow"));
    ASSERT_EQ(rows.size(), 10);
    QStringList labels;
    for (QQuickItem* colourRow : rows) {
        labels << colourRow->property("text").toString();
    }
    EXPECT_TRUE(labels.contains(QStringLiteral("Galaxies")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Detected stars")));
    // A colour chosen in the view model moves its box and reaches the overlay's look.
    auto* galaxies = qobject_cast<SkyColourSetting*>(ViewModel().Sky()->SkyColourSettings().front());
    ASSERT_NE(galaxies, nullptr);
    ASSERT_TRUE(galaxies->Choose(QStringLiteral("Red")));
    const QList<QQuickItem*> boxes = Items(QStringLiteral("SkyColourBox"));
    ASSERT_EQ(boxes.size(), 10);
    const auto galaxyBox = std::find_if(boxes.begin(), boxes.end(), [](QQuickItem* box) {
        return box->property("currentIndex").toInt() != 0;
    });
    ASSERT_NE(galaxyBox, boxes.end());
    EXPECT_EQ((*galaxyBox)->property("currentIndex").toInt(), galaxies->SelectedIndex());
    const auto look = layer->look().value<SkyLookPointer>();
    ASSERT_TRUE(look);
    EXPECT_EQ(look->Galaxy, QColor(0xF8, 0x51, 0x49));
    Click(Item(QStringLiteral("SkyStyleCloseButton")));
    EXPECT_FALSE(ViewModel().Sky()->SkyStyleOpen());

    // The horizon's slider shows only while the horizon is on; both reach the overlay. The annotations menu opens
    // for a frame with sky data: the frame is given its solution first.
    RecordCopies solved{.Copies = {row->Result()}, .Sources = {row->Result().InstanceStamp()}};
    solved.Copies[0].Plate = AtM94(row->Result().Width * std::max(1, row->Result().AnalysisBin),
                                   row->Result().Height * std::max(1, row->Result().AnalysisBin));
    ASSERT_EQ(ViewModel().Frames()->ApplyPlates(solved), 1);
    ViewModel().Sky()->UpdateSkyOverlay();
    ASSERT_TRUE(WaitFor([this] { return ViewModel().Sky()->HasSkyData(); }));
    ViewModel().Sky()->SetShowSky(true);
    Click(Item(QStringLiteral("AnnotateMenuButton")));
    ASSERT_TRUE(WaitFor([this] { return Items(QStringLiteral("SkyHorizonCheck")).size() == 1; }));
    QQuickItem* horizon = Item(QStringLiteral("SkyHorizonCheck"));
    ASSERT_TRUE(WaitFor([horizon] { return horizon->isVisible(); }));
    QQuickItem* slider = Item(QStringLiteral("SkyHorizonSlider"));
    EXPECT_FALSE(slider->isVisible());
    Click(horizon);
    EXPECT_TRUE(ViewModel().Sky()->SkyHorizonOn());
    EXPECT_TRUE(layer->horizonOn());
    ASSERT_TRUE(WaitFor([slider] { return slider->isVisible(); }));
    ViewModel().Sky()->SetSkyHorizon(0.3);
    EXPECT_DOUBLE_EQ(layer->horizon(), 0.3);
    EXPECT_EQ(Item(QStringLiteral("SkyHorizonText"))->property("text").toString(), "30%");
}

} // namespace
} // namespace halvorn::app::testing
