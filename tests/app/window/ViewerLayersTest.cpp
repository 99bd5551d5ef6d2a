/*
 * Opens the main window on a night of synthetic frames and checks that the layers laid over the
 * picture keep its zoom and offset, that a double click fits the picture unless it lands on a box
 * above it, and that the caption strip gives way while frames play. The tests drive the view model
 * or the mouse, then read QML properties from items found by object name.
 */
#include "ClickPoint.h"
#include "WindowFixture.h"

#include "window/PictureItem.h"

#include <QQmlProperty>
#include <QTest>

namespace halvorn::app::testing {
namespace {

using ViewerLayersTest = WindowFixture;

// A property the item does not have reads as an invalid value and so as 0, with no failure of its
// own.
double Number(const QQuickItem* item, const char* name) {
    return QQmlProperty::read(item, QString::fromLatin1(name)).toDouble();
}

void DoubleClick(QQuickWindow& window, QQuickItem& item, QPointF at) {
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(item, at));
}

TEST_F(ViewerLayersTest, TheLayersFollowTheViewAndADoubleClickFitsUnlessOnABoxOverThePicture) {
    ScanFrames();
    // The display panel at its default place would cover the middle of the viewer beside the workspace's panes.
    ViewModel().Preview()->SetDisplayPanelOpen(false);
    ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().At(0));
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().Preview()->HeroDisplay().isNull(); }));
    auto* picture = qobject_cast<PictureItem*>(Item(QStringLiteral("HeroImage")));
    ASSERT_NE(picture, nullptr);
    QQuickItem* label = Item(QStringLiteral("ZoomLabel"));
    // Leaves the fitted state first, since a double click that fits would otherwise change nothing
    // to check.
    Click(Item(QStringLiteral("ZoomInButton")));
    ASSERT_NE(label->property("text").toString(), QStringLiteral("Fit"));
    for (const char* layer : {"SkyLayer", "CropLayer", "SplitOverlay"}) {
        const QQuickItem* item = Item(QString::fromLatin1(layer));
        EXPECT_DOUBLE_EQ(Number(item, "zoom"), picture->scale()) << layer;
        EXPECT_DOUBLE_EQ(Number(item, "offsetX"), picture->x()) << layer;
        EXPECT_DOUBLE_EQ(Number(item, "offsetY"), picture->y()) << layer;
        EXPECT_EQ(QQmlProperty::read(item, QStringLiteral("bitmapSize")).toSizeF(), QSizeF(picture->imageSize()))
            << layer;
    }

    // The zoom has to survive this double click, or the next one, in the middle of the viewport,
    // would have nothing left to fit.
    DoubleClick(Window(), *label, QPointF(label->width() / 2, label->height() / 2));
    EXPECT_NE(label->property("text").toString(), QStringLiteral("Fit")) << "a double click on the zoom box";
    QQuickItem* viewport = Item(QStringLiteral("HeroViewport"));
    DoubleClick(Window(), *viewport, QPointF(viewport->width() / 2, viewport->height() / 2));
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("Fit"));
    // The layer must follow the fit as well as the earlier zoom step.
    EXPECT_DOUBLE_EQ(Number(Item(QStringLiteral("SkyLayer")), "zoom"), picture->scale());
}

TEST_F(ViewerLayersTest, TheCaptionStripHidesWhileFramesPlay) {
    ScanFrames();
    ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().At(0));
    QQuickItem* strip = Item(QStringLiteral("CaptionStrip"));
    EXPECT_TRUE(strip->isVisible());
    ViewModel().Preview()->SetIsPlaying(true);
    EXPECT_FALSE(strip->isVisible());
    ViewModel().Preview()->SetIsPlaying(false);
    EXPECT_TRUE(strip->isVisible());
}

} // namespace
} // namespace halvorn::app::testing
