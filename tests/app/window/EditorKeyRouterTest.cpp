/*
 * Checks which action a key press leads to, given its modifiers and what the editor is doing at
 * the time. A table of cases goes through Decide, and two shorter tests cover HoldsPan and
 * EndsPeek, which answer yes or no. Every call passes the key and the state itself, so the cases
 * do not depend on each other. Where several modes are on at once, the order in which they are
 * looked at is part of what the table fixes.
 */
#include "window/EditorKeyRouter.h"

#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

using Action = EditorKeyRouter::Action;
using Key = EditorKeyRouter::Key;
using State = EditorKeyRouter::State;

TEST(EditorKeyRouter, KeysActInTheEditorsOrder) {
    const State idle{.CanCompare = true};
    const State typing{.InTextBox = true, .CanCompare = true};
    // Full screen comes with the stamp and the crop on, so an Escape that leaves full screen shows
    // that it is looked at before them. The next states each drop the foremost mode: the pick,
    // then the stamp, then the crop, until the rotate tool is left alone.
    const State presenting{.Presenting = true, .StampActive = true, .Cropping = true, .CanCompare = true};
    const State modes{.PickingBackground = true, .StampActive = true, .Cropping = true, .RotateActive = true};
    const State stampAndCrop{.StampActive = true, .Cropping = true};
    const State cropAndRotate{.Cropping = true, .RotateActive = true};
    const State rotating{.RotateActive = true};
    const State busy{.Busy = true, .CanCompare = true};
    const State peeking{.PeekHeld = true, .CanCompare = true};
    const State cropped{.CanCompare = false};
    const State stamping{.StampActive = true};
    const State stampTyping{.InTextBox = true, .StampActive = true};
    // What is printed when a case fails and has no part in the decision.
    struct Case {
        const char* What;
        Key Pressed;
        State Now;
        Action Expected;
    };
    // Action::None leaves a key alone, as with F in a text box. Action::Handled takes the key
    // without starting anything, as with the repeats of a backslash that is held down. Modifiers
    // are matched by command: undo also accepts Ctrl+Alt+Z, while saving refuses Ctrl+Alt+S and
    // Ctrl+Shift+S. Ctrl+S works in a text box and in full screen but not while busy. The ISO key
    // is told by its scan code, so the character that the keyboard layout gives it does not
    // matter.
    const Case cases[] = {
        {"F11", {Qt::Key_F11}, idle, Action::ToggleFullScreen},
        {"F11 in a text box", {Qt::Key_F11, Qt::ShiftModifier}, typing, Action::ToggleFullScreen},
        {"F", {Qt::Key_F}, idle, Action::ToggleFullScreen},
        {"F types in a text box", {Qt::Key_F}, typing, Action::None},
        {"Ctrl+F is not the editor's", {Qt::Key_F, Qt::ControlModifier}, idle, Action::None},
        {"Escape leaves full screen first", {Qt::Key_Escape}, presenting, Action::LeaveFullScreen},
        {"then the pick", {Qt::Key_Escape}, modes, Action::EndPick},
        {"then the stamp", {Qt::Key_Escape}, stampAndCrop, Action::EndStamp},
        {"then the crop", {Qt::Key_Escape}, cropAndRotate, Action::EndCrop},
        {"then the rotate tool", {Qt::Key_Escape}, rotating, Action::EndRotate},
        {"Escape with nothing on", {Qt::Key_Escape}, idle, Action::None},
        {"C", {Qt::Key_C}, idle, Action::ToggleCrop},
        {"R", {Qt::Key_R}, idle, Action::ToggleRotate},
        {"C while busy", {Qt::Key_C}, busy, Action::None},
        {"R in full screen", {Qt::Key_R}, presenting, Action::None},
        {"C in a text box", {Qt::Key_C}, typing, Action::None},
        {"Shift+C", {Qt::Key_C, Qt::ShiftModifier}, idle, Action::None},
        {"backslash peeks", {Qt::Key_Backslash}, idle, Action::StartPeek},
        {"the bar key peeks", {Qt::Key_Bar}, idle, Action::StartPeek},
        {"the ISO key peeks whatever it types", {Qt::Key_Less, {}, EditorKeyRouter::IsoBackslashScanCode}, idle,
         Action::StartPeek},
        {"a repeated peek", {Qt::Key_Backslash}, peeking, Action::Handled},
        {"no peek after a crop", {Qt::Key_Backslash}, cropped, Action::Handled},
        {"backslash types in a text box", {Qt::Key_Backslash}, typing, Action::None},
        {"Ctrl+Z", {Qt::Key_Z, Qt::ControlModifier}, idle, Action::Undo},
        {"Ctrl+Alt+Z", {Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier}, idle, Action::Undo},
        {"Ctrl+Shift+Z", {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}, idle, Action::Redo},
        {"Ctrl+Y", {Qt::Key_Y, Qt::ControlModifier}, idle, Action::Redo},
        {"Ctrl+Shift+Y", {Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier}, idle, Action::Redo},
        {"Ctrl+Z in a text box is the box's", {Qt::Key_Z, Qt::ControlModifier}, typing, Action::None},
        {"Z alone", {Qt::Key_Z}, idle, Action::None},
        {"] grows the stamp", {Qt::Key_BracketRight}, stamping, Action::GrowStamp},
        {"[ shrinks it", {Qt::Key_BracketLeft}, stamping, Action::ShrinkStamp},
        {"[ without the stamp", {Qt::Key_BracketLeft}, idle, Action::None},
        {"] types in a text box", {Qt::Key_BracketRight}, stampTyping, Action::None},
        {"Ctrl+] is not the editor's", {Qt::Key_BracketRight, Qt::ControlModifier}, stamping, Action::None},
        {"S", {Qt::Key_S}, idle, Action::ToggleStamp},
        {"S ends the stamp too", {Qt::Key_S}, stamping, Action::ToggleStamp},
        {"S while busy", {Qt::Key_S}, busy, Action::None},
        {"S in full screen", {Qt::Key_S}, presenting, Action::None},
        {"S in a text box", {Qt::Key_S}, typing, Action::None},
        {"Shift+S", {Qt::Key_S, Qt::ShiftModifier}, idle, Action::None},
        {"Ctrl+S saves the picture", {Qt::Key_S, Qt::ControlModifier}, idle, Action::SavePicture},
        {"Ctrl+S in a text box", {Qt::Key_S, Qt::ControlModifier}, typing, Action::SavePicture},
        {"Ctrl+S in full screen", {Qt::Key_S, Qt::ControlModifier}, presenting, Action::SavePicture},
        {"Ctrl+S while busy", {Qt::Key_S, Qt::ControlModifier}, busy, Action::None},
        {"Ctrl+Shift+S", {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier}, idle, Action::None},
        {"Ctrl+Alt+S", {Qt::Key_S, Qt::ControlModifier | Qt::AltModifier}, idle, Action::None},
    };
    for (const Case& c : cases) {
        // EXPECT and not ASSERT, so one failing case does not hide those after it.
        EXPECT_EQ(EditorKeyRouter::Decide(c.Pressed, c.Now), c.Expected) << c.What;
    }
}

