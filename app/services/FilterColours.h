#pragma once

#include "services/NightVision.h"

#include <QBrush>
#include <QColor>
#include <QString>

#include <array>
#include <map>
#include <mutex>
#include <optional>

namespace halvorn::app {

// The display colour, sort rank and brush of a filter name such as "Ha 7nm", "Blue" or "L-Pro": the seven
// filters L, R, G, B, Ha, OIII and SII by their usual spellings. Dual-band, tri-band and light-pollution filters
// have no single colour. Colours are passed through night vision when the object is made. Any thread.
class FilterColours {
public:
    // Rank of a name without a colour, and of a missing or blank name.
    static constexpr int NoColourRank = 8;
    static constexpr int NoNameRank = 9;

    explicit FilterColours(const NightVision& night);

    std::optional<QColor> Of(const QString& name) const;
    bool Has(const QString& name) const { return Of(name).has_value(); }
    // 0 to 6 in the order L, R, G, B, Ha, OIII, SII; NoColourRank or NoNameRank otherwise.
    int Rank(const QString& name) const;
    // One shared brush per colour, so every row of a filter holds the same brush; transparent without a colour.
    QBrush Brush(const QString& name) const;

private:
    std::array<QColor, 7> m_order;
    mutable std::mutex m_brushLock;
    mutable std::map<QRgb, QBrush> m_brushes;
};

} // namespace halvorn::app
