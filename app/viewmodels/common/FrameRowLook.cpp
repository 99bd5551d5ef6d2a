/*
 * Builds the shared brushes once from the night-vision palette and keeps the label switches.
 */
#include "viewmodels/common/FrameRowLook.h"

namespace halvorn::app {

// The brushes read m_palette, so it must stay declared before them: members initialise in
// declaration order, whatever the order here.
FrameRowLook::FrameRowLook(const NightVision& night)
    : m_filters(night), m_palette(night), m_green(m_palette.GoodBrush()), m_red(m_palette.BadBrush()),
      m_amber(m_palette.WarnBrush()), m_greenSoft(m_palette.Soft(m_palette.Good(), 38)),
      m_greenTint(m_palette.Soft(m_palette.Good(), 14)), m_redSoft(m_palette.Soft(m_palette.Bad(), 42)),
      m_redTint(m_palette.Soft(m_palette.Bad(), 22)), m_amberSoft(m_palette.Soft(m_palette.Warn(), 38)),
      m_text(night.Map(QColor(0xE6, 0xED, 0xF3))), m_transparent(Qt::transparent) {}

bool FrameRowLook::SetListShows(bool filter, bool exposure) {
    // Compared before the assignments below, which would make it always false.
    const bool changed = filter != m_showFilter || exposure != m_showExposure;
    m_showFilter = filter;
    m_showExposure = exposure;
    return changed;
}

} // namespace halvorn::app
