#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <optional>
#include <vector>

class QPainter;

namespace halvorn::app {

class NightVision;

// The decorative field of small stars behind the about and start pages: the same stars in the same places for the
// same size, on every paint and in every run (the generator starts afresh from one seed each time). The brightest
// stars have a faint halo.
class StarFieldPicture {
public:
    struct Star {
        QPointF Centre;
        double Radius = 0;
        QColor Colour;
        std::optional<QColor> Halo; // drawn first, four times the radius
    };

    // The stars of a field of this size, already in the night's colours; none below 10 across or down.
    static std::vector<Star> Stars(QSizeF size, const NightVision& night);
    // Fills the circles of those stars (no outlines), halos first.
    static void Paint(QPainter& painter, QSizeF size, const NightVision& night);
};

} // namespace halvorn::app
