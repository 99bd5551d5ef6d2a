#pragma once

#include "Commands.h"

#include "viewmodels/workflow/WorkflowEditorHandOff.h"

#include <functional>
#include <memory>

namespace halvorn::app {
class WorkflowViewModel;
}

namespace halvorn::hvvm {

// The workflow window's "Open in the editor" as hvvm drives it: the editor is the run's one headless editor, and
// its opening is answered once the model made on the pool has arrived.
class WorkflowEditorPort {
public:
    explicit WorkflowEditorPort(Session& session) : m_session(session) {}
    app::WorkflowEditorHandOff::EditorPort Port();
    // Answers an opening whose editor has arrived or failed; call while waiting.
    void AnswerArrived();

private:
    Session& m_session;
    std::function<void(bool)> m_pending;
};

// "workflow editor-source [--fits OUT] [--stars-fits OUT]": the source the editor would open from, or null.
Json EditorSourceCommand(Session& session, app::WorkflowViewModel& model, const Arguments& args);

} // namespace halvorn::hvvm
