/*
 * Sorts frame rows by one column with the path as tie-break. KeysOf reads from a row just the
 * values its sort key needs, and Compare works on those keys alone, apart from the path. Sort
 * builds the keys once per row, so costly steps such as case folding are not repeated for each
 * comparison. CompareKey calls itself for the combined orders: target, then filter, then time.
 * Values a row lacks are turned into Missing on the way in, so the comparisons need no special
 * case for them.
 */
#include "viewmodels/RowOrder.h"

#include "common/InvariantNumber.h"
#include "shell/FilterColours.h"
#include "viewmodels/FrameRow.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvorn::app {
namespace {

constexpr double Missing = std::numeric_limits<double>::infinity();
// Indexed by the numeric value of SortKey, in both directions: NameOf looks up by it and Parse
// casts the index back. A new key needs its name at the same position.
constexpr std::array<const char*, 14> KeyNames = {"Name",  "Quality",    "Ellipticity",      "Angle",   "Fwhm",
                                                  "Stars", "Glow",       "Altitude",         "Reasons", "Ai",
                                                  "Time",  "FilterTime", "TargetFilterTime", "Exposure"};

// Yields -1, 0 or 1 using only operator<. Unlike a subtraction it cannot overflow on large values
// such as millisecond times.
template <typename T> int Order(const T& a, const T& b) {
    return (b < a) - (a < b);
}

// NaN first, then the numbers in order; +infinity (a missing value) last.
int CompareNumbers(double a, double b) {
    const bool nanA = std::isnan(a);
    const bool nanB = std::isnan(b);
    if (nanA || nanB) {
        // Plain < is false both ways for NaN, which would make it equal to every number and break
        // the ordering std::sort relies on. NaN against 5 gives 0 - 1 = -1, so NaN comes first,
        // and two NaNs give 0.
        return static_cast<int>(nanB) - static_cast<int>(nanA);
    }
    return Order(a, b);
}

int CompareTexts(const QString& a, const QString& b) {
    // Reduced to -1, 0 or 1, since QString promises only the sign.
    const int order = a.compare(b);
    return (order > 0) - (order < 0);
}

double ValueOr(const std::optional<double>& value) {
    return value.value_or(Missing);
}

// Values a frame has only once measured: a failed or unmeasured frame has none.
double Measured(const FrameRow& row, double value) {
    return row.Result().Measured && !row.Result().Error ? value : Missing;
}

// Ascending order is good, bad, any other verdict, then failed frames. The error is tested first,
// so a failed frame ranks 3 whatever its verdict says.
int VerdictRank(const FrameRow& row) {
    const auto& result = row.Result();
    if (result.Error) {
        return 3;
    }
    return result.Verdict == "good" ? 0 : result.Verdict == "bad" ? 1 : 2;
}

} // namespace

RowOrder::RowOrder(SortKey key, bool descending, bool viewerMode, const FilterColours& filters)
    : m_key(key), m_descending(descending), m_viewerMode(viewerMode), m_filters(filters) {}

// Fields the current key does not use keep their defaults, so keys may only be compared under the
// order that made them.
RowOrder::Keys RowOrder::KeysOf(const FrameRow& row) const {
    const auto& result = row.Result();
    Keys keys;
    keys.Row = &row;
    const auto time = [&] {
        if (const auto captured = row.CaptureTime()) {
            keys.Time = captured->toMSecsSinceEpoch();
            keys.HasTime = true;
        }
    };
    const auto filter = [&] {
        const QString name = row.FilterText();
        // The rank orders the filters FilterColours knows. The folded name then separates filters
        // that share a rank.
        keys.Rank = m_filters.Rank(name);
        keys.Text = name.toCaseFolded();
        time();
    };
    switch (m_key) {
    case SortKey::Name:
        break;
    case SortKey::Quality:
        keys.Rank = VerdictRank(row);
        break;
    case SortKey::Ellipticity:
        keys.First = Measured(row, result.CoherentEllip);
        break;
    case SortKey::Angle:
        keys.First = Measured(row, result.TrailAngle);
        break;
    case SortKey::Stars:
        keys.First = Measured(row, result.NStars);
        break;
    case SortKey::Fwhm: {
        keys.First = ValueOr(result.FwhmArcsec());
        const double pixels = Measured(row, result.StarFwhm());
        // In viewer mode a pixel size of zero or less counts as missing, so such frames go to the
        // end of an ascending list and not to its start.
        keys.Second = m_viewerMode && pixels <= 0 ? Missing : pixels;
        break;
    }
    case SortKey::Glow:
        keys.First = ValueOr(row.CloudLoss());
        break;
    case SortKey::Altitude:
        keys.First = ValueOr(result.Altitude);
        break;
    case SortKey::Reasons:
        keys.Text = row.Reasons();
        break;
    case SortKey::Ai:
        keys.First = ValueOr(row.AiScore());
        break;
    case SortKey::Time:
        time();
        break;
    case SortKey::TargetFilterTime:
        keys.Target = row.TargetName().toCaseFolded();
        filter();
        break;
    case SortKey::FilterTime:
        filter();
        break;
    case SortKey::Exposure:
        keys.First = ExposureSeconds(row);
        break;
    }
    return keys;
}

