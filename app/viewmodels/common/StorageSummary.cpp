/*
 * Turns graded frame rows into the totals and sentences of a storage summary. Build sorts the rows
 * into SummaryGroup objects, lets each group split and total its own frames, then adds those
 * totals up; the text methods only format the stored sums, sizes with the culture given to Build
 * and counts with the default QLocale. SummaryGroup calls back into the static helpers here, so a
 * change to one of them alters group totals or row texts as well. Rows are kept as plain pointers
 * and must outlive the summary.
 */
#include "viewmodels/common/StorageSummary.h"

#include "common/InvariantNumber.h"
#include "viewmodels/common/FrameRow.h"

#include <QLocale>

#include <algorithm>
#include <map>

namespace halvorn::app {

namespace {

constexpr const char* GoodVerdict = "good";
constexpr const char* BadVerdict = "bad";
constexpr const char* NoTarget = "(no target)";
constexpr double TiB = 1099511627776.0;
constexpr double GiB = 1073741824.0;
constexpr double MiB = 1048576.0;
constexpr double MinutesPerHour = 60;

QString Text(const NumberCulture& culture, double value, const char* pattern) {
    return QString::fromStdString(culture.Format(value, pattern));
}

// Two texts that differ only in case are less in neither direction, which is how Build's sort
// recognises equal targets.
bool LessIgnoringCase(const QString& left, const QString& right) {
    return left.toLower().localeAwareCompare(right.toLower()) < 0;
}

QString Plural(int count) {
    return count == 1 ? "" : "s";
}

} // namespace

// The order of the tests decides: a "bad" set by hand wins even when the record is not flagged
// Unusable, then "good" wins over a record that is. A "bad" that was not set by hand falls through
// to the flag, and without the flag SummaryGroup files it as weaker.
bool StorageSummary::IsUnusable(const FrameRow& row) {
    const auto& result = row.Result();
    if (result.Verdict == BadVerdict && row.IsManual()) {
        return true;
    }
    if (result.Verdict == GoodVerdict) {
        return false;
    }
    return result.Unusable;
}

double StorageSummary::Seconds(const FrameRow& row) {
    const auto& text = row.Result().ExpTime;
    // A missing, unreadable, zero or negative text gives 0, so the frame still counts in frames
    // and bytes but adds no time.
    const auto seconds = text ? ParseInvariantDouble(*text) : std::nullopt;
    return seconds && *seconds > 0 ? *seconds : 0;
}

// "Ha" is upper-cased to "HA" and gets rank 4, the same as "H". An empty or unlisted filter gets
// 7.
int StorageSummary::FilterOrder(const QString& filter) {
    static const std::map<QString, int> ranks{{"L", 0},  {"R", 1}, {"G", 2},    {"B", 3}, {"H", 4},
                                              {"HA", 4}, {"O", 5}, {"OIII", 5}, {"S", 6}, {"SII", 6}};
    constexpr int Other = 7;
    const auto found = ranks.find(filter.toUpper());
    return found == ranks.end() ? Other : found->second;
}

QString StorageSummary::Hours(double hours, const NumberCulture& culture) {
    // Written as a negation so that NaN also ends here.
    if (!(hours > 0)) {
        return "0 min";
    }
    if (hours < 1) {
        // The rounded text is tested, not the number: 0.005 hours are 0.3 minutes, which round to
        // "0" and read "< 1 min".
        const QString minutes = Text(culture, hours * MinutesPerHour, "0");
        return minutes == "0" ? QStringLiteral("< 1 min") : minutes + " min"; // a time above none never reads 0
    }
    return Text(culture, hours, "0.0") + " h";
}

QString StorageSummary::KeptOf(double keptHours, double totalHours, const NumberCulture& culture) {
    const QString kept = Hours(keptHours, culture);
    const QString total = Hours(totalHours, culture);
    // Compares the rounded texts: 1.98 of 2 hours would both read "2.0 h", so the kept part
    // becomes "< 2.0 h".
    return (keptHours < totalHours && kept == total ? "< " + total : kept) + " kept of " + total;
}

// The unit is chosen before rounding, so one byte less than a GiB still reads "1024 MB", while
// 1610612736 bytes read "1.5 GB".
QString StorageSummary::Size(std::int64_t bytes, const NumberCulture& culture) {
    const auto value = static_cast<double>(bytes);
    if (value >= TiB) {
        return Text(culture, value / TiB, "0.00") + " TB";
    }
    if (value >= GiB) {
        return Text(culture, value / GiB, "0.0") + " GB";
    }
    return Text(culture, value / MiB, "0") + " MB";
}

StorageSummary StorageSummary::Build(const std::vector<FrameRow*>& rows, MovePolicy policy,
                                     const NumberCulture& culture) {
    StorageSummary summary;
    summary.m_policy = policy;
    summary.m_culture = culture;
    struct Key {
        QString Target;
        QString Filter;
    };
    // Groups are matched by exact text, so "M31" and "m31" stay two groups, though the sort below
    // puts them side by side.
    std::vector<std::pair<Key, std::vector<FrameRow*>>> groups;
    for (FrameRow* row : rows) {
        const auto& result = row->Result();
        // Frames skipped here are missing from every figure, the scanned bytes included.
        if (!result.IsLightFrame() || result.Error) {
            continue;
        }
        QString target = row->TargetName();
        if (target.isEmpty()) {
            target = result.Object ? QString::fromStdString(*result.Object) : QString(NoTarget);
        }
        const QString filter = result.Filter ? QString::fromStdString(*result.Filter) : QString();
        const auto same = std::find_if(groups.begin(), groups.end(), [&](const auto& group) {
            return group.first.Target == target && group.first.Filter == filter;
        });
        if (same == groups.end()) {
            groups.push_back({{target, filter}, {row}});
        } else {
            same->second.push_back(row);
        }
    }
    // Filters of equal rank, such as "H" and "HA", are ordered by their text. Groups that still
    // tie, because their targets differ only in case, keep the order in which their first rows
    // came.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& left, const auto& right) {
        if (LessIgnoringCase(left.first.Target, right.first.Target)) {
            return true;
        }
        if (LessIgnoringCase(right.first.Target, left.first.Target)) {
            return false;
        }
        const int leftRank = FilterOrder(left.first.Filter);
        const int rightRank = FilterOrder(right.first.Filter);
        if (leftRank != rightRank) {
            return leftRank < rightRank;
        }
        return left.first.Filter < right.first.Filter;
    });
    for (auto& [key, members] : groups) {
        SummaryGroup group(key.Target, key.Filter, policy, culture);
        for (FrameRow* row : members) {
            group.Add(row);
        }
        // The sums must be read before the group is moved into the summary below, which empties
        // its frame lists.
        summary.m_scannedBytes += group.TotalBytes();
        summary.m_keptCount += static_cast<int>(group.KeptFrames().size());
        summary.m_moveCount += group.MoveCount();
        summary.m_freedBytes += group.FreedBytes();
        summary.m_lookCount += group.MovesMost() ? 1 : 0;
        // When every rejected frame moves, the weaker ones are already in the move count and freed
        // bytes; leaving these two at 0 makes Detail drop its "weaker stay" part.
        if (policy == MovePolicy::UnusableOnly) {
            summary.m_weakerCount += static_cast<int>(group.WeakerFrames().size());
            summary.m_weakerBytesKept += group.WeakerBytes();
        }
        summary.m_groups.push_back(std::move(group));
    }
    return summary;
}

