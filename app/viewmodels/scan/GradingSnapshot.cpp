#include "viewmodels/scan/GradingSnapshot.h"

#include "workflow/NightGrading.h"

namespace halvorn::app {

void GradingSnapshot::Grade(const RuleSettings& settings, const NumberCulture& culture) {
    // The history is rebuilt here, off the UI thread for a pass on the pool, and only where the rows do not hold
    // the frame already.
    const auto stored = History->Except(RowPaths);
    References.insert(References.end(), stored.begin(), stored.end());
    NightGrading::Regrade(Copies, settings, References, culture);
}

} // namespace halvorn::app
