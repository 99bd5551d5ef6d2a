#pragma once

#include "services/NightVision.h"

#include <QBrush>
#include <QColor>

namespace halvorn::app {

// The four status colours (good, warning, bad, information), already passed through night vision, with one
// shared brush each.
class Palette {
public:
    explicit Palette(const NightVision& night);

    const QColor& Good() const { return m_good; }
    const QColor& Warn() const { return m_warn; }
    const QColor& Bad() const { return m_bad; }
    const QColor& Info() const { return m_info; }
    const QBrush& GoodBrush() const { return m_goodBrush; }
    const QBrush& WarnBrush() const { return m_warnBrush; }
    const QBrush& BadBrush() const { return m_badBrush; }
    const QBrush& InfoBrush() const { return m_infoBrush; }

    // A translucent brush of a colour: the colour mapped, with its alpha replaced (0 to 255).
    QBrush Soft(const QColor& colour, int alpha) const;

private:
    const NightVision& m_night;
    QColor m_good;
    QColor m_warn;
    QColor m_bad;
    QColor m_info;
    QBrush m_goodBrush;
    QBrush m_warnBrush;
    QBrush m_badBrush;
    QBrush m_infoBrush;
};

} // namespace halvorn::app
