#include "viewmodels/scan/GradingSnapshot.h"

#include "workflow/NightGrading.h"

namespace halvorn::app {

void GradingSnapshot::Grade(const RuleSettings& settings, const NumberCulture& culture) {
    if (!ToCopy.empty()) {
        const std::shared_lock hold(*RecordsLock);
        Copies.reserve(Copies.size() + ToCopy.size());
        for (const Pinned& pinned : ToCopy) {
            FrameResult& copy = Copies.emplace_back(*pinned.Record);
            copy.Object = pinned.Object;
            RowPaths.insert(copy.Path);
        }
        ToCopy.clear();
    }
    // The history is rebuilt here, off the UI thread for a pass on the pool, and only where the rows do not hold
    // the frame already.
    const auto stored = History->Except(RowPaths);
    References.insert(References.end(), stored.begin(), stored.end());
    NightGrading::Regrade(Copies, settings, References, culture);
}

} // namespace halvorn::app