int RowOrder::Compare(const Keys& a, const Keys& b) const {
    int order = CompareKey(a, b, m_key);
    if (order == 0) {
        // Reached when the column values are equal, and for every pair under Name, where
        // CompareKey returns 0 and the path alone decides.
        const int path = a.Row->Result().Path.compare(b.Row->Result().Path);
        order = (path > 0) - (path < 0);
    }
    // Negated after the tie-break, so equal values also swap: paths a and b with the same star
    // count list as a, b ascending and b, a descending.
    return m_descending ? -order : order;
}

int RowOrder::CompareKey(const Keys& a, const Keys& b, SortKey key) const {
    switch (key) {
    case SortKey::Name:
        return 0;
    case SortKey::Quality:
        return Order(a.Rank, b.Rank);
    case SortKey::Fwhm: {
        const int arcsec = CompareNumbers(a.First, b.First);
        // The pixel size decides only between equal arcsecond values, which includes two frames
        // that both lack one: infinity equals infinity.
        return arcsec != 0 ? arcsec : CompareNumbers(a.Second, b.Second);
    }
    case SortKey::Reasons:
        return CompareTexts(a.Text, b.Text);
    case SortKey::Time:
        // A frame without a time goes after every frame with one.
        if (!a.HasTime || !b.HasTime) {
            // With a time only in b this gives 1 - 0 = 1, so a goes last. With no time in either
            // it gives 0, and the path decides.
            return static_cast<int>(!a.HasTime) - static_cast<int>(!b.HasTime);
        }
        return Order(a.Time, b.Time);
    case SortKey::FilterTime: {
        const int rank = Order(a.Rank, b.Rank);
        if (rank != 0) {
            return rank;
        }
        const int name = CompareTexts(a.Text, b.Text);
        return name != 0 ? name : CompareKey(a, b, SortKey::Time);
    }
    case SortKey::TargetFilterTime: {
        const int target = CompareTexts(a.Target, b.Target);
        return target != 0 ? target : CompareKey(a, b, SortKey::FilterTime);
    }
    default:
        return CompareNumbers(a.First, b.First);
    }
}

void RowOrder::Sort(std::vector<FrameRow*>& rows) const {
    std::vector<Keys> keys;
    keys.reserve(rows.size());
    for (const FrameRow* row : rows) {
        keys.push_back(KeysOf(*row));
    }
    std::sort(keys.begin(), keys.end(), [this](const Keys& a, const Keys& b) { return Compare(a, b) < 0; });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The cast only restores what Keys took away: each pointer came from this same vector of
        // non-const rows.
        rows[i] = const_cast<FrameRow*>(keys[i].Row);
    }
}

double RowOrder::ExposureSeconds(const FrameRow& row) {
    const auto& text = row.Result().ExpTime;
    const auto seconds = text ? ParseInvariantDouble(*text) : std::nullopt;
    return seconds.value_or(Missing);
}

QString RowOrder::NameOf(SortKey key) {
    return KeyNames[static_cast<std::size_t>(key)];
}

std::optional<SortKey> RowOrder::Parse(const QString& name) {
    for (std::size_t i = 0; i < KeyNames.size(); ++i) {
        if (name.compare(KeyNames[i], Qt::CaseInsensitive) == 0) {
            return static_cast<SortKey>(i);
        }
    }
    return std::nullopt;
}

} // namespace halvorn::app
