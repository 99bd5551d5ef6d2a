#pragma once

#include "measure/FrameResult.h"

#include <span>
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

    // Both passes again, for records graded before: each record by itself (SessionRules::ApplyFrameVerdict), then
    // against its session, with the history (measured frames of the same rigs, never written) feeding the rig
    // baselines, then each solved frame's target name checked against the sky it shows. Nothing of an earlier
    // grading survives, so grading twice gives what grading once gives.
    static void Regrade(std::vector<FrameResult>& records, const RuleSettings& settings,
                        std::span<const FrameResult* const> history, const NumberCulture& culture);

    // Copies what grading writes (verdict, reasons, warnings, the kind and weight of the rejection, and the
    // session's measures) from a graded copy into the record it was copied from; every other member stays.
    static void CopyOutcome(const FrameResult& graded, FrameResult& record);
};

} // namespace halvorn
