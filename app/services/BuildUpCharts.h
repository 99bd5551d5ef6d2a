#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QLocale;
class QPainter;

namespace halvorn::app {

class NightVision;

// The build-up panel's two small charts. The noise curve: the stack's noise after each added frame (lavender, with
// dots), what the weights predict (grey, dashed) and, for colour, each plane's noise as thin red, green and blue
// lines, the shown step marked with its value. The drift plot: each frame's offset from the reference around a
// circle, joined in frame order, the newest strongest, with a caption of the extent or the shown frame's offset
// and rotation. Both draw nothing when too small or without points.
class BuildUpCharts {
public:
    BuildUpCharts() = delete;

    struct NoisePoint {
        double Measured = 0;
        double Ideal = 0;
        bool Final = false;
        std::vector<double> Channels{}; // red, green, blue; used only with exactly three
    };

    struct DriftPoint {
        double X = 0;        // pixels, to the right
        double Y = 0;        // pixels, downwards
        double Rotation = 0; // degrees
    };

    static void PaintNoise(QPainter& painter, QSizeF size, const std::vector<NoisePoint>& points, int current,
                           const NightVision& night);
    static void PaintDrift(QPainter& painter, QSizeF size, const std::vector<DriftPoint>& points, int current,
                           const NightVision& night, const QLocale& locale);

    // The noise scale's top (8 % above the largest value); none when nothing is to be drawn.
    static std::optional<double> NoiseTop(const std::vector<NoisePoint>& points);
    // The points drawn as the curve: those before the final one, or the first alone.
    static std::vector<NoisePoint> Plotted(const std::vector<NoisePoint>& points);
    // Where plotted point i of n with value v lies.
    static QPointF NoisePlace(int i, int n, double value, double top, QSizeF size);
    // The column marked for the shown step (none for a negative one); indices past the end mark the last.
    static std::optional<int> MarkedColumn(const std::vector<NoisePoint>& points, int current);

    // The drift plot's largest offset shown (at least 2 pixels).
    static double DriftExtent(const std::vector<DriftPoint>& points);
    // "±3 px" without a shown step, else "2.5 px · +0.50°".
    static QString DriftCaption(const std::vector<DriftPoint>& points, int current, const QLocale& locale);
};

} // namespace halvorn::app
