/*
 * Answers which kinds of master a run uses and loads the sets its frames need. The questions go
 * through one helper that picks the shared set or the per-frame ones. Loading depends on
 * MasterSet's equality to tell which frames can share.
 */
#include "viewmodels/records/MasterPlan.h"

#include <algorithm>
#include <optional>
#include <string>

namespace halvorn::app {
namespace {

std::optional<std::filesystem::path> PathOf(const std::optional<std::string>& path) {
    return path ? std::optional<std::filesystem::path>(*path) : std::nullopt;
}

// Shared is ignored once PerFrame has entries, even if none of those has the master asked for.
template <typename Has> bool Any(const MasterPlan& plan, Has has) {
    if (!plan.PerNight()) {
        return has(plan.Shared);
    }
    return std::ranges::any_of(plan.PerFrame, has);
}

} // namespace

bool MasterPlan::AnyDark() const {
    return Any(*this, [](const MasterSet& set) { return set.Dark.has_value(); });
}

bool MasterPlan::AnyBias() const {
    return Any(*this, [](const MasterSet& set) { return set.Bias.has_value(); });
}

bool MasterPlan::AnyFlat() const {
    return Any(*this, [](const MasterSet& set) { return set.Flat.has_value(); });
}

bool MasterPlan::AnyDarkFlat() const {
    return Any(*this, [](const MasterSet& set) { return set.DarkFlat.has_value(); });
}

std::vector<std::shared_ptr<const CalibrationMasters>> MasterPlan::Load(const std::vector<MasterSet>& sets,
                                                                        SampleRange lights) {
    std::vector<std::pair<MasterSet, std::shared_ptr<const CalibrationMasters>>> loaded;
    std::vector<std::shared_ptr<const CalibrationMasters>> perFrame;
    perFrame.reserve(sets.size());
    for (const MasterSet& set : sets) {
        // Equality includes the exposure, so the same files with another exposure are loaded
        // separately. Sets A, A, B give two loads and three results, the first two being one
        // object.
        const auto same = std::ranges::find_if(loaded, [&](const auto& entry) { return entry.first == set; });
        if (same != loaded.end()) {
            perFrame.push_back(same->second);
            continue;
        }
        // Stays null for a set without files, so such a frame keeps its place in the result.
        std::shared_ptr<const CalibrationMasters> masters;
        if (set.HasAny()) {
            masters = std::make_shared<const CalibrationMasters>(CalibrationMasters::Load(
                PathOf(set.Dark), PathOf(set.Bias), PathOf(set.Flat), set.Exposure, PathOf(set.DarkFlat), lights));
        }
        loaded.emplace_back(set, masters);
        perFrame.push_back(std::move(masters));
    }
    return perFrame;
}

} // namespace halvorn::app
