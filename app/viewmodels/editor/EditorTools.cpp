#include "viewmodels/editor/EditorViewModel.h"

#include "viewmodels/PropertyRule.h"

// The tools that take presses on the picture: one at a time, and none while the picture is presented.
namespace halvorn::app {

void EditorViewModel::SetPickingBackground(bool picking) {
    if (picking && m_presenting) {
        return;
    }
    if (!Assign(m_pickingBackground, picking)) {
        return;
    }
    emit PickingBackgroundChanged();
    if (picking) {
        SetStampActive(false);
    }
}

void EditorViewModel::SetStampActive(bool active) {
    if (active && m_presenting) {
        return;
    }
    if (!Assign(m_stampActive, active)) {
        return;
    }
    emit StampActiveChanged();
    if (active) {
        SetPickingBackground(false);
    }
}

} // namespace halvorn::app
