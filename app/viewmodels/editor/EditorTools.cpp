#include "viewmodels/editor/EditorViewModel.h"

// What the editor does when a press tool starts or ends: the hint in the status line, the stamp's stroke ended.
namespace halvorn::app {

void EditorViewModel::PickingBackgroundTurned() {
    if (m_canvasTools->PickingBackground()) {
        SetStatus(QStringLiteral("Click empty sky. Esc cancels."), false);
    }
}

void EditorViewModel::StampTurned() {
    if (m_canvasTools->StampActive()) {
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
