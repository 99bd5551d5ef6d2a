/*
 * Turns chart colours, fonts and one-line texts into what a painter takes. Colours pass through
 * the night-vision mapping, while Width, Height and Text share one Font, so a measured size is the
 * size drawn.
 */
#include "viewmodels/report/paint/ReportInk.h"

#include "services/NightVision.h"

#include <QFontMetricsF>
#include <QPainter>

namespace halvorn::app {

QColor ReportInk::Colour(std::string_view hex, double opacity) const {
    QColor colour = m_night.Map(NightVision::Parse(QString::fromUtf8(hex.data(), static_cast<qsizetype>(hex.size()))));
    // Multiplies the mapped colour's own alpha, so a colour already translucent stays so.
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

QColor ReportInk::Map(const QColor& colour) const {
    return m_night.Map(colour);
}

QFont ReportInk::Font(double pixelSize, int weight) {
    QFont font(QStringLiteral("Inter"));
    font.setStyleHint(QFont::SansSerif);
    // Qt refuses pixel sizes of 0 or less, so a tiny size is held at 1.
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

double ReportInk::Width(const QString& text, double pixelSize, int weight) {
    return QFontMetricsF(Font(pixelSize, weight)).horizontalAdvance(text);
}

double ReportInk::Height(double pixelSize, int weight) {
    return QFontMetricsF(Font(pixelSize, weight)).height();
}

void ReportInk::Text(QPainter& painter, const QString& text, QPointF topLeft, double pixelSize, const QColor& colour,
                     int weight) {
    const QFont font = Font(pixelSize, weight);
    painter.setFont(font);
    painter.setPen(colour);
    // drawText takes the baseline's left end: the ascent brings it down from the box's top.
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + QFontMetricsF(font).ascent()), text);
}

} // namespace halvorn::app
