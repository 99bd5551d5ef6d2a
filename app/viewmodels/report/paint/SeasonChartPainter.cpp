/*
 * Turns a plan's nights into columns on one shared hour scale and hands back the geometry it used,
 * so a caller can relate a pixel to a night. Scale, baseline and column width are settled first,
 * because the hour-to-pixel mapping and all later steps read them. The layers then go down from
 * back to front: columns, threshold line, baseline, scale text and month ticks.
 */
#include "viewmodels/report/paint/SeasonChartPainter.h"

#include "common/NumberCulture.h"
#include "viewmodels/report/paint/ReportInk.h"
#include "viewmodels/report/planner/TargetPlan.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace halvorn::app {
namespace {

constexpr double BaselineFromBottom = 16;
constexpr double ScaleRoom = 14;
constexpr double TickLength = 4;
constexpr double LabelRoom = 24;
constexpr double LabelGap = 2;
constexpr double LabelSize = 10;
constexpr int LabelWeight = 400;
constexpr unsigned LastDayOfFirstTick = 15;

// Flat caps keep a dash at its pattern length; Qt's default square cap would lengthen it by half a
// pen width at both ends.
QPen Pen(const QColor& colour) {
    QPen pen(colour, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

} // namespace

std::optional<SeasonChartPainter::Drawn> SeasonChartPainter::Paint(QPainter& painter, QSizeF size,
                                                                   const TargetPlan* plan, const ReportInk& ink) {
    const double width = size.width();
    // Returns before the painter is touched; the maximum and the division by the night count below
    // both need at least one night.
    if (plan == nullptr || plan->Nights().empty() || width < LeastWidth) {
        return std::nullopt;
    }
    const auto& nights = plan->Nights();
    const QColor up = ink.Colour("#7C5CBF", 0.3);
    const QColor usable = ink.Colour("#8E6FD0");
    const QColor label = ink.Colour("#8B949E");
    const QPen axis = Pen(ink.Colour("#5B6573"));
    QPen goodLine = Pen(ink.Colour("#E6EDF3", 0.25));
    // Dashes count in pen widths, so a pen of 1 gives 3 pixels drawn and 4 free.
    goodLine.setDashPattern({3, 4});
    goodLine.setDashOffset(0);

    Drawn drawn;
    // The floor of one hour keeps the division in yOf defined when the target is never up.
    drawn.Scale = std::max(1.0, std::ranges::max(nights, {}, [](const auto& night) { return night.UpHours; }).UpHours);
    drawn.Baseline = size.height() - BaselineFromBottom;
    const double plotHeight = drawn.Baseline - ScaleRoom;
    drawn.ColumnWidth = width / static_cast<double>(nights.size());
    const double drawnWidth = std::max(drawn.ColumnWidth, 1.0);
    // At a height of 96 the baseline is 80 and the plot 66 high, so 3 hours on a 6 hour scale land
    // at 80 - 33 = 47.
    const auto yOf = [&](double hours) { return drawn.Baseline - hours / drawn.Scale * plotHeight; };

    painter.save();
    painter.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < nights.size(); ++i) {
        const double x = static_cast<double>(i) * drawn.ColumnWidth;
        if (nights[i].UpHours > 0) {
            const double top = yOf(nights[i].UpHours);
            painter.fillRect(QRectF(x, top, drawnWidth, drawn.Baseline - top), up);
        }
        // Painted after the fainter column, which would otherwise tint it.
        if (nights[i].UsableHours > 0) {
            const double top = yOf(nights[i].UsableHours);
            painter.fillRect(QRectF(x, top, drawnWidth, drawn.Baseline - top), usable);
        }
    }
    drawn.GoodLineY = yOf(plan->GoodHours());
    painter.setPen(goodLine);
    painter.drawLine(QPointF(0, drawn.GoodLineY), QPointF(width, drawn.GoodLineY));
    painter.setPen(axis);
    painter.drawLine(QPointF(0, drawn.Baseline), QPointF(width, drawn.Baseline));
    ReportInk::Text(painter, QString::fromStdString(ink.Culture().Format(drawn.Scale, "0.#")) + QStringLiteral(" h"),
                    QPointF(2, 0), LabelSize, label, LabelWeight);

    for (std::size_t i = 0; i < nights.size(); ++i) {
        const auto day = static_cast<unsigned>(nights[i].Evening.day());
        // A plan starting on the 10th gets a tick at its left edge; one starting on the 20th waits
        // for the next 1st.
        if (day != 1 && !(i == 0 && day <= LastDayOfFirstTick)) {
            continue;
        }
        const double x = static_cast<double>(i) * drawn.ColumnWidth;
        painter.setPen(axis);
        painter.drawLine(QPointF(x, drawn.Baseline), QPointF(x, drawn.Baseline + TickLength));
        MonthTick tick{.Night = static_cast<int>(i), .X = x};
        if (x + LabelRoom < width) {
            tick.Label = TargetPlan::MonthName(nights[i].Evening.month());
            ReportInk::Text(painter, *tick.Label, QPointF(x + LabelGap, drawn.Baseline + LabelGap), LabelSize, label,
                            LabelWeight);
        }
        drawn.MonthTicks.push_back(std::move(tick));
    }
    painter.restore();
    return drawn;
}

} // namespace halvorn::app
