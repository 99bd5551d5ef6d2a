#pragma once

#include <string>

namespace halvorn {

// How the blind plate solver searches. The defaults suit a frame of a few hundred measured stars; the solving
// service shortens the time budget to 1.5 s for stars extracted from pixels.
struct SolveOptions {
    int PatternStars = 20;      // the brightest this-many stars (at most 40) form the global patterns
    int MaxPatterns = 4845;     // the most global patterns: every four-star set of 20 stars
    double MatchRadiusPx = 4.0; // a catalogue star matches a picture star this close, pixels; raised per picture
    double FalseAlarm = 1e-9;   // a match is accepted only when its chance probability is below this
    double TimeBudgetMs = 2000; // give up once a pattern fails after this long since the solve began
    int RefineStars = 200;      // how many of the brightest stars take part at all (at least 40)
    int LocalStars = 100;       // the brightest stars anchoring local patterns, and the field that verifies them
    int LocalK = 6;             // the nearest neighbours of an anchor that form its local patterns

    bool operator==(const SolveOptions&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
