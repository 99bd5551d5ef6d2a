#pragma once

#include "sky/PlanNight.h"
#include "sky/UtcTime.h"
#include "viewmodels/report/planner/PlanLine.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace halvorn {
struct NumberCulture;
}

namespace halvorn::app {

class FilterColours;
class FrameRow;

// When a target of the frame list can be shot again: per kind of filter (broadband, narrowband) the next good night
// with its best window in the site's time, a sentence on the target's season, one on what the plan assumes, and the
// coming year of nights for the season chart. Built once by Build from the target's light frames (site, position,
// the lowest altitude shot) through the engine's night planner; read-only afterwards. UI thread only.
class TargetPlan final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Target READ Target CONSTANT)
    // "When to shoot M 94 again": the window's title and heading.
    Q_PROPERTY(QString Title READ Title CONSTANT)
    // The lines as maps of Label, Next, Detail and HasDetail.
    Q_PROPERTY(QVariantList Lines READ LineMaps CONSTANT)
    Q_PROPERTY(QString Season READ Season CONSTANT)
    Q_PROPERTY(QString Basis READ Basis CONSTANT)
    Q_PROPERTY(double GoodHours READ GoodHours CONSTANT)
    Q_PROPERTY(int NightCount READ NightCount CONSTANT)

public:
    // A UTC moment as the site's clock reads it.
    using LocalClock = std::function<QDateTime(UtcTime)>;
    using NarrowbandTest = std::function<bool(const FrameRow&)>;
    using CalendarDay = std::chrono::year_month_day;

    // The one plan kept: the key it was built for and the plan itself, handed out again for an equal key.
    struct Cache {
        QString Key{};
        std::shared_ptr<TargetPlan> Plan{};
    };

    // What a plan is built with: the user's culture for its numbers, the filters' order, the computer's time zone
    // and the cache the caller keeps.
    struct Context {
        const NumberCulture& Culture;
        const FilterColours& Colours;
        QTimeZone Zone;
        Cache& Kept;
    };

    static constexpr int PlannedNights = 365;
    static constexpr int ChartNightsAhead = 14;
    static constexpr double DefaultMinAltitudeDeg = 30;
    static constexpr auto NoGoodNight = "No good night in the coming year";
    // What the rail's menu says in place of the plan's entry when Build gives none.
    static constexpr auto MissingHeadersNote = "When to shoot it again needs the site and the target's position in "
                                               "the headers (SITELAT, SITELONG, RA, DEC).";

    struct Contents {
        QString Target{};
        std::vector<PlanLine> Lines{};
        QString Season{};
        QString Basis{};
        std::vector<PlanNight> Nights{};
        double GoodHours = 0;
    };
    explicit TargetPlan(Contents contents, QObject* parent = nullptr);

    // The plan of the target from its light rows, with the narrowband test of a row and the present moment; the
    // cached plan when nothing it rests on changed; none without a row that gives the site and the position.
    static std::shared_ptr<TargetPlan> Build(const QString& target, const std::vector<const FrameRow*>& rows,
                                             const NarrowbandTest& isNarrowband, UtcTime now, const Context& context);

    // One class's line from its planned nights.
    static PlanLine Line(const QString& label, const QStringList& names, const std::vector<PlanNight>& nights,
                         double threshold, CalendarDay today, const LocalClock& local, const Context& context);
    static QString SeasonText(const std::vector<PlanNight>& nights, double threshold, double minAltitudeDeg, CalendarDay today,
                              const NumberCulture& culture);
    // The site's clock from a row: DATE-LOC's fixed offset, else the computer's zone with its changes over the year.
    static LocalClock LocalTime(const FrameRow& row, const QTimeZone& zone);
    // "tonight", "tomorrow night", "Friday", else the date.
    static QString Day(CalendarDay evening, CalendarDay today);
    // "Wed 26 Mar", with the year when it is not today's.
    static QString Date(CalendarDay evening, CalendarDay today);
    // "Mar": the invariant culture's abbreviated month name.
    static QString MonthName(std::chrono::month month);
    // "4.5 h", "45 min".
    static QString Hours(double hours, const NumberCulture& culture);
    // The row's trimmed filter, "no filter" without one.
    static QString Name(const FrameRow& row);
    static QString TitleOf(const QString& target);

    const QString& Target() const { return m_contents.Target; }
    QString Title() const { return TitleOf(m_contents.Target); }
    const std::vector<PlanLine>& Lines() const { return m_contents.Lines; }
    QVariantList LineMaps() const;
    const QString& Season() const { return m_contents.Season; }
    const QString& Basis() const { return m_contents.Basis; }
    const std::vector<PlanNight>& Nights() const { return m_contents.Nights; }
    double GoodHours() const { return m_contents.GoodHours; }
    int NightCount() const { return static_cast<int>(m_contents.Nights.size()); }

private:
    Contents m_contents;
};

} // namespace halvorn::app
