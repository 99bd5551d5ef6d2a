/*
 * Stores the camera filter type the user sets for a target's filter and lists, for each session,
 * the role, type, exposure and base name derived from it.
 */
#include "viewmodels/handoffs/HandOffsPanel.h"

#include "catalog/MosaicBaseName.h"
#include "stores/ScanDatabaseError.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/records/SessionGroup.h"
#include "workflow/ExposureLabel.h"

namespace halvorn::app {

void HandOffsPanel::StoreFilterType(const std::string& target, const std::string& filter, CameraFilterType type) {
    FilterTypeStore* store = FilterTypes();
    if (store == nullptr) {
        // Thrown rather than ignored, so that the caller learns the type was not kept.
        throw ScanDatabaseError("the scan database is not open");
    }
    // The base name is the key, the same that FilterTypeFacts gives as BaseName. The signal
    // follows the write, so listeners read the new type, and a write that throws emits nothing.
    store->Set(BaseMosaicTargetName(target), filter, type);
    emit FilterTypesChanged();
}

std::vector<HandOffsPanel::FilterFacts> HandOffsPanel::FilterTypeFacts() {
    const SessionFilters filters = Filters();
    std::vector<FilterFacts> result;
    for (const SessionFacts& session : SessionFactsOf()) {
        result.push_back({.Key = session.Key,
                          .Role = filters.RoleOf(session),
                          .DualBandKind = filters.DualBandKindOf(session),
                          .FilterType = FilterTypeName(filters.FilterTypeOf(session)),
                          .ExposureLabel = ExposureLabelOf(session, m_needs.Culture).Label,
                          .BaseName = BaseMosaicTargetName(session.Target)});
    }
    return result;
}

} // namespace halvorn::app
