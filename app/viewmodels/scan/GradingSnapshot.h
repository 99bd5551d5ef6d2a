#pragma once

#include "common/NumberCulture.h"
#include "grading/RuleSettings.h"
#include "measure/FrameResult.h"
#include "stores/MeasuredHistory.h"

#include <cstdint>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

namespace halvorn::app {

// What one verdict pass grades: copies of the light frames, the instance stamps of the records they were copied
// from (a row made again since then keeps its newer record), and what they are graded against: the stored history
// of each rig (kept alive here; the rows' own stored copies are left out) and, for a pass limited to some sessions,
// the other frames, which it never writes.
//
// The copies of a whole list (a record with its stars is large) are made where the pass runs, from the rows'
// records held here: the rows' side writes those records only under the exclusive hold of RecordsLock, and the
// copying takes it shared, so a pass on the pool never reads a record while the UI thread changes it.
struct GradingSnapshot {
    // A row's record to copy, and the target the row shows (the session key, also after the user renamed it).
    struct Pinned {
        std::shared_ptr<const FrameResult> Record;
        std::string Object;
    };
    std::vector<Pinned> ToCopy{};
    std::shared_ptr<std::shared_mutex> RecordsLock{};

    std::vector<FrameResult> Copies{};
    std::vector<std::uint64_t> Sources{};
    std::shared_ptr<const MeasuredHistory> History{};
    std::set<std::string> RowPaths{};
    std::vector<const FrameResult*> References{};

    // Copies the pinned records (their paths become RowPaths), then grades the copies against their sessions, the
    // references and the history.
    void Grade(const RuleSettings& settings, const NumberCulture& culture);
};

} // namespace halvorn::app
