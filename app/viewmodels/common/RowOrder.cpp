/*
 * Turns frame rows into RowKeys for one chosen column and sorts by them. KeysOf fills only the
 * fields that RowKeys::Compare reads for that column and leaves the rest at their defaults. Sort
 * builds the keys for the whole list, orders those and writes the row pointers back. NameOf and
 * Parse translate between keys and names by position in one table.
 */
#include "viewmodels/common/RowOrder.h"

#include "common/InvariantNumber.h"
#include "services/FilterColours.h"
#include "viewmodels/common/FrameRow.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvorn::app {
namespace {

constexpr double Missing = std::numeric_limits<double>::infinity();
// Indexed by the numeric value of SortKey, so the order must follow the enum: Fwhm is 4 and stands
// fifth.
constexpr std::array<const char*, 14> KeyNames = {"Name",  "Quality",    "Ellipticity",      "Angle",   "Fwhm",
                                                  "Stars", "Glow",       "Altitude",         "Reasons", "Ai",
                                                  "Time",  "FilterTime", "TargetFilterTime", "Exposure"};

double ValueOr(const std::optional<double>& value) {
    return value.value_or(Missing);
}

// Values a frame has only once measured: a failed or unmeasured frame has none.
double Measured(const FrameRow& row, double value) {
    return row.Result().Measured && !row.Result().Error ? value : Missing;
}

// Good is 0, bad 1, any other verdict 2 and an error 3. The error is tested first, so the verdict
// text of a failed frame does not count.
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

RowKeys RowOrder::KeysOf(const FrameRow& row) const {
    const auto& result = row.Result();
    RowKeys keys;
    keys.Row = &row;
    // Row and Path point into the row's data, which must stay in place as long as the keys are
    // used.
    keys.Path = &result.Path;
    const auto time = [&] {
        if (const auto captured = row.CaptureTime()) {
            keys.Time = captured->toMSecsSinceEpoch();
            keys.HasTime = true;
        }
    };
    // Fills the three fields CompareKey goes through for FilterTime: the rank, then the
    // case-folded name for filters of equal rank, then the time.
    const auto filter = [&] {
        const QString name = row.FilterText();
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
        // In viewer mode a width of 0 or less counts as missing and goes last when ascending;
        // otherwise it sorts as the number it is.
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

void RowOrder::Sort(std::vector<FrameRow*>& rows) const {
    std::vector<RowKeys> keys;
    keys.reserve(rows.size());
    for (const FrameRow* row : rows) {
        keys.push_back(KeysOf(*row));
    }
    // Sorting prepared keys does the case folding and number parsing once per row instead of again
    // in each comparison.
    std::sort(keys.begin(), keys.end(),
              [this](const RowKeys& a, const RowKeys& b) { return RowKeys::Compare(a, b, m_key, m_descending) < 0; });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Only the key made the pointer const; it came from this same vector of mutable rows.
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
    // The index is the enum value: "fwhm" matches entry 4 and gives SortKey::Fwhm, while an
    // unknown name gives none.
    for (std::size_t i = 0; i < KeyNames.size(); ++i) {
        if (name.compare(KeyNames[i], Qt::CaseInsensitive) == 0) {
            return static_cast<SortKey>(i);
        }
    }
    return std::nullopt;
}

} // namespace halvorn::app
