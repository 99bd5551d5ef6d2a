/*
 * Maps between the curve's 0..1 square and the control's coordinates, and decides what a press or
 * drag does to a curve. The curve passed in is left alone: results come back as new curves for the
 * caller to store. Pressed finds or inserts a point and returns its index, which the caller hands
 * to Dragged for each move. The histogram and curve outlines use the same plot rectangle, so they
 * line up with the points.
 */
#include "window/CurveGeometry.h"

#include <algorithm>
#include <cmath>

namespace halvorn::app {

QRectF CurveGeometry::Plot() const {
    // A control narrower than its two insets would give a negative size; MinPlot is used instead,
    // as ToCurve divides by these sizes.
    return {Inset, Inset, std::max(MinPlot, m_size.width() - 2 * Inset), std::max(MinPlot, m_size.height() - 2 * Inset)};
}

QPointF CurveGeometry::ToScreen(CurvePoint point) const {
    const QRectF plot = Plot();
    // Screen y grows downward, so Y 0 lies on the plot's bottom edge and Y 1 on its top.
    return {plot.x() + point.X * plot.width(), plot.y() + plot.height() - point.Y * plot.height()};
}

CurvePoint CurveGeometry::ToCurve(QPointF point) const {
    const QRectF plot = Plot();
    // A pointer outside the plot counts as being on its nearest edge.
    return {std::clamp((point.x() - plot.x()) / plot.width(), 0.0, 1.0),
            std::clamp((plot.y() + plot.height() - point.y()) / plot.height(), 0.0, 1.0)};
}

int CurveGeometry::PointAt(const ToneCurve& curve, QPointF point) const {
    int found = -1;
    double nearest = PickReach;
    const auto& points = curve.Points();
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        const QPointF d = ToScreen(points[i]) - point;
        const double distance = std::hypot(d.x(), d.y());
        // The reach shrinks to the best distance so far; of two equally near points the later one
        // wins.
        if (distance <= nearest) {
            nearest = distance;
            found = i;
        }
    }
    return found;
}

// Finds a point just inserted, since WithPoint returns the curve without an index. Expects at
// least one point.
int CurveGeometry::IndexNear(const ToneCurve& curve, double x) {
    int found = 0;
    const auto& points = curve.Points();
    for (int i = 1; i < static_cast<int>(points.size()); ++i) {
        if (std::abs(points[i].X - x) < std::abs(points[found].X - x)) {
            found = i;
        }
    }
    return found;
}

CurveGeometry::Press CurveGeometry::Pressed(const ToneCurve& curve, QPointF point, Button button) const {
    Press press;
    int index = PointAt(curve, point);
    const int count = static_cast<int>(curve.Points().size());
    if (button == Button::Right || button == Button::LeftDouble) {
        press.Handled = true;
        // The end points stay, so a curve of two points loses none. The press counts as handled
        // either way.
        if (index > 0 && index < count - 1) {
            press.Edited = curve.WithoutPoint(static_cast<std::size_t>(index));
        }
        return press;
    }
    if (button != Button::Left) {
        return press;
    }
    press.Handled = true;
    ToneCurve base = curve;
    if (index < 0) {
        const CurvePoint at = ToCurve(point);
        // The new point starts on the curve at the pointer's x; the move below then takes it to
        // the pointer's height.
        base = curve.WithPoint({at.X, curve.Evaluate(at.X)});
        press.Inserted = base;
        index = IndexNear(base, at.X);
    }
    press.DragIndex = index;
    // A grabbed point jumps to the pointer at once, even when the press was slightly beside it.
    press.Edited = base.WithMoved(static_cast<std::size_t>(index), ToCurve(point));
    return press;
}

std::optional<ToneCurve> CurveGeometry::Dragged(const ToneCurve& curve, int index, QPointF point) const {
    // The curve may have been replaced by one with fewer points since the press.
    if (index < 0 || index >= static_cast<int>(curve.Points().size())) {
        return std::nullopt;
    }
    return curve.WithMoved(static_cast<std::size_t>(index), ToCurve(point));
}

std::vector<QPointF> CurveGeometry::HistogramOutline(std::span<const int> counts) const {
    if (counts.size() < 2) {
        return {};
    }
    const int largest = *std::max_element(counts.begin(), counts.end());
    if (largest <= 0) {
        return {};
    }
    const QRectF plot = Plot();
    const double n = static_cast<double>(counts.size());
    const double scale = plot.height() / std::log(largest + 1.0);
    std::vector<QPointF> outline{{plot.left(), plot.bottom()}};
    for (std::size_t j = 0; j < counts.size(); ++j) {
        // Logarithmic, so small counts stay visible: with a largest count of 99, a count of 9
        // reaches half the height. Negative counts are drawn as 0.
        const double y = plot.bottom() - std::log(std::max(0, counts[j]) + 1.0) * scale;
        // Two points per count give it a flat top: the second of four spans 0.25 to 0.5 of the
        // width.
        outline.emplace_back(plot.left() + plot.width() * static_cast<double>(j) / n, y);
        outline.emplace_back(plot.left() + plot.width() * static_cast<double>(j + 1) / n, y);
    }
    outline.emplace_back(plot.right(), plot.bottom());
    return outline;
}

std::vector<QPointF> CurveGeometry::CurveLine(const ToneCurve& curve) const {
    std::vector<QPointF> line;
    line.reserve(LineSteps + 1);
    // Includes both ends, so LineSteps pieces need one point more.
    for (int k = 0; k <= LineSteps; ++k) {
        const double x = static_cast<double>(k) / LineSteps;
        line.push_back(ToScreen({x, curve.Evaluate(x)}));
    }
    return line;
}

} // namespace halvorn::app
