/*
 * Holds the histogram's data for QML and hands it to HistogramPicture for drawing. Each setter
 * returns early when nothing changed; otherwise it stores the value, schedules a repaint and emits
 * the shared plotChanged. The lists are kept twice: as given, for comparison and reading back, and
 * as integer bins for painting.
 */
#include "window/HistogramPlot.h"

#include "services/NightVision.h"

#include <cmath>

namespace halvorn::app {

HistogramPlot::HistogramPlot(QQuickItem* parent) : QQuickPaintedItem(parent) {}

std::vector<int> HistogramPlot::BinsOf(const QVariantList& values) {
    std::vector<int> bins;
    bins.reserve(static_cast<std::size_t>(values.size()));
    for (const QVariant& value : values) {
        bool isNumber = false;
        const int count = value.toInt(&isNumber);
        bins.push_back(isNumber ? count : 0);
    }
    return bins;
}

void HistogramPlot::setCounts(const QVariantList& counts) {
    if (counts == m_counts) {
        return;
    }
    m_counts = counts;
    m_plot.Counts = BinsOf(counts);
    update();
    emit plotChanged();
}

void HistogramPlot::setChannels(const QVariantList& channels) {
    if (channels == m_channels) {
        return;
    }
    m_channels = channels;
    m_plot.Channels.clear();
    for (const QVariant& channel : channels) {
        m_plot.Channels.push_back(BinsOf(channel.toList()));
    }
    update();
    emit plotChanged();
}

void HistogramPlot::SetMark(double& mark, double value) {
    // NaN never equals itself, so without the second test setting an absent mark to NaN again
    // would repaint and signal each time.
    if (mark == value || (std::isnan(mark) && std::isnan(value))) {
        return;
    }
    mark = value;
    update();
    emit plotChanged();
}

void HistogramPlot::setNightVision(bool on) {
    if (m_night != on) {
        m_night = on;
        m_vision = NightVision(on);
        update();
        emit plotChanged();
    }
}

void HistogramPlot::paint(QPainter* painter) {
    HistogramPicture::Paint(*painter, size(), m_plot, m_vision);
}

} // namespace halvorn::app
