/*
 * Takes a click through up to three stages that may each end later: a run when no result is ready,
 * the reading of the result, and the opening through the port. The model's opening flag is set
 * first and makes further clicks return until Finish clears it, also after a failure. The stamp
 * kept with the open editor tells whether the result has been made again since.
 */
#include "viewmodels/workflow/WorkflowEditorHandOff.h"

#include "viewmodels/workflow/WorkflowViewModel.h"

#include <utility>

namespace halvorn::app {

WorkflowEditorHandOff::WorkflowEditorHandOff(WorkflowViewModel& model, EditorPort port, QObject* parent)
    : QObject(parent), m_model(&model), m_port(std::move(port)) {}

void WorkflowEditorHandOff::OnOpenEditor() {
    if (m_model == nullptr) {
        return;
    }
    WorkflowViewModel& model = *m_model;
    if (m_editorOpen && m_port.IsOpen()) {
        if (model.ResultReady() && model.ResultStamp() != m_editorStamp) {
            model.SetStatus(QString::fromUtf8(EarlierResultText), false);
        }
        m_port.Raise();
        return;
    }
    if (model.OpeningEditor()) {
        return;
    }
    model.SetOpeningEditor(true);
    if (model.ResultReady()) {
        ReadAndOpen();
        return;
    }
    // The same run as "Run all", pauses and all; the editor opens only when it made the result.
    m_runEnded = connect(&model, &WorkflowViewModel::RunEnded, this, [this] {
        disconnect(m_runEnded);
        AfterRun();
    });
    model.RunAll();
    // A run that did not start leaves the model idle with no end to wait for, so the outcome is
    // taken here.
    if (!model.Busy()) {
        disconnect(m_runEnded);
        AfterRun();
    }
}

void WorkflowEditorHandOff::AfterRun() {
    if (m_model == nullptr || !m_model->ResultReady()) {
        Finish();
        return;
    }
    ReadAndOpen();
}

void WorkflowEditorHandOff::ReadAndOpen() {
    m_model->SetStatus(QString::fromUtf8(OpeningText), false);
    // The callbacks may come after this object is gone, so each tests this before touching a
    // member.
    const std::weak_ptr<int> alive = m_alive;
    m_model->EditorSourceAsync([this, alive](std::optional<EditorSource> source) {
        if (alive.expired()) {
            return;
        }
        if (!source || m_model == nullptr) {
            Finish();
            return;
        }
        // Taken before the editor opens, so a result made again meanwhile counts as newer.
        const void* stamp = m_model->ResultStamp();
        m_port.Open(std::move(*source), [this, alive, stamp](bool opened) {
            if (alive.expired()) {
                return;
            }
            if (opened) {
                m_editorOpen = true;
                m_editorStamp = stamp;
                m_port.Raise();
                if (m_model != nullptr) {
                    m_model->SetStatus(QString::fromUtf8(OpenText), false);
                }
            }
            Finish();
        });
    });
}

void WorkflowEditorHandOff::EditorClosed() {
    m_editorOpen = false;
    m_editorStamp = nullptr;
}

void WorkflowEditorHandOff::Finish() {
    if (m_model != nullptr) {
        m_model->SetOpeningEditor(false);
    }
}

} // namespace halvorn::app
