#pragma once

#include "stacking/CalibrationMasters.h"
#include "viewmodels/records/MasterSet.h"

#include <memory>
#include <vector>

namespace halvorn::app {

// The masters a stack run applies: one set for every frame, or a set per frame for a stack over several nights.
struct MasterPlan {
    MasterSet Shared{};
    std::vector<MasterSet> PerFrame{}; // indexed like the lights; empty: Shared serves all

    bool PerNight() const { return !PerFrame.empty(); }
    // Whether any frame gets a master of each kind.
    bool AnyDark() const;
    bool AnyBias() const;
    bool AnyFlat() const;
    bool AnyDarkFlat() const;

    // One loaded set per frame; equal sets are read once and shared. Reads the master files: call off the UI thread.
    static std::vector<std::shared_ptr<const CalibrationMasters>> Load(const std::vector<MasterSet>& sets,
                                                                       SampleRange lights);

    bool operator==(const MasterPlan&) const = default;
};

} // namespace halvorn::app
