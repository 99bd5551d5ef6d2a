/*
 * Maps the four fixed colours once, at construction, but soft colours on each call, so the night
 * vision it refers to must outlive it.
 */
#include "services/Palette.h"

#include <algorithm>

namespace halvorn::app {

Palette::Palette(const NightVision& night)
    : m_night(night), m_good(night.Map(QColor(0x3F, 0xB9, 0x50))), m_warn(night.Map(QColor(0xE3, 0xB3, 0x41))),
      m_bad(night.Map(QColor(0xF8, 0x51, 0x49))), m_info(night.Map(QColor(0x4C, 0x8D, 0xFF))),
      m_goodBrush(m_good), m_warnBrush(m_warn), m_badBrush(m_bad), m_infoBrush(m_info) {}

QBrush Palette::Soft(const QColor& colour, int alpha) const {
    QColor soft = m_night.Map(colour);
    // Mapping keeps the colour's own alpha, so the replacement comes after it; 300 becomes 255.
    soft.setAlpha(std::clamp(alpha, 0, 255));
    return QBrush(soft);
}

} // namespace halvorn::app
