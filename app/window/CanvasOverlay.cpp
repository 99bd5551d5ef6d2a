/*
 * Paints the crop box, the stamp marks and the highlight from state read off the canvas at each
 * paint, keeping none of its own. Positions go through the canvas's CanvasGeometry, so the marks
 * follow zoom and pan while line widths and handles keep their size on screen. Each helper sets
 * the pens and brushes it needs, and relies on paint having checked its input.
 */
#include "window/CanvasOverlay.h"

#include "window/EditCanvasItem.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace halvorn::app {

namespace {

constexpr double KnobDistance = 26.0;
constexpr double KnobRadius = 5.5;
constexpr double HandleSide = 9.0;
constexpr double ReadoutBelowTop = 18.0;
constexpr double ShownTurn = 0.05;
constexpr double MinBrushRing = 2.0;

// The drawing resources, as the canvas's look gives them; lines have flat caps and mitred joins.
QPen Line(const QColor& colour, double width) {
    QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}
const QColor Dimming(5, 7, 11, 165);
const QColor Border(230, 237, 243);
const QColor Thirds(230, 237, 243, 95);
const QColor FineGrid(230, 237, 243, 48);
const QColor HandleFill(124, 92, 191);
const QColor ReadoutFill(17, 21, 29, 220);
const QColor BrushRing(255, 255, 255, 230);
const QColor HardnessRing(255, 255, 255, 120);
const QColor SourceMarker(255, 214, 90, 230);

// Uses the pen and brush the caller has set.
void Handle(QPainter& painter, QPointF centre) {
    painter.drawRoundedRect(QRectF(centre.x() - HandleSide / 2, centre.y() - HandleSide / 2, HandleSide, HandleSide),
                            2, 2);
}

} // namespace

