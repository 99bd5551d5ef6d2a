/*
 * Builds the settings panel and the layout panel from the shared context and the facts found at
 * program start.
 */
#include "viewmodels/owner/SettingsFamily.h"

#include "stores/ScanCache.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/owner/ViewModelStartup.h"

namespace halvorn::app {

SettingsFamily::SettingsFamily(const PanelContext& context) : m_ctx(context), m_owner(context.Owner) {}

void SettingsFamily::Build(ViewModelStartup& startup) {
    // Without a scan cache the database path is nullopt, so the cache pointer is not followed. The
    // startup fields are read here, not moved out, and remain for later families.
    m_settingsPanel = std::make_unique<SettingsPanel>(
        m_ctx.Settings, m_ctx.Runner, m_ctx.Status.Report(),
        SettingsPanel::Places{.ScanDatabase = m_ctx.Cache ? std::optional(m_ctx.Cache->DatabasePath()) : std::nullopt,
                              .ProgramRoots = startup.ProgramRoots,
                              .ProgramPath = startup.ProgramPath,
                              .Gpu = startup.Gpu,
                              .ProgramAnswerTime = startup.ProgramAnswerTime},
        &m_owner);
    m_layout = std::make_unique<LayoutPanel>(m_ctx.Settings, &m_owner);
}

SettingsFamily::~SettingsFamily() = default;

} // namespace halvorn::app