TEST(EditorKeyRouter, SpaceHoldsThePanOnlyWhileStampingOutsideTextBoxes) {
    EXPECT_TRUE(EditorKeyRouter::HoldsPan({Qt::Key_Space}, {.StampActive = true}));
    EXPECT_FALSE(EditorKeyRouter::HoldsPan({Qt::Key_Space}, {.StampActive = false}));
    // The text box wins over the stamp: with both, Space is left for typing.
    EXPECT_FALSE(EditorKeyRouter::HoldsPan({Qt::Key_Space}, {.InTextBox = true, .StampActive = true}));
    EXPECT_FALSE(EditorKeyRouter::HoldsPan({Qt::Key_S}, {.StampActive = true}));
}

TEST(EditorKeyRouter, OnlyAPeekKeysReleaseEndsAHeldPeek) {
    EXPECT_TRUE(EditorKeyRouter::EndsPeek({Qt::Key_Backslash}, {.PeekHeld = true}));
    // The release is recognised by the same scan code as the press. Otherwise a peek begun with
    // the ISO key would stay on after the key was let go.
    EXPECT_TRUE(EditorKeyRouter::EndsPeek({Qt::Key_Less, {}, EditorKeyRouter::IsoBackslashScanCode}, {.PeekHeld = true}));
    EXPECT_FALSE(EditorKeyRouter::EndsPeek({Qt::Key_Backslash}, {.PeekHeld = false}));
    // Another key released during a peek must not end it.
    EXPECT_FALSE(EditorKeyRouter::EndsPeek({Qt::Key_Space}, {.PeekHeld = true}));
}

} // namespace
} // namespace halvorn::app
