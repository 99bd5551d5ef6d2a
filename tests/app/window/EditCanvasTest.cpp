/*
 * Draws the edit canvas in a real window and checks it through the pixels of grabbed frames,
 * through its zoom and geometry, and through the drags and signals that mouse events cause. A test
 * sets properties of the canvas, asks View() where something lies on screen, and reads the
 * brightness there against the picture's grey of 128. Cropping and the frame's margins change the
 * zoom, so screen positions have to be worked out after these are set.
 */
#include "services/NightVision.h"
#include "window/EditCanvasItem.h"
#include "window/Theme.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace halvorn::app {
namespace {

// A 200 × 100 mid-grey picture on a 400 × 200 canvas: fitted at zoom 2, control and picture points differ by that
// factor only.
class EditCanvasTest : public ::testing::Test {
protected:
    EditCanvasTest() {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        new Theme(m_night, m_engine);
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Veldrin\nWindow { width: 400; height: 200; visible: true; "
                          "color: 'black'\n EditCanvas { objectName: 'Canvas'; anchors.fill: parent } }",
                          QUrl(QStringLiteral("qrc:/EditCanvasTest.qml")));
        m_window.reset(qobject_cast<QQuickWindow*>(component.create()));
        EXPECT_NE(m_window, nullptr) << component.errorString().toStdString();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        // Belongs to the window, so the pointer holds for as long as m_window does.
        m_canvas = m_window->findChild<EditCanvasItem*>(QStringLiteral("Canvas"));
        EXPECT_NE(m_canvas, nullptr);
        QImage grey(200, 100, QImage::Format_RGB32);
        grey.fill(qRgb(128, 128, 128));
        // The preview and the picture's size are given separately. Here they agree, so one preview
        // pixel is one picture unit.
        m_canvas->setPreview(grey);
        m_canvas->setImageWidth(200);
        m_canvas->setImageHeight(100);
    }

    // One fixed format lets two grabs be compared with == and gives plain RGB values for single
    // pixels.
    QImage Grab() const { return m_window->grabWindow().convertToFormat(QImage::Format_RGB32); }
    // Window coordinates are used directly as pixels of the grab, which holds at a device pixel
    // ratio of 1.
    static int Brightness(const QImage& image, QPointF at) { return qGray(image.pixel(at.toPoint())); }
    // How many pixels of the square about the point are much darker than the grey picture.
    static int DarkPixels(const QImage& image, QPointF at, int half) {
        // The square has 2 × half + 1 pixels a side, so half = 6 looks at 169 pixels.
        int dark = 0;
        for (int y = -half; y <= half; ++y) {
            for (int x = -half; x <= half; ++x) {
                dark += qGray(image.pixel(at.toPoint() + QPoint(x, y))) < 60 ? 1 : 0;
            }
        }
        return dark;
    }

