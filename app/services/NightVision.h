#pragma once

#include "services/NightRedScale.h"

#include <QBrush>
#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace halvorn::app {

// The red-only display mode that keeps the user's eyes dark-adapted at the telescope. Whether it is on is decided
// once at start-up (the "--night" option or the saved setting) and never changes while the program runs, so the
// start hands one NightVision to everything that shows colours. Only what is shown on screen is mapped; saved,
// exported and copied pictures never are. Every member may be called from any thread.
class NightVision {
public:
    // A BGRA picture as the screen shows it: 8-bit B, G, R, A per pixel.
    using Bgra = std::shared_ptr<const std::vector<std::uint8_t>>;

    explicit NightVision(bool enabled);

    bool Enabled() const { return m_enabled; }

    // The night colour of one colour: its BT.709 luma (on the stored 8-bit values) drawn as a shade of red, alpha
    // kept. Unchanged when night vision is off, and for colours without green and blue (pure reds, black), so a
    // mapped colour maps to itself.
    QColor Map(const QColor& colour) const;

    // The night form of a picture: every whole pixel becomes red by its luma (pure reds too), alpha kept; trailing
    // bytes of a partial pixel stay 0. Night vision off: the very same buffer, nothing allocated.
    Bgra MapBgra(const Bgra& pixels) const;
    // The same written into `out` (as long as `in`, zero-filled); night vision off: `in` copied.
    void MapBgra(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) const;

    // Fresh brushes of white and grey as charts and overlays draw them.
    QBrush White() const;
    QBrush Gray() const;

    // "#RRGGBB" for an opaque colour, "#AARRGGBB" otherwise, upper-case.
    static QString Text(const QColor& colour);
    // A colour from "#RRGGBB" or "#AARRGGBB" (case ignored); an invalid colour for anything else.
    static QColor Parse(const QString& text);

private:
    bool m_enabled;
    // The picture mapping's table, made only with night vision on: a chart painted in day colours makes none.
    std::shared_ptr<const NightRedScale> m_scale;
};

} // namespace halvorn::app
