#pragma once

#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace halvorn::app {

class ReportInk;
class TargetPlan;

// A plan's coming year of nights as columns: faint for the hours the target stands high enough in full darkness,
// bright for what the Moon leaves of them, the good-night threshold as a dashed line, the baseline with a tick and
// a month name where each month begins, and the scale in hours at the top left. One paint draws on any QPainter
// and returns where it drew; sizes are device-independent pixels.
class SeasonChartPainter {
public:
    static constexpr double Height = 96;
    // The width asked for when the room is unbounded.
    static constexpr double UnboundedWidth = 600;
    // Narrower than this nothing is drawn.
    static constexpr double LeastWidth = 50;

    struct MonthTick {
        int Night = 0;
        double X = 0;
        std::optional<QString> Label{}; // none within 24 pixels of the right edge
        bool operator==(const MonthTick&) const = default;
    };
    struct Drawn {
        double Scale = 0; // hours at the plot's top
        double ColumnWidth = 0;
        double Baseline = 0;
        double GoodLineY = 0;
        std::vector<MonthTick> MonthTicks{};
        bool operator==(const Drawn&) const = default;
    };

    // Draws nothing (and returns none) without a plan, without nights or when narrower than LeastWidth.
    static std::optional<Drawn> Paint(QPainter& painter, QSizeF size, const TargetPlan* plan, const ReportInk& ink);
};

} // namespace halvorn::app
