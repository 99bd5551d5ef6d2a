/*
 * Formats the search options as one line of text; names and arguments pair up by position, so a
 * new option needs both.
 */
#include "solve/SolveOptions.h"

#include <fmt/format.h>

namespace halvorn {

std::string SolveOptions::ToString() const {
    return fmt::format("SolveOptions(PatternStars={} MaxPatterns={} MatchRadiusPx={} FalseAlarm={} TimeBudgetMs={} "
                       "RefineStars={} LocalStars={} LocalK={})",
                       PatternStars, MaxPatterns, MatchRadiusPx, FalseAlarm, TimeBudgetMs, RefineStars, LocalStars,
                       LocalK);
}

} // namespace halvorn
