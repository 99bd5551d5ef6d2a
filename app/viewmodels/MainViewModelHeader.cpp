#include "viewmodels/MainViewModel.h"

#include "viewmodels/PropertyRule.h"

namespace halvorn::app {

void MainViewModel::OnSelectionShown() {
    m_header->ShowFrame(m_selectedRow ? std::optional(HeaderPanel::Frame{m_selectedRow->Result().Path,
                                                                         m_selectedRow->ShortName()})
                                      : std::nullopt);
    ShowPreview(m_selectedRow);
}

void MainViewModel::SetDisplayPanelOpen(bool open) {
    if (Assign(m_displayPanelOpen, open)) {
        emit DisplayPanelOpenChanged();
    }
}

Command* MainViewModel::ToggleDisplayPanelCommand() {
    return m_commands.Get("ToggleDisplayPanel", [this](const QVariant&) { ToggleDisplayPanel(); });
}

} // namespace halvorn::app
