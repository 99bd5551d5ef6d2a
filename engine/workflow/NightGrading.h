#pragma once

#include "measure/FrameResult.h"

#include <string>
#include <vector>

namespace halvorn {

struct NumberCulture;
struct RuleSettings;

// The second grading pass over the frames of a scan: every frame judged against the other frames of its session
// (SessionRules::Apply, after each frame's own verdict), and each session's verdicts counted.
struct NightGrading {
    struct SessionCount {
        std::string Key; // SessionRules::SessionKey
        int Frames = 0;
        int Good = 0;
        int Bad = 0;

        bool operator==(const SessionCount&) const = default;
        std::string ToString() const;
    };

    // Grades the records in place and returns the counts of the sessions that hold frames with stars, in the order
    // their first frame appears.
    static std::vector<SessionCount> Grade(std::vector<FrameResult>& records, const RuleSettings& settings,
                                           const NumberCulture& culture);
};

} // namespace halvorn
