/*
 * Checks the window's keyboard rules as plain data, with no window and no real key events. Each
 * row of a table starts from a default State, lets its setup change a few fields, and passes key,
 * modifiers and state to KeyRouter::decide; the returned decision must equal the one in the row.
 * Rows share no state, so their order has no effect. Where a row sets two flags that would lead to
 * different answers, it fixes which of them wins. The first test covers cards, focus and views,
 * the second covers selection, the rail and focus inside the stack card.
 */
#include "window/KeyRouter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

namespace halvorn::app {
namespace {

using Action = KeyRouter::Action;
using Decision = KeyRouter::Decision;
using Focus = KeyRouter::Focus;
using State = KeyRouter::State;

// The empty modifier set. It is separate from Action::None, which is scoped to its enum and means
// that no action is taken.
constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
// On macOS, Qt by default reports the Command key as this modifier and the Control key as
// MetaModifier.
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
// What Shift does depends on the key: Shift+P approves just as P does and Shift+Left still steps
// by -1, but Shift+F5 turns Analyse into Rescan and Shift+Down extends the selection.
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
// Alt and Meta take a letter out of the shortcuts: P approves, Alt+P is passed on.
constexpr Qt::KeyboardModifiers Alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers Meta = Qt::MetaModifier;

// The router leaves the key alone, so the focused control can still use it. A letter typed into a
// text box depends on this.
constexpr Decision Passed{};
// Handled, yet with no action: the key ends here and reaches neither a control nor a shortcut. The
// difference from Passed matters to the tables: P is swallowed under the about card but passed on
// under the guide, whose controls need their keys.
constexpr Decision Swallowed{Action::None, true, 0};
// A handled key with its action. The amount is signed for steps (-1 back, 1 forward) and a
// zero-based index for SetView, so Ctrl+3 expects 2. Actions that need no amount leave it at 0.
constexpr Decision Take(Action action, int amount = 0) {
    return {action, true, amount};
}

// One row: what is open and focused, the key, and what the window must do.
struct Case {
    // Printed when a row fails. All rows are checked by the same statement, so this text is what
    // tells them apart and should stay unique.
    const char* Name;
    // A std::function, so that the plain function Single, lambdas without captures and lambdas
    // that call other setups all fit in one array. It is called without a check and an empty one
    // would throw, so a row that needs only the default state passes a lambda with an empty body.
    std::function<void(State&)> Setup;
    // The Qt::Key value, which is the same with and without Shift: Key_P stands for both p and P,
    // and only the modifiers tell them apart.
    int Key;
    // The whole set as the event would carry it, including KeypadModifier, which Qt adds for keys
    // on the keypad. Rows with that flag show that it does not get in the way: Ctrl with the
    // keypad's 9 still selects view index 8.
    Qt::KeyboardModifiers Modifiers;
    Decision Expected;
};

// Each row's key decided as the row says.
template <std::size_t N>
void ExpectDecisions(const Case (&cases)[N]) {
    // N is deduced from the array, so a new row runs without a count to update. A mismatch is
    // recorded and the loop goes on, so one run reports every wrong row.
    for (const auto& c : cases) {
        // Made anew for each row, so flags set by one setup cannot leak into the next.
        State state;
        c.Setup(state);
        // A static call: there is no router object to build, and the row's key, modifiers and
        // state are all that is handed over.
        const auto decision = KeyRouter::decide(c.Key, c.Modifiers, state);
        // The action is printed as its number in the Action enum, so reading a failure means
        // counting through that enum.
        EXPECT_EQ(decision, c.Expected) << c.Name << ": got action " << static_cast<int>(decision.What)
                                        << (decision.Handled ? " handled" : " passed on") << " by " << decision.Amount;
    }
}

// A named function because both tests use it. It adds one flag and leaves the others as they are,
// so it can be combined with another setup. In the row "crash, P" it puts the single view behind
// the crash card, where P would otherwise approve, and so shows that the card holds the shortcut
// back.
void Single(State& s) {
    s.SingleView = true;
}

// Rows with two flags settle the order of precedence. With a build-up running and the crash card
// open, Escape must give CloseCrash and not CancelStack; with the account card over the guide it
// must give CloseAccount. Changing the order of checks in the router shows up in these rows first.
TEST(KeyRouter, DecidesEveryKeyByCardsFocusAndView) {
    // The setups named here each open one card and are used by several rows. A row that needs more
    // calls one of them first and then sets its own fields.
    const auto stack = [](State& s) { s.StackVisible = true; };
    // Unlike the stack card, which swallows F1 and Ctrl+comma, this card passes them on: the
    // shortcut does not act, but the key is not used up.
    const auto crash = [](State& s) { s.CrashVisible = true; };
    const auto account = [](State& s) { s.AccountVisible = true; };
    // F1 acts as a switch: with this flag set it gives CloseGuide, without it OpenGuide.
    const auto guide = [](State& s) { s.GuideVisible = true; };
    // Both flags are set because the confirm card lies over a screening card that stays open.
    // Escape must then answer only the upper one: CancelConfirm, not CloseScreening.
    const auto confirmOverScreening = [](State& s) {
        s.IsScreeningVisible = true;
        s.IsConfirmVisible = true;
    };
    // Enter accepts only when a folder is selected and the focus is not on a button, and Space
    // ticks a folder only from within the list and not on a check box. The rows add these facts
    // one at a time, so each condition is tested by itself.
    const auto picker = [](State& s) { s.FolderPickerVisible = true; };
    // Setups that capture by reference call the lambdas above, which live as long as this array.
    // Steps in the sheet follow its columns: with SheetColumns at 4, Down gives 4 and Up gives -4,
    // while plain Down in the single view is passed on. Escape has its own order: with Playing and
    // StackBlinking both set it stops the blink, with Playing alone it stops playback, and with
    // neither it gives Cancel.
    const Case cases[] = {
        // The stack card swallows every key; Escape cancels a running stack, else closes the card.
        {"stack, arrow in a field", [&](State& s) { stack(s); s.Source = Focus::TextBox; }, Qt::Key_Left, None,
         Swallowed},
        {"stack, settings", stack, Qt::Key_Comma, Ctrl, Swallowed},
        {"stack, F1", stack, Qt::Key_F1, None, Swallowed},
        {"stack, Escape while stacking", [&](State& s) { stack(s); s.IsStacking = true; }, Qt::Key_Escape, None,
         Take(Action::CancelStack)},
        {"stack, Escape", stack, Qt::Key_Escape, None, Take(Action::CloseStack)},
        {"build-up over the hidden card, Escape", [](State& s) { s.BuildUpStacking = true; }, Qt::Key_Escape, None,
         Take(Action::CancelStack)},
        {"build-up under crash, Escape", [&](State& s) { s.BuildUpStacking = true; crash(s); }, Qt::Key_Escape, None,
         Take(Action::CloseCrash)},
        {"stack under crash, Escape", [&](State& s) { stack(s); crash(s); }, Qt::Key_Escape, None,
         Take(Action::CloseCrash)},
        {"about, Escape", [](State& s) { s.AboutVisible = true; }, Qt::Key_Escape, None, Take(Action::CloseAbout)},
        {"about, P", [](State& s) { s.AboutVisible = true; }, Qt::Key_P, None, Swallowed},
        // The guide: F1 opens it and closes it; other keys reach its controls.
        {"guide, F1", guide, Qt::Key_F1, None, Take(Action::CloseGuide)},
        {"guide, Escape", guide, Qt::Key_Escape, None, Take(Action::CloseGuide)},
        {"guide, P", guide, Qt::Key_P, None, Passed},
        {"no guide, F1", Single, Qt::Key_F1, None, Take(Action::OpenGuide)},
        {"settings", Single, Qt::Key_Comma, Ctrl, Take(Action::OpenSettings)},
        // The crash card and the account card: Escape closes them, nothing else acts, F1 included.
        {"crash, F1", crash, Qt::Key_F1, None, Passed},
        {"crash, settings", crash, Qt::Key_Comma, Ctrl, Passed},
        {"crash, P", [&](State& s) { crash(s); Single(s); }, Qt::Key_P, None, Passed},
        {"account, Escape", account, Qt::Key_Escape, None, Take(Action::CloseAccount)},
        {"account, F1", account, Qt::Key_F1, None, Passed},
        {"account, W", [&](State& s) { account(s); Single(s); }, Qt::Key_W, None, Passed},
        {"account over guide, Escape", [&](State& s) { account(s); guide(s); }, Qt::Key_Escape, None,
         Take(Action::CloseAccount)},
        // The confirm card: Escape answers it; no frame shortcut and no scan cancel acts behind it.
        {"confirm over screening, Escape", confirmOverScreening, Qt::Key_Escape, None, Take(Action::CancelConfirm)},
        {"confirm, W", [](State& s) { s.IsConfirmVisible = true; Single(s); }, Qt::Key_W, None, Passed},
        {"confirm, S", [](State& s) { s.IsConfirmVisible = true; }, Qt::Key_S, None, Passed},
        {"confirm, Right", [](State& s) { s.IsConfirmVisible = true; }, Qt::Key_Right, None, Passed},
        // The welcome card takes Escape only.
        {"welcome feature, Escape", [](State& s) { s.WelcomeVisible = s.WelcomeFeatureShown = true; },
         Qt::Key_Escape, None, Take(Action::CloseWelcomeFeature)},
        {"welcome, Escape", [](State& s) { s.WelcomeVisible = true; }, Qt::Key_Escape, None,
         Take(Action::DismissWelcome)},
        {"welcome, Right", [](State& s) { s.WelcomeVisible = true; }, Qt::Key_Right, None, Take(Action::Step, 1)},
        {"move, Escape", [](State& s) { s.IsMoveVisible = true; }, Qt::Key_Escape, None, Take(Action::CancelMove)},
        {"move, W", [](State& s) { s.IsMoveVisible = true; }, Qt::Key_W, None, Passed},
        {"screening, Escape", [](State& s) { s.IsScreeningVisible = true; }, Qt::Key_Escape, None,
         Take(Action::CloseScreening)},
        {"profile name, Escape", [](State& s) { s.IsScreeningVisible = s.IsProfileNameVisible = true; },
         Qt::Key_Escape, None, Take(Action::CancelSaveProfile)},
        {"profile name, Enter", [](State& s) { s.IsProfileNameVisible = true; }, Qt::Key_Return, None,
         Take(Action::ConfirmSaveProfile)},
        {"profile name, P", [](State& s) { s.IsProfileNameVisible = true; }, Qt::Key_P, None, Passed},
        // The folder picker decides alone.
        {"picker, Down in the filter", [&](State& s) { picker(s); s.Source = Focus::FolderPickerFilter; },
         Qt::Key_Down, None, Take(Action::PickerFocusList)},
        {"picker, Enter without a selection", picker, Qt::Key_Return, None, Passed},
        {"picker, Enter with a selection", [&](State& s) { picker(s); s.FolderPickerHasSelection = true; },
         Qt::Key_Return, None, Take(Action::PickerAccept)},
        {"picker, Enter on a button",
         [&](State& s) { picker(s); s.FolderPickerHasSelection = true; s.Source = Focus::Button; }, Qt::Key_Return,
         None, Passed},
        {"picker, Escape", picker, Qt::Key_Escape, None, Take(Action::PickerCancel)},
        {"picker, Space in the list", [&](State& s) { picker(s); s.InFolderPickerList = true; }, Qt::Key_Space, None,
         Take(Action::PickerToggleChecked)},
        {"picker, Space on a check box in the list",
         [&](State& s) { picker(s); s.InFolderPickerList = true; s.Source = Focus::CheckBox; }, Qt::Key_Space, None,
         Passed},
        {"picker, F5", picker, Qt::Key_F5, None, Passed},
        // The night report.
        {"report, Left", [](State& s) { s.ReportView = true; }, Qt::Key_Left, None,
         Take(Action::StepReportFrame, -1)},
        {"report, Enter with a frame", [](State& s) { s.ReportView = s.HasReportFrame = true; }, Qt::Key_Return, None,
         Take(Action::OpenReportFrame)},
        {"report, Enter without a frame", [](State& s) { s.ReportView = true; }, Qt::Key_Return, None, Swallowed},
        {"report, Left in a combo box", [](State& s) { s.ReportView = true; s.Source = Focus::ComboBox; },
         Qt::Key_Left, None, Passed},
        // The rail search.
        {"rail search with text, Escape", [](State& s) { s.Source = Focus::RailSearchBox; s.HasRailSearch = true; },
         Qt::Key_Escape, None, Take(Action::ClearRailSearch)},
        {"rail search, P types", [](State& s) { Single(s); s.Source = Focus::RailSearchBox; }, Qt::Key_P, None,
         Passed},
        {"rail search, Enter", [](State& s) { s.Source = Focus::RailSearchBox; }, Qt::Key_Return, None, Passed},
        // The general map.
        {"folder box, Enter", [](State& s) { s.Source = Focus::FolderBox; }, Qt::Key_Return, None,
         Take(Action::Analyse)},
        {"keypad Enter in the folder box", [](State& s) { s.Source = Focus::FolderBox; }, Qt::Key_Enter,
         Qt::KeypadModifier, Take(Action::Analyse)},
        {"Ctrl+Enter", Single, Qt::Key_Return, Ctrl, Take(Action::Analyse)},
        {"Enter elsewhere", Single, Qt::Key_Return, None, Passed},
        {"Escape while playing", [](State& s) { s.Playing = true; }, Qt::Key_Escape, None,
         Take(Action::StopPlayback)},
        {"Escape while a stack blinks", [](State& s) { s.Playing = s.StackBlinking = true; }, Qt::Key_Escape, None,
         Take(Action::StopStackBlink)},
        {"Escape", Single, Qt::Key_Escape, None, Take(Action::Cancel)},
        {"Space on the picture", Single, Qt::Key_Space, None, Take(Action::StartPlayback)},
        {"Space while playing", [](State& s) { Single(s); s.Playing = true; }, Qt::Key_Space, None,
         Take(Action::StopPlayback)},
        {"Space on a button", [](State& s) { Single(s); s.Source = Focus::Button; }, Qt::Key_Space, None, Passed},
        {"Space on a slider", [](State& s) { Single(s); s.Source = Focus::Slider; }, Qt::Key_Space, None, Passed},
        {"Space in the table", [](State&) {}, Qt::Key_Space, None, Passed},
        {"Space stops a stack blink", [](State& s) { s.StackBlinking = true; }, Qt::Key_Space, None,
         Take(Action::StopStackBlink)},
        {"Right on a check box", [](State& s) { s.Source = Focus::CheckBox; }, Qt::Key_Right, None,
         Take(Action::Step, 1)},
        {"Shift+Left", Single, Qt::Key_Left, Shift, Take(Action::Step, -1)},
        {"Left in a text box", [](State& s) { s.Source = Focus::TextBox; }, Qt::Key_Left, None, Passed},
        {"Down in the sheet", [](State& s) { s.GridView = true; s.SheetColumns = 4; }, Qt::Key_Down, None,
         Take(Action::Step, 4)},
        {"Up in the sheet", [](State& s) { s.GridView = true; s.SheetColumns = 4; }, Qt::Key_Up, None,
         Take(Action::Step, -4)},
        {"Down in the single view", Single, Qt::Key_Down, None, Passed},
        {"Down on a slider in the sheet", [](State& s) { s.GridView = true; s.Source = Focus::Slider; }, Qt::Key_Down,
         None, Passed},
        {"K", Single, Qt::Key_K, None, Take(Action::Step, -1)},
        {"J", Single, Qt::Key_J, None, Take(Action::Step, 1)},
        {"D in a text box", [](State& s) { s.Source = Focus::TextBox; }, Qt::Key_D, None, Passed},
        {"P approves", Single, Qt::Key_P, None, Take(Action::Approve)},
        {"Shift+P approves", Single, Qt::Key_P, Shift, Take(Action::Approve)},
        {"Alt+P does not", Single, Qt::Key_P, Alt, Passed},
        {"Meta+W does not", Single, Qt::Key_W, Meta, Passed},
        {"P with a stack shown", [](State& s) { s.StackShown = true; }, Qt::Key_P, None, Passed},
        {"X rejects", Single, Qt::Key_X, None, Take(Action::Reject)},
        {"U clears", Single, Qt::Key_U, None, Take(Action::ClearVerdict)},
        {"B with a stack shown", [](State& s) { s.StackShown = true; }, Qt::Key_B, None,
         Take(Action::ToggleStackBlink)},
        {"Ctrl+B", [](State& s) { s.StackShown = true; }, Qt::Key_B, Ctrl, Passed},
        {"B without a stack", Single, Qt::Key_B, None, Passed},
        {"Ctrl+O", Single, Qt::Key_O, Ctrl, Take(Action::Browse)},
        {"Ctrl+Shift+O", Single, Qt::Key_O, Ctrl | Shift, Take(Action::OpenFile)},
        {"Ctrl+3", Single, Qt::Key_3, Ctrl, Take(Action::SetView, 2)},
        {"Ctrl and the keypad's 9", Single, Qt::Key_9, Ctrl | Qt::KeypadModifier, Take(Action::SetView, 8)},
        {"Ctrl+0", Single, Qt::Key_0, Ctrl, Passed},
        {"3 alone", Single, Qt::Key_3, None, Passed},
        {"F5", Single, Qt::Key_F5, None, Take(Action::Analyse)},
        {"Shift+F5", Single, Qt::Key_F5, Shift, Take(Action::Rescan)},
        {"[", Single, Qt::Key_BracketLeft, None, Take(Action::ToggleRail)},
        {"] in a text box", [](State& s) { s.Source = Focus::TextBox; }, Qt::Key_BracketRight, None, Passed},
        {"Ctrl+]", Single, Qt::Key_BracketRight, Ctrl, Passed},
        {"Page Down", Single, Qt::Key_PageDown, None, Passed},
        {"Home", Single, Qt::Key_Home, None, Passed},
    };
    ExpectDecisions(cases);
}

// The keys that take the user from a folder to a stack without the pointer: the selection grows by Shift and the
// arrows or takes every row by Ctrl+A, the rail's tree walks and folds its lines, and the stack card's own controls
// get their keys while nothing behind the card acts.
TEST(KeyRouter, ExtendsTheSelectionWalksTheRailAndLeavesTheStackCardItsKeys) {
    // The stack card with the focus on one of its own controls. Keys such as Tab, Space and W are
    // then passed on to that control, and only Escape is still taken, to close the card or to
    // cancel a running stack.
    const auto stackField = [](State& s) {
        s.StackVisible = true;
        // This flag separates the two Tab rows: with it Tab is passed on and moves within the
        // card, without it Tab is swallowed so that nothing behind the card receives it.
        s.InStackCard = true;
        // A check box, since it needs Space for itself. The frame box row calls this setup first
        // and then replaces the focus with a combo box, so the order of those two statements
        // matters.
        s.Source = Focus::CheckBox;
    };
    // Focus in the rail changes the arrows but not the letters: Down gives RailStep 1, Left gives
    // RailFold -1 and Shift+Down gives RailExtend 1, while W still approves. An open guide takes
    // precedence, and Down is then passed on.
    const auto rail = [](State& s) { s.InRail = true; };
    // Shift with Up or Down extends the selection in the single view too, where the plain arrow
    // does nothing, and by a whole line in the sheet: 4 for four columns. Text and combo boxes
    // keep these keys, and text boxes keep Ctrl+A, because there they act on the field's own
    // content. Adding Ctrl to Shift+Down, or Shift to Ctrl+A, matches no shortcut.
    const Case cases[] = {
        {"Shift+Down in the list", [](State&) {}, Qt::Key_Down, Shift, Take(Action::ExtendSelection, 1)},
        {"Shift+Up in the single view", Single, Qt::Key_Up, Shift, Take(Action::ExtendSelection, -1)},
        {"Shift+Down in the sheet", [](State& s) { s.GridView = true; s.SheetColumns = 4; }, Qt::Key_Down, Shift,
         Take(Action::ExtendSelection, 4)},
        {"Shift+Down on a button", [](State& s) { s.Source = Focus::Button; }, Qt::Key_Down, Shift,
         Take(Action::ExtendSelection, 1)},
        {"Shift+Down in a text box", [](State& s) { s.Source = Focus::TextBox; }, Qt::Key_Down, Shift, Passed},
        {"Shift+Down in a combo box", [](State& s) { s.Source = Focus::ComboBox; }, Qt::Key_Down, Shift, Passed},
        {"Ctrl+Shift+Down", [](State&) {}, Qt::Key_Down, Ctrl | Shift, Passed},
        {"Ctrl+A", Single, Qt::Key_A, Ctrl, Take(Action::SelectAll)},
        {"Ctrl+A on a button", [](State& s) { s.Source = Focus::Button; }, Qt::Key_A, Ctrl, Take(Action::SelectAll)},
        {"Ctrl+A in a text box", [](State& s) { s.Source = Focus::TextBox; }, Qt::Key_A, Ctrl, Passed},
        {"Ctrl+A in the folder box", [](State& s) { s.Source = Focus::FolderBox; }, Qt::Key_A, Ctrl, Passed},
        {"Ctrl+Shift+A", Single, Qt::Key_A, Ctrl | Shift, Passed},
        {"A still steps back", Single, Qt::Key_A, None, Take(Action::Step, -1)},
        {"Ctrl+A with the stack card open", [](State& s) { s.StackVisible = true; }, Qt::Key_A, Ctrl, Swallowed},
        {"Down in the rail", rail, Qt::Key_Down, None, Take(Action::RailStep, 1)},
        {"Up in the rail", rail, Qt::Key_Up, None, Take(Action::RailStep, -1)},
        {"Left in the rail", rail, Qt::Key_Left, None, Take(Action::RailFold, -1)},
        {"Right in the rail", rail, Qt::Key_Right, None, Take(Action::RailFold, 1)},
        {"Shift+Down in the rail", rail, Qt::Key_Down, Shift, Take(Action::RailExtend, 1)},
        {"Ctrl+Down in the rail", rail, Qt::Key_Down, Ctrl, Passed},
        {"W in the rail", [&](State& s) { rail(s); Single(s); }, Qt::Key_W, None, Take(Action::Approve)},
        {"Down in the rail under the guide", [&](State& s) { rail(s); s.GuideVisible = true; }, Qt::Key_Down, None,
         Passed},
        {"Tab in the stack card", stackField, Qt::Key_Tab, None, Passed},
        {"Space on the stack card's check box", stackField, Qt::Key_Space, None, Passed},
        {"Down in the stack card's frame box", [&](State& s) { stackField(s); s.Source = Focus::ComboBox; },
         Qt::Key_Down, None, Passed},
        {"W in the stack card", stackField, Qt::Key_W, None, Passed},
        {"F1 in the stack card", stackField, Qt::Key_F1, None, Passed},
        {"Escape in the stack card", stackField, Qt::Key_Escape, None, Take(Action::CloseStack)},
        {"Escape in the stack card while stacking", [&](State& s) { stackField(s); s.IsStacking = true; },
         Qt::Key_Escape, None, Take(Action::CancelStack)},
        {"Tab behind the stack card", [](State& s) { s.StackVisible = true; }, Qt::Key_Tab, None, Swallowed},
    };
    // Uses the same runner as the first table, so a row can move between the two tests unchanged
    // as long as the setups it names are in scope.
    ExpectDecisions(cases);
}

} // namespace
} // namespace halvorn::app
