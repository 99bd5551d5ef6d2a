#pragma once

#include "stacking/buildup/BuildUpStep.h"

#include <cstdint>
#include <vector>

namespace halvorn::app {

// Which build-up steps keep their whole-picture preview: a long colour run would otherwise hold gigabytes. Every
// step keeps its numbers and crop; the newest few steps, the final one and every k-th step keep their previews,
// k chosen from the preview's size and the run's frame count so that the spaced ones stay within the budget.
class BuildUpPreviewBudget {
public:
    static constexpr std::int64_t Bytes = std::int64_t{1} << 30;
    static constexpr int Newest = 4;

    BuildUpPreviewBudget() = delete;

    // The spacing of the kept previews for steps like this one (at least 1).
    static int Spacing(const BuildUpStep& step);
    // Drops the preview of the step that has just left the newest ones, unless the spacing keeps it.
    static void Trim(std::vector<BuildUpStep>& steps);
    // The step nearest to index (earlier first on a tie) that still has a preview; -1 when none has.
    static int NearestWithPreview(const std::vector<BuildUpStep>& steps, int index);
    // Bytes of the previews kept.
    static std::int64_t KeptBytes(const std::vector<BuildUpStep>& steps);
};

} // namespace halvorn::app
