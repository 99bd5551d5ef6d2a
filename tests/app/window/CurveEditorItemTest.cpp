#include "window/CurveEditorItem.h"

#include "window/CurveGeometry.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <vector>

namespace halvorn::app {
namespace {

constexpr int Side = 112; // the plot is the square (6, 6, 100, 100)
const QColor Line(255, 40, 40);
const QColor Face(0x0B, 0x0F, 0x14);

QImage Painted(CurveEditorItem& item) {
    QImage image(Side, Side, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    item.paint(&painter);
    painter.end();
    return image;
}

bool IsLine(const QImage& image, QPointF at) {
    const QColor pixel = image.pixelColor(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
    return pixel.red() > 150 && pixel.green() < 120;
}

// Where the line of the curve runs, at inner x away from its points' markers.
std::vector<QPointF> Along(const ToneCurve& curve) {
    const CurveGeometry plot({Side, Side});
    std::vector<QPointF> points;
    for (const double x : {0.12, 0.35, 0.62, 0.88}) {
        points.push_back(plot.ToScreen({x, curve.Evaluate(x)}));
    }
    return points;
}

// The control with its pointer handlers in reach, as the window's delivery calls them.
class Pointed : public CurveEditorItem {
public:
    void Press(QPointF at) { Send(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void Move(QPointF at) { Send(QEvent::MouseMove, at, Qt::LeftButton); }
    void Release(QPointF at) { Send(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    void Ungrab() { mouseUngrabEvent(); }

private:
    void Send(QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, at, Qt::LeftButton, held, Qt::NoModifier);
        switch (type) {
        case QEvent::MouseButtonPress:
            mousePressEvent(&event);
            return;
        case QEvent::MouseMove:
            mouseMoveEvent(&event);
            return;
        default:
            mouseReleaseEvent(&event);
            return;
        }
    }
};

class CurveEditorItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_item.setSize({Side, Side});
        m_item.setLineColor(Line);
    }
    Pointed m_item;
};

// The line drawn is the curve's values, and a changed curve is drawn anew, not the one drawn before.
TEST_F(CurveEditorItemTest, TheLineDrawnFollowsTheCurvesValuesThroughEveryChange) {
    const ToneCurve lifted(std::vector<CurvePoint>{{0, 0}, {0.5, 0.8}, {1, 1}});
    const ToneCurve lowered(std::vector<CurvePoint>{{0, 0}, {0.5, 0.2}, {1, 1}});
    for (const bool lift : {true, false, true}) {
        const ToneCurve& curve = lift ? lifted : lowered;
        const ToneCurve& other = lift ? lowered : lifted;
        m_item.setCurve({QPointF(0, 0), QPointF(0.5, curve.Points()[1].Y), QPointF(1, 1)});
        const QImage image = Painted(m_item);
        for (const QPointF& at : Along(curve)) {
            EXPECT_TRUE(IsLine(image, at)) << "at " << at.x() << ", " << at.y();
        }
        for (const QPointF& at : Along(other)) {
            EXPECT_FALSE(IsLine(image, at)) << "the other curve's line at " << at.x() << ", " << at.y();
        }
    }
    // Resized: the line follows the new plot.
    m_item.setSize({Side + 100, Side});
    QImage wide(Side + 100, Side, QImage::Format_ARGB32);
    wide.fill(Qt::black);
    QPainter painter(&wide);
    m_item.paint(&painter);
    painter.end();
    const CurveGeometry plot({Side + 100, Side});
    EXPECT_TRUE(IsLine(wide, plot.ToScreen({0.88, lifted.Evaluate(0.88)})));
}

// The histogram under the curve is drawn from the counts it was handed last, and gone when they are.
TEST_F(CurveEditorItemTest, TheHistogramDrawnIsTheLastOneHanded) {
    const QPoint low(20, Side - 10); // inside the plot near its foot, away from the curve and the grid
    EXPECT_EQ(Painted(m_item).pixelColor(low), Face);
    m_item.setHistogram(QList<int>(16, 1000));
    EXPECT_NE(Painted(m_item).pixelColor(low), Face);
    m_item.setHistogram({});
    EXPECT_EQ(Painted(m_item).pixelColor(low), Face);
    m_item.setProperty("faceColor", QColor(40, 40, 90));
    EXPECT_EQ(Painted(m_item).pixelColor(low), QColor(40, 40, 90)) << "a new colour draws the kept picture again";
}

// A histogram handed while a point is dragged is drawn once the drag ends, whether the press is let go or taken away;
// until then the histogram drawn is the one from before the drag, while the property already holds the new counts.
TEST_F(CurveEditorItemTest, AHistogramHandedDuringADragIsDrawnOnceTheDragEnds) {
    const QPoint low(20, Side - 10);
    for (const bool letGo : {true, false}) {
        SCOPED_TRACE(letGo ? "released" : "ungrabbed");
        m_item.setCurve({});
        m_item.setHistogram(QList<int>(16, 1000));
        ASSERT_NE(Painted(m_item).pixelColor(low), Face);
        QPointF at(Side / 2.0, Side / 2.0);
        m_item.Press(at);
        at.ry() -= 10;
        m_item.Move(at);
        m_item.setHistogram({});
        at.ry() -= 10;
        m_item.Move(at);
        EXPECT_TRUE(m_item.histogram().isEmpty());
        EXPECT_NE(Painted(m_item).pixelColor(low), Face) << "the histogram from before the drag stays drawn";
        EXPECT_NE(m_item.curve().size(), 2) << "the press made a point and dragged it";
        if (letGo) {
            m_item.Release(at);
        } else {
            m_item.Ungrab();
        }
        EXPECT_EQ(Painted(m_item).pixelColor(low), Face) << "the drag over, the last counts are drawn";
        // Out of a drag, a new histogram is drawn at once.
        m_item.setHistogram(QList<int>(16, 1000));
        EXPECT_NE(Painted(m_item).pixelColor(low), Face);
    }
}

// The scene graph paints the control with pictures smoothed; the kept picture is drawn at the device's own pixels
// whatever the pixel ratio: it covers the whole control and shows the same face and histogram as at ratio 1.
class CurveEditorItemRatio : public CurveEditorItemTest, public ::testing::WithParamInterface<double> {};

TEST_P(CurveEditorItemRatio, TheKeptPictureCoversTheControlAtItsDevicePixels) {
    const double ratio = GetParam();
    m_item.setHistogram(QList<int>(16, 1000));
    const auto paintedAt = [&](double r) {
        QImage image((QSizeF(Side, Side) * r).toSize(), QImage::Format_ARGB32);
        image.setDevicePixelRatio(r);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        m_item.paint(&painter);
        painter.end();
        return image;
    };
    const QImage plain = paintedAt(1);
    const QImage scaled = paintedAt(ratio);
    const auto device = [&](QPointF at) { return (at * ratio).toPoint(); };
    // The face by the right and bottom edges, inside the border; the histogram near the plot's foot.
    for (const QPointF at :
         {QPointF(Side - 3.5, Side / 2.0), QPointF(Side / 2.0, Side - 3.5), QPointF(20.5, Side - 10.5)}) {
        SCOPED_TRACE(::testing::Message() << at.x() << "," << at.y());
        EXPECT_EQ(scaled.pixelColor(device(at)), plain.pixelColor(at.toPoint()));
    }
    EXPECT_EQ(scaled.pixelColor(device({Side - 3.5, Side / 2.0})), Face);
}

INSTANTIATE_TEST_SUITE_P(Ratios, CurveEditorItemRatio, ::testing::Values(1.0, 1.5, 2.0));

} // namespace
} // namespace halvorn::app
