/*
 * Picks one light frame to stand for a set of sessions: a single pass keeps two candidates, the
 * richest in stars among the solved frames and the richest overall, and the size and plate are
 * then read from the winner.
 */
#include "viewmodels/handoffs/RepresentativeFootprint.h"

#include "measure/FrameResult.h"
#include "viewmodels/stack/StoredStacks.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace halvorn::app {

RepresentativeFootprint RepresentativeFootprint::Of(const std::vector<const SessionFacts*>& sessions) {
    const FrameResult* best = nullptr;
    const FrameResult* brightest = nullptr;
    for (const SessionFacts* session : sessions) {
        for (const FrameResult* frame : session->Frames) {
            if (!frame->IsLightFrame() || frame->Error) {
                continue;
            }
            if (frame->Plate && frame->Plate->HasWcs() && (best == nullptr || frame->NStars > best->NStars)) {
                best = frame;
            }
            if (brightest == nullptr || frame->NStars > brightest->NStars) {
                brightest = frame;
            }
        }
    }
    // A solved frame wins whatever the counts: one with 40 stars beats an unsolved one with 900.
    const FrameResult* chosen = best != nullptr ? best : brightest;
    if (chosen == nullptr) {
        return {};
    }
    // A bin below 1 counts as 1. Without a sensor size, the measured size is scaled up: 1500 ×
    // 1000 at bin 2 gives 3000 × 2000.
    const int bin = std::max(1, chosen->AnalysisBin);
    RepresentativeFootprint footprint{.Path = chosen->Path};
    const bool sized = chosen->Plate && chosen->Plate->SensorWidth >= 1 && chosen->Plate->SensorHeight >= 1;
    footprint.Width = sized ? chosen->Plate->SensorWidth : bin * chosen->Width;
    footprint.Height = sized ? chosen->Plate->SensorHeight : bin * chosen->Height;
    if (best != nullptr) {
        footprint.Plate = best->Plate;
    } else {
        // A missing file leaves Plate empty without throwing; path and size stay set.
        std::error_code error;
        if (std::filesystem::exists(chosen->Path, error)) {
            footprint.Plate = StoredStacks::SolutionOf(chosen->Path);
        }
    }
    return footprint;
}

} // namespace halvorn::app
