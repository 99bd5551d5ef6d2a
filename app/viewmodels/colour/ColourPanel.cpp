#include "viewmodels/colour/ColourPanel.h"

#include "viewmodels/FrameRow.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/rail/SessionGroup.h"
#include "workflow/ColourOptions.h"
#include "workflow/SessionFilters.h"

namespace halvorn::app {

ColourPanel::ColourPanel(Needs needs, QObject* parent) : QObject(parent), m_needs(std::move(needs)) {
    connect(&m_needs.HandOffs, &HandOffsPanel::FilterTypesChanged, this, &ColourPanel::Refresh);
}

std::vector<ColourPictureOption> ColourPanel::ColourOptions(const std::optional<QString>& target) const {
    const std::string wanted = target ? target->toStdString() : std::string();
    // The facts live until the options are made: the options copy what they keep of them.
    const std::vector<SessionFacts> facts = m_needs.HandOffs.SessionFactsOf();
    std::vector<const SessionFacts*> sessions;
    for (const SessionFacts& session : facts) {
        if (!target || SameName(session.Target, wanted)) {
            sessions.push_back(&session);
        }
    }
    return ColourOptions::For(sessions, m_needs.HandOffs.Filters());
}

std::vector<ColourPictureOption> ColourPanel::ColourOptionsForSelected() const {
    const FrameRow* row = m_needs.SelectedRow();
    if (row == nullptr || row->Session() == nullptr) {
        return {};
    }
    return ColourOptions(row->Session()->Target());
}

void ColourPanel::Refresh() {
    const bool has = !m_needs.IsBusy() && m_needs.SelectedRow() != nullptr && !ColourOptionsForSelected().empty();
    if (has != m_hasColourOptions) {
        m_hasColourOptions = has;
        emit HasColourOptionsChanged();
    }
}

} // namespace halvorn::app
