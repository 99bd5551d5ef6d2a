#include "WindowFixture.h"

#include "window/SkyOverlay.h"

#include <QQmlProperty>

#include <algorithm>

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

    Click(Item(QStringLiteral("AnnotateMenuButton")));
    ASSERT_TRUE(WaitFor([this] { return Items(QStringLiteral("SkyObjectsCheck")).size() == 1; }));
    QQuickItem* objects = Item(QStringLiteral("SkyObjectsCheck"));
    ASSERT_TRUE(WaitFor([objects] { return objects->isVisible(); }));
    Click(objects);
    EXPECT_FALSE(ViewModel().Sky()->SkyObjects());
    EXPECT_FALSE(layer->showObjects());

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

} // namespace
} // namespace halvorn::app::testing
