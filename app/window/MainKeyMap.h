#pragma once

#include <Qt>

namespace halvorn::app {

// The main window's keys, seen before the focused control: scanning, stopping a scan and stepping through the
// frame list. Pure: the window's key filter asks it and carries the action out.
class MainKeyMap {
public:
    enum class Action { None, Scan, Rescan, Cancel, Previous, Next };

    // Where the keyboard focus is: the folder box, another text box, or anything else.
    enum class Focus { FolderBox, TextBox, Other };

    // The action of a key press; None leaves the key to the focused control.
    static Action ActionFor(int key, Qt::KeyboardModifiers modifiers, Focus focus, bool scanRunning);
};

} // namespace halvorn::app
