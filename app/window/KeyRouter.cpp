/*
 * Turns one key press and a snapshot of the window's state into a single decision, keeping nothing
 * between calls. decide asks the open cards in a fixed order and returns at the first that claims
 * the key; then come the report view, the rail and last GeneralMap. A decision either names an
 * action, swallows the key (None with Handled true) or lets it go on to the focused control
 * (Handled false).
 */
#include "window/KeyRouter.h"

namespace halvorn::app {
namespace {

using Action = KeyRouter::Action;
using Decision = KeyRouter::Decision;
using Focus = KeyRouter::Focus;

constexpr Decision Passed{};

Decision Take(Action action, int amount = 0) {
    return {action, true, amount};
}

bool IsTextBox(Focus focus) {
    // A text box kind missing from this list would lose its typed letters to the single-letter
    // commands in GeneralMap.
    return focus == Focus::TextBox || focus == Focus::FolderBox || focus == Focus::RailSearchBox ||
           focus == Focus::FolderPickerFilter;
}

// Controls that use the arrow keys themselves.
bool Navigates(Focus focus) {
    return IsTextBox(focus) || focus == Focus::ComboBox || focus == Focus::Slider;
}

// Controls that Space (or Enter) works on.
bool Activates(Focus focus) {
    return Navigates(focus) || focus == Focus::Button || focus == Focus::CheckBox;
}

bool IsEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

Decision FolderPickerKey(int key, const KeyRouter::State& state) {
    if (key == Qt::Key_Space && state.InFolderPickerList && state.Source != Focus::CheckBox) {
        return Take(Action::PickerToggleChecked);
    }
    if (key == Qt::Key_Down && state.Source == Focus::FolderPickerFilter) {
        return Take(Action::PickerFocusList);
    }
    // Enter on a focused button belongs to that button and must not accept the whole picker.
    const bool button = state.Source == Focus::Button || state.Source == Focus::CheckBox;
    if (IsEnter(key) && !button && state.FolderPickerHasSelection) {
        return Take(Action::PickerAccept);
    }
    if (key == Qt::Key_Escape) {
        return Take(Action::PickerCancel);
    }
    // decide returns this as it is, so a key the picker has no use for does not reach GeneralMap.
    return Passed;
}

// Ctrl+1 to Ctrl+9 (the keypad's digits too): the view's number, or -1.
int ViewNumber(int key, bool ctrl) {
    // Ctrl+1 gives 0 and Ctrl+9 gives 8; MainViewController::Carry uses the number as an index
    // into its nine view names, so the range must not outgrow that table.
    return ctrl && key >= Qt::Key_1 && key <= Qt::Key_9 ? key - Qt::Key_1 : -1;
}

Decision GeneralMap(int key, Qt::KeyboardModifiers modifiers, const KeyRouter::State& state) {
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    // Shift is left out: Shift+P still counts as a letter and can approve, while Ctrl+P, Alt+P and
    // Meta+P do not.
    const bool command = ctrl || modifiers.testFlag(Qt::AltModifier) || modifiers.testFlag(Qt::MetaModifier);
    const bool text = IsTextBox(state.Source);
    const bool letter = !command && !text;
    const bool verdicts = letter && !state.StackShown;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ctrl || state.Source == Focus::FolderBox ? Take(Action::Analyse) : Passed;
    case Qt::Key_Escape:
        // Escape ends one thing per press: the blink first, then playback, and only with neither
        // going the general cancel.
        if (state.StackBlinking) {
            return Take(Action::StopStackBlink);
        }
        return Take(state.Playing ? Action::StopPlayback : Action::Cancel);
    case Qt::Key_Space:
        if (Activates(state.Source)) {
            return Passed;
        }
        if (state.StackBlinking) {
            return Take(Action::StopStackBlink);
        }
        if (state.SingleView) {
            return Take(state.Playing ? Action::StopPlayback : Action::StartPlayback);
        }
        return Passed;
    case Qt::Key_Left:
    case Qt::Key_Right:
        return Navigates(state.Source) ? Passed : Take(Action::Step, key == Qt::Key_Left ? -1 : 1);
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // In the grid one line is a whole row of the sheet: with 6 columns Shift+Down extends by
        // 6, in the other views by 1.
        const int line = state.GridView ? state.SheetColumns : 1;
        if (shift && !command && !Navigates(state.Source)) {
            return Take(Action::ExtendSelection, key == Qt::Key_Up ? -line : line);
        }
        // Outside the grid an unmodified Up or Down is passed here, and MainViewController::OnKey
        // may then step the frame list itself.
        if (!state.GridView || Navigates(state.Source)) {
            return Passed;
        }
        return Take(Action::Step, key == Qt::Key_Up ? -state.SheetColumns : state.SheetColumns);
    }
    case Qt::Key_A:
        if (ctrl && !shift && !text && state.Source != Focus::ComboBox) {
            return Take(Action::SelectAll);
        }
        return letter ? Take(Action::Step, -1) : Passed;
    case Qt::Key_K:
        return letter ? Take(Action::Step, -1) : Passed;
    case Qt::Key_D:
    case Qt::Key_J:
        return letter ? Take(Action::Step, 1) : Passed;
    case Qt::Key_B:
        return state.StackShown && !ctrl && !text ? Take(Action::ToggleStackBlink) : Passed;
    case Qt::Key_P:
    case Qt::Key_W:
        return verdicts ? Take(Action::Approve) : Passed;
    case Qt::Key_X:
    case Qt::Key_S:
        return verdicts ? Take(Action::Reject) : Passed;
    case Qt::Key_Q:
    case Qt::Key_U:
        return verdicts ? Take(Action::ClearVerdict) : Passed;
    case Qt::Key_O:
        if (!ctrl) {
            return Passed;
        }
        return Take(shift ? Action::OpenFile : Action::Browse);
    case Qt::Key_F5:
        return Take(shift ? Action::Rescan : Action::Analyse);
    case Qt::Key_BracketLeft:
        return !text && !ctrl ? Take(Action::ToggleRail) : Passed;
    case Qt::Key_BracketRight:
        return !text && !ctrl ? Take(Action::ToggleInspector) : Passed;
    default:
        break;
    }
    if (const int view = ViewNumber(key, ctrl); view >= 0) {
        return Take(Action::SetView, view);
    }
    return Passed;
}

} // namespace

