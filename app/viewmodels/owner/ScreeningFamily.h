#pragma once

#include "viewmodels/common/FolderPickerViewModel.h"
#include "viewmodels/owner/PanelContext.h"
#include "viewmodels/prompts/PromptsPanel.h"
#include "viewmodels/screening/ScreeningPanel.h"
#include "viewmodels/store/StorePanel.h"

#include <memory>

namespace halvorn::app {

// What a scan is judged and kept with: the screening panel, the scan database's panel, the folder picker,
// and the prompts that confirm their asks.
class ScreeningFamily final {
public:
    explicit ScreeningFamily(const PanelContext& context);
    // Builds the panels and wires them; the owner holds the family first, so that it reaches each panel the
    // moment it exists, as the reactions of the panels built before expect.
    void Build();
    ~ScreeningFamily();

    ScreeningFamily(const ScreeningFamily&) = delete;
    ScreeningFamily& operator=(const ScreeningFamily&) = delete;

    PromptsPanel* Prompts() const { return m_prompts.get(); }
    FolderPickerViewModel* FolderPicker() const { return m_folderPicker.get(); }
    ScreeningPanel* Screening() const { return m_screening.get(); }
    StorePanel* Store() const { return m_store.get(); }

private:
    PanelContext m_ctx;
    MainViewModel& m_owner;
    std::unique_ptr<PromptsPanel> m_prompts;
    std::unique_ptr<ScreeningPanel> m_screening;
    std::unique_ptr<StorePanel> m_store;
    // Last, so it goes first: it uses the runner and the settings saver, which outlive every family.
    std::unique_ptr<FolderPickerViewModel> m_folderPicker;
};

} // namespace halvorn::app
