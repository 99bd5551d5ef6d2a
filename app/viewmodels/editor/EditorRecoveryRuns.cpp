// The editor's recovery project: kept while there is unsaved work, written at a calm moment after the last change
// (off the UI thread), cleared when the work is saved or undone to what was saved, removed on a clean close.
#include "viewmodels/editor/EditorViewModel.h"

#include <chrono>
#include <exception>

namespace halvorn::app {

namespace {

// How long the editor stays unchanged before its recovery is written: long enough that a slider drag or a run of
// strokes is written once, short enough that a crash loses next to nothing.
constexpr std::chrono::milliseconds RecoveryCalm{2000};

} // namespace

void EditorViewModel::StartRecovery() {
    if (!m_services.RecoveryFolder) {
        return;
    }
    m_recovery = std::make_shared<EditorRecovery>(*m_services.RecoveryFolder);
    m_recoveryTimer = m_services.Services.Timers.Make();
    connect(m_saving, &EditorSaveState::HasUnsavedChangesChanged, this, &EditorViewModel::ScheduleRecovery);
    // Restored work is unsaved from the start; its recovery stays until it is saved or the editor closes.
    ScheduleRecovery();
}

void EditorViewModel::ScheduleRecovery() {
    if (!m_saving->HasUnsavedChanges()) {
        m_recoveryTimer->Stop();
        m_services.Services.Pool.RunShort(
            [recovery = m_recovery, serial = ++m_recoverySerial] { recovery->Clear(serial); });
        return;
    }
    // Each change starts the wait again.
    m_recoveryTimer->Start(RecoveryCalm, false, [this] { WriteRecovery(); });
}

void EditorViewModel::WriteRecovery() {
    if (!m_saving->HasUnsavedChanges()) {
        return;
    }
    if (m_busy || m_currentStroke) {
        // Not a calm moment: a run or a stroke is changing the layers.
        m_recoveryTimer->Start(RecoveryCalm, false, [this] { WriteRecovery(); });
        return;
    }
    ProjectData data = ProjectSnapshot(m_saving->ProjectName().toStdString());
    // A recovery copies no stacks: it names them where they are.
    data.Inputs = m_source.Inputs;
    m_services.Services.Pool.RunShort([recovery = m_recovery, serial = ++m_recoverySerial, data = std::move(data),
                                       picture = m_pipeline->Layer(), stars = m_pipeline->Stars(),
                                       wcs = LayerWcs()] {
        try {
            recovery->Write(serial, data, *picture, stars.get(), wcs ? &*wcs : nullptr);
        } catch (const std::exception&) {
            // A recovery that cannot be written now (a full disk) is written again after the next change; the
            // editor's own saves say what failed.
        }
    });
}

} // namespace halvorn::app
