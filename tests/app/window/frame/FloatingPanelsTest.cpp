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
    void SetUp() override {
        ScanFrames();
        ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().Items().front());
        ASSERT_TRUE(WaitFor([this] { return !ViewModel().Preview()->HeroDisplay().isNull(); }));
        QCoreApplication::processEvents();
    }
};

TEST_F(FloatingPanelsTest, TheDisplayPanelOpensBesideTheViewersRightEdgeAndFollowsTheView) {
    QQuickItem* panel = Item("DisplayPanel");
    QQuickItem* viewport = Item("HeroViewport");
    ASSERT_TRUE(panel->isVisible()) << "open at start in the frame view";
    const QPointF viewerRight = viewport->mapToItem(panel->parentItem(), QPointF(viewport->width(), 0));
    EXPECT_NEAR(panel->x() + panel->width(), viewerRight.x() - 20, 1);
    // Below the tool bar, whose buttons wrap onto a second line in a narrow viewer.
    const double toolBarBottom = QQmlProperty::read(viewport, "toolBarBottom").toDouble();
    EXPECT_NEAR(panel->y(), viewerRight.y() + std::max(44.0, toolBarBottom + 8), 1);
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
    QQuickItem* panel = Item("DisplayPanel");
    const QString before = QQmlProperty::read(Item("ZoomLabel"), "text").toString();
    const QPointF inside = panel->mapToScene(QPointF(panel->width() / 2, panel->height() / 2));
    QWheelEvent wheel(inside, inside, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(&Window(), &wheel);
    QCoreApplication::processEvents();
    EXPECT_EQ(QQmlProperty::read(Item("ZoomLabel"), "text").toString(), before);
}

TEST_F(FloatingPanelsTest, TheHeaderPanelCopiesTheShownCardsWithCrLf) {
    Click(Item("HeaderToggle"));
    ASSERT_TRUE(ViewModel().Header()->HeaderOpen());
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
    EXPECT_EQ(copied.count("\r\n"), lines.size()) << "the shown cards only, one a line";
    EXPECT_TRUE(copied.contains("NAXIS1")) << "the filter ignores letter case";
}

} // namespace
} // namespace halvorn::app
