/*
 * Keeps the dragged pane and the last pointer position between events, and turns each move into a
 * clamped width.
 */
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

void SplitterDrag::Press(Pane pane, double x, double shownWidth) {
    m_pane = pane;
    m_lastX = x;
    m_shownWidth = shownWidth >= 0 ? shownWidth : Unnarrowed;
}

std::optional<double> SplitterDrag::Move(double x, double width) {
    if (!m_pane) {
        return std::nullopt;
    }
    const double dx = x - m_lastX;
    m_lastX = x;
    const Limits limits = LimitsOf(*m_pane);
    // A list asking for 400 but showing 300 starts at 300, so a move of 10 to the right gives 310.
    // Later moves go by the width passed in alone.
    const double from = std::min(width, m_shownWidth);
    m_shownWidth = Unnarrowed;
    const double grown = *m_pane == Pane::Inspector ? from - dx : from + dx;
    return std::clamp(grown, limits.Minimum, limits.Maximum);
}

} // namespace halvorn::app
