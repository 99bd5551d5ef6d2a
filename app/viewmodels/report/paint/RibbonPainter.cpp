/*
 * Draws a night's frames as bars along a time axis, in three stages: what lies under the bars, the
 * bars, and what lies over them. WindowOf gives each stage the same time window and plot height,
 * and the Drawn record passes from stage to stage. PaintUnder starts that record and puts the FWHM
 * scale in it, which Bars needs to place the bars' tops, so it has to run first; PaintOver adds
 * the clock's ticks last. Bars only lays out and PaintBars only draws, which lets a caller compare
 * two layouts and repaint a few bars.
 */
#include "viewmodels/report/paint/RibbonPainter.h"

#include "common/NumberCulture.h"
#include "measure/FrameResult.h"
#include "measure/Stats.h"
#include "services/NightVision.h"
#include "sky/Sky.h"
#include "viewmodels/report/paint/ReportInk.h"
#include "workflow/report/SessionReport.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <numeric>

namespace halvorn::app {

namespace {

using std::chrono::minutes;

constexpr double FilterStrip = 16;
constexpr double TimeAxis = 26;
// The brightness line runs in a lane from y = 14 to y = 44, under its own caption at the top.
constexpr double LaneTop = 14;
constexpr double LaneHeight = 30;
// Star brightness outside these two values is held at the lane's top or bottom edge.
constexpr double BrightnessHigh = 1.04;
constexpr double BrightnessLow = 0.74;
constexpr double AstronomicalNight = -18;
// Added before the first frame and after the last, so that even one short exposure gets a window
// of more than 80 minutes.
constexpr auto Margin = minutes(40);

constexpr std::string_view Ground = "#070A10";
constexpr std::string_view AxisText = "#8B949E";
constexpr std::string_view MedianText = "#E6EDF3";
constexpr std::string_view TwilightText = "#9FC3E6";
constexpr std::string_view Meridian = "#F0C674";

double Seconds(UtcTicks span) {
    return std::chrono::duration<double>(span).count();
}

UtcTime After(UtcTime time, double seconds) {
    // The cast back to ticks drops any fraction of a tick.
    return time + std::chrono::duration_cast<UtcTicks>(std::chrono::duration<double>(seconds));
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QString Local(const SessionReport& report, UtcTime time) {
    return Q(SessionReport::ClockText(time, report.UtcOffsetMinutes).substr(0, 5));
}

QString Invariant(double value, std::string_view pattern) {
    return Q(NumberCulture::Invariant().Format(value, pattern));
}

// QPen counts dash lengths in pen widths: {5, 4} at a width of 1.5 gives 7.5 on and 6 off. Flat
// caps keep the dashes from growing into their gaps.
QPen Pen(const QColor& colour, double width, std::initializer_list<qreal> dashes = {}) {
    QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (dashes.size() > 0) {
        pen.setDashPattern(QList<qreal>(dashes));
    }
    return pen;
}

// Reads the site's latitude and longitude unchecked: PaintUnder calls the methods that need it
// only when the report has both.
double SunAltitude(UtcTime time, const SessionReport& report) {
    const Sky::SunPlace sun = Sky::SunPosition(time);
    return Sky::Altitude(time, sun.RaDeg, sun.DecDeg, *report.Latitude, *report.Longitude);
}

// The geometry of one paint: the time window across the full width, the plot above the strips.
struct Window {
    UtcTime Start{};
    UtcTime End{};
    double Width = 0;
    double Bottom = 0;

    // Maps Start to 0 and End to Width; a time outside the window lands outside that range.
    // Seconds are taken as doubles, so the division keeps its fraction.
    double X(UtcTime time) const { return Seconds(time - Start) / Seconds(End - Start) * Width; }
};

// The drawing steps of one paint. It keeps references only, so the painter, report, window, ink
// and record must outlive it; the steps also write what they drew into the record.
class RibbonPaint {
public:
    RibbonPaint(QPainter& painter, const SessionReport& report, const Window& frame, const ReportInk& ink,
          RibbonPainter::Drawn& drawn)
        : m_p(painter), m_report(report), m_f(frame), m_ink(ink), m_drawn(drawn) {}

    // Has to come before ScaleMarks, which reads the scale unchecked, as Y does.
    void Scale();
    void SkyBand();
    void Twilight();
    void Altitude();
    void MeridianMarks();
    void ScaleMarks();
    void Brightness();
    void Filters();
    void Clock(double height);

private:
    // Lo lies on the plot's bottom and Hi on PlotTop. A larger FWHM is held at Hi, so nothing
    // rises above the plot; the scale must be set.
    double Y(double fwhm) const {
        const RibbonPainter::FwhmScale& s = *m_drawn.Scale;
        return m_f.Bottom - (std::min(fwhm, s.Hi) - s.Lo) / (s.Hi - s.Lo) * (m_f.Bottom - RibbonPainter::PlotTop);
    }
    void MeridianTexts(double x, const QString& first, const QString& second);

    QPainter& m_p;
    const SessionReport& m_report;
    const Window& m_f;
    const ReportInk& m_ink;
    RibbonPainter::Drawn& m_drawn;
};

void RibbonPaint::Scale() {
    m_drawn.Scale = RibbonPainter::ScaleOf(m_report);
}

void RibbonPaint::SkyBand() {
    for (UtcTime t = m_f.Start; t < m_f.End; t += minutes(4)) {
        // One column for every four minutes of sky. The extra 0.6 laps over the next column, so
        // that no seam shows where two meet at a fraction of a pixel.
        m_p.fillRect(QRectF(m_f.X(t), 0, m_f.X(t + minutes(4)) - m_f.X(t) + 0.6, m_f.Bottom),
                     m_ink.Map(RibbonPainter::SkyColour(SunAltitude(t, m_report))));
    }
}

void RibbonPaint::Twilight() {
    const QPen pen = Pen(m_ink.Colour(TwilightText, 0.35), 1, {2, 4});
    const QColor text = m_ink.Colour(TwilightText, 0.8);
    const double right = m_f.Width - RibbonPainter::ScaleMargin;
    // The altitude at the end of one minute is carried over as the start of the next, so the sun
    // is worked out once per step.
    double before = SunAltitude(m_f.Start, m_report);
    for (UtcTime t = m_f.Start; t < m_f.End; t += minutes(1)) {
        const double after = SunAltitude(t + minutes(1), m_report);
        // Only a change of side counts as a crossing. A sun that stays above or below the limit
        // all through the window gives no mark.
        if ((before < AstronomicalNight) != (after < AstronomicalNight)) {
            const double x = m_f.X(t);
            m_p.setPen(pen);
            m_p.drawLine(QPointF(x, 0), QPointF(x, m_f.Bottom));
            const bool dusk = after < AstronomicalNight;
            const QString label = (dusk ? "Astronomical dusk " : "Astronomical dawn ") + Local(m_report, t);
            const double width = ReportInk::Width(label, 12, 400);
            const double placed = dusk ? x - width - 6 : x + 6;
            // Dusk's label stands left of its line and dawn's right of it, on the twilight side.
            // It is then kept clear of the scale's margin, and the left limit of 4 wins if both
            // apply.
            ReportInk::Text(m_p, label, QPointF(std::max(std::min(placed, right - width), 4.0), m_f.Bottom - 22), 12,
                            text, 400);
            m_drawn.Twilight.push_back({.Kind = dusk ? "dusk" : "dawn", .Utc = t, .Text = label});
        }
        before = after;
    }
}

void RibbonPaint::Altitude() {
    QPolygonF samples;
    double last = 0;
    // The end is included, and the start is always sampled, so the label below can rely on a last
    // point.
    for (UtcTime t = m_f.Start; t <= m_f.End; t += minutes(5)) {
        last = Sky::Altitude(t, *m_report.RaDeg, *m_report.DecDeg, *m_report.Latitude, *m_report.Longitude);
        // The plot's height stands for 0 to 90 degrees: 45 degrees is halfway up, and a target
        // below the horizon runs along the bottom.
        samples << QPointF(m_f.X(t), m_f.Bottom - std::max(last, 0.0) / 90 * (m_f.Bottom - RibbonPainter::PlotTop));
    }
    QPolygonF area;
    // The two bottom corners close the curve into an area. The outline is drawn apart from it, so
    // that the closing sides get no line.
    area << QPointF(0, m_f.Bottom) << samples << QPointF(m_f.Width, m_f.Bottom);
    m_p.setPen(Qt::NoPen);
    m_p.setBrush(m_ink.Colour("#7C5CBF", 0.16));
    m_p.drawPolygon(area);
    m_p.setBrush(Qt::NoBrush);
    m_p.setPen(Pen(m_ink.Colour("#8E6FD0", 0.7), 1.5));
    m_p.drawPolyline(samples);
    const double atEnd =
        Sky::Altitude(m_f.End, *m_report.RaDeg, *m_report.DecDeg, *m_report.Latitude, *m_report.Longitude);
    const QString label = Q(m_report.Target) + " " + Invariant(atEnd, "0") + "° up";
    const double x = m_f.Width - RibbonPainter::ScaleMargin - ReportInk::Width(label, 12, 400) - 4;
    ReportInk::Text(m_p, label, QPointF(x, samples.last().y() - 20), 12, m_ink.Colour("#A58BDB"), 400);
    m_drawn.AltitudeText = label;
}

void RibbonPaint::MeridianTexts(double x, const QString& first, const QString& second) {
    const double firstWidth = ReportInk::Width(first, 12, 400);
    // The first text's width picks the side for both, so the two lines stay together even when the
    // second would have fitted on the other side.
    const bool left = x + firstWidth + 8 > m_f.Width - RibbonPainter::ScaleMargin;
    ReportInk::Text(m_p, first, QPointF(left ? x - firstWidth - 6 : x + 6, 38), 12, m_ink.Colour(Meridian), 400);
    ReportInk::Text(m_p, second, QPointF(left ? x - ReportInk::Width(second, 11, 400) - 6 : x + 6, 54), 11,
                    m_ink.Colour(Meridian, 0.7), 400);
}

void RibbonPaint::MeridianMarks() {
    // Flips found in the report take the place of any prediction: once they are drawn, the
    // crossing is not looked for.
    if (!m_report.Flips.empty()) {
        for (const PierFlip& flip : m_report.Flips) {
            const double x = m_f.X(flip.Utc);
            m_p.setPen(Pen(m_ink.Colour(Meridian), 1.5));
            m_p.drawLine(QPointF(x, 34), QPointF(x, m_f.Bottom));
            const QString first = "Meridian flip " + Local(m_report, flip.Utc);
            MeridianTexts(x, first, Q(flip.Before).toLower() + " ← → " + Q(flip.After).toLower());
            m_drawn.Meridian.push_back({.Kind = "flip", .Utc = flip.Utc, .Text = first});
        }
        return;
    }
    // Predicts only when the frames carry no pier side. With pier sides known and no flip among
    // them, nothing is marked. The hour angle also needs the longitude and the right ascension.
    if (!m_report.Latitude || !m_report.Longitude || m_report.HasPierSide || !m_report.RaDeg) {
        return;
    }
    double before = RibbonPainter::HourAngle(m_f.Start, m_report);
    for (UtcTime t = m_f.Start; t < m_f.End; t += minutes(1)) {
        const double after = RibbonPainter::HourAngle(t + minutes(1), m_report);
        // The hour angle climbs through 0 on the meridian. Its jump from nearly 180 back to -180,
        // half a turn away, goes from positive to negative and so does not match.
        if (before < 0 && after >= 0) {
            const double x = m_f.X(t);
            m_p.setPen(Pen(m_ink.Colour(Meridian), 1.5, {5, 4}));
            m_p.drawLine(QPointF(x, 34), QPointF(x, m_f.Bottom));
            const QString first = "On the meridian " + Local(m_report, t);
            MeridianTexts(x, first, "the mount flips about here");
            m_drawn.Meridian.push_back({.Kind = "predicted", .Utc = t, .Text = first});
            return;
        }
        before = after;
    }
}

void RibbonPaint::ScaleMarks() {
    const RibbonPainter::FwhmScale& s = *m_drawn.Scale;
    const QPen grid = Pen(m_ink.Colour(MedianText, 0.1), 1);
    const double textHeight = ReportInk::Height(11, 400);
    // Starts at 1 because the mark at Lo would lie on the plot's bottom edge. The loop ends only
    // because Step is above zero, which NiceStep sees to.
    for (int k = 1;; ++k) {
        const double f = s.Lo + k * s.Step;
        if (f >= s.Hi) {
            break;
        }
        m_p.setPen(grid);
        m_p.drawLine(QPointF(m_f.Width - 34, Y(f)), QPointF(m_f.Width, Y(f)));
        // Lo is a multiple of Step, so the marks fall on round values; steps under 1 need the
        // decimal.
        const QString label = Invariant(f, s.Step < 1 ? "0.0" : "0") + "″";
        ReportInk::Text(m_p, label, QPointF(m_f.Width - ReportInk::Width(label, 11, 400) - 6, Y(f) - textHeight - 1),
                        11, m_ink.Colour(AxisText), 400);
    }
    m_p.setPen(Pen(m_ink.Colour(MedianText, 0.28), 1, {4, 5}));
    m_p.drawLine(QPointF(0, Y(s.Median)), QPointF(m_f.Width, Y(s.Median)));
    ReportInk::Text(m_p, "Median " + Invariant(s.Median, "0.0") + "″", QPointF(8, Y(s.Median) - 20), 12,
                    m_ink.Colour(MedianText, 0.6), 400);
}

void RibbonPaint::Brightness() {
    QPolygonF line;
    std::vector<QPointF> dimmer;
    for (const ReportFrame& frame : m_report.Frames) {
        // A frame without a value adds no point, and the line runs straight from its neighbour
        // before to its neighbour after.
        if (const auto value = frame.Row.Result->Transparency) {
            // A higher value lies higher: 1.04 gives y = 14, 1.0 gives 14 + 0.04 / 0.30 * 30 = 18,
            // and 0.74 gives 44.
            const double y = LaneTop + (BrightnessHigh - std::clamp(*value, BrightnessLow, BrightnessHigh)) /
                                           (BrightnessHigh - BrightnessLow) * LaneHeight;
            line << QPointF(m_f.X(frame.Utc) + 4, y);
            if (RibbonPainter::MarkedDimmer(frame)) {
                dimmer.push_back(line.last());
            }
        }
    }
    // One point makes no line; the dimmer dots and the caption are left out with it.
    if (line.size() < 2) {
        return;
    }
    m_p.setPen(Pen(m_ink.Colour(TwilightText, 0.85), 1.5));
    m_p.drawPolyline(line);
    m_p.setPen(Qt::NoPen);
    m_p.setBrush(m_ink.Colour(Loss::Colour(LossKind::Cloud)));
    // The dots come after the line so that they lie on top of it.
    for (const QPointF& point : dimmer) {
        m_p.drawEllipse(point, 3, 3);
    }
    m_p.setBrush(Qt::NoBrush);
    ReportInk::Text(m_p, "Star brightness", QPointF(8, 0), 11.5, m_ink.Colour(TwilightText, 0.75), 400);
}

void RibbonPaint::Filters() {
    m_p.setRenderHint(QPainter::Antialiasing, false); // as the bars
    m_p.fillRect(QRectF(0, m_f.Bottom, m_f.Width, FilterStrip), m_ink.Colour("#0E131B"));
    const auto& frames = m_report.Frames;
    const double textHeight = ReportInk::Height(10.5, 600);
    const QColor runColours[2] = {m_ink.Colour("#1F2733"), m_ink.Colour("#2A3342")};
    const QColor nameColour = m_ink.Colour(AxisText);
    m_p.setPen(Qt::NoPen);
    int run = 0;
    for (std::size_t first = 0; first < frames.size(); ++run) {
        std::size_t last = first;
        // A run is a stretch of neighbouring frames with the same filter, in the report's order.
        // The same filter used again later starts a new run.
        while (last + 1 < frames.size() && frames[last + 1].Filter == frames[first].Filter) {
            ++last;
        }
        const double x0 = m_f.X(frames[first].Utc);
        const double x1 = m_f.X(After(frames[last].Utc, frames[last].Exposure));
        // The two colours take turns by run, not by filter, so that neighbours can be told apart.
        m_p.setBrush(runColours[run % 2]);
        // The 2 taken off leaves a gap before the next run; a very short run still shows 1 pixel.
        m_p.drawRoundedRect(QRectF(x0, m_f.Bottom + 3, std::max(x1 - x0 - 2, 1.0), 10), 2, 2);
        // Most runs of a night that changes filter every frame are too narrow for any name: they skip the
        // measuring.
        if (x1 - x0 > 6) {
            const QString name = Q(frames[first].Filter);
            const double width = ReportInk::Width(name, 10.5, 600);
            if (width + 6 < x1 - x0) {
                ReportInk::Text(m_p, name, QPointF((x0 + x1 - width) / 2, m_f.Bottom + (FilterStrip - textHeight) / 2),
                                10.5, nameColour, 600);
                // Text leaves its own pen on the painter. Without this the next run's box would
                // get an outline.
                m_p.setPen(Qt::NoPen);
            }
        }
        first = last + 1;
    }
    m_p.setBrush(Qt::NoBrush);
    m_p.setRenderHint(QPainter::Antialiasing, true);
}

void RibbonPaint::Clock(double height) {
    const double axisTop = m_f.Bottom + FilterStrip;
    m_p.fillRect(QRectF(0, axisTop, m_f.Width, TimeAxis), m_ink.Colour("#0B0E14"));
    const auto startMinutes = std::chrono::floor<minutes>(m_f.Start);
    const auto hour = std::chrono::floor<std::chrono::hours>(startMinutes);
    const auto minute = (startMinutes - hour).count();
    // Rounds the minute up to a half hour: 19:47 gives (47 + 29) / 30 * 30 = 60, so the first tick
    // is 20:00, while 0 and 30 stay as they are.
    UtcTime tick = hour + minutes((minute + 29) / 30 * 30);
    const QPen pen = Pen(m_ink.Colour("#5B6573"), 1);
    const double textHeight = ReportInk::Height(12, 400);
    for (; tick < m_f.End; tick += minutes(30)) {
        // Ticks step through UTC, but labels go to whole local hours. With an offset of 330
        // minutes, the tick at 14:30 UTC is labelled, as it is 20:00 there.
        const auto local = std::chrono::floor<minutes>(tick + minutes(m_report.UtcOffsetMinutes));
        const bool whole = (local - std::chrono::floor<std::chrono::hours>(local)).count() == 0;
        const double x = m_f.X(tick);
        m_p.setPen(pen);
        m_p.drawLine(QPointF(x, axisTop), QPointF(x, axisTop + (whole ? 7 : 4)));
        QString label;
        if (whole) {
            label = Local(m_report, tick);
            const double width = ReportInk::Width(label, 12, 400);
            // A label is centred on its tick, then pushed inwards where it would leave the picture
            // on either side.
            const double placed = std::max(std::min(x - width / 2, m_f.Width - width - 2), 2.0);
            ReportInk::Text(m_p, label, QPointF(placed, height - textHeight - 4), 12, m_ink.Colour(AxisText), 400);
        }
        // Half-hour ticks are recorded too, with an empty text.
        m_drawn.Ticks.push_back({.Utc = tick, .Text = label});
    }
}

// Each frame's bar, laid out without drawing it.
std::vector<RibbonPainter::BarLook> BarLooks(const SessionReport& report, const Window& f, const ReportInk& ink,
                                             int selected, RibbonPainter::Drawn& drawn) {
    // The same mapping as RibbonPaint::Y. The two must change together, or the bars no longer
    // match the scale's marks.
    const auto y = [&f, &drawn](double fwhm) {
        const RibbonPainter::FwhmScale& s = *drawn.Scale;
        return f.Bottom - (std::min(fwhm, s.Hi) - s.Lo) / (s.Hi - s.Lo) * (f.Bottom - RibbonPainter::PlotTop);
    };
    const auto lanes = RibbonPainter::Lanes(report.Frames);
    const double plot = f.Bottom - RibbonPainter::PlotTop;
    // A night has a thousand bars in a handful of colours: each colour is mapped once.
    const QColor kept = ink.Colour("#3FB950", 0.82);
    std::map<std::string, QColor> lost;
    std::vector<RibbonPainter::BarLook> looks;
    looks.reserve(report.Frames.size());
    drawn.Bars.reserve(report.Frames.size());
    for (std::size_t i = 0; i < report.Frames.size(); ++i) {
        const ReportFrame& frame = report.Frames[i];
        const auto [lane, count] = lanes[i];
        double x0 = f.X(frame.Utc);
        // Takes 1.5 off as a gap to the next bar, yet keeps very short exposures 3 wide so that
        // they can be seen.
        double width = std::max(f.X(After(frame.Utc, frame.Exposure)) - x0 - 1.5, 3.0);
        if (count > 1) {
            // Frames that overlap in time share the width side by side. A bar 30 wide in two lanes
            // gives slots of 31.5 / 2 = 15.75, bars 14.25 wide, and the second starts 15.75
            // further right.
            const double slot = (width + 1.5) / count;
            x0 += lane * slot;
            width = std::max(slot - 1.5, 1.5);
        }
        const auto fwhm = frame.FwhmArcsec();
        // A frame without a measured FWHM still gets a bar, at a fixed 60 percent of the plot's
        // height.
        const double top = fwhm && drawn.Scale ? y(*fwhm) : RibbonPainter::PlotTop + 0.4 * plot;
        QColor colour = kept;
        if (!frame.Kept()) {
            std::string name = frame.Colour();
            auto known = lost.find(name);
            if (known == lost.end()) {
                known = lost.emplace(name, ink.Colour(name)).first;
            }
            colour = known->second;
        }
        // RibbonCanvas compares these looks to find the bars to redraw, so whatever changes how a
        // bar is painted has to be part of them.
        looks.push_back({.Rect = QRectF(x0, top, width, f.Bottom - top),
                         .Fill = colour,
                         .Outlined = static_cast<int>(i) == selected,
                         .Overshoots = fwhm && drawn.Scale && *fwhm > drawn.Scale->Hi});
        // The hit area takes in the whole height of the plot and the gap on the right, so a short
        // bar is as easy to point at as a tall one.
        drawn.Bars.push_back({.Frame = static_cast<int>(i),
                                .X = x0,
                                .Top = top,
                                .Width = width,
                                .Lane = lane,
                                .Lanes = count,
                                .Hit = QRectF(x0, RibbonPainter::PlotTop, width + 1.5, plot)});
    }
    return looks;
}

} // namespace

// Edges count as inside, so a point on a border shared by two areas goes to the bar listed first.
// Gives -1 when no bar is there.
int RibbonPainter::Drawn::FrameAt(QPointF point) const {
    for (const Bar& bar : Bars) {
        const QRectF& r = bar.Hit;
        if (point.x() >= r.left() && point.x() <= r.right() && point.y() >= r.top() && point.y() <= r.bottom()) {
            return bar.Frame;
        }
    }
    return -1;
}

namespace {

// Gives no window for a missing report, a report without frames, or a width under 50; each stage
// then stops early.
std::optional<Window> WindowOf(QSizeF size, const SessionReport* report) {
    if (report == nullptr || report->Frames.empty() || size.width() < 50) {
        return std::nullopt;
    }
    const ReportFrame& last = report->Frames.back();
    // Takes the first and last frame as listed, so the list is expected in time order. One
    // exposure of 5 minutes gives a window of 85 minutes: at a width of 850 its bar starts at x =
    // 400 and is 48.5 wide.
    return Window{.Start = report->Frames.front().Utc - Margin,
                  .End = After(last.Utc, last.Exposure) + Margin,
                  .Width = size.width(),
                  .Bottom = RibbonPainter::PlotBottom(size)};
}

} // namespace

RibbonPainter::Drawn RibbonPainter::Paint(QPainter& painter, QSizeF size, const SessionReport* report, int selected,
                                          const ReportInk& ink) {
    Drawn drawn = PaintUnder(painter, size, report, ink);
    const std::vector<BarLook> bars = Bars(size, report, selected, ink, drawn);
    PaintBars(painter, bars, ink);
    PaintOver(painter, size, report, ink, drawn);
    return drawn;
}

RibbonPainter::Drawn RibbonPainter::PaintUnder(QPainter& painter, QSizeF size, const SessionReport* report,
                                               const ReportInk& ink) {
    Drawn drawn;
    // The ground is filled before the window is asked for, so a ribbon without frames still gets
    // its background.
    painter.fillRect(QRectF(0, 0, size.width(), size.height()), ink.Colour(Ground));
    const std::optional<Window> frame = WindowOf(size, report);
    if (!frame) {
        return drawn;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    drawn.Start = frame->Start;
    drawn.End = frame->End;
    RibbonPaint paint(painter, *report, *frame, ink, drawn);
    paint.Scale();
    // The sky goes first, as its columns fill the whole plot and would hide anything drawn before
    // them. Twilight needs only the site, the altitude curve the target's place as well.
    if (report->Latitude && report->Longitude) {
        paint.SkyBand();
        paint.Twilight();
        if (report->RaDeg && report->DecDeg) {
            paint.Altitude();
        }
    }
    paint.MeridianMarks();
    if (drawn.Scale) {
        paint.ScaleMarks();
    }
    return drawn;
}

std::vector<RibbonPainter::BarLook> RibbonPainter::Bars(QSizeF size, const SessionReport* report, int selected,
                                                        const ReportInk& ink, Drawn& drawn) {
    // The record may come from an earlier paint, as in RibbonCanvas. Without the clearing, its
    // bars would be listed twice.
    drawn.Bars.clear();
    const std::optional<Window> frame = WindowOf(size, report);
    if (!frame) {
        return {};
    }
    return BarLooks(*report, *frame, ink, selected, drawn);
}

// An empty list of indexes means every bar. The given order is the drawing order, so where bars
// touch, the later one lies on top.
void RibbonPainter::PaintBars(QPainter& painter, std::span<const BarLook> bars, const ReportInk& ink,
                              std::span<const std::size_t> only) {
    // Bars are a few pixels wide and lie on whole pixels more often than not: smoothing their corners costs most of
    // a long night's paint and shows little. The painter is told of a pen or a brush only when it changes.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPen outline = Pen(ink.Night().White().color(), 2.5);
    const QPen overshoot = Pen(ink.Colour(Ground), 2);
    // Points at the Fill of the bar drawn last, which holds because the bars stay in place
    // throughout the call.
    const QColor* brush = nullptr;
    bool penless = false;
    const auto draw = [&](const BarLook& bar) {
        if (bar.Outlined) {
            painter.setPen(outline);
            penless = false;
        } else if (!penless) {
            painter.setPen(Qt::NoPen);
            penless = true;
        }
        if (brush == nullptr || *brush != bar.Fill) {
            painter.setBrush(bar.Fill);
            brush = &bar.Fill;
        }
        const QRectF& r = bar.Rect;
        painter.drawRoundedRect(r, 1.5, 1.5);
        // Two slanted strokes in the ground's colour cut through the bar near its top, to show
        // that its value goes beyond the scale. They change the pen, so the next bar has to set
        // its own.
        if (bar.Overshoots) {
            painter.setPen(overshoot);
            penless = false;
            painter.drawLine(QPointF(r.left(), r.top() + 5), QPointF(r.right(), r.top() + 2));
            painter.drawLine(QPointF(r.left(), r.top() + 9), QPointF(r.right(), r.top() + 6));
        }
    };
    if (only.empty()) {
        for (const BarLook& bar : bars) {
            draw(bar);
        }
    } else {
        for (const std::size_t i : only) {
            draw(bars[i]);
        }
    }
    // Gives the caller back its pen, brush and smoothing, which the bars have changed.
    painter.restore();
}

void RibbonPainter::PaintOver(QPainter& painter, QSizeF size, const SessionReport* report, const ReportInk& ink,
                              Drawn& drawn) {
    const std::optional<Window> frame = WindowOf(size, report);
    if (!frame) {
        return;
    }
    // Set here as well as in PaintUnder: RibbonCanvas hands this stage a new painter, which starts
    // without smoothing for shapes.
    painter.setRenderHint(QPainter::Antialiasing);
    RibbonPaint paint(painter, *report, *frame, ink, drawn);
    paint.Brightness();
    paint.Filters();
    paint.Clock(size.height());
}

// Sizes of 2.0, 2.5 and 9.0 have the median 2.5. Then lo is 1.6 and hi is min(9.0, 5.5) * 1.05 =
// 5.775; a quarter of the span, 1.04, becomes a step of 2, and lo drops to 0. Marks fall at 2 and
// 4, and the 9.0 overshoots.
std::optional<RibbonPainter::FwhmScale> RibbonPainter::ScaleOf(const SessionReport& report) {
    std::vector<double> sizes;
    for (const ReportFrame& frame : report.Frames) {
        if (const auto fwhm = frame.FwhmArcsec()) {
            sizes.push_back(*fwhm);
        }
    }
    if (sizes.empty()) {
        return std::nullopt;
    }
    const double median = Stats::Median(sizes);
    const auto [least, most] = std::minmax_element(sizes.begin(), sizes.end());
    double lo = std::max(0.0, 0.8 * *least);
    // The cap at 2.2 medians keeps a single bad frame from squeezing the others into the bottom of
    // the plot.
    double hi = std::min(*most, 2.2 * median) * 1.05;
    // Happens when the median is 0, which leaves both ends at 0. The mapping to y divides by their
    // difference, so it must not be zero.
    if (hi <= lo) {
        hi = lo + 1;
    }
    const double step = NiceStep((hi - lo) * 0.25);
    lo = std::floor(lo / step) * step;
    return FwhmScale{.Lo = lo, .Hi = hi, .Step = step, .Median = median};
}

// Goes by the wording: a reason must contain "dimmer" in lower case. Rewording the reasons would
// make the dots vanish without an error.
bool RibbonPainter::MarkedDimmer(const ReportFrame& frame) {
    const auto& reasons = frame.Row.Result->Reasons;
    return std::any_of(reasons.begin(), reasons.end(),
                       [](const std::string& text) { return text.find("dimmer") != std::string::npos; });
}

double RibbonPainter::PlotBottom(QSizeF size) {
    return size.height() - FilterStrip - TimeAxis;
}

double RibbonPainter::NiceStep(double x) {
    if (x <= 0) {
        return 1;
    }
    const double p = std::pow(10.0, std::floor(std::log10(x)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (x <= factor * p) {
            return factor * p;
        }
    }
    return 10 * p;
}

double RibbonPainter::HourAngle(UtcTime time, const SessionReport& report) {
    const double ha = std::fmod(Sky::LocalSiderealDegrees(time, *report.Longitude) - *report.RaDeg, 360.0);
    // Brings the difference into -180 up to, but not including, 180. For a sidereal angle of 10
    // and a right ascension of 350 it is -340; adding 540 gives 200, and taking off 180 leaves 20
    // degrees past the meridian.
    return std::fmod(ha + 540, 360.0) - 180;
}

QColor RibbonPainter::SkyColour(double a) {
    struct Stop {
        double Altitude;
        std::array<int, 3> Rgb;
    };
    // Must stay sorted by rising altitude: the search below takes the first stop at or above the
    // sun.
    static constexpr std::array<Stop, 4> Stops = {
        {{-18, {7, 10, 16}}, {-12, {16, 28, 50}}, {-6, {30, 50, 86}}, {0, {58, 86, 128}}}};
    if (a <= Stops.front().Altitude) {
        return QColor(Stops.front().Rgb[0], Stops.front().Rgb[1], Stops.front().Rgb[2]);
    }
    for (std::size_t i = 1; i < Stops.size(); ++i) {
        if (a <= Stops[i].Altitude) {
            // The share of the way between two stops. At -15 it is 0.5, which gives the colour 11,
            // 19, 33 once fractions are cut off.
            const double f = (a - Stops[i - 1].Altitude) / (Stops[i].Altitude - Stops[i - 1].Altitude);
            std::array<int, 3> rgb{};
            for (std::size_t c = 0; c < 3; ++c) {
                rgb[c] = static_cast<int>(Stops[i - 1].Rgb[c] + (Stops[i].Rgb[c] - Stops[i - 1].Rgb[c]) * f);
            }
            return QColor(rgb[0], rgb[1], rgb[2]);
        }
    }
    return QColor(Stops.back().Rgb[0], Stops.back().Rgb[1], Stops.back().Rgb[2]);
}

// Gives each frame, in the order passed in, its lane and the number of lanes in its group. Frames
// that overlap directly or through others form a group.
std::vector<std::pair<int, int>> RibbonPainter::Lanes(std::span<const ReportFrame> frames) {
    const auto occupiedEnd = [](const ReportFrame& frame) {
        // An exposure counts as shorter by a tenth, at least 1 and at most 30 seconds, so that
        // frames which barely overlap stay in one lane: 300 seconds count as 270, and 5 as 4.
        const double e = frame.Exposure;
        return After(frame.Utc, std::max(0.0, e - std::clamp(0.1 * e, 1.0, 30.0)));
    };
    std::vector<std::size_t> order(frames.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so frames with the same start keep their given order and with it their lanes.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return frames[a].Utc < frames[b].Utc; });
    std::vector<std::pair<int, int>> result(frames.size(), {0, 1});
    for (std::size_t first = 0; first < order.size();) {
        UtcTime clusterEnd = occupiedEnd(frames[order[first]]);
        std::size_t last = first;
        while (last + 1 < order.size() && frames[order[last + 1]].Utc < clusterEnd) {
            ++last;
            // The group's end moves on with each frame taken in, so a long exposure can tie
            // together frames that do not overlap each other.
            clusterEnd = std::max(clusterEnd, occupiedEnd(frames[order[last]]));
        }
        std::vector<UtcTime> laneEnds;
        for (std::size_t k = first; k <= last; ++k) {
            const ReportFrame& frame = frames[order[k]];
            // Takes the first lane that is free again. With 300-second frames at 0, 100 and 290
            // seconds, the first two take lanes 0 and 1; lane 0 is free from 270, so the third
            // goes there, and all three get a count of 2.
            auto free = std::find_if(laneEnds.begin(), laneEnds.end(), [&](UtcTime end) { return end <= frame.Utc; });
            if (free == laneEnds.end()) {
                laneEnds.push_back(occupiedEnd(frame));
                result[order[k]].first = static_cast<int>(laneEnds.size()) - 1;
            } else {
                *free = occupiedEnd(frame);
                result[order[k]].first = static_cast<int>(free - laneEnds.begin());
            }
        }
        // The count is known only once the whole group is placed, hence the second pass.
        for (std::size_t k = first; k <= last; ++k) {
            result[order[k]].second = static_cast<int>(laneEnds.size());
        }
        first = last + 1;
    }
    return result;
}

QString RibbonPainter::HoverText(const ReportFrame& frame, const ReportInk& ink) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(frame.Utc.time_since_epoch()).count();
    const QString clock = QDateTime::fromMSecsSinceEpoch(ms).toString("HH:mm:ss");
    // The exposure is written in the user's culture, unlike the numbers on the scale and the
    // altitude label, which go through Invariant.
    return Q(frame.Filter) + " · " + Q(ink.Culture().Format(frame.Exposure, "0.#")) + " s exposure · " + clock;
}

} // namespace halvorn::app
