/*
 * Paints a field's star-size grid as coloured cells, labelled where there is room. A new map or a
 * new width leads to Measure, which derives the implicit height from the map's proportions; a new
 * map or a switch of night vision schedules a repaint. Painting reads the map afresh, turns each
 * value into a ratio to the median and looks that ratio up on a scale of colour stops.
 */
#include "window/FwhmMapView.h"

#include "services/NightVision.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace halvorn::app {
namespace {

// A point of the colour scale. The stops must stand in rising order of ratio, because the lookup
// takes the first one not below the value and divides by the gap to the one before.
struct Stop {
    double Ratio;
    QColor Colour;
};

// Sharper than the median is blue, the median itself a quiet slate, then amber and red as stars grow.
const std::array<Stop, 4> Stops{{{0.85, QColor(0x3A, 0x8F, 0xD6)},
                                 {1.0, QColor(0x26, 0x31, 0x3F)},
                                 {1.15, QColor(0xE3, 0xB3, 0x41)},
                                 {1.3, QColor(0xF8, 0x51, 0x49)}}};
constexpr double CornerRadius = 6;
constexpr double SmallestCell = 2;
constexpr double LargestText = 11;
constexpr double SmallestText = 5;
constexpr double TextOpacity = 0.85;
constexpr double HeightWithoutMap = 0.66;
const QColor EmptyCell(0x14, 0x1A, 0x23);
const QColor TextColour(0xE6, 0xED, 0xF3);

int Lerp(int from, int to, double t) {
    return static_cast<int>(from + (to - from) * t); // truncated, as the scale is defined
}

} // namespace

FwhmMapView::FwhmMapView(QQuickItem* parent) : QQuickPaintedItem(parent) {
    Measure();
}

void FwhmMapView::setMap(const QVariantMap& map) {
    if (m_map == map) {
        return;
    }
    m_map = map;
    Measure();
    update();
    emit mapChanged();
}

void FwhmMapView::setNightVision(bool on) {
    if (m_night != on) {
        m_night = on;
        update();
        emit nightVisionChanged();
    }
}

QColor FwhmMapView::Colour(double ratio, const NightVision& night) {
    // The negated test also catches NaN, for which every comparison is false: a ratio that cannot
    // be formed gets the first stop's colour.
    if (!(ratio > Stops.front().Ratio)) {
        return night.Map(Stops.front().Colour);
    }
    if (ratio > Stops.back().Ratio) {
        return night.Map(Stops.back().Colour);
    }
    for (std::size_t i = 1; i < Stops.size(); ++i) {
        if (ratio <= Stops[i].Ratio) {
            const Stop& low = Stops[i - 1];
            const Stop& high = Stops[i];
            // For a ratio of 1.075, between the stops at 1.0 and 1.15, t is about 0.5, and red
            // goes from 38 towards 227 to give 132.
            const double t = (ratio - low.Ratio) / (high.Ratio - low.Ratio);
            return night.Map(QColor(Lerp(low.Colour.red(), high.Colour.red(), t),
                                    Lerp(low.Colour.green(), high.Colour.green(), t),
                                    Lerp(low.Colour.blue(), high.Colour.blue(), t)));
        }
    }
    return night.Map(Stops.back().Colour);
}

double FwhmMapView::HeightFor(double width, const QVariantMap& map) {
    const int cols = map.value("Cols").toInt();
    const int rows = map.value("Rows").toInt();
    // A width of 300 with 4 columns and 3 rows gives 225; without a map it gives 198.
    const double height = cols > 0 && rows > 0 ? width * rows / cols : width * HeightWithoutMap;
    return std::nearbyint(height); // the default rounding mode rounds halves to even
}

void FwhmMapView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Measure may itself change the height and so lead back here; reacting to the width alone ends
    // that loop.
    if (newGeometry.width() != oldGeometry.width()) {
        Measure();
    }
}

void FwhmMapView::Measure() {
    setImplicitHeight(HeightFor(width(), m_map));
}

void FwhmMapView::paint(QPainter* painter) {
    const int cols = m_map.value("Cols").toInt();
    const int rows = m_map.value("Rows").toInt();
    const QVariantList values = m_map.value("Values").toList();
    // The product is formed in qsizetype so that large counts do not overflow int. A list too
    // short for the grid draws nothing; surplus values are ignored.
    if (cols <= 0 || rows <= 0 || values.size() < static_cast<qsizetype>(cols) * rows) {
        return;
    }
    const double w = width();
    const double h = height();
    const double cw = w / cols;
    const double ch = h / rows;
    if (cw < SmallestCell || ch < SmallestCell) {
        return;
    }
    const NightVision night(m_night);
    const double median = m_map.value("MedianFwhm").toDouble();
    const QVariant scaleValue = m_map.value("PixelScale");
    // 0 stands for no scale and leaves the labels in pixels; the colours, being ratios, do not
    // depend on it.
    const double scale = scaleValue.isValid() && !scaleValue.isNull() ? scaleValue.toDouble() : 0;
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, w, h), CornerRadius, CornerRadius);
    painter->setClipPath(clip);

    // A 20-pixel row gives a size of 8; rows under 12.5 pixels fall below the smallest size and
    // stay unlabelled.
    const double textSize = std::min(0.4 * ch, LargestText);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(textSize))));
    font.setWeight(QFont::Normal);
    const QFontMetricsF metrics(font);
    painter->setFont(font);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            const double v = values[j + i * cols].toDouble();
            const QRectF cell(j * cw, i * ch, cw - 1, ch - 1);
            if (std::isnan(v)) {
                painter->fillRect(cell, night.Map(EmptyCell));
                continue;
            }
            painter->fillRect(cell, Colour(median > 0 ? v / median : std::nan(""), night));
            if (textSize < SmallestText) {
                continue;
            }
            const QString text = QString::number(scale > 0 ? v * scale : v, 'f', 1);
            const double textWidth = metrics.horizontalAdvance(text);
            if (cw - 2 > textWidth) {
                painter->setOpacity(TextOpacity);
                painter->setPen(night.Map(TextColour));
                painter->drawText(
                    QPointF(j * cw + (cw - textWidth) / 2, i * ch + (ch - metrics.height()) / 2 + metrics.ascent()),
                    text);
                // Restored before the next cell, whose fill would otherwise be translucent.
                painter->setOpacity(1);
            }
        }
    }
}

} // namespace halvorn::app
