/*
 * Paints a tone curve and turns mouse events into edits of it, leaving hit tests and coordinates
 * to CurveGeometry. Curve changes pass through SetCurve, which ignores an equal curve and drops
 * the stored line; Edit also announces the edit. Restyle drops the stored background, and paint
 * rebuilds whichever of the two is empty. A press sets m_dragged, moves act on that index, and
 * EndDrag clears it and shows a histogram held back meanwhile.
 */
#include "window/CurveEditorItem.h"

#include "window/CurveGeometry.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>

#include <vector>

namespace halvorn::app {

namespace {

constexpr double CornerRadius = 4.0;
constexpr double CurveWidth = 1.8;

QPen Pen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(colour, width, style, Qt::FlatCap, Qt::MiterJoin);
    return pen;
}

} // namespace

CurveEditorItem::CurveEditorItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // A QQuickItem accepts no mouse buttons by default; the right one is needed for removing
    // points.
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setCursor(Qt::CrossCursor);
    setClip(true);
    setAntialiasing(true);
    // The colours bound with MEMBER have no setter to ask for a redraw, so their shared signal
    // does it.
    connect(this, &CurveEditorItem::coloursChanged, this, &CurveEditorItem::Restyle);
}

QVariantList CurveEditorItem::curve() const {
    QVariantList points;
    for (const CurvePoint& point : m_curve.Points()) {
        points.push_back(QPointF(point.X, point.Y));
    }
    return points;
}

void CurveEditorItem::setCurve(const QVariantList& points) {
    std::vector<CurvePoint> curve;
    for (const QVariant& point : points) {
        const QPointF p = point.toPointF();
        curve.push_back({p.x(), p.y()});
    }
    // An empty list means the straight line.
    SetCurve(curve.empty() ? ToneCurve::Identity() : ToneCurve(curve));
}

void CurveEditorItem::SetCurve(const ToneCurve& curve) {
    // A model that hands back the curve it was just given ends here, without another signal or
    // redraw.
    if (curve.Points() == m_curve.Points()) {
        return;
    }
    m_curve = curve;
    m_curveLine.clear();
    update();
    emit curveChanged();
}

void CurveEditorItem::Edit(const ToneCurve& curve) {
    // The curve is stored first, so a listener to curveEdited reads the new one. The signal comes
    // even when the curve is unchanged.
    SetCurve(curve);
    emit curveEdited();
}

void CurveEditorItem::setHistogram(const QList<int>& histogram) {
    if (histogram == m_histogram) {
        return;
    }
    m_histogram = histogram;
    // During a drag the property already returns the new counts while the drawn copy waits for
    // EndDrag.
    if (m_dragged < 0) {
        m_drawnHistogram = m_histogram;
        Restyle();
    }
    emit histogramChanged();
}

void CurveEditorItem::setLineColor(const QColor& colour) {
    if (colour == m_line) {
        return;
    }
    m_line = colour;
    update();
    emit lineColorChanged();
}

QRectF CurveEditorItem::plotRect() const {
    return CurveGeometry(size()).Plot();
}

void CurveEditorItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Both stored drawings are in item coordinates, so a mere change of position leaves them
    // valid.
    if (newGeometry.size() != oldGeometry.size()) {
        m_curveLine.clear();
        Restyle();
        emit plotRectChanged();
    }
}

void CurveEditorItem::Restyle() {
    m_background = QImage();
    update();
}

QImage CurveEditorItem::Background(double pixelRatio) const {
    // A 200 × 100 item at ratio 1.5 gets 300 × 150 pixels; with the ratio set on the image, the
    // painting below still uses item coordinates.
    QImage picture((size() * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(pixelRatio);
    // A new QImage holds undefined pixels, and the area outside the rounded corners is never
    // painted.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const CurveGeometry plot(size());
    const QRectF p = plot.Plot();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_face);
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), CornerRadius, CornerRadius);

    const std::vector<int> counts(m_drawnHistogram.begin(), m_drawnHistogram.end());
    const std::vector<QPointF> outline = plot.HistogramOutline(counts);
    if (!outline.empty()) {
        painter.setBrush(m_histogramColour);
        painter.drawPolygon(outline.data(), static_cast<int>(outline.size()));
    }

    painter.setBrush(Qt::NoBrush);
    painter.setPen(Pen(m_grid, 1));
    for (int j = 1; j <= 3; ++j) {
        const double x = p.left() + p.width() * j / 4;
        const double y = p.top() + p.height() * j / 4;
        painter.drawLine(QPointF(x, p.top()), QPointF(x, p.bottom()));
        painter.drawLine(QPointF(p.left(), y), QPointF(p.right(), y));
    }
    painter.setPen(Pen(m_identity, 1, Qt::DashLine));
    painter.drawLine(QPointF(p.left(), p.bottom()), QPointF(p.right(), p.top()));
    painter.setPen(Pen(m_border, 1));
    // The half-pixel inset keeps the 1-wide line inside the item, where the clip would otherwise
    // cut it.
    painter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), CornerRadius, CornerRadius);
    return picture;
}

