#pragma once

#include "viewmodels/report/paint/RibbonPainter.h"
#include "workflow/report/SessionReport.h"

#include <QImage>
#include <QSizeF>

#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace halvorn::app {

class ReportInk;

// The night's timeline for a view that paints it again and again: it keeps the picture of its last paint and of
// what lies under the bars, so that a paint that finds everything as the last one left it but some bars (a verdict
// pass turned frames, another frame is highlighted) draws only those bars again. What it shows is what
// RibbonPainter::Paint draws through the same painter, pixel for pixel.
class RibbonCanvas {
public:
    RibbonPainter::Drawn Paint(QPainter& painter, QSizeF size, const SessionReport* report, int selected,
                               const ReportInk& ink);

    // The bars the last paint found changed and drew again; -1 when it drew the whole ribbon.
    int BarsChanged() const { return m_changed; }

private:
    // One frame as the layers around the bars read it.
    struct FrameFacts {
        UtcTime Utc{};
        double Exposure = 0;
        std::string Filter;
        std::optional<double> Transparency;
        bool Dimmer = false;

        bool operator==(const FrameFacts&) const = default;
    };
    // Everything the layers under and over the bars are drawn from.
    struct Setting {
        QSizeF Size;
        qreal Scale = 1;
        bool Night = false;
        std::string Target;
        std::optional<double> Latitude;
        std::optional<double> Longitude;
        std::optional<double> RaDeg;
        std::optional<double> DecDeg;
        int UtcOffsetMinutes = 0;
        bool HasPierSide = false;
        std::vector<PierFlip> Flips;
        std::optional<RibbonPainter::FwhmScale> FwhmScale;
        std::vector<FrameFacts> Frames;

        bool operator==(const Setting&) const = default;
    };

    static Setting SettingOf(QSizeF size, qreal scale, const SessionReport& report, const ReportInk& ink);
    void PaintWhole(QSizeF size, qreal scale, const SessionReport* report, int selected, const ReportInk& ink);
    void PaintBars(QSizeF size, qreal scale, std::vector<RibbonPainter::BarLook> bars, const ReportInk& ink);

    std::optional<Setting> m_setting; // none before the first paint and for a ribbon without frames
    QImage m_under;                   // what lies under the bars, in device pixels
    QImage m_whole;                   // the last paint, in device pixels
    std::vector<RibbonPainter::BarLook> m_bars;
    RibbonPainter::Drawn m_drawn;
    int m_changed = -1;
};

} // namespace halvorn::app
