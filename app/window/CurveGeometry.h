#pragma once

#include "edit/ToneCurve.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <span>
#include <vector>

namespace halvorn::app {

// The tone-curve control's plot: where the 0..1 square sits in the control (y grows upwards in curve space), which
// point a press takes, what a press or a drag makes of the curve, and the outlines the control draws. Pure
// arithmetic over the control's size; curves are values, every edit makes a new one.
class CurveGeometry {
public:
    static constexpr double Inset = 6.0;
    static constexpr double MinPlot = 10.0;
    // A press at most this far from a point takes it.
    static constexpr double PickReach = 9.0;
    static constexpr double MarkerDiameter = 9.0;
    static constexpr int LineSteps = 96;

    enum class Button { Left, LeftDouble, Right, Other };

    // What a press did: the curve it set first without announcing it (a point put on the curve where the press
    // landed), the edit it announces, and the point it drags from now on (-1 for none).
    struct Press {
        bool Handled = false;
        std::optional<ToneCurve> Inserted;
        std::optional<ToneCurve> Edited;
        int DragIndex = -1;
    };

    explicit CurveGeometry(QSizeF size) : m_size(size) {}

    QRectF Plot() const;
    QPointF ToScreen(CurvePoint point) const;
    // Clamped into 0..1 on both axes.
    CurvePoint ToCurve(QPointF point) const;
    // The point nearest to the control point within reach (the later one of equally near points), or -1.
    int PointAt(const ToneCurve& curve, QPointF point) const;
    // The point whose X is nearest (the earlier one of equally near points).
    static int IndexNear(const ToneCurve& curve, double x);

    Press Pressed(const ToneCurve& curve, QPointF point, Button button) const;
    // The dragged point follows the pointer; none when the index no longer names a point.
    std::optional<ToneCurve> Dragged(const ToneCurve& curve, int index, QPointF point) const;

    // The histogram as a closed step outline on a logarithmic scale; empty when there is nothing to draw (fewer
    // than two bins, or all empty).
    std::vector<QPointF> HistogramOutline(std::span<const int> counts) const;
    std::vector<QPointF> CurveLine(const ToneCurve& curve) const;

private:
    QSizeF m_size;
};

} // namespace halvorn::app
