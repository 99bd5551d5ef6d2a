#pragma once

#include <Qt>

namespace halvorn::app {

// The main window's keyboard map, seen before the focused control. Pure: the window's key filter tells it which
// cards are open and what has the focus, and carries out the action it returns.
class KeyRouter {
public:
    // The kind of control that has the keyboard focus. The named boxes are text boxes; a combo box stands for the
    // box itself, its items and anything inside it; a check box is a button too.
    enum class Focus {
        Other,
        TextBox,
        FolderBox,
        RailSearchBox,
        FolderPickerFilter,
        ComboBox,
        Slider,
        Button,
        CheckBox,
    };

    // The open cards and the modes that decide a key, and where the focus is.
    struct State {
        Focus Source = Focus::Other;
        bool InFolderPickerList = false; // the focus is the folder picker's list or lies inside it
        bool InStackCard = false;        // the focus lies inside the stack card (its fields and buttons)
        bool InRail = false;             // the focus is the rail's tree of sessions
        bool StackVisible = false;
        bool IsStacking = false;
        bool BuildUpStacking = false; // the card's own run, its card hidden behind the build-up panel
        bool ColourRunning = false;
        bool AboutVisible = false;
        bool GuideVisible = false;
        bool CrashVisible = false;
        bool AccountVisible = false;
        bool WelcomeVisible = false;
        bool WelcomeFeatureShown = false;
        bool IsMoveVisible = false;
        bool IsScreeningVisible = false;
        bool IsProfileNameVisible = false;
        bool IsConfirmVisible = false;
        bool FolderPickerVisible = false;
        bool FolderPickerHasSelection = false;
        bool SingleView = false;
        bool GridView = false;
        bool ReportView = false;
        bool HasReportFrame = false;
        bool StackBlinking = false;
        bool StackShown = false;
        bool HasRailSearch = false;
        bool Playing = false;
        int SheetColumns = 1;
    };

    enum class Action {
        None,
        CancelStack,
        CloseStack,
        CloseAbout,
        CloseGuide,
        OpenSettings,
        OpenGuide,
        CloseCrash,
        CloseAccount,
        CancelConfirm,
        CloseWelcomeFeature,
        DismissWelcome,
        CancelMove,
        CloseScreening,
        CancelSaveProfile,
        ConfirmSaveProfile,
        PickerToggleChecked,
        PickerFocusList,
        PickerAccept,
        PickerCancel,
        StepReportFrame, // by Amount
        OpenReportFrame,
        ClearRailSearch,
        Analyse,
        Rescan,
        StopStackBlink,
        StopPlayback,
        StartPlayback,
        Cancel,
        Step, // by Amount
        ToggleStackBlink,
        Approve,
        Reject,
        ClearVerdict,
        Browse,
        OpenFile,
        SetView, // Amount is the view's number, 0 for the single-frame view
        ToggleRail,
        ToggleInspector,
        ExtendSelection, // by Amount, from the selection's anchor
        SelectAll,
        RailStep,   // by Amount, through the rail's shown nodes
        RailExtend, // the same, the rail's selection running to the line reached
        RailFold, // Amount -1 folds the chosen node, +1 unfolds it
    };

    struct Decision {
        Action What = Action::None;
        bool Handled = false; // false: the key goes on to the focused control
        int Amount = 0;
        bool operator==(const Decision&) const = default;
    };

    static Decision decide(int key, Qt::KeyboardModifiers modifiers, const State& state);
};

} // namespace halvorn::app