void CurveEditorItem::paint(QPainter* painter) {
    if (width() < 1 || height() < 1) {
        return;
    }
    const double pixelRatio = painter->device()->devicePixelRatioF();
    // The ratio can change while the item lives, for instance when its window moves to another
    // screen.
    if (m_background.isNull() || m_background.devicePixelRatio() != pixelRatio) {
        m_background = Background(pixelRatio);
    }
    // Kept at the item's device pixels, so it is blitted as it is: a smoothed draw would blend it row by row through
    // Qt's drawing threads and wait on them each frame of a drag.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(QPointF(0, 0), m_background);

    const CurveGeometry plot(size());
    if (m_curveLine.empty()) {
        m_curveLine = plot.CurveLine(m_curve);
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Pen(m_line, CurveWidth));
    painter->drawPolyline(m_curveLine.data(), static_cast<int>(m_curveLine.size()));
    // Filled with the face colour, so the curve doesn't show through the markers.
    painter->setBrush(m_face);
    const double half = CurveGeometry::MarkerDiameter / 2;
    for (const CurvePoint& point : m_curve.Points()) {
        const QPointF at = plot.ToScreen(point);
        painter->drawEllipse(QRectF(at.x() - half, at.y() - half, 2 * half, 2 * half));
    }
}

void CurveEditorItem::Press(QMouseEvent& event, bool twice) {
    using Button = CurveGeometry::Button;
    const Button button = event.button() == Qt::RightButton ? Button::Right
                          : event.button() == Qt::LeftButton ? (twice ? Button::LeftDouble : Button::Left)
                                                             : Button::Other;
    const auto press = CurveGeometry(size()).Pressed(m_curve, event.position(), button);
    if (!press.Handled) {
        event.ignore();
        return;
    }
    event.accept();
    // The inserted point must be in m_curve before its index is used for dragging. SetCurve rather
    // than Edit keeps this step out of curveEdited.
    if (press.Inserted) {
        SetCurve(*press.Inserted);
    }
    // Set before Edit announces anything, so a histogram sent in answer to this first edit is
    // already held back.
    m_dragged = press.DragIndex;
    // The inspector scrolls under the control: a point dragged up or down must not turn into a scroll.
    setKeepMouseGrab(m_dragged >= 0);
    if (press.Edited) {
        Edit(*press.Edited);
    }
}

void CurveEditorItem::mousePressEvent(QMouseEvent* event) {
    Press(*event, false);
}

void CurveEditorItem::mouseDoubleClickEvent(QMouseEvent* event) {
    // An ordinary press comes before the double one, so its effect, such as a new point, is
    // already in the curve.
    Press(*event, true);
}

void CurveEditorItem::mouseMoveEvent(QMouseEvent* event) {
    // Without a drag the index is -1, for which Dragged returns nothing.
    if (const auto dragged = CurveGeometry(size()).Dragged(m_curve, m_dragged, event->position())) {
        Edit(*dragged);
    }
}

void CurveEditorItem::mouseReleaseEvent(QMouseEvent*) {
    EndDrag();
}

void CurveEditorItem::mouseUngrabEvent() {
    // When the grab is taken away no release follows; without this the drag would stay open and
    // the histogram would stay behind.
    EndDrag();
}

// Can run twice for one drag, after the release and again on losing the grab; the second run
// changes nothing.
void CurveEditorItem::EndDrag() {
    m_dragged = -1;
    setKeepMouseGrab(false);
    if (m_drawnHistogram != m_histogram) {
        m_drawnHistogram = m_histogram;
        Restyle();
    }
}

} // namespace halvorn::app
