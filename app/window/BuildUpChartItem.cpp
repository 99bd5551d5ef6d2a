/*
 * Stores a changed chart property, asks for a repaint and then signals; a setter given the value
 * it already holds does nothing, so a repeated binding value costs no repaint.
 */
#include "window/BuildUpChartItem.h"

namespace halvorn::app {

void BuildUpChartItem::setPoints(const QVariantList& points) {
    if (points != m_points) {
        m_points = points;
        ReadPoints(points);
        update();
        emit chartChanged();
    }
}

void BuildUpChartItem::setCurrent(int current) {
    if (current != m_current) {
        m_current = current;
        update();
        emit chartChanged();
    }
}

void BuildUpChartItem::setNightVision(bool on) {
    if (on != m_night) {
        m_night = on;
        m_vision = NightVision(on);
        update();
        emit chartChanged();
    }
}

} // namespace halvorn::app
