/*
 * Reads and switches whether the program is the default FITS viewer. The file association work
 * goes to the runner, and a second callback applies its outcome to the panel's members. A switch
 * sets m_fitsViewerRunning before it starts and clears it when its outcome arrives; until then
 * neither a refresh nor another switch begins.
 */
#include "viewmodels/settings/SettingsPanel.h"

#include "stores/FileAssociation.h"
#include "viewmodels/common/PropertyRule.h"

namespace halvorn::app {
namespace {

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

Command* SettingsPanel::ToggleFitsViewerCommand() {
    return m_commands.Get("ToggleFitsViewer", [this](const QVariant&) { ToggleFitsViewer(); });
}

bool SettingsPanel::CanSwitchFitsViewer() const {
    return FileAssociation::CanRegister();
}

void SettingsPanel::RefreshFitsViewer() {
    if (m_fitsViewerRunning || !CanSwitchFitsViewer()) {
        return;
    }
    m_runner.Start<bool>([](std::stop_token) { return FileAssociation::IsDefault(); },
                         [this](Outcome<bool> isDefault) {
                             // The flag is tested again because a switch may have begun after this
                             // query did; the older answer is then dropped and the switch brings
                             // its own.
                             if (isDefault.HasValue() && !m_fitsViewerRunning &&
                                 Assign(m_fitsViewerDefault, isDefault.Value())) {
                                 emit FitsViewerChanged();
                             }
                         });
}

void SettingsPanel::ToggleFitsViewer() {
    if (m_fitsViewerRunning || !CanSwitchFitsViewer()) {
        return;
    }
    m_fitsViewerRunning = true;
    struct Switched {
        FileAssociationResult Result;
        bool IsDefault = false;
    };
    m_runner.Start<Switched>(
        [program = m_programPath, registering = !m_fitsViewerDefault](std::stop_token) {
            Switched done{.Result = registering ? FileAssociation(program).Register() : FileAssociation::Unregister()};
            // Asked afresh after the change, so the panel shows the state that holds, not the one
            // requested.
            done.IsDefault = FileAssociation::IsDefault();
            return done;
        },
        [this](Outcome<Switched> switched) {
            m_fitsViewerRunning = false;
            if (switched.HasValue()) {
                m_fitsViewerDefault = switched.Value().IsDefault;
                m_fitsViewerNote = FromStd(switched.Value().Result.Message);
            } else if (switched.IsFailed()) {
                m_fitsViewerNote = FromStd(switched.Error());
            }
            emit FitsViewerChanged();
        });
}

} // namespace halvorn::app
