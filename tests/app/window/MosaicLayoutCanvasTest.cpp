/*
 * Checks which panel index the layout canvas gives for a click. Two overlapping footprints are
 * laid out, then each case sets the selection before asking PanelAt for a point, with -1 standing
 * for no panel.
 */
#include "window/MosaicLayoutCanvas.h"

#include <QPointF>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

QVariantMap Footprint(QList<QPointF> corners, const QString& label) {
    QVariantList points;
    for (const QPointF& corner : corners)
        points.push_back(corner);
    return {{QStringLiteral("Corners"), points},
            {QStringLiteral("Label"), label},
            {QStringLiteral("CanvasWidth"), 200},
            {QStringLiteral("CanvasHeight"), 100}};
}

// A 200 x 100 canvas fitted into a 484 x 284 item: scale 2 inside the 42 px margin, so canvas (x, y) is item
// (42 + 2x, 42 + 2y).
TEST(MosaicLayoutCanvas, AClickNamesTheNearestPanelUnderItAndASecondClickOnTheSelectedOneNone) {
    MosaicLayoutCanvas canvas;
    canvas.setSize(QSizeF(484, 284));
    canvas.setLayout({Footprint({{0, 0}, {120, 0}, {120, 100}, {0, 100}}, "#1"),
                      Footprint({{100, 0}, {200, 0}, {200, 100}, {100, 100}}, "#2")});
    struct Case {
        QPointF Point;
        int Selected;
        int Panel;
    };
    // Canvas x = 110 lies in both footprints; it is 50 from the first one's centre (60) and 40
    // from the second's (150), so panel 1 is expected. The point (8, 8) falls in the margin, and y
    // = 101 is one unit below the canvas.
    const std::vector<Case> cases = {
        {{42 + 2 * 50, 42 + 2 * 50}, -1, 0},  {{42 + 2 * 150, 42 + 2 * 50}, -1, 1},
        {{42 + 2 * 110, 42 + 2 * 50}, -1, 1}, {{8, 8}, -1, -1},
        {{42 + 2 * 50, 42 + 2 * 101}, -1, -1}, {{42 + 2 * 50, 42 + 2 * 50}, 0, -1},
    };
    for (const Case& test : cases) {
        canvas.setSelectedPanelIndex(test.Selected);
        EXPECT_EQ(canvas.PanelAt(test.Point), test.Panel) << test.Point.x() << ", " << test.Point.y();
    }
    canvas.setLayout({});
    EXPECT_EQ(canvas.PanelAt({100, 100}), -1);
}

} // namespace
} // namespace halvorn::app
