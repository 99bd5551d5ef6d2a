/*
 * Feeds made-up build-up steps straight into the panel's view model and checks what the window's
 * items then show, without running a stack. Begin() opens the panel, OnBuildUpStep() adds steps,
 * and closing gives the viewer back to the selected frame. Drawing a step is asynchronous, so
 * Drawn() has to come between a change and the checks that depend on it.
 */
#include "../WindowFixture.h"

#include "support/BuildUpSteps.h"
#include "viewmodels/buildup/BuildUpPanel.h"
#include "viewmodels/stack/StackPanel.h"

#include <QQmlProperty>
#include <QTest>

#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

using halvorn::testing::BuildUpSteps;
using testing::WindowFixture;

// The build-up panel floating beside the frame viewer of the real window, fed with the steps of a finished run.
class BuildUpPanelWindowTest : public WindowFixture {
protected:
    void SetUp() override {
        ScanFrames();
        ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().Items().front());
        // The frame must be on screen before a build-up starts, because the first test ends by
        // checking that the viewer has returned to it.
        ASSERT_TRUE(WaitFor([this] { return !ViewModel().Preview()->HeroDisplay().isNull(); }));
        QCoreApplication::processEvents();
    }

    BuildUpPanel& Panel() const { return *ViewModel().Stack()->BuildUp(); }

    // Waits until the panel has drawn its newest step.
    void Drawn() const {
        // IsBusy() covers the view model only; the event pass after it lets the items catch up
        // with the new values.
        ASSERT_TRUE(WaitFor([this] { return !Panel().IsBusy(); }));
        QCoreApplication::processEvents();
    }

    bool Shown(const char* name) const { return Item(name)->isVisible(); }
    QString TextOf(const char* name) const { return QQmlProperty::read(Item(name), "text").toString(); }
};

TEST_F(BuildUpPanelWindowTest, TheStepsShowInThePanelAndTheViewerAndCloseReturnsToTheFrame) {
    EXPECT_FALSE(Shown("BuildUpPanel"));
    Panel().Begin();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Shown("BuildUpPanel"));
    EXPECT_EQ(TextOf("BuildUpStatusText"), QStringLiteral("Preparing the first frame…"));
    // The check is on the tile's parent, the element that holds the figures, which appears once a
    // step has been counted.
    EXPECT_FALSE(Item("BuildUpExposureTile")->parentItem()->isVisible()) << "no figures before the first count";
    Panel().OnBuildUpStep(BuildUpSteps::Step(1, 3, false, 100));
    Panel().OnBuildUpStep(BuildUpSteps::Step(2, 3, false, 120));
    Drawn();
    EXPECT_EQ(TextOf("BuildUpStatusText"), QStringLiteral("Frame 2 / 3"));
    EXPECT_TRUE(Item("BuildUpExposureTile")->parentItem()->isVisible());
    EXPECT_EQ(QQmlProperty::read(Item("HeroImage"), "imageSize").toSize(),
              QSize(BuildUpSteps::PreviewWidth, BuildUpSteps::PreviewHeight))
        << "the viewer shows the growing stack";
    EXPECT_TRUE(Shown("CropMarker"));
    EXPECT_TRUE(Shown("NoiseCurve"));
    EXPECT_TRUE(Shown("DriftPlot"));
    // The curve counts from zero, so the second step is 1, whereas SetBuildUpIndex(1) below
    // selects the first step, "Frame 1 / 3".
    EXPECT_EQ(QQmlProperty::read(Item("NoiseCurve"), "current").toInt(), 1);
    // No run of the card is going: the strip offers the close button, not Cancel, and the slider replays.
    EXPECT_FALSE(Shown("BuildUpCancelButton"));
    EXPECT_TRUE(Shown("BuildUpCloseButton"));
    EXPECT_TRUE(Shown("BuildUpReplaySlider"));
    EXPECT_FALSE(Shown("BuildUpRejectedCheck"));
    Panel().SetBuildUpIndex(1);
    Drawn();
    EXPECT_EQ(TextOf("BuildUpStatusText"), QStringLiteral("Frame 1 / 3"));
    Click(Item("BuildUpOneFrameToggle"));
    Drawn();
    EXPECT_TRUE(Panel().BuildUpCompare());
    EXPECT_TRUE(Shown("BuildUpStackLabel"));
    EXPECT_EQ(TextOf("BuildUpStackLabel"), QStringLiteral("1 frame"));
    Click(Item("BuildUpCloseButton"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(Shown("BuildUpPanel"));
    EXPECT_FALSE(Shown("CropMarker"));
    // The image size tells the two sources apart: steps have the fixed preview size of
    // BuildUpSteps, the frame a different one.
    EXPECT_NE(QQmlProperty::read(Item("HeroImage"), "imageSize").toSize(),
              QSize(BuildUpSteps::PreviewWidth, BuildUpSteps::PreviewHeight))
        << "the frame is back on screen";
}

TEST_F(BuildUpPanelWindowTest, TheCardsSwitchIsTheSettingAndThePanelOpensLeftOfTheViewer) {
    StackPanel& card = *ViewModel().Stack();
    // Remembered and put back, so that flipping the setting leaves nothing behind.
    const bool before = card.StackBuildUp();
    card.SetStackBuildUp(!before);
    EXPECT_EQ(card.StackBuildUp(), !before);
    card.SetStackBuildUp(before);
    Panel().Begin();
    QCoreApplication::processEvents();
    QQuickItem* panel = Item("BuildUpPanel");
    QQuickItem* viewport = Item("HeroViewport");
    // Mapped into the panel's parent, the coordinates panel->x() uses. With the viewer at 400 and
    // a panel 300 wide, the panel's right edge may reach 393; with the viewer at 200 the panel's
    // own width wins, the limit is 301, and the panel sits at the left edge.
    const QPointF viewerLeft = viewport->mapToItem(panel->parentItem(), QPointF(0, 0));
    // Right of it there is no room in a narrow window: the panel is then kept inside the view.
    EXPECT_LE(panel->x() + panel->width(), std::max(viewerLeft.x() - 8, panel->width()) + 1);
    EXPECT_GE(panel->x(), 0);
    Panel().OnBuildUpStep(BuildUpSteps::Step(1, 2));
    Drawn();
    Panel().CloseBuildUp();
}

} // namespace
} // namespace halvorn::app
