#include "grading/SessionRules.h"

#include "common/AsciiCase.h"
#include "common/NanOrder.h"
#include "measure/Stats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvorn {

namespace {

// Airmass spans narrower than this cannot tell the extinction; pairs closer than this in airmass give no slope.
constexpr double MinAirmassSpan = 0.15;
constexpr double MinAirmassApart = 0.05;
// The measured slope stays within these shares of the filter's typical one: a night's few frames cannot tell more.
constexpr double SlopeFloorShare = 0.7;
constexpr double SlopeCeilingShare = 1.3;

constexpr std::string_view Whitespace = " \t\n\v\f\r";

struct Extinction {
    std::string_view Key;
    double MagPerAirmass;
};

// Typical clear-sky extinction of a filter at a good site, magnitudes per airmass.
constexpr Extinction Extinctions[] = {
    {"B", 0.25},    {"BLUE", 0.25}, {"G", 0.17},   {"GREEN", 0.17}, {"O", 0.17},  {"O3", 0.17},
    {"OIII", 0.17}, {"R", 0.12},    {"RED", 0.12}, {"H", 0.10},     {"HA", 0.10}, {"S", 0.10},
    {"S2", 0.10},   {"SII", 0.10},  {"N2", 0.10},  {"NII", 0.10},
};
// Luminance, clear and every filter not named above.
constexpr double BroadbandExtinction = 0.18;

// Trimmed and upper-cased; only ASCII letters change case, as filter names are ASCII in practice.
std::string Key(std::string_view filter) {
    const std::size_t first = filter.find_first_not_of(Whitespace);
    if (first == std::string_view::npos) {
        return "";
    }
    const std::size_t last = filter.find_last_not_of(Whitespace);
    return ToAsciiUpper(filter.substr(first, last - first + 1));
}

} // namespace

double SessionRules::ExtinctionSlope(std::span<const std::pair<double, double>> pairs, double typical) {
    if (pairs.empty()) {
        return typical;
    }
    const auto [lowest, highest] = std::minmax_element(
        pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return NanOrder::Less(a.first, b.first); });
    if (highest->first - lowest->first < MinAirmassSpan) {
        return typical;
    }
    std::vector<double> slopes;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        for (std::size_t j = i + 1; j < pairs.size(); ++j) {
            const double apart = pairs[j].first - pairs[i].first;
            if (std::abs(apart) >= MinAirmassApart) {
                slopes.push_back((pairs[j].second - pairs[i].second) / apart);
            }
        }
    }
    if (slopes.empty()) {
        return typical;
    }
    const double minSlope = std::min(SlopeFloorShare * typical, SlopeCeilingShare * typical);
    const double maxSlope = std::max(SlopeFloorShare * typical, SlopeCeilingShare * typical);
    return std::min(std::max(Stats::Median(std::move(slopes)), minSlope), maxSlope);
}

double SessionRules::TypicalExtinction(std::string_view filter) {
    const std::string key = Key(filter);
    for (const Extinction& extinction : Extinctions) {
        if (extinction.Key == key) {
            return extinction.MagPerAirmass;
        }
    }
    return BroadbandExtinction;
}

std::string SessionRules::FilterKey(const FrameResult& frame) {
    return Key(frame.Filter.value_or(""));
}

} // namespace halvorn