CanvasOverlay::CanvasOverlay(EditCanvasItem& canvas) : QQuickPaintedItem(&canvas), m_canvas(canvas) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void CanvasOverlay::paint(QPainter* painter) {
    if (m_canvas.preview().isNull() || m_canvas.imageWidth() < 1) {
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    // The brush rings are hidden while the pan is held.
    if (m_canvas.stampMode() && !m_canvas.panHeld()) {
        PaintStamp(*painter);
    }
    const QRectF selection = m_canvas.cropSelection();
    if (m_canvas.isCropping() && selection.width() > 0 && selection.height() > 0) {
        PaintCrop(*painter);
    }
    // Fewer than three points make no area; PaintHighlight also divides by the number of points.
    if (!m_canvas.isCropping() && m_canvas.highlightPolygon().size() >= 3) {
        PaintHighlight(*painter);
    }
}

void CanvasOverlay::PaintHighlight(QPainter& painter) const {
    const CanvasGeometry& view = m_canvas.View();
    QPolygonF outline;
    QPointF sum;
    for (const QVariant& point : m_canvas.highlightPolygon()) {
        outline << view.ToControl(point.toPointF());
        // Collects the corners' sum in control coordinates; their mean is where the label is
        // centred.
        sum += outline.back();
    }
    const QColor tint(90, 170, 210);
    QColor fill = tint;
    fill.setAlpha(45);
    painter.setBrush(fill);
    // A wide pale line goes under the dashed one, so the outline shows on dark and on bright
    // pictures.
    painter.setPen(Line(QColor(255, 255, 255, 110), 5));
    painter.drawPolygon(outline);
    QPen dashed = Line(tint, 2.5);
    dashed.setStyle(Qt::DashLine);
    // The second pass draws the line only; filling again would make the tint denser.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(dashed);
    painter.drawPolygon(outline);
    const QString label = m_canvas.highlightLabel().trimmed();
    if (label.isEmpty()) {
        return;
    }
    QFont font = painter.font();
    font.setPointSizeF(0.75 * 12);
    font.setWeight(QFont::Bold);
    const QFontMetricsF metrics(font);
    const QPointF centre = sum / static_cast<double>(outline.size());
    const QSizeF size(metrics.horizontalAdvance(m_canvas.highlightLabel()) + 16, metrics.height() + 8);
    const QRectF back(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
    painter.setBrush(QColor(17, 24, 36, 225));
    painter.setPen(Line(tint, 1.6));
    painter.drawRoundedRect(back, 5, 5);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(back, Qt::AlignCenter, m_canvas.highlightLabel());
}

void CanvasOverlay::PaintCrop(QPainter& painter) const {
    const CanvasGeometry& view = m_canvas.View();
    const QRectF selection = m_canvas.cropSelection();
    const double rotation = m_canvas.cropRotation();
    const QRectF r = view.CropScreenRect(selection);
    const QRectF picture = view.PictureRect();

    // Under the odd-even rule the picture alone counts once and is filled, while the box inside it
    // counts twice and stays clear. The corners are turned one by one because the painter itself
    // is not turned yet.
    QPainterPath dim;
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(picture);
    QPolygonF box;
    for (const QPointF corner : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}) {
        box << view.FromCropLocal(corner, selection, rotation);
    }
    dim.addPolygon(box);
    dim.closeSubpath();
    painter.save();
    // A turned box can reach past the picture, where it counts once and would be dimmed. The clip
    // stops that, and is undone before the handles and knob, which may lie outside the picture.
    painter.setClipRect(picture);
    painter.fillPath(dim, Dimming);
    painter.restore();

    painter.save();
    // Turns the painter about the box's centre, so everything up to the restore is drawn with the
    // unturned box's coordinates. The direction is the same as FromCropLocal's, which keeps the
    // lines on the hole cut above and the handles where the hit test looks for them.
    painter.translate(r.center());
    painter.rotate(rotation);
    painter.translate(-r.center());
    const bool turning = m_canvas.DraggedHandle() == CropHandle::Rotate;
    if (turning) {
        painter.setPen(Line(FineGrid, 0.8));
        // Ninths 3 and 6 are the thirds drawn below, so they are left out. For a box 900 wide the
        // fine lines are at 100, 200, 400, 500, 700 and 800.
        for (const int ninth : {1, 2, 4, 5, 7, 8}) {
            const double x = r.left() + r.width() * ninth / 9;
            const double y = r.top() + r.height() * ninth / 9;
            painter.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
            painter.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        }
    }
    painter.setPen(Line(Thirds, 1.0));
    for (const int third : {1, 2}) {
        const double x = r.left() + r.width() * third / 3;
        const double y = r.top() + r.height() * third / 3;
        painter.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        painter.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
    painter.setPen(Line(Border, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
    const double cx = r.center().x();
    painter.drawLine(QPointF(cx, r.top()), QPointF(cx, r.top() - KnobDistance));
    painter.setPen(Line(Border, 1.2));
    painter.setBrush(HandleFill);
    painter.drawEllipse(QPointF(cx, r.top() - KnobDistance), KnobRadius, KnobRadius);
    // Drawn after the border and the knob's stem, so the squares cover the lines that run into
    // them.
    for (const QPointF at : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(), QPointF(cx, r.top()),
                             QPointF(r.right(), r.center().y()), QPointF(cx, r.bottom()),
                             QPointF(r.left(), r.center().y())}) {
        Handle(painter, at);
    }
    painter.restore();

    // Outside the turned painter, so the text stays upright. During a turn the readout shows even
    // at zero; otherwise a turn of at most 0.05 is left out.
    if (turning || std::abs(rotation) > ShownTurn) {
        // One decimal with its sign; a turn that rounds to nothing shows no sign.
        const double shown = std::nearbyint(rotation * 10) / 10;
        // A negative number brings its own sign: -1.26 shows as -1.3. A turn of -0.03 rounds to
        // negative zero, which is replaced by plain zero so that no minus appears.
        const QString text = (shown > 0 ? QStringLiteral("+") : QString()) +
                             QString::number(shown == 0 ? 0.0 : shown, 'f', 1) + QStringLiteral("°");
        QFont font = painter.font();
        font.setPointSizeF(0.75 * 11.5); // points at 96 dots per inch, as the windows' texts
        font.setWeight(QFont::DemiBold);
        const QFontMetricsF metrics(font);
        // The readout's place is set 18 below the top side in the box's own frame and then turned,
        // so it travels with the box.
        const QPointF centre = view.FromCropLocal({cx, r.top() + ReadoutBelowTop}, selection, rotation);
        const QSizeF size(metrics.horizontalAdvance(text) + 14, metrics.height() + 6);
        const QRectF back(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                          size.height());
        painter.setPen(Line(Border, 1.2));
        painter.setBrush(ReadoutFill);
        painter.drawRoundedRect(back, 4, 4);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(back, Qt::AlignCenter, text);
    }
}

void CanvasOverlay::PaintStamp(QPainter& painter) const {
    const CanvasGeometry& view = m_canvas.View();
    // The radius is in picture pixels and is scaled by the zoom; the lower limit keeps the ring
    // visible when zoomed far out.
    const double ring = std::max(MinBrushRing, m_canvas.stampRadius() * view.Zoom());
    const auto cursor = m_canvas.StampCursor();
    painter.setBrush(Qt::NoBrush);
    if (cursor) {
        painter.setPen(Line(BrushRing, 1.2));
        painter.drawEllipse(*cursor, ring, ring);
        const double hardness = m_canvas.stampHardness();
        // Near 0 the inner ring would shrink to a dot, and near 1 it would fall on the outer one.
        // At hardness 0.5 a ring of 40 gets an inner ring of 20.
        if (hardness > 0.02 && hardness < 0.98) {
            QPen dashed = Line(HardnessRing, 1.0);
            dashed.setDashPattern({3, 3});
            painter.setPen(dashed);
            painter.drawEllipse(*cursor, hardness * ring, hardness * ring);
        }
    }
    std::optional<QPointF> source;
    // With an offset the source moves along with the cursor. The offset is in picture pixels:
    // (100, 0) at zoom 0.5 puts the marker 50 to the right. Without a cursor or an offset, the
    // marker stays on the chosen source point, if there is one.
    if (cursor && m_canvas.stampOffset().isValid()) {
        source = *cursor + m_canvas.stampOffset().toPointF() * view.Zoom();
    } else if (m_canvas.stampSource().isValid()) {
        source = view.ToControl(m_canvas.stampSource().toPointF());
    }
    if (source) {
        painter.setPen(Line(SourceMarker, 1.4));
        painter.drawEllipse(*source, ring, ring);
        painter.drawLine(*source - QPointF(6, 0), *source + QPointF(6, 0));
        painter.drawLine(*source - QPointF(0, 6), *source + QPointF(0, 6));
    }
}

} // namespace halvorn::app
