#include "viewmodels/RowOrder.h"

#include "common/InvariantNumber.h"
#include "shell/FilterColours.h"
#include "viewmodels/FrameRow.h"

#include <cmath>
#include <limits>

namespace halvorn::app {
namespace {

constexpr double Missing = std::numeric_limits<double>::infinity();
constexpr std::array<const char*, 14> KeyNames = {"Name",  "Quality",    "Ellipticity",      "Angle",   "Fwhm",
                                                  "Stars", "Glow",       "Altitude",         "Reasons", "Ai",
                                                  "Time",  "FilterTime", "TargetFilterTime", "Exposure"};

int Sign(int value) {
    return (value > 0) - (value < 0);
}

// NaN first, then the numbers in order; +infinity (a missing value) last.
int CompareNumbers(double a, double b) {
    const bool nanA = std::isnan(a);
    const bool nanB = std::isnan(b);
    if (nanA || nanB) {
        return static_cast<int>(nanB) - static_cast<int>(nanA);
    }
    return (a > b) - (a < b);
}

double ValueOr(const std::optional<double>& value) {
    return value.value_or(Missing);
}

// Values a frame has only once measured: a failed or unmeasured frame has none.
bool HasMeasurements(const FrameRow& row) {
    return row.Result().Measured && !row.Result().Error;
}

double Measured(const FrameRow& row, double value) {
    return HasMeasurements(row) ? value : Missing;
}

int VerdictRank(const FrameRow& row) {
    const auto& result = row.Result();
    if (result.Error) {
        return 3;
    }
    return result.Verdict == "good" ? 0 : result.Verdict == "bad" ? 1 : 2;
}

double PixelFwhm(const FrameRow& row, bool viewerMode) {
    if (!HasMeasurements(row)) {
        return Missing;
    }
    const double fwhm = row.Result().StarFwhm();
    return viewerMode && fwhm <= 0 ? Missing : fwhm;
}

int CompareTimes(const FrameRow& a, const FrameRow& b) {
    const auto& timeA = a.CaptureTime();
    const auto& timeB = b.CaptureTime();
    if (!timeA || !timeB) {
        return static_cast<int>(!timeA) - static_cast<int>(!timeB);
    }
    const qint64 msA = timeA->toMSecsSinceEpoch();
    const qint64 msB = timeB->toMSecsSinceEpoch();
    return (msA > msB) - (msA < msB);
}

} // namespace

RowOrder::RowOrder(SortKey key, bool descending, bool viewerMode, const FilterColours& filters)
    : m_key(key), m_descending(descending), m_viewerMode(viewerMode), m_filters(filters) {}

int RowOrder::Compare(const FrameRow& a, const FrameRow& b) const {
    int order = CompareKey(a, b, m_key);
    if (order == 0) {
        const auto& pathA = a.Result().Path;
        const auto& pathB = b.Result().Path;
        order = Sign(pathA.compare(pathB));
    }
    return m_descending ? -order : order;
}

int RowOrder::CompareKey(const FrameRow& a, const FrameRow& b, SortKey key) const {
    const auto& ra = a.Result();
    const auto& rb = b.Result();
    switch (key) {
    case SortKey::Name:
        return 0;
    case SortKey::Quality:
        return Sign(VerdictRank(a) - VerdictRank(b));
    case SortKey::Ellipticity:
        return CompareNumbers(Measured(a, ra.CoherentEllip), Measured(b, rb.CoherentEllip));
    case SortKey::Angle:
        return CompareNumbers(Measured(a, ra.TrailAngle), Measured(b, rb.TrailAngle));
    case SortKey::Stars:
        return CompareNumbers(Measured(a, ra.NStars), Measured(b, rb.NStars));
    case SortKey::Fwhm: {
        const int arcsec = CompareNumbers(ValueOr(ra.FwhmArcsec()), ValueOr(rb.FwhmArcsec()));
        return arcsec != 0 ? arcsec : CompareNumbers(PixelFwhm(a, m_viewerMode), PixelFwhm(b, m_viewerMode));
    }
    case SortKey::Glow:
        return CompareNumbers(ValueOr(a.CloudLoss()), ValueOr(b.CloudLoss()));
    case SortKey::Altitude:
        return CompareNumbers(ValueOr(ra.Altitude), ValueOr(rb.Altitude));
    case SortKey::Reasons:
        return Sign(a.Reasons().compare(b.Reasons()));
    case SortKey::Ai:
        return CompareNumbers(ValueOr(a.AiScore()), ValueOr(b.AiScore()));
    case SortKey::Time:
        return CompareTimes(a, b);
    case SortKey::FilterTime: {
        const int filter = CompareFilter(a, b);
        return filter != 0 ? filter : CompareTimes(a, b);
    }
    case SortKey::TargetFilterTime: {
        const int target = Sign(a.TargetName().compare(b.TargetName(), Qt::CaseInsensitive));
        return target != 0 ? target : CompareKey(a, b, SortKey::FilterTime);
    }
    case SortKey::Exposure:
        return CompareNumbers(ExposureSeconds(a), ExposureSeconds(b));
    }
    return 0;
}

int RowOrder::CompareFilter(const FrameRow& a, const FrameRow& b) const {
    const QString filterA = a.FilterText();
    const QString filterB = b.FilterText();
    const int rank = Sign(m_filters.Rank(filterA) - m_filters.Rank(filterB));
    return rank != 0 ? rank : Sign(filterA.compare(filterB, Qt::CaseInsensitive));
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
