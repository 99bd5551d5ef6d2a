#pragma once

#include <Qt>

#include <cstdint>

namespace halvorn::app {

// The editor window's keyboard map, seen before the focused control. Pure: the window's key filter tells it the
// key, the modes and whether a text box has the focus, and carries out the action it returns.
class EditorKeyRouter {
public:
    // The native scan code of the ISO key beside the left Shift (xkb), a peek key whatever character the layout
    // gives it.
    static constexpr std::uint32_t IsoBackslashScanCode = 94;

    struct Key {
        int Code = 0; // Qt::Key
        Qt::KeyboardModifiers Modifiers{};
        std::uint32_t NativeScanCode = 0;
    };

    struct State {
        bool InTextBox = false;
        bool Busy = false;
        bool Presenting = false;
        bool PickingBackground = false;
        bool StampActive = false;
        bool Cropping = false;
        bool RotateActive = false;
        bool PeekHeld = false;
        bool CanCompare = false;
    };

    enum class Action {
        None,         // not the editor's: the key goes on to the focused control
        Handled,      // taken, nothing to do (a repeated or refused peek)
        ToggleFullScreen,
        LeaveFullScreen,
        EndPick,
        EndStamp,
        EndCrop,
        EndRotate,
        ToggleCrop,
        ToggleRotate,
        GrowStamp,
        ShrinkStamp,
        ToggleStamp,
        StartPeek,
        Undo,
        Redo,
        SavePicture, // Ctrl+S: the save bar's "Save picture…"
    };

    static bool IsPeekKey(const Key& key);
    // A key pressed: the first rule that matches, in the editor's order (full screen, one Escape per mode, the
    // tool keys, the peek, undo and redo, saving).
    static Action Decide(const Key& key, const State& state);
    // A key released: whether it ends the peek.
    static bool EndsPeek(const Key& key, const State& state);
    // Space held pans the canvas instead of stamping, while the stamp is on and no text box has the focus.
    static bool HoldsPan(const Key& key, const State& state);
};

} // namespace halvorn::app
