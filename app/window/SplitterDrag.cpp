#include "window/SplitterDrag.h"

#include <algorithm>

namespace halvorn::app {

SplitterDrag::Limits SplitterDrag::LimitsOf(Pane pane) {
    switch (pane) {
    case Pane::Rail:
        return {180, 560};
    case Pane::List:
        return {220, 900};
    case Pane::Inspector:
        return {240, 640};
    }
    return {0, 0};
}

void SplitterDrag::Press(Pane pane, double x) {
    m_pane = pane;
    m_lastX = x;
}

std::optional<double> SplitterDrag::Move(double x, double width) {
    if (!m_pane) {
        return std::nullopt;
    }
    const double dx = x - m_lastX;
    m_lastX = x;
    const Limits limits = LimitsOf(*m_pane);
    const double grown = *m_pane == Pane::Inspector ? width - dx : width + dx;
    return std::clamp(grown, limits.Minimum, limits.Maximum);
}

} // namespace halvorn::app
