#include "window/MainKeyMap.h"

namespace halvorn::app {

MainKeyMap::Action MainKeyMap::ActionFor(int key, Qt::KeyboardModifiers modifiers, Focus focus, bool scanRunning) {
    // The keypad's Enter carries the keypad flag; it counts as Enter.
    const Qt::KeyboardModifiers held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter && held == Qt::ControlModifier) {
        return Action::Scan;
    }
    if (enter && held == Qt::NoModifier && focus == Focus::FolderBox) {
        return Action::Scan;
    }
    if (key == Qt::Key_F5 && held == Qt::NoModifier) {
        return Action::Scan;
    }
    if (key == Qt::Key_F5 && held == Qt::ShiftModifier) {
        return Action::Rescan;
    }
    if (key == Qt::Key_Escape && held == Qt::NoModifier) {
        return scanRunning ? Action::Cancel : Action::None;
    }
    if (held != Qt::NoModifier) {
        return Action::None;
    }
    // Left and right move the text cursor in a text box; up and down have no use there.
    const bool inText = focus != Focus::Other;
    if (key == Qt::Key_Up || (key == Qt::Key_Left && !inText)) {
        return Action::Previous;
    }
    if (key == Qt::Key_Down || (key == Qt::Key_Right && !inText)) {
        return Action::Next;
    }
    return Action::None;
}

} // namespace halvorn::app
