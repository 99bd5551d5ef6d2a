#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

#include <string_view>

class QPainter;

namespace halvorn {
struct NumberCulture;
}

namespace halvorn::app {

class NightVision;

// What every report chart draws with: night vision for its colours and the user's culture for the few numbers
// a chart shows in it. Texts are laid out in the "Inter" family, falling back to the system's sans.
class ReportInk {
public:
    ReportInk(const NightVision& night, const NumberCulture& culture) : m_night(night), m_culture(culture) {}

    // A "#RRGGBB" colour as the screen shows it, at an opacity.
    QColor Colour(std::string_view hex, double opacity = 1) const;
    QColor Map(const QColor& colour) const;
    const NightVision& Night() const { return m_night; }
    const NumberCulture& Culture() const { return m_culture; }

    static QFont Font(double pixelSize, int weight);
    static double Width(const QString& text, double pixelSize, int weight);
    static double Height(double pixelSize, int weight);
    // Draws a one-line text whose box starts at a top-left point.
    static void Text(QPainter& painter, const QString& text, QPointF topLeft, double pixelSize, const QColor& colour,
                     int weight);

private:
    const NightVision& m_night;
    const NumberCulture& m_culture;
};

} // namespace halvorn::app
