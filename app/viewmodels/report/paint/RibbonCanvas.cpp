#include "viewmodels/report/paint/RibbonCanvas.h"

#include "measure/FrameResult.h"
#include "services/NightVision.h"
#include "viewmodels/report/paint/ReportInk.h"

#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <cmath>

namespace halvorn::app {

namespace {

// Around a bar, what its outline may reach.
constexpr double OutlineReach = 3;

} // namespace

RibbonCanvas::Setting RibbonCanvas::SettingOf(QSizeF size, qreal scale, const SessionReport& report,
                                              const ReportInk& ink) {
    Setting setting{.Size = size,
                    .Scale = scale,
                    .Night = ink.Night().Enabled(),
                    .Target = report.Target,
                    .Latitude = report.Latitude,
                    .Longitude = report.Longitude,
                    .RaDeg = report.RaDeg,
                    .DecDeg = report.DecDeg,
                    .UtcOffsetMinutes = report.UtcOffsetMinutes,
                    .HasPierSide = report.HasPierSide,
                    .Flips = report.Flips,
                    .FwhmScale = RibbonPainter::ScaleOf(report),
                    .Frames = {}};
    setting.Frames.reserve(report.Frames.size());
    for (const ReportFrame& frame : report.Frames) {
        setting.Frames.push_back({.Utc = frame.Utc,
                                  .Exposure = frame.Exposure,
                                  .Filter = frame.Filter,
                                  .Transparency = frame.Row.Result->Transparency,
                                  .Dimmer = RibbonPainter::MarkedDimmer(frame)});
    }
    return setting;
}

RibbonPainter::Drawn RibbonCanvas::Paint(QPainter& painter, QSizeF size, const SessionReport* report, int selected,
                                         const ReportInk& ink) {
    const QTransform& device = painter.deviceTransform();
    const qreal scale = device.m11();
    // Kept pictures are drawn back one device pixel to one: under a turn, a shear or a stretch the ribbon is drawn
    // whole, and so is one without a frame to show.
    if (device.type() > QTransform::TxScale || scale != device.m22() || !(scale > 0) || report == nullptr ||
        report->Frames.empty() || size.width() < 50 || RibbonPainter::PlotBottom(size) <= RibbonPainter::PlotTop) {
        m_setting.reset();
        m_whole = QImage();
        m_under = QImage();
        m_changed = -1;
        return RibbonPainter::Paint(painter, size, report, selected, ink);
    }
    Setting setting = SettingOf(size, scale, *report, ink);
    if (m_setting != setting) {
        PaintWhole(size, scale, report, selected, ink);
        m_setting = std::move(setting);
    } else {
        PaintBars(size, scale, RibbonPainter::Bars(size, report, selected, ink, m_drawn), ink);
    }
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(m_whole.size()) / scale), m_whole);
    return m_drawn;
}

void RibbonCanvas::PaintWhole(QSizeF size, qreal scale, const SessionReport* report, int selected,
                              const ReportInk& ink) {
    const QSize pixels(static_cast<int>(std::ceil(size.width() * scale)),
                       static_cast<int>(std::ceil(size.height() * scale)));
    m_under = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_under.fill(Qt::transparent);
    {
        QPainter under(&m_under);
        under.scale(scale, scale);
        m_drawn = RibbonPainter::PaintUnder(under, size, report, ink);
    }
    m_bars = RibbonPainter::Bars(size, report, selected, ink, m_drawn);
    m_whole = m_under.copy();
    QPainter whole(&m_whole);
    whole.scale(scale, scale);
    RibbonPainter::PaintBars(whole, m_bars, ink);
    RibbonPainter::PaintOver(whole, size, report, ink, m_drawn);
    m_changed = -1;
}

void RibbonCanvas::PaintBars(QSizeF size, qreal scale, std::vector<RibbonPainter::BarLook> bars,
                             const ReportInk& ink) {
    // The bars' band ends at the first pixel row the filters' strip fills: the strip covers whatever of an outline
    // reaches below it, in the whole paint as here.
    const QRect band(0, 0, m_whole.width(), static_cast<int>(std::lround(RibbonPainter::PlotBottom(size) * scale)));
    const auto pixelsOf = [scale, &band](const QRectF& rect) {
        const QRectF around = rect.adjusted(-OutlineReach, -OutlineReach, OutlineReach, OutlineReach);
        return QRectF(around.topLeft() * scale, around.size() * scale).toAlignedRect() & band;
    };
    QRegion changed;
    m_changed = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (bars[i] != m_bars[i]) {
            changed += pixelsOf(m_bars[i].Rect) | pixelsOf(bars[i].Rect);
            ++m_changed;
        }
    }
    m_bars = std::move(bars);
    if (changed.isEmpty()) {
        return;
    }
    // What lies under the changed bars comes back from the kept picture; every bar that reaches into it is drawn
    // again over it in the bars' order, held to it.
    std::vector<std::size_t> touching;
    for (std::size_t i = 0; i < m_bars.size(); ++i) {
        if (changed.intersects(pixelsOf(m_bars[i].Rect))) {
            touching.push_back(i);
        }
    }
    QPainter whole(&m_whole);
    whole.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& rect : changed) {
        whole.drawImage(rect.topLeft(), m_under, rect);
    }
    whole.setCompositionMode(QPainter::CompositionMode_SourceOver);
    whole.setClipRegion(changed);
    whole.scale(scale, scale);
    RibbonPainter::PaintBars(whole, m_bars, ink, touching);
}

} // namespace halvorn::app