// The order of the checks is the priority of the cards, so moving one changes which card answers
// when several are open. The crash and account cards outrank the others: each check placed above
// theirs is guarded by crashOrAccount.
KeyRouter::Decision KeyRouter::decide(int key, Qt::KeyboardModifiers modifiers, const State& state) {
    const bool escape = key == Qt::Key_Escape;
    // A card that blocks everything behind it, and cards that give the focused control every key but Escape.
    const bool crashOrAccount = state.CrashVisible || state.AccountVisible;
    // Esc stops a colour picture being made wherever the focus is.
    if (escape && state.ColourRunning && !crashOrAccount) {
        return Take(Action::CancelStack);
    }
    // The card hides behind the build-up panel while its run goes on: Esc still cancels that run.
    if (escape && state.BuildUpStacking && !crashOrAccount) {
        return Take(Action::CancelStack);
    }
    if (state.StackVisible && !crashOrAccount) {
        if (escape) {
            return Take(state.IsStacking ? Action::CancelStack : Action::CloseStack);
        }
        // The card's own fields and buttons get their keys (Tab, Space, the arrows); nothing behind it acts.
        return state.InStackCard ? Passed : Decision{Action::None, true, 0};
    }
    if (state.AboutVisible && !crashOrAccount) {
        return escape ? Take(Action::CloseAbout) : Decision{Action::None, true, 0};
    }
    // This must stay ahead of the F1 check below, or F1 pressed in the open guide would ask to
    // open it again instead of closing it.
    if (state.GuideVisible && !crashOrAccount) {
        return escape || key == Qt::Key_F1 ? Take(Action::CloseGuide) : Passed;
    }
    if (!crashOrAccount && key == Qt::Key_Comma && modifiers.testFlag(Qt::ControlModifier)) {
        return Take(Action::OpenSettings);
    }
    if (!crashOrAccount && key == Qt::Key_F1) {
        return Take(Action::OpenGuide);
    }
    if (state.CrashVisible) {
        return escape ? Take(Action::CloseCrash) : Passed;
    }
    if (state.AccountVisible) {
        return escape ? Take(Action::CloseAccount) : Passed;
    }
    // The confirm card holds the user's answer: nothing behind it acts while it is open.
    if (state.IsConfirmVisible) {
        return escape ? Take(Action::CancelConfirm) : Passed;
    }
    // Only Escape is claimed; other keys go on to the checks below, so the general keys still work
    // while the welcome card is up.
    if (state.WelcomeVisible && escape) {
        return Take(state.WelcomeFeatureShown ? Action::CloseWelcomeFeature : Action::DismissWelcome);
    }
    if (state.IsMoveVisible) {
        return escape ? Take(Action::CancelMove) : Passed;
    }
    // With the name card open too, this steps aside so that Escape cancels the naming and leaves
    // screening open.
    if (state.IsScreeningVisible && !state.IsProfileNameVisible) {
        return escape ? Take(Action::CloseScreening) : Passed;
    }
    if (state.IsProfileNameVisible) {
        if (escape) {
            return Take(Action::CancelSaveProfile);
        }
        return IsEnter(key) ? Take(Action::ConfirmSaveProfile) : Passed;
    }
    if (state.FolderPickerVisible) {
        return FolderPickerKey(key, state);
    }
    if (state.ReportView && !IsTextBox(state.Source) && state.Source != Focus::ComboBox) {
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            return Take(Action::StepReportFrame, key == Qt::Key_Left ? -1 : 1);
        }
        if (IsEnter(key)) {
            // Enter is taken even with no report frame, so neither the focused button nor the
            // Ctrl+Enter analysis in GeneralMap sees it.
            return {state.HasReportFrame ? Action::OpenReportFrame : Action::None, true, 0};
        }
    }
    // Escape first clears a search that is set; with nothing to clear it falls through to
    // GeneralMap's stop or cancel.
    if (escape && state.Source == Focus::RailSearchBox && state.HasRailSearch) {
        return Take(Action::ClearRailSearch);
    }
    // Arrow keys on the keypad carry the keypad flag; left in, they would fail the test for no
    // modifier.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    if (state.InRail && (held == Qt::NoModifier || held == Qt::ShiftModifier)) {
        // The rail's tree walks its own lines: Up and Down choose the line above or below (Shift extends the
        // rail's selection), Left and Right fold and unfold the chosen one.
        const bool shift = held == Qt::ShiftModifier;
        switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            return Take(shift ? Action::RailExtend : Action::RailStep, key == Qt::Key_Up ? -1 : 1);
        case Qt::Key_Left:
        case Qt::Key_Right:
            // Passed instead of breaking out, since GeneralMap would step the frames on Shift+Left
            // or Shift+Right.
            return shift ? Passed : Take(Action::RailFold, key == Qt::Key_Left ? -1 : 1);
        default:
            break;
        }
    }
    return GeneralMap(key, modifiers, state);
}

} // namespace halvorn::app
