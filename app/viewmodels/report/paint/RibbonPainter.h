#pragma once

#include "sky/UtcTime.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <span>
#include <utility>
#include <vector>

class QPainter;

namespace halvorn {
class SessionReport;
struct ReportFrame;
} // namespace halvorn

namespace halvorn::app {

class ReportInk;

// The night's timeline: the sky's darkness by the Sun at the site, astronomical dusk and dawn, the target's altitude,
// the meridian or the recorded pier flips, one bar per frame as tall as its star size, the stars' brightness, the
// filters and the site's clock. One paint draws on any QPainter and returns what it drew, so the window hit-tests
// the bars and the command line reads the marks. Sizes are device-independent pixels.
class RibbonPainter {
public:
    struct FwhmScale {
        double Lo = 0;     // arcseconds at the plot's bottom
        double Hi = 1;     // arcseconds at its top; larger sizes sit there
        double Step = 1;   // between the grid ticks
        double Median = 1; // the dashed line

        bool operator==(const FwhmScale&) const = default;
    };
    struct Bar {
        int Frame = 0; // index into the report's frames
        double X = 0;
        double Top = 0;
        double Width = 0;
        int Lane = 0;
        int Lanes = 1;
        QRectF Hit; // the column a pointer picks the frame in
    };
    struct Mark {
        QString Kind; // "dusk", "dawn", "predicted", "flip"
        UtcTime Utc{};
        QString Text;
    };
    struct Tick {
        UtcTime Utc{};
        QString Text; // the local whole hour, empty on a half hour
    };
    struct Drawn {
        std::optional<UtcTime> Start;
        std::optional<UtcTime> End;
        std::optional<FwhmScale> Scale; // none without star sizes
        std::vector<Bar> Bars;
        std::vector<Mark> Twilight;
        std::vector<Mark> Meridian;
        QString AltitudeText;
        std::vector<Tick> Ticks;

        // The frame whose bar holds a point (edges inclusive), the first drawn; -1 for none.
        int FrameAt(QPointF point) const;
    };

    // One frame's bar as drawn: its rectangle, its fill, the outline of the highlighted frame, and the strokes of a
    // size above the scale.
    struct BarLook {
        QRectF Rect;
        QColor Fill;
        bool Outlined = false;
        bool Overshoots = false;

        bool operator==(const BarLook&) const = default;
    };

    static constexpr double PlotTop = 54;
    static constexpr double ScaleMargin = 40;

    // `selected` is the highlighted frame's index, -1 for none.
    static Drawn Paint(QPainter& painter, QSizeF size, const SessionReport* report, int selected,
                       const ReportInk& ink);
    // The paint in its three layers, for a caller that keeps them: what lies under the bars (the ground, the sky,
    // the twilight, the altitude, the meridian and the scale), the bars, and what lies above and below them (the
    // stars' brightness, the filters and the clock), which never overlaps a bar. Paint is the three in a row.
    static Drawn PaintUnder(QPainter& painter, QSizeF size, const SessionReport* report, const ReportInk& ink);
    // The bars of `drawn`'s scale, laid out into `drawn` without drawing them.
    static std::vector<BarLook> Bars(QSizeF size, const SessionReport* report, int selected, const ReportInk& ink,
                                     Drawn& drawn);
    // Draws the bars in their order, or only those at the indices given.
    static void PaintBars(QPainter& painter, std::span<const BarLook> bars, const ReportInk& ink,
                          std::span<const std::size_t> only = {});
    static void PaintOver(QPainter& painter, QSizeF size, const SessionReport* report, const ReportInk& ink,
                          Drawn& drawn);

    // The star-size scale of the bars; none without star sizes.
    static std::optional<FwhmScale> ScaleOf(const SessionReport& report);
    // Whether a frame's reasons call its stars dimmer: its brightness point is marked.
    static bool MarkedDimmer(const ReportFrame& frame);
    // The plot's bottom: the filters' strip and the clock lie below it.
    static double PlotBottom(QSizeF size);
    // A rounded grid step: 1, 2 or 5 times a power of ten, at least x.
    static double NiceStep(double x);
    // The target's hour angle in degrees, [-180, 180); the report must have a longitude and a right ascension.
    static double HourAngle(UtcTime time, const SessionReport& report);
    // The sky's colour for a Sun altitude in degrees, before night vision.
    static QColor SkyColour(double sunAltitudeDeg);
    // Each frame's (lane, lanes of its cluster): frames whose exposures overlap stand side by side, the last tenth of
    // an exposure (1 to 30 s) left free.
    static std::vector<std::pair<int, int>> Lanes(std::span<const ReportFrame> frames);
    // "Ha · 300 s exposure · 23:14:05": the computer's local clock, in the user's culture.
    static QString HoverText(const ReportFrame& frame, const ReportInk& ink);
};

} // namespace halvorn::app
