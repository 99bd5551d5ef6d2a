/*
 * Checks two decisions behind the keyboard: which action a key press stands for, given its
 * modifiers, the focus and whether a scan runs, and which row a step through a list lands on. Both
 * functions are called with plain values and no object, so neither test opens a window.
 */
#include "window/MainKeyMap.h"

#include "window/ListBehaviour.h"

#include <gtest/gtest.h>

#include <vector>

namespace halvorn::app {
namespace {

using Action = MainKeyMap::Action;
using Focus = MainKeyMap::Focus;

TEST(MainKeyMap, KeysScanCancelAndStepWhereTheyBelong) {
    struct Case {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        Focus Where;
        bool Running;
        Action Expected;
    };
    // Several cases differ in one input only, to pin what decides: Return scans from the folder
    // box but elsewhere needs Ctrl, and Escape cancels only while a scan runs. A new shortcut
    // needs its counter-case too.
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, Focus::FolderBox, false, Action::Scan},
        {Qt::Key_Enter, Qt::KeypadModifier, Focus::FolderBox, false, Action::Scan},
        {Qt::Key_Return, Qt::NoModifier, Focus::Other, false, Action::None},
        {Qt::Key_Return, Qt::ControlModifier, Focus::Other, false, Action::Scan},
        {Qt::Key_F5, Qt::NoModifier, Focus::TextBox, false, Action::Scan},
        {Qt::Key_F5, Qt::ShiftModifier, Focus::Other, false, Action::Rescan},
        {Qt::Key_Escape, Qt::NoModifier, Focus::Other, true, Action::Cancel},
        {Qt::Key_Escape, Qt::NoModifier, Focus::Other, false, Action::None},
        {Qt::Key_Down, Qt::NoModifier, Focus::FolderBox, false, Action::Next},
        {Qt::Key_Up, Qt::NoModifier, Focus::Other, true, Action::Previous},
        {Qt::Key_Right, Qt::NoModifier, Focus::Other, false, Action::Next},
        {Qt::Key_Left, Qt::NoModifier, Focus::FolderBox, false, Action::None}, // the text cursor's
        {Qt::Key_Down, Qt::ShiftModifier, Focus::Other, false, Action::None},
        {Qt::Key_A, Qt::NoModifier, Focus::Other, false, Action::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MainKeyMap::ActionFor(c.Key, c.Modifiers, c.Where, c.Running), c.Expected)
            << "key " << c.Key << " focus " << static_cast<int>(c.Where);
    }
}

TEST(ListBehaviour, StepsStopAtTheEndsAndStartFromTheNearEnd) {
    // The rows are only compared by address.
    auto* a = reinterpret_cast<FrameRow*>(0x10);
    // The addresses are made up, so a Step that read anything from a row would crash here.
    auto* b = reinterpret_cast<FrameRow*>(0x20);
    auto* c = reinterpret_cast<FrameRow*>(0x30);
    const std::vector<FrameRow*> rows{a, b, c};
    EXPECT_EQ(ListBehaviour::Step(rows, a, 1), b);
    // A step past the last or before the first row stays where it is; it does not wrap around.
    EXPECT_EQ(ListBehaviour::Step(rows, c, 1), c);
    EXPECT_EQ(ListBehaviour::Step(rows, a, -1), a);
    // With no current row, a step forward enters at the first row and a step back at the last. An
    // empty list has nothing to enter and gives null.
    EXPECT_EQ(ListBehaviour::Step(rows, nullptr, 1), a);
    EXPECT_EQ(ListBehaviour::Step(rows, nullptr, -1), c);
    EXPECT_EQ(ListBehaviour::Step({}, nullptr, 1), nullptr);
}

} // namespace
} // namespace halvorn::app
