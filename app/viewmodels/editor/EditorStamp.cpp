/*
 * Keeps the stamp's settings and announces their changes. The radius, hardness and opacity setters
 * emit two signals when Assign reports a new value, one for the number and one for the text made
 * from it. A new pick needs the source set and the offset cleared; OffsetFor then fixes a new
 * offset at the next stroke.
 */
#include "viewmodels/editor/EditorStamp.h"

#include "viewmodels/common/PropertyRule.h"

#include <algorithm>
#include <cmath>

namespace halvorn::app {
namespace {

// A whole number as the texts show it: halves away from zero.
QString Whole(double value) {
    return QString::number(static_cast<long long>(std::round(value)));
}

// Halves to the even neighbour, as the offsets and the resized brush take them.
int RoundedEven(double value) {
    // nearbyint follows the current rounding mode, by default to nearest even: 2.5 gives 2 and 3.5
    // gives 4.
    return static_cast<int>(std::nearbyint(value));
}

} // namespace

void EditorStamp::SetRadius(double radius) {
    if (Assign(m_radius, radius)) {
        emit StampRadiusChanged();
        emit StampRadiusTextChanged();
    }
}

void EditorStamp::SetHardness(double hardness) {
    if (Assign(m_hardness, hardness)) {
        emit StampHardnessChanged();
        emit StampHardnessTextChanged();
    }
}

void EditorStamp::SetOpacity(double opacity) {
    if (Assign(m_opacity, opacity)) {
        emit StampOpacityChanged();
        emit StampOpacityTextChanged();
    }
}

void EditorStamp::SetHeal(bool heal) {
    if (Assign(m_heal, heal)) {
        emit StampHealChanged();
    }
    emit StampHealChanged();
}

QString EditorStamp::RadiusText() const {
    return Whole(m_radius) + QStringLiteral(" px");
}

QString EditorStamp::HardnessText() const {
    return Whole(m_hardness * 100) + QStringLiteral(" %");
}

QString EditorStamp::OpacityText() const {
    return Whole(m_opacity * 100) + QStringLiteral(" %");
}

void EditorStamp::SetSource(std::optional<QPointF> source) {
    if (Assign(m_source, source)) {
        emit StampSourceChanged();
    }
}

void EditorStamp::SetOffset(std::optional<QPoint> offset) {
    if (Assign(m_offset, offset)) {
        emit StampOffsetChanged();
    }
}

void EditorStamp::Resize(bool bigger) {
    // 30 grows to 35.5, rounded to 36, and shrinks to 25.09, rounded to 25. The extra pixel keeps
    // small brushes moving: 2 times 1.15 is 2.3 and would round back to 2, while 3.3 gives 3.
    const double wanted = bigger ? m_radius * 1.15 + 1 : m_radius / 1.15 - 1;
    SetRadius(std::clamp(static_cast<double>(RoundedEven(wanted)), SmallestRadius, LargestRadius));
}

std::optional<QPoint> EditorStamp::OffsetFor(QPointF point) {
    // Once fixed, the offset holds for later strokes, so the source moves along with the brush. A
    // source at (120.4, 80) and a stroke from (100, 90) give (20, -10).
    if (!m_offset && m_source) {
        SetOffset(QPoint(RoundedEven(m_source->x() - point.x()), RoundedEven(m_source->y() - point.y())));
    }
    return m_offset;
}

} // namespace halvorn::app
