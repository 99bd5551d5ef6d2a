#pragma once

#include "common/NumberCulture.h"
#include "grading/RuleSettings.h"
#include "measure/FrameResult.h"
#include "stores/MeasuredHistory.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace halvorn::app {

// What one verdict pass grades: copies of the light frames, the instance stamps of the records they were copied
// from (a row made again since then keeps its newer record), and what they are graded against: the stored history
// of each rig (kept alive here; the rows' own stored copies are left out) and, for a pass limited to some sessions,
// the other frames, which it never writes.
struct GradingSnapshot {
    std::vector<FrameResult> Copies;
    std::vector<std::uint64_t> Sources;
    std::shared_ptr<const MeasuredHistory> History;
    std::set<std::string> RowPaths;
    std::vector<const FrameResult*> References;

    // Grades the copies against their sessions, the references and the history.
    void Grade(const RuleSettings& settings, const NumberCulture& culture);
};

} // namespace halvorn::app