    NightVision m_night{false};
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    EditCanvasItem* m_canvas = nullptr;
};

TEST_F(EditCanvasTest, ATurnedCropBoxDimsThePictureOutsideItAndShowsItsAngle) {
    m_canvas->setCropping(true);
    // Cropping leaves room for the handles: min((400 - 68) / 200, (200 - 68) / 100) = 1.32.
    ASSERT_NEAR(m_canvas->zoom(), 1.32, 1e-9);
    const QRectF box(40, 20, 120, 60);
    m_canvas->setCropSelection(box);
    m_canvas->setCropRotation(10);
    const CanvasGeometry& view = m_canvas->View();
    const QRectF r = view.CropScreenRect(box);
    const QImage turned = Grab();
    // FromCropLocal turns a point of the upright screen box along with the box, so the test can
    // name its points as if the box were not turned.
    EXPECT_GT(Brightness(turned, view.FromCropLocal(r.center() + QPointF(10, 10), box, 10)), 110) << "inside";
    // The box starts at (40, 20) in the picture, so the picture's top-left corner lies well
    // outside it even when it is turned by 10 degrees.
    EXPECT_LT(Brightness(turned, view.PictureRect().topLeft() + QPointF(3, 3)), 80) << "dimmed outside";
    // The border runs through the turned top edge, a sixth along it (clear of the thirds and the handles).
    const QPointF edge = view.FromCropLocal(QPointF(r.left() + r.width() / 6, r.top()), box, 10);
    EXPECT_GT(Brightness(turned, edge), 170);
    const QPointF readout = view.FromCropLocal(QPointF(r.center().x(), r.top() + 18), box, 10);
    EXPECT_GT(DarkPixels(turned, readout, 6), 20) << "the angle readout";

    m_canvas->setCropRotation(0.06);
    const QPointF near = view.FromCropLocal(QPointF(r.center().x(), r.top() + 18), box, 0.06);
    EXPECT_GT(DarkPixels(Grab(), near, 6), 20) << "shown at 0.06 degrees";
    // The spot worked out for 0.06 degrees serves here as well: 0.01 degrees shifts it by far less
    // than a pixel.
    m_canvas->setCropRotation(0.05);
    EXPECT_EQ(DarkPixels(Grab(), near, 6), 0) << "hidden at 0.05 degrees";
}

TEST_F(EditCanvasTest, TheBrushShowsItsHardnessRingOnlyBetweenTheEnds) {
    m_canvas->setStampMode(true);
    m_canvas->setStampRadius(20);
    const QPointF pointer = m_canvas->pictureRect().center();
    // The brush cursor exists once the pointer is over the canvas, so the move has to come before
    // the rings are looked for.
    QTest::mouseMove(m_window.get(), pointer.toPoint());
    ASSERT_TRUE(m_canvas->StampCursor().has_value());
    // The stamp's radius is in picture units: 20 at zoom 2 is a ring of 40 pixels on screen.
    const double ring = 20 * m_canvas->zoom();
    const auto brightOnCircle = [&](double radius) {
        const QImage image = Grab();
        int bright = 0;
        // Steps of 3 degrees give 120 samples round the circle. The plain picture, at 128, does
        // not pass the limit of 170, so the count is of samples that hit a drawn line.
        for (int step = 0; step < 360; step += 3) {
            const double a = step * 3.14159265358979 / 180;
            bright += Brightness(image, pointer + QPointF(radius * std::cos(a), radius * std::sin(a))) > 170;
        }
        return bright;
    };
    EXPECT_GT(brightOnCircle(ring), 60) << "the brush ring";
    // At the ends the hardness ring is left out: the brush looks as at full or no hardness.
    const auto drawnWith = [&](double hardness) {
        m_canvas->setStampHardness(hardness);
        return Grab();
    };
    // Whole frames are compared. From 0.98 up and from 0.02 down the picture equals that of the
    // very end, while 0.97 and 0.03 still differ from it.
    EXPECT_EQ(drawnWith(0.98), drawnWith(1.0));
    EXPECT_NE(drawnWith(0.97), drawnWith(1.0));
    EXPECT_EQ(drawnWith(0.02), drawnWith(0.0));
    EXPECT_NE(drawnWith(0.03), drawnWith(0.0));
    m_canvas->setStampHardness(0.5);
    // The inner ring is dashed and thin, so a few hits among the 120 samples are enough.
    EXPECT_GT(brightOnCircle(0.5 * ring), 5) << "a dashed ring between the ends";
    // A tiny brush still draws a ring of 2 units.
    m_canvas->setStampRadius(0.5 / m_canvas->zoom());
    // The radius set above comes to half a pixel on screen, yet the ring is found at 2 pixels.
    EXPECT_GT(brightOnCircle(2), 20);
}

TEST_F(EditCanvasTest, TheFrameAndItsMarginsAreFittedWithThePicture) {
    m_canvas->setFrameMargin(QMarginsF(20, 20, 20, 20));
    // With its margins the picture measures 240 × 140. The height limits the fit, as 200 / 140 =
    // 1.43 is less than 400 / 240 = 1.67. The width then leaves 57.1 pixels free, so the picture
    // starts at 28.6 + 28.6 = 57.1.
    const double zoom = 200.0 / 140;
    EXPECT_NEAR(m_canvas->zoom(), zoom, 1e-9);
    EXPECT_NEAR(m_canvas->pictureRect().x(), (400 - 240 * zoom) / 2 + 20 * zoom, 1e-9);
    QImage frame(240, 140, QImage::Format_ARGB32);
    frame.fill(Qt::transparent);
    // Just the top margin is painted red; the rest of the frame stays transparent and must let the
    // picture through.
    for (int x = 0; x < 240; ++x) {
        for (int y = 0; y < 20; ++y) {
            frame.setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    m_canvas->setFrame(frame);
    const QImage drawn = Grab();
    const QRectF content = m_canvas->View().ContentRect();
    // The margin of 20 units is about 28.6 pixels high on screen, so 5 pixels below its top is
    // well inside the red band.
    EXPECT_EQ(drawn.pixel((content.topLeft() + QPointF(content.width() / 2, 5)).toPoint()), qRgb(255, 0, 0));
    EXPECT_EQ(qGray(drawn.pixel(m_canvas->pictureRect().center().toPoint())), 128) << "the picture shows through";
    m_canvas->setCropping(true);
    EXPECT_NE(Grab().pixel((m_canvas->View().ContentRect().topLeft() + QPointF(60, 5)).toPoint()), qRgb(255, 0, 0))
        << "no frame while cropping";
}

TEST_F(EditCanvasTest, AnOutlineNeedsThreePointsAndALabelNeedsText) {
    // The frame without an outline is the reference. Equality with it shows that nothing at all
    // was drawn.
    const QImage bare = Grab();
    m_canvas->setHighlightPolygon({QPointF(20, 20), QPointF(150, 80)});
    EXPECT_EQ(Grab(), bare) << "two points draw nothing";
    m_canvas->setHighlightPolygon({QPointF(20, 20), QPointF(150, 20), QPointF(150, 80)});
    const QImage outlined = Grab();
    EXPECT_NE(outlined, bare);
    m_canvas->setHighlightLabel(QStringLiteral("  "));
    EXPECT_EQ(Grab(), outlined) << "a blank label draws none";
    m_canvas->setHighlightLabel(QStringLiteral("Panel 2"));
    EXPECT_NE(Grab(), outlined);
}

TEST_F(EditCanvasTest, PressesDragTheCropBoxOrPaintStrokes) {
    m_canvas->setCropping(true);
    const QRectF box(40, 20, 120, 60);
    m_canvas->setCropSelection(box);
    // Held as a reference on purpose: further down it is asked again, after the box and the mode
    // have changed, and has to answer for the canvas as it is then.
    const CanvasGeometry& view = m_canvas->View();
    const QRectF r = view.CropScreenRect(box);
    const QPoint right = QPointF(r.right(), r.center().y()).toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, right);
    EXPECT_EQ(m_canvas->DraggedHandle(), CropHandle::Right);
    QTest::mouseMove(m_window.get(), right + QPoint(33, 0));
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, right + QPoint(33, 0));
    // At zoom 1.32 the 33 pixels are 25 picture units, so the width goes from 120 to 145 while the
    // left, the top and the height stay.
    EXPECT_EQ(m_canvas->cropSelection(), QRectF(40, 20, 145, 60));
    EXPECT_EQ(m_canvas->DraggedHandle(), CropHandle::None);
    // Just outside a corner the box turns.
    const QPointF corner = view.CropScreenRect(m_canvas->cropSelection()).bottomRight();
    // A press 14 pixels out from the corner on both axes takes hold of the rotation instead of the
    // corner handle.
    QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, (corner + QPointF(14, 14)).toPoint());
    EXPECT_EQ(m_canvas->DraggedHandle(), CropHandle::Rotate);
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, (corner + QPointF(14, 14)).toPoint());

    m_canvas->setCropping(false);
    m_canvas->setStampMode(true);
    QSignalSpy started(m_canvas, &EditCanvasItem::stampStarted);
    QSignalSpy moved(m_canvas, &EditCanvasItem::stampMoved);
    QSignalSpy ended(m_canvas, &EditCanvasItem::stampEnded);
    const QPoint at = m_canvas->pictureRect().center().toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::AltModifier, at);
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::AltModifier, at);
    ASSERT_EQ(started.size(), 1);
    // The second argument of stampStarted tells whether Alt was held at the press.
    EXPECT_TRUE(started[0][1].toBool()) << "Alt names the source";
    EXPECT_EQ(ended.size(), 0) << "and paints no stroke";
    QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(m_window.get(), at + QPoint(10, 0));
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, at + QPoint(10, 0));
    // The spies keep counting from above: this is the second start after the one with Alt, but the
    // first end.
    EXPECT_EQ(started.size(), 2);
    EXPECT_GE(moved.size(), 1);
    EXPECT_EQ(ended.size(), 1);
    // The first argument is the pressed point in picture coordinates, so it is compared with what
    // the view makes of the same window point.
    EXPECT_NEAR(started[1][0].toPointF().x(), view.ToImage(at).x(), 1e-9);
}

} // namespace
} // namespace halvorn::app
