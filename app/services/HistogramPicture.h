#pragma once

#include <QSizeF>

#include <limits>
#include <optional>
#include <vector>

class QPainter;

namespace halvorn::app {

class NightVision;

// A picture's histogram as the display panel draws it: a logarithmic height scale, one grey area or three
// translucent colour areas on one scale, and the stretch's black, mid and white points and the sky level as
// vertical lines (each a fraction 0..1 of the level range; NaN draws no line).
class HistogramPicture {
public:
    static constexpr double NoMark = std::numeric_limits<double>::quiet_NaN();

    struct Plot {
        std::vector<int> Counts{};                // one count a bin, darkest first; any number of bins
        std::vector<std::vector<int>> Channels{}; // red, green, blue; drawn instead of Counts only when exactly three
        double Black = NoMark;
        double Mid = NoMark;
        double White = NoMark;
        double Sky = NoMark;
    };

    // Background, areas, lines (sky first, unclamped; then black, mid and white, each clamped to 0..1) and border;
    // nothing below 8 across or down.
    static void Paint(QPainter& painter, QSizeF size, const Plot& plot, const NightVision& night);
    // Where a mark's line is drawn across a plot of this width: v × (W − 2) + 1 rounded halves to even, plus 0.5;
    // none for NaN or a value outside 0..1.
    static std::optional<double> MarkX(double value, double width);
    // Where the plot's four lines fall: the black, mid and white points clamped to 0..1 first, the sky as it is.
    struct Lines {
        std::optional<double> Black;
        std::optional<double> Mid;
        std::optional<double> White;
        std::optional<double> Sky;
    };
    static Lines LinesOf(const Plot& plot, double width);
};

} // namespace halvorn::app
