/*
 * Opens the display and header panels over the frame viewer by clicks and checks where they sit,
 * what they cover and which input they keep to themselves. SetUp selects the first shown frame and
 * waits for its picture, because the layout checks compare the panel with that picture's pane.
 * Positions are compared in the coordinates of the panel's parent, and places that take several
 * events to settle are polled.
 */
#include "../ClickPoint.h"
#include "../WindowFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace halvorn::app {
namespace {

using testing::WindowFixture;

// The display and header panels floating over the frame viewer of the real window.
class FloatingPanelsTest : public WindowFixture {
protected:
    // A fatal failure here keeps the test body from running, so each test can take the picture for
    // granted.
    void SetUp() override {
        ScanFrames();
        ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().Items().front());
        ASSERT_TRUE(WaitFor([this] { return !ViewModel().Preview()->HeroDisplay().isNull(); }));
        QCoreApplication::processEvents();
    }
};

TEST_F(FloatingPanelsTest, TheDisplayPanelOpensDockedUnderThePictureAndFollowsTheView) {
    QQuickItem* panel = Item("DisplayPanel");
    QQuickItem* viewport = Item("HeroViewport");
    QQuickItem* picture = Item("HeroPicturePane");
    // The picture's pane fills the viewer but for its 1-wide border.
    const auto fullHeight = [viewport] { return viewport->height() - 2; };
    EXPECT_EQ(picture->height(), fullHeight());
    ASSERT_FALSE(panel->isVisible()) << "closed at start: it opens on demand, never over the picture by itself";
    Click(Item("HistogramToggle"));
    ASSERT_TRUE(panel->isVisible());
    // Docked at the viewer's bottom right, in a band the picture is fitted above: it covers none of it.
    const auto viewerBottomRight = [&] {
        // The panel's x and y are relative to its parent, so the viewer's corner is mapped there.
        // It is a function because the layout may still be moving while the wait below polls it.
        return viewport->mapToItem(panel->parentItem(), QPointF(viewport->width(), viewport->height()));
    };
    ASSERT_TRUE(WaitFor([&] { return std::abs(panel->y() + panel->height() - (viewerBottomRight().y() - 8)) < 1; },
                        std::chrono::seconds(5)))
        << panel->y() + panel->height() << " against " << viewerBottomRight().y() - 8;
    EXPECT_NEAR(panel->x() + panel->width(), viewerBottomRight().x() - 8, 1);
    const double pictureBottom = picture->mapToItem(panel->parentItem(), QPointF(0, picture->height())).y();
    EXPECT_LE(pictureBottom, panel->y()) << "the picture ends above the docked panel";
    // With a viewer 500 high and a panel of 120, the picture would have to be lower than 498 - 120
    // = 378.
    EXPECT_LT(picture->height(), fullHeight() - panel->height());

    // Dragged away by its title strip it floats where the user put it, and the picture has the whole viewer again.
    const QPoint strip = halvorn::testing::ClickPoint(*panel, QPointF(panel->width() / 2, 12));
    // The press lands 12 below the panel's top, inside the title strip. The moves are counted from
    // that point, so the drag ends 80 to the left and 40 up.
    QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, strip);
    QTest::mouseMove(&Window(), strip - QPoint(40, 20));
    QTest::mouseMove(&Window(), strip - QPoint(80, 40));
    QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier, strip - QPoint(80, 40));
    EXPECT_TRUE(WaitFor([&] { return picture->height() == fullHeight(); }))
        << picture->height() << " against " << fullHeight();
    ViewModel().Frames()->SetView("grid");
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->isVisible()) << "only over the frame view";
    EXPECT_TRUE(ViewModel().Preview()->DisplayPanelOpen()) << "leaving the view keeps the panel's switch";
    ViewModel().Frames()->SetView("single");
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->isVisible());
    Click(Item("HistogramToggle"));
    EXPECT_FALSE(ViewModel().Preview()->DisplayPanelOpen());
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(FloatingPanelsTest, AWheelTurnOverAPanelDoesNotZoomThePicture) {
    Click(Item("HistogramToggle"));
    QQuickItem* panel = Item("DisplayPanel");
    // Read after the panel has opened, because opening it fits the picture anew.
    const QString before = QQmlProperty::read(Item("ZoomLabel"), "text").toString();
    const QPointF inside = panel->mapToScene(QPointF(panel->width() / 2, panel->height() / 2));
    // An angle delta of 120 is one notch of an ordinary wheel in Qt. The same point serves as
    // local and global position.
    QWheelEvent wheel(inside, inside, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(&Window(), &wheel);
    QCoreApplication::processEvents();
    EXPECT_EQ(QQmlProperty::read(Item("ZoomLabel"), "text").toString(), before);
}

TEST_F(FloatingPanelsTest, TheHeaderPanelCopiesTheShownCardsWithCrLf) {
    Click(Item("HeaderToggle"));
    ASSERT_TRUE(ViewModel().Header()->HeaderOpen());
    // The header is read after the toggle, so its presence and the end of the reading are both
    // waited for.
    ASSERT_TRUE(
        WaitFor([this] { return ViewModel().Header()->HasHeader() && !ViewModel().Header()->IsReadingHeader(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(Item("HeaderPanel")->isVisible());
    ViewModel().Header()->SetHeaderFilter("naxis");
    QCoreApplication::processEvents();
    const auto lines = Items("HeaderLineItem");
    ASSERT_FALSE(lines.isEmpty()) << ViewModel().Header()->HeaderShownLines().size() << " cards shown of the header of "
                                  << ViewModel().Header()->HeaderTitle().toStdString();
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(ViewModel().Header()->HeaderShownLines().size()));
    Click(Item("CopyHeaderButton"));
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, ViewModel().Header()->HeaderText());
    EXPECT_TRUE(copied.endsWith("\r\n"));
    // Each card ends with a line break, the last one too: three cards would give three breaks, not
    // two.
    EXPECT_EQ(copied.count("\r\n"), lines.size()) << "the shown cards only, one a line";
    EXPECT_TRUE(copied.contains("NAXIS1")) << "the filter ignores letter case";
}

} // namespace
} // namespace halvorn::app
