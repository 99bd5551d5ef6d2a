/*
 * Thins the previews of a growing list of steps. Trim looks at a single step per call, the one
 * that has just fallen behind the newest four, so it has to run after each append; a step passed
 * over is not visited again. Once previews are gone, a viewer asks for the nearest one left.
 */
#include "viewmodels/buildup/BuildUpPreviewBudget.h"

#include <algorithm>

namespace halvorn::app {
namespace {

std::int64_t PreviewBytes(const BuildUpStep& step) {
    return step.Preview ? static_cast<std::int64_t>(step.Preview->size() * sizeof(std::uint16_t)) : 0;
}

} // namespace

int BuildUpPreviewBudget::Spacing(const BuildUpStep& step) {
    const std::int64_t each = std::max<std::int64_t>(PreviewBytes(step), 1);
    // Steps of 128 MiB in a run of 20 make 2.5 GiB against the 1 GiB budget, so the spacing is 3.
    const std::int64_t steps = std::max(step.Total, 1);
    // ceil(steps x each / budget), kept whole.
    return static_cast<int>(std::max<std::int64_t>(1, (steps * each + Bytes - 1) / Bytes));
}

void BuildUpPreviewBudget::Trim(std::vector<BuildUpStep>& steps) {
    // Five steps give index 0, which any spacing divides, so the first preview stays.
    const int leaving = static_cast<int>(steps.size()) - Newest - 1;
    if (leaving < 0) {
        return;
    }
    BuildUpStep& step = steps[static_cast<std::size_t>(leaving)];
    if (step.Final || !step.Preview) {
        return;
    }
    if (leaving % Spacing(step) != 0) {
        step.Preview.reset();
    }
}

int BuildUpPreviewBudget::NearestWithPreview(const std::vector<BuildUpStep>& steps, int index) {
    const int count = static_cast<int>(steps.size());
    for (int distance = 0; distance < count; ++distance) {
        for (const int at : {index - distance, index + distance}) {
            if (at >= 0 && at < count && steps[static_cast<std::size_t>(at)].Preview) {
                return at;
            }
        }
    }
    return -1;
}

std::int64_t BuildUpPreviewBudget::KeptBytes(const std::vector<BuildUpStep>& steps) {
    std::int64_t bytes = 0;
    for (const BuildUpStep& step : steps) {
        bytes += PreviewBytes(step);
    }
    return bytes;
}

} // namespace halvorn::app
