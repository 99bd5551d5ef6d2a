/*
 * Fills the statistics beside the shown picture: rows of figures, a note and bars comparing a
 * session's stacks. Refresh picks the path: a difference note, a colour picture's star SNR, or a
 * stored stack, which is looked up in one background task and measured in a second. Each refresh
 * raises m_generation, and a result carrying an older number is dropped. Results land in m_rows,
 * m_bars and m_note, StatsChanged announces them, and the list functions turn them into variant
 * maps. Measurements are cached by file version and shared with the tasks, so going back to a
 * stack need not read its file again.
 */
#include "viewmodels/stack/StackStatsPanel.h"

#include "display/StarSnrOfPlanes.h"
#include "measure/FrameAnalyzer.h"
#include "pictures/FitsReader.h"
#include "stacking/StackMeasure.h"
#include "stores/UtcDate.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "workflow/ColourPicture.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace halvorn::app {
namespace {

constexpr int TicksPerSecond = 10'000'000;
// Sets are numbered from 0, the good frames, to 4; Refresh looks up each of these numbers.
constexpr int SetsOfASession = 5;

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// The measurements of stack files by version, shared with the pool's tasks; the least recently used go first.
class StackStatsPanel::Measurements {
public:
    // Returns a copy, so a caller may change its result, as Measure does with FrameNames, without
    // altering the cached one.
    StackMeasurement Of(const StackEntry& entry, int set) {
        const std::string version = FileVersion(entry);
        {
            const std::lock_guard lock(m_lock);
            const auto it = std::ranges::find_if(m_kept, [&](const auto& held) { return held.first == version; });
            if (it != m_kept.end()) {
                // A hit moves to the back of the queue. The front is therefore the entry unused
                // for longest, which is the one dropped when the cache is full.
                auto held = *it;
                m_kept.erase(it);
                m_kept.push_back(held);
                return held.second;
            }
        }
        // The lock is released while the file is read and measured, so other tasks can use the
        // cache meanwhile. Two tasks that miss on the same version each measure it.
        const FitsImage image = FitsReader::Read(entry.Path);
        const StackMeasurement measured = StackMeasure::Measure(FrameAnalyzer::Analyze(image, entry.Path),
                                                                StackFrameSets::Noun(set).toStdString(), entry.Frames);
        const std::lock_guard lock(m_lock);
        m_kept.emplace_back(version, measured);
        // Trimming follows the insertion, and the new entry sits at the back, so older ones go
        // first.
        while (m_kept.size() > KeptMeasurements) {
            m_kept.pop_front();
        }
        return measured;
    }

private:
    std::mutex m_lock;
    std::deque<std::pair<std::string, StackMeasurement>> m_kept;
};

// The cache is held by shared pointer because a running task keeps its own reference and may
// outlast the panel. m_alive is a token: callbacks hold it weakly to learn whether the panel still
// exists.
StackStatsPanel::StackStatsPanel(Needs needs, QObject* parent)
    : QObject(parent), m_needs(std::move(needs)), m_measurements(std::make_shared<Measurements>()),
      m_alive(std::make_shared<bool>(true)) {}

// Releasing m_alive makes the callbacks' weak pointers expire, so a result arriving later returns
// before it touches a member.
StackStatsPanel::~StackStatsPanel() = default;

// Matches the exact metric name, so a metric renamed in StackMeasure loses its tip here without an
// error: an unknown name gives an empty string.
QString StackStatsPanel::StatHint(const QString& name) {
    if (name == "frames") {
        return QStringLiteral("How many frames went into the stack.");
    }
    if (name == "stars found") {
        return QStringLiteral("Stars the detector finds on the stack: a deeper stack finds more faint ones.");
    }
    if (name == "FWHM (px)" || name == "FWHM (arcsec)") {
        return QStringLiteral("Star size (full width at half maximum): lower is sharper.");
    }
    if (name == "eccentricity") {
        return QStringLiteral("How oval the stars are: 0 is round, higher is more trailed.");
    }
    if (name == "noise (ADU)") {
        return QStringLiteral("Noise of the sky background, in the file's units: lower is cleaner.");
    }
    if (name == "star SNR") {
        return QStringLiteral("How well the brightest stars stand out of the noise (median of the 200 brightest). "
                              "Higher means deeper: longer exposure, or a darker, clearer sky. A color picture is "
                              "measured per channel.");
    }
    return {};
}

// The cache key joins path, creation time and frame count, so a stack written again to the same
// path is measured afresh once its time or count differs. The time is counted in ticks of a
// ten-millionth of a second, and the cast keeps the multiplication in 64 bits.
std::string StackStatsPanel::FileVersion(const StackEntry& entry) {
    const std::int64_t ticks = TicksBefore1970 + static_cast<std::int64_t>(TicksPerSecond) * entry.Created.time_since_epoch().count();
    return entry.Path + "|" + std::to_string(ticks) + "|" + std::to_string(entry.Frames);
}

std::vector<StackStatsPanel::BarGroup>
StackStatsPanel::BarsOf(const std::vector<std::pair<int, StackMeasurement>>& measured,
                        const std::function<QColor(int)>& accent) {
    // A single stack has nothing to be compared with, so it gets no bars.
    if (measured.size() < 2) {
        return {};
    }
    const QLocale locale;
    // Builds one group with a bar per stack, in the order of `measured`. The value function picks
    // the figure, and the text is formatted for the user's locale while Value keeps full
    // precision.
    const auto group = [&](const QString& name, bool lowerIsBetter, const auto& value, int decimals) {
        BarGroup bars{.Name = name, .LowerIsBetter = lowerIsBetter};
        for (const auto& [set, stack] : measured) {
            const double v = value(stack);
            bars.Bars.push_back({.Label = StackFrameSets::ShortName(set),
                                 .Value = v,
                                 .Text = locale.toString(v, 'f', decimals),
                                 .Brush = accent(set)});
        }
        return bars;
    };
    std::vector<BarGroup> groups;
    groups.push_back(group(QStringLiteral("Stars found"), false, [](const StackMeasurement& m) { return m.Stars; }, 0));
    // Bars of one group must share a unit. If one of three stacks has no arcsecond size, all three
    // are shown in pixels; the check also guarantees that the dereference below has a value.
    const bool arcsec = std::ranges::all_of(measured, [](const auto& m) { return m.second.FwhmArcsec.value_or(0) > 0; });
    groups.push_back(arcsec ? group(QStringLiteral("Star FWHM (arcsec)"), true,
                                    [](const StackMeasurement& m) { return *m.FwhmArcsec; }, 2)
                            : group(QStringLiteral("Star FWHM (px)"), true, [](const StackMeasurement& m) { return m.Fwhm; }, 2));
    // Left out as a whole unless every stack has a positive eccentricity, since a missing value
    // would otherwise be dereferenced.
    if (std::ranges::all_of(measured, [](const auto& m) { return m.second.Eccentricity.value_or(0) > 0; })) {
        groups.push_back(group(QStringLiteral("Star eccentricity"), true,
                               [](const StackMeasurement& m) { return *m.Eccentricity; }, 3));
    }
    groups.push_back(group(QStringLiteral("Background noise"), true, [](const StackMeasurement& m) { return m.Noise; }, 1));
    groups.push_back(group(QStringLiteral("Star SNR"), false, [](const StackMeasurement& m) { return m.StarSnr; }, 1));
    return groups;
}

void StackStatsPanel::Refresh() {
    // Raised before any early return, so that even a refresh which changes nothing else makes the
    // results of earlier ones stale.
    const int generation = ++m_generation;
    // The callback is optional. When it gives a note, the note replaces rows and bars, and no
    // measuring starts.
    if (const std::optional<QString> note = m_needs.DifferenceNote ? m_needs.DifferenceNote() : std::nullopt) {
        m_difference = true;
        m_title = QStringLiteral("DIFFERENCE");
        m_rows.clear();
        m_bars.clear();
        m_busy = false;
        m_note = *note;
        emit StatsChanged();
        return;
    }
    m_difference = false;
    ShownStackPanel& shown = m_needs.Shown;
    if (!shown.StackShown()) {
        return; // a frame on screen: the panel keeps what it shows
    }
    if (shown.ShowingColour()) {
        RefreshColour(generation);
        return;
    }
    const SessionGroup* session = shown.ShownStackSession();
    StackStore* store = m_needs.Entries.Stacks();
    if (session == nullptr || store == nullptr) {
        return;
    }
    const int set = shown.ShownStackSet();
    m_title = StackFrameSets::Title(set);
    // The rows and bars of the previous stack stay in place while busy; they are replaced or
    // cleared when a result arrives.
    m_busy = true;
    m_note.clear();
    emit StatsChanged();
    // The session's rows are read on the pool: each look-up opens the scan database, which a scan or a stack being
    // recorded may hold.
    std::vector<std::string> keys;
    for (int other = 0; other < SetsOfASession; ++other) {
        keys.push_back(StackEntries::StackKey(*session, other));
    }
    // The task gets ready-made keys rather than the session, so it does not touch session data
    // from the pool.
    m_needs.Runner.Start<std::vector<std::pair<int, StackEntry>>>(
        [store, keys = std::move(keys)](std::stop_token) {
            std::vector<std::pair<int, StackEntry>> stored;
            for (int other = 0; other < SetsOfASession; ++other) {
                if (auto found = store->Find(keys[static_cast<std::size_t>(other)])) {
                    // The set number travels with each entry because missing stacks are skipped:
                    // with only sets 0 and 3 stored, the list holds two pairs, numbered 0 and 3.
                    stored.emplace_back(other, std::move(*found));
                }
            }
            return stored;
        },
        [this, generation, session, set,
         alive = std::weak_ptr<bool>(m_alive)](Outcome<std::vector<std::pair<int, StackEntry>>> outcome) {
            // The order matters: m_generation belongs to the panel, so it may be read only after
            // the token shows that the panel still exists.
            if (alive.expired() || generation != m_generation) {
                return; // a later stack is on screen: its refresh fills the panel
            }
            ShownStackPanel& shown = m_needs.Shown;
            // The session pointer is compared with the one on screen before it is dereferenced for
            // Measure below. The set must match too, as one session has several stacks.
            if (!shown.StackShown() || shown.ShownStackSession() != session || shown.ShownStackSet() != set) {
                m_busy = false; // the screen moved on without a refresh: the panel keeps what it shows
                emit StatsChanged();
                return;
            }
            if (!outcome.HasValue()) {
                m_busy = false;
                m_rows.clear();
                m_bars.clear();
                // An outcome can lack a value without having failed; the panel then empties
                // without an error message.
                m_note = outcome.IsFailed()
                             ? QStringLiteral("Could not read the stored stacks: ") + FromStd(outcome.Error())
                             : QString();
                emit StatsChanged();
                return;
            }
            // Passes the same generation on, so both stages count as one refresh and m_busy stays
            // set between them.
            Measure(generation, *session, set, std::move(outcome.Value()));
        });
}

// Second stage of Refresh: measures the shown stack, the good one and, for the bars, all stored
// ones. `all` holds only the sets that were found, each under its number.
void StackStatsPanel::Measure(int generation, const SessionGroup& session, int set,
                              std::vector<std::pair<int, StackEntry>> all) {
    const auto stored = [&](int of) -> std::optional<StackEntry> {
        const auto found = std::ranges::find_if(all, [of](const auto& held) { return held.first == of; });
        return found != all.end() ? std::optional(found->second) : std::nullopt;
    };
    const std::optional<StackEntry> entry = stored(set);
    // The shown stack is not in the store, so there is nothing to measure. The note is already
    // empty, as Refresh cleared it.
    if (!entry) {
        m_busy = false;
        m_rows.clear();
        m_bars.clear();
        emit StatsChanged();
        return;
    }
    // The good stack is not compared with itself: for set 0 this stays empty, and the note later
    // says that it is the reference.
    const std::optional<StackEntry> good = set != 0 ? stored(0) : std::nullopt;
    struct Measured {
        StackMeasurement Shown;
        std::optional<StackMeasurement> Good;
        std::vector<std::pair<int, StackMeasurement>> All;
    };
    // The frames each stack used, so that two of the same frames are not judged against each other.
    std::vector<std::string> shownFrames = StackFrameSets::UsedFrameNames(session, set, entry->Caption, entry->Frames);
    // Worked out before the task starts, because the session is only borrowed here and is not
    // captured.
    std::vector<std::string> goodFrames =
        good ? StackFrameSets::UsedFrameNames(session, 0, good->Caption, good->Frames) : std::vector<std::string>{};
    m_needs.Runner.Start<Measured>(
        [measurements = m_measurements, entry = *entry, good, set, all = std::move(all),
         shownFrames = std::move(shownFrames), goodFrames = std::move(goodFrames)](std::stop_token) {
            Measured measured{.Shown = measurements->Of(entry, set), .Good = {}, .All = {}};
            // The names are set on the returned copy, so they describe this comparison and do not
            // enter the cache.
            measured.Shown.FrameNames = shownFrames;
            if (good) {
                measured.Good = measurements->Of(*good, 0);
                measured.Good->FrameNames = goodFrames;
            }
            if (all.size() >= 2) {
                // The shown and good stacks were measured just above, so here they normally come
                // from the cache and only the other sets cost a file read.
                for (const auto& [other, stack] : all) {
                    measured.All.emplace_back(other, measurements->Of(stack, other));
                }
            }
            return measured;
        },
        [this, generation, set, key = entry->Key, alive = std::weak_ptr<bool>(m_alive)](Outcome<Measured> outcome) {
            if (alive.expired() || generation != m_generation) {
                return; // a later stack is on screen: its refresh fills the panel
            }
            m_busy = false;
            m_rows.clear();
            m_bars.clear();
            if (!outcome.HasValue()) {
                m_note = outcome.IsFailed() ? QStringLiteral("Could not measure the stack: ") + FromStd(outcome.Error())
                                            : QString();
                emit StatsChanged();
                return;
            }
            const Measured& measured = outcome.Value();
            const QLocale locale;
            const NumberCulture culture = NumberCulture::Invariant();
            for (const StackMetric& metric : StackMeasure::Metrics(measured.Shown, measured.Good, culture)) {
                // Better has three states: without a verdict the row takes the neutral accent -1,
                // a better figure takes accent 0 and a worse one accent 2.
                const QColor brush = !metric.Better ? m_needs.Shown.Accent(-1)
                                                    : m_needs.Shown.Accent(*metric.Better ? 0 : 2);
                m_rows.push_back({.Name = FromStd(metric.Name),
                                  .Value = FromStd(metric.Value),
                                  .Change = FromStd(metric.Change.value_or("")),
                                  .Better = metric.Better,
                                  .Brush = brush,
                                  .Tip = StatHint(FromStd(metric.Name))});
            }
            // The align note is optional and, when present, goes on a line of its own above the
            // verdict.
            const QString aligned = m_needs.AlignNote ? m_needs.AlignNote(key) : QString();
            m_note = aligned.isEmpty() ? QString() : aligned + QStringLiteral("\n");
            if (measured.Good) {
                m_note += FromStd(StackMeasure::Verdict(*measured.Good, measured.Shown, culture));
            } else if (m_needs.State.ViewerMode()) {
                // Viewer mode shows no hint about the good stack, so the note is set again without
                // the trailing line break.
                m_note = aligned;
            } else if (set == 0) {
                m_note += QStringLiteral("The good stack is the reference the others are compared with.");
            } else {
                m_note += QStringLiteral("No stack of the good frames to compare with: stack them too.");
            }
            m_bars = BarsOf(measured.All, [this](int other) { return m_needs.Shown.Accent(other); });
            emit StatsChanged();
        });
}

// Works in the generation Refresh has just raised. Everything is cleared first, since a colour
// picture has neither title nor bars and its rows depend on the SNR found below.
void StackStatsPanel::RefreshColour(int generation) {
    m_title.clear();
    m_note.clear();
    m_rows.clear();
    m_bars.clear();
    const std::shared_ptr<const ColourPicture> picture = m_needs.ShownColour ? m_needs.ShownColour() : nullptr;
    // Until the run that made it has ended, the picture is not yet known: its end refreshes again.
    m_busy = true;
    // The panel stays busy with empty rows until the next refresh finds a picture.
    if (picture == nullptr) {
        emit StatsChanged();
        return;
    }
    // Figures that came with the picture are used directly, which saves the measuring task.
    if (picture->Snr) {
        ShowColourRows(*picture, *picture->Snr);
        return;
    }
    // m_snr belongs to the picture m_snrOf points to. The weak pointer does not keep that picture
    // in memory, and once it has expired it locks to null, which cannot equal the picture checked
    // above.
    if (m_snrOf.lock() == picture) {
        ShowColourRows(*picture, m_snr);
        return;
    }
    emit StatsChanged();
    m_needs.Runner.Start<std::array<double, 3>>(
        [picture](std::stop_token) {
            // The spans only point into the picture's planes; the captured shared pointer keeps
            // those alive until the task is done.
            std::vector<std::span<const float>> planes(picture->Linear.begin(), picture->Linear.end());
            const std::vector<double> measured =
                StarSnrOfPlanes::Measure(planes, picture->Image.Width, picture->Image.Height, picture->Stars);
            // Starts at zero, so a channel without a measurement stays 0 and is shown as "-". One
            // measured value v gives v, 0, 0.
            std::array<double, 3> snr{};
            std::copy_n(measured.begin(), std::min(measured.size(), snr.size()), snr.begin());
            return snr;
        },
        [this, generation, picture, alive = std::weak_ptr<bool>(m_alive)](Outcome<std::array<double, 3>> outcome) {
            // A stale result is not kept either: m_snr and m_snrOf are written only for the latest
            // refresh.
            if (alive.expired() || generation != m_generation) {
                return;
            }
            if (!outcome.HasValue()) {
                m_busy = false;
                m_note = outcome.IsFailed() ? QStringLiteral("Could not measure the stack: ") + FromStd(outcome.Error())
                                            : QString();
                emit StatsChanged();
                return;
            }
            // Remembers whose figures these are, so that a later refresh of the same picture takes
            // the shortcut above.
            m_snrOf = picture;
            m_snr = outcome.Value();
            ShowColourRows(*picture, m_snr);
        });
}

// Ends each successful colour path: it replaces the rows, clears m_busy and emits the signal, so
// callers need not. It leaves the bars alone, which RefreshColour has already cleared.
void StackStatsPanel::ShowColourRows(const ColourPicture& picture, const std::array<double, 3>& snr) {
    m_rows.clear();
    const QColor neutral = m_needs.Shown.Accent(-1);
    // The frames of every channel's stack together, as the picture's caption counts them.
    m_rows.push_back({.Name = QStringLiteral("frames"),
                      .Value = QString::number(picture.Frames),
                      .Brush = neutral,
                      .Tip = StatHint(QStringLiteral("frames"))});
    const QLocale locale;
    constexpr std::array<const char*, 3> Channels{"red", "green", "blue"};
    for (std::size_t i = 0; i < Channels.size(); ++i) {
        // The row's name carries the channel, but the tip is looked up by the plain metric name,
        // because StatHint matches whole names.
        m_rows.push_back({.Name = QStringLiteral("star SNR · ") + QString::fromLatin1(Channels[i]),
                          .Value = snr[i] > 0 ? locale.toString(snr[i], 'f', 1) : QStringLiteral("-"),
                          .Brush = neutral,
                          .Tip = StatHint(QStringLiteral("star SNR"))});
    }
    m_busy = false;
    emit StatsChanged();
}

// Better is not passed on as a key; the row's brush carries that verdict.
QVariantList StackStatsPanel::StackStatsList() const {
    QVariantList list;
    for (const Row& row : m_rows) {
        list.append(QVariantMap{{QStringLiteral("Name"), row.Name},
                                {QStringLiteral("Value"), row.Value},
                                {QStringLiteral("Change"), row.Change},
                                {QStringLiteral("Brush"), row.Brush},
                                {QStringLiteral("Tip"), row.Tip},
                                {QStringLiteral("Text"), row.Name + " · " + row.Value + " · " + row.Change}});
    }
    return list;
}

// Marks the winners of a group, ties included: lower-is-better values 2.1, 2.5 and 2.1 give true,
// false, true. Fewer than two bars, or bars that are all equal, mark none.
std::vector<bool> StackStatsPanel::BestBars(const BarGroup& group) {
    std::vector<bool> best(group.Bars.size(), false);
    if (group.Bars.size() < 2) {
        return best;
    }
    double top = 0;
    double highest = std::numeric_limits<double>::lowest();
    double lowest = std::numeric_limits<double>::max();
    for (const Bar& bar : group.Bars) {
        top = std::max(top, bar.Value);
        highest = std::max(highest, bar.Value);
        lowest = std::min(lowest, bar.Value);
    }
    // The tolerance grows with the largest value but does not fall below 1e-9: a top of 5000 gives
    // 0.000005. It absorbs rounding differences between equal figures.
    const double tolerance = std::max(1.0, top) * 1e-9;
    if (highest - lowest < tolerance) {
        return best;
    }
    const double target = group.LowerIsBetter ? lowest : highest;
    for (std::size_t i = 0; i < group.Bars.size(); ++i) {
        best[i] = std::abs(group.Bars[i].Value - target) < tolerance;
    }
    return best;
}

QVariantList StackStatsPanel::StackBarGroupsList() const {
    QVariantList groups;
    for (const BarGroup& group : m_bars) {
        // Starting from 0 means that a group without positive values has no scale, and its shares
        // become 0 instead of a division by zero.
        double most = 0;
        for (const Bar& bar : group.Bars) {
            most = std::max(most, bar.Value);
        }
        const std::vector<bool> best = BestBars(group);
        QVariantList bars;
        for (std::size_t i = 0; i < group.Bars.size(); ++i) {
            const Bar& bar = group.Bars[i];
            // Share is the bar's length relative to the group's largest value, so 2.1 beside 2.5
            // gives 0.84. For lower-is-better groups the best bar is thus the shortest.
            bars.append(QVariantMap{{QStringLiteral("Label"), bar.Label},
                                    {QStringLiteral("Value"), bar.Value},
                                    {QStringLiteral("Share"), most > 0 && bar.Value > 0 ? bar.Value / most : 0.0},
                                    {QStringLiteral("Text"), bar.Text},
                                    {QStringLiteral("IsBest"), static_cast<bool>(best[i])},
                                    {QStringLiteral("Brush"), bar.Brush}});
        }
        groups.append(QVariantMap{{QStringLiteral("Name"), group.Name},
                                  {QStringLiteral("LowerIsBetter"), group.LowerIsBetter},
                                  {QStringLiteral("Bars"), bars}});
    }
    return groups;
}

} // namespace halvorn::app
