/*
 * Judges frames against their sessions and tallies the verdicts. Both Grade and Regrade hand
 * SessionRules::Apply a list of pointers into the caller's records, so results are written in
 * place. Grade relies on each record already holding its own verdict and passes no history, while
 * Regrade first renews those verdicts and ends with the target checks. CopyOutcome carries the
 * graded members from one record to another.
 */
#include "workflow/NightGrading.h"

#include "catalog/SkyCatalog.h"
#include "grading/RuleSettings.h"
#include "grading/SessionRules.h"
#include "workflow/PlateSolving.h"

#include <cstddef>
#include <fmt/format.h>
#include <tbb/parallel_for.h>
#include <unordered_map>

namespace halvorn {

std::string NightGrading::SessionCount::ToString() const {
    return fmt::format("SessionCount(Key={}, Frames={}, Good={}, Bad={})", Key, Frames, Good, Bad);
}

std::vector<NightGrading::SessionCount>
NightGrading::Grade(std::vector<FrameResult>& records, const RuleSettings& settings, const NumberCulture& culture) {
    std::vector<FrameResult*> frames;
    frames.reserve(records.size());
    for (auto& record : records) {
        frames.push_back(&record);
    }
    SessionRules::Apply(frames, settings, {}, culture);

    std::vector<SessionCount> sessions;
    std::unordered_map<std::string, std::size_t> sessionIndex;
    for (const FrameResult& record : records) {
        if (record.SessionSize <= 0) {
            continue;
        }
        const std::string key = SessionRules::SessionKey(record);
        // The map holds positions in the result, and the next free position is offered with each
        // key: keys A, B, A give 0, 1, 0, so A counts two frames. The vector keeps the order of
        // first appearance, which an unordered map would lose.
        const auto [found, added] = sessionIndex.try_emplace(key, sessions.size());
        if (added) {
            sessions.push_back({.Key = key});
        }
        // Taken only after the push above, which may reallocate the vector and leave an earlier
        // reference dangling.
        SessionCount& counts = sessions[found->second];
        ++counts.Frames;
        ++(record.Verdict == "good" ? counts.Good : counts.Bad); // a frame with stars is never "unknown"
    }
    return sessions;
}

void NightGrading::Regrade(std::vector<FrameResult>& records, const RuleSettings& settings,
                           std::span<const FrameResult* const> history, const NumberCulture& culture) {
    // Each frame's own verdict depends on nothing but the frame, so those are judged side by side.
    tbb::parallel_for(std::size_t{0}, records.size(),
                      [&](std::size_t i) { SessionRules::ApplyFrameVerdict(records[i], settings, culture); });
    // parallel_for returns only when every verdict is written, so the session pass below never
    // sees a half-judged record.
    std::vector<FrameResult*> frames;
    frames.reserve(records.size());
    for (auto& record : records) {
        frames.push_back(&record);
    }
    SessionRules::Apply(frames, settings, history, culture);
    // The frame verdicts above cleared the warnings, so the target checks are added afresh and never twice.
    PlateSolving::ApplyTargetChecks(records, SkyCatalog::Shared());
}

// The list has to match what grading writes: a graded member left out here would keep its old
// value in the record.
void NightGrading::CopyOutcome(const FrameResult& graded, FrameResult& record) {
    record.Verdict = graded.Verdict;
    record.Reasons = graded.Reasons;
    record.Warnings = graded.Warnings;
    record.RejectedFor = graded.RejectedFor;
    record.Unusable = graded.Unusable;
    record.FwhmRatio = graded.FwhmRatio;
    record.HaloRatio = graded.HaloRatio;
    record.HaloGlowRatio = graded.HaloGlowRatio;
    record.RigFwhmRatio = graded.RigFwhmRatio;
    record.StarRatio = graded.StarRatio;
    record.CloudGlow = graded.CloudGlow;
    record.Transparency = graded.Transparency;
    record.TransparencyLoss = graded.TransparencyLoss;
    record.SkyRatio = graded.SkyRatio;
    record.SkyNoiseRatio = graded.SkyNoiseRatio;
    record.WingRatio = graded.WingRatio;
    record.ShapeDeviation = graded.ShapeDeviation;
    record.SessionSize = graded.SessionSize;
    record.SessionUnchecked = graded.SessionUnchecked;
    record.CloudUnchecked = graded.CloudUnchecked;
}

} // namespace halvorn
