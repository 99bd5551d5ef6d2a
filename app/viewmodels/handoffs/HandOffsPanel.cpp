/*
 * Turns the scanned sessions into plain records for the workflow engine and builds the filter
 * classification from stored types and joined targets. The constructor sets up the filter-type
 * table's opening, and each later request for the classification goes through FilterTypes, so it
 * copes with a table that is not there.
 */
#include "viewmodels/handoffs/HandOffsPanel.h"

#include "stores/ScanDatabaseError.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/records/SessionGroup.h"

namespace halvorn::app {

// m_needs is declared first in the class and so is initialised first; the other initialisers must
// read m_needs, because needs has already been moved from.
HandOffsPanel::HandOffsPanel(Needs needs, QObject* parent)
    : QObject(parent), m_needs(std::move(needs)), m_filterStacks(std::make_unique<FilterStacks>(m_needs.Stacking)),
      m_refills(std::make_unique<LatestWins<std::vector<WorkflowMastersFill::Lists>>>(m_needs.Stacking.Runner)) {
    if (auto database = m_needs.ScanDatabase()) {
        // The lambda owns its copy of the path, since it can run after this constructor has
        // returned.
        m_filterTypes.emplace(m_needs.Stacking.Runner,
                              [database = std::move(*database)]() -> std::unique_ptr<FilterTypeStore> {
                                  try {
                                      return std::make_unique<FilterTypeStore>(database);
                                  } catch (const ScanStoreError&) {
                                      return nullptr; // no table to read: the names alone decide until a later use
                                  }
                              });
    }
}

HandOffsPanel::~HandOffsPanel() = default;

SessionFacts HandOffsPanel::FactsOf(const SessionGroup& session) {
    SessionFacts facts{.Key = session.Key().toStdString(),
                       .Target = session.Target().toStdString(),
                       .Filter = session.Filter().toStdString(),
                       .Night = session.Night().toStdString()};
    facts.Frames.reserve(session.Frames().size());
    for (const FrameRow* row : session.Frames()) {
        facts.Frames.push_back(&row->Result());
    }
    return facts;
}

std::vector<SessionFacts> HandOffsPanel::SessionFactsOf() const {
    std::vector<SessionFacts> facts;
    for (const SessionGroup* session : m_needs.Sessions()) {
        facts.push_back(FactsOf(*session));
    }
    return facts;
}

FilterTypeStore* HandOffsPanel::FilterTypes() {
    // Null has two causes: no database was given at construction, or the opening has no store to
    // hand out.
    return m_filterTypes ? m_filterTypes->Get() : nullptr;
}

SessionFilters HandOffsPanel::Filters() {
    SessionFilters::TypeLookup lookup;
    if (FilterTypeStore* store = FilterTypes()) {
        // The lookup captures a bare pointer, so the returned SessionFilters must not outlive the
        // store.
        lookup = [store](std::string_view target, std::string_view filter) -> std::optional<int> {
            const auto type = store->Get(target, filter);
            return type ? std::optional<int>(static_cast<int>(*type)) : std::nullopt;
        };
    }
    return SessionFilters(std::move(lookup), m_joinedTargets.value_or(std::vector<std::string>{}));
}

} // namespace halvorn::app
