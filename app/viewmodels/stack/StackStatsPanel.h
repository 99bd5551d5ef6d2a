#pragma once

#include "stacking/StackMeasurement.h"
#include "stores/StackStore.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {
struct ColourPicture;
}

namespace halvorn::app {

class PanelState;
class AsyncRunner;
class SessionGroup;
class ShownStackPanel;
class StackEntries;

// The statistics of the stack on screen (`StackStats`): its measurements in a titled table, each compared with
// the session's good-frames stack, the sentence that sums the comparison up, and bars that set every stored stack
// of the session side by side. Stacks are measured on the pool once per file version (256 kept, least recently
// used out); only the newest refresh lands. UI thread.
class StackStatsPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString StackStatsTitle READ StackStatsTitle NOTIFY StatsChanged)
    Q_PROPERTY(bool ShowsDifference READ ShowsDifference NOTIFY StatsChanged)
    Q_PROPERTY(QVariantList StackStats READ StackStatsList NOTIFY StatsChanged)
    Q_PROPERTY(QString StackStatsNote READ StackStatsNote NOTIFY StatsChanged)
    Q_PROPERTY(bool StackStatsBusy READ StackStatsBusy NOTIFY StatsChanged)
    Q_PROPERTY(QVariantList StackBarGroups READ StackBarGroupsList NOTIFY StatsChanged)

public:
    struct Needs {
        AsyncRunner& Runner;
        StackEntries& Entries;
        ShownStackPanel& Shown;
        // Whether the list shows the viewer's strip.
        const PanelState& State;
        // The note of the difference of two stacks while one is on screen in place of the stack.
        std::function<std::optional<QString>()> DifferenceNote{};
        // The colour picture on screen; none while the screen shows a frame or a stack, or before its run ended.
        std::function<std::shared_ptr<const ColourPicture>()> ShownColour{};
        // How the stack of that key was lined up with its session's others when shown; empty when it was not.
        std::function<QString(const std::string& key)> AlignNote{};
    };

    struct Row {
        QString Name{};
        QString Value{};
        QString Change{};
        std::optional<bool> Better{}; // true: better than the good stack; false: worse; none: not compared
        QColor Brush{};
        QString Tip{};
    };
    struct Bar {
        QString Label{};
        double Value = 0;
        QString Text{};
        QColor Brush{};
    };
    struct BarGroup {
        QString Name{};
        bool LowerIsBetter = false;
        std::vector<Bar> Bars{};
    };

    static constexpr std::size_t KeptMeasurements = 256;

    StackStatsPanel(Needs needs, QObject* parent = nullptr);
    ~StackStatsPanel() override;

    // The stack on screen changed: measure it (and the session's other stacks) again. A colour picture on screen
    // shows its frames and the star SNR of each of its channels.
    void Refresh();

    // What a row of the statistics measures, by its name; empty for a name it does not know.
    static QString StatHint(const QString& name);
    // "<path>|<created ticks>|<frames>": a stack made again has a new version.
    static std::string FileVersion(const StackEntry& entry);
    // Which bars of a group are ticked as the best: the smallest value where lower is better, else the largest,
    // within 1e-9 of the larger of 1 and the top value (several may share it). None for a single bar or when every
    // value is the same.
    static std::vector<bool> BestBars(const BarGroup& group);
    // The bars of the measured stacks of one session, in frame-set order (fewer than two: none).
    static std::vector<BarGroup> BarsOf(const std::vector<std::pair<int, StackMeasurement>>& measured,
                                        const std::function<QColor(int)>& accent);

    const QString& StackStatsTitle() const { return m_title; }
    // A difference is on screen: the title is its heading, with no statistics.
    bool ShowsDifference() const { return m_difference; }
    const std::vector<Row>& StackStats() const { return m_rows; }
    QVariantList StackStatsList() const;
    const QString& StackStatsNote() const { return m_note; }
    bool StackStatsBusy() const { return m_busy; }
    const std::vector<BarGroup>& StackBarGroups() const { return m_bars; }
    QVariantList StackBarGroupsList() const;

signals:
    void StatsChanged();

private:
    class Measurements;
    // Measures the shown stack of the session's stored ones (set to entry), read on the pool for that refresh.
    void Measure(int generation, const SessionGroup& session, int set, std::vector<std::pair<int, StackEntry>> all);
    void RefreshColour(int generation);
    void ShowColourRows(const ColourPicture& picture, const std::array<double, 3>& snr);

    Needs m_needs;
    QString m_title;
    bool m_difference = false;
    std::vector<Row> m_rows;
    QString m_note;
    bool m_busy = false;
    std::vector<BarGroup> m_bars;
    int m_generation = 0;
    std::shared_ptr<Measurements> m_measurements;
    // The star SNR of the colour picture last measured, kept while that picture lives.
    std::weak_ptr<const ColourPicture> m_snrOf;
    std::array<double, 3> m_snr{};
    std::shared_ptr<bool> m_alive;
};

} // namespace halvorn::app
