#pragma once

#include "viewmodels/layout/LayoutPanel.h"
#include "viewmodels/owner/PanelContext.h"
#include "viewmodels/settings/SettingsPanel.h"

#include <memory>

namespace halvorn::app {

struct ViewModelStartup;

// The settings window's panel and the window's layout, built first: the temporary folder the user
// chose takes effect before anything writes temporary files.
class SettingsFamily final {
public:
    explicit SettingsFamily(const PanelContext& context);
    // Builds the panels and wires them; the owner holds the family first, so that it reaches each panel the
    // moment it exists, as the reactions of the panels built before expect.
    void Build(ViewModelStartup& startup);
    ~SettingsFamily();

    SettingsFamily(const SettingsFamily&) = delete;
    SettingsFamily& operator=(const SettingsFamily&) = delete;

    SettingsPanel* Settings() const { return m_settingsPanel.get(); }
    LayoutPanel* Layout() const { return m_layout.get(); }

private:
    PanelContext m_ctx;
    MainViewModel& m_owner;
    std::unique_ptr<SettingsPanel> m_settingsPanel;
    std::unique_ptr<LayoutPanel> m_layout;
};

} // namespace halvorn::app