QString StorageSummary::Headline() const {
    // Decided by the count, not the bytes, so frames with a file size of 0 are still announced.
    if (m_moveCount < 1) {
        return "Nothing to move";
    }
    return "Move out " + QLocale().toString(m_moveCount) + " frame" + Plural(m_moveCount) + " to free " +
           Size(m_freedBytes, m_culture);
}

QString StorageSummary::MoveButtonText() const {
    if (m_moveCount <= 0) {
        return "Nothing to move";
    }
    return "Move " + QLocale().toString(m_moveCount) + " " +
           (m_policy == MovePolicy::AllRejected ? "rejected" : "unusable") + " frame" + Plural(m_moveCount) + "…";
}

QString StorageSummary::Detail() const {
    QStringList parts{QLocale().toString(m_keptCount) + " good"};
    if (m_weakerCount > 0) {
        parts << QLocale().toString(m_weakerCount) + " weaker stay (" + Size(m_weakerBytesKept, m_culture) + ")";
    }
    if (m_lookCount > 0) {
        parts << QString::number(m_lookCount) + " target" + Plural(m_lookCount) + " to look at first";
    }
    parts << Size(m_scannedBytes, m_culture) + " scanned";
    return parts.join(" · ");
}

// Each group applies the same policy here as in its MoveCount, so the list is as long as the
// number shown in Headline and MoveButtonText.
std::vector<FrameRow*> StorageSummary::ToMove() const {
    std::vector<FrameRow*> frames;
    for (const auto& group : m_groups) {
        const auto move = group.ToMove();
        frames.insert(frames.end(), move.begin(), move.end());
    }
    return frames;
}

} // namespace halvorn::app
