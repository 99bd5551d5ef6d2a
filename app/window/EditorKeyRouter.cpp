/*
 * Maps one key event plus a snapshot of the editor's modes to a single action, keeping no state of
 * its own. Decide tests its rules from top to bottom and returns at the first match, so the order
 * of the blocks sets which mode wins. The caller carries out the action and must keep PeekHeld
 * current, since both the start and the end of a peek depend on it.
 */
#include "window/EditorKeyRouter.h"

namespace halvorn::app {

namespace {

// The keypad modifier is left out, so a key from the numeric pad still counts as plain.
constexpr Qt::KeyboardModifiers Held = Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier;

bool Plain(const EditorKeyRouter::Key& key) {
    return (key.Modifiers & Held) == Qt::NoModifier;
}

} // namespace

bool EditorKeyRouter::IsPeekKey(const Key& key) {
    return key.Code == Qt::Key_Backslash || key.Code == Qt::Key_Bar || key.NativeScanCode == IsoBackslashScanCode;
}

EditorKeyRouter::Action EditorKeyRouter::Decide(const Key& key, const State& state) {
    const bool plain = Plain(key);
    if (key.Code == Qt::Key_F11 || (key.Code == Qt::Key_F && plain && !state.InTextBox)) {
        return Action::ToggleFullScreen;
    }
    // Modifiers and text focus are not looked at. One press ends one mode: presenting while
    // cropping takes two. With no mode on, the key falls through to None.
    if (key.Code == Qt::Key_Escape) {
        if (state.Presenting) {
            return Action::LeaveFullScreen;
        }
        if (state.PickingBackground) {
            return Action::EndPick;
        }
        if (state.StampActive) {
            return Action::EndStamp;
        }
        if (state.Cropping) {
            return Action::EndCrop;
        }
        if (state.RotateActive) {
            return Action::EndRotate;
        }
    }
    const bool free = plain && !state.InTextBox;
    if ((key.Code == Qt::Key_C || key.Code == Qt::Key_R) && free && !state.Busy && !state.Presenting) {
        return key.Code == Qt::Key_C ? Action::ToggleCrop : Action::ToggleRotate;
    }
    if ((key.Code == Qt::Key_BracketLeft || key.Code == Qt::Key_BracketRight) && free && state.StampActive) {
        return key.Code == Qt::Key_BracketRight ? Action::GrowStamp : Action::ShrinkStamp;
    }
    if (key.Code == Qt::Key_S && free && !state.Busy && !state.Presenting) {
        return Action::ToggleStamp;
    }
    if (IsPeekKey(key) && free) {
        // Auto-repeat arrives with PeekHeld set and is swallowed here, so the focused control
        // never sees it.
        return state.PeekHeld || !state.CanCompare ? Action::Handled : Action::StartPeek;
    }
    // A text box keeps its own undo.
    if (key.Modifiers.testFlag(Qt::ControlModifier) && !state.InTextBox) {
        const bool shift = key.Modifiers.testFlag(Qt::ShiftModifier);
        if (key.Code == Qt::Key_Z && !shift) {
            return Action::Undo;
        }
        if (key.Code == Qt::Key_Y || (key.Code == Qt::Key_Z && shift)) {
            return Action::Redo;
        }
    }
    // Saving is refused while the editor works, as its button is; a text box has no Ctrl+S of its own.
    const Qt::KeyboardModifiers held = key.Modifiers & ~Qt::KeypadModifier;
    // Equality, not a flag test: Ctrl+Shift+S does not save.
    if (key.Code == Qt::Key_S && held == Qt::ControlModifier && !state.Busy) {
        return Action::SavePicture;
    }
    return Action::None;
}

bool EditorKeyRouter::HoldsPan(const Key& key, const State& state) {
    return key.Code == Qt::Key_Space && state.StampActive && !state.InTextBox;
}

// Modifiers and focus are ignored, so a peek still ends if Shift went down or a text box took the
// focus meanwhile.
bool EditorKeyRouter::EndsPeek(const Key& key, const State& state) {
    return state.PeekHeld && IsPeekKey(key);
}

} // namespace halvorn::app
