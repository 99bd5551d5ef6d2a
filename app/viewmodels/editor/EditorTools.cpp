#include "viewmodels/editor/EditorViewModel.h"

#include "viewmodels/common/PropertyRule.h"

// The tools that take presses on the picture: one at a time, and none while the picture is presented.
namespace halvorn::app {

void EditorViewModel::SetPickingBackground(bool picking) {
    if (picking && m_view->Presenting()) {
        return;
    }
    if (!Assign(m_pickingBackground, picking)) {
        return;
    }
    emit PickingBackgroundChanged();
    if (picking) {
        SetStampActive(false);
        SetStatus(QStringLiteral("Click empty sky. Esc cancels."), false);
    }
}

void EditorViewModel::SetStampActive(bool active) {
    if (active && m_view->Presenting()) {
        return;
    }
    if (!Assign(m_stampActive, active)) {
        return;
    }
    emit StampActiveChanged();
    if (active) {
        SetPickingBackground(false);
        SetCropping(false);
        SetRotateActive(false);
        SetStatus(QStringLiteral("Stamp: Alt+click a clean spot to copy from, then paint over the blemish. Hold Space "
                                 "and drag (or drag with the middle or right button) to pan; [ and ] resize the "
                                 "brush. Esc leaves the tool."),
                  false);
        return;
    }
    // A stroke still held when the tool goes ends as a release would end it.
    StampEnd();
    m_stamp->SetSource(std::nullopt);
    m_stamp->SetOffset(std::nullopt);
    DropPreparedCopy();
}

} // namespace halvorn::app
