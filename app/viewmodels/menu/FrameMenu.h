#pragma once

#include "viewmodels/menu/MenuBuilder.h"

#include <QString>

#include <functional>

namespace halvorn::app {

// The frame menu of one frame (a right click on a row of the list or the table, or on a tile of the sheet): its
// texts from the frame, the selection and the viewer mode, and the menu built from them. An empty text is an entry
// the menu leaves out; "Copy full path" is always there, last, and is not listed.
class FrameMenu {
public:
    struct Facts {
        bool Judgeable = false; // a light frame that could be read: only such frames get verdicts and stacks
        bool Manual = false;    // its verdict was set by hand
        int SelectedCount = 0;  // the rows the menu acts on when the frame is one of two or more selected, else 0
        bool ViewerMode = false;
        QString Filter{};
        QString Target{};
    };

    QString StackSelected{};
    QString Approve{};
    QString Reject{};
    QString Auto{};
    QString StackAll{};

    // What the entries do: the stack card opened for the selected frames or for the frame's session, a verdict for
    // the frame or its selection ("good", "bad", empty for the automatic one), and the frame's full path copied.
    // The stack entries are refused while a stack runs.
    struct Actions {
        std::function<void()> StackSelected{};
        std::function<void()> StackAll{};
        bool Stacking = false;
        std::function<void(const QString& verdict)> SetVerdict{};
        std::function<void()> CopyPath{};
    };
    // Why the stack entries are shown disabled.
    static constexpr const char* StackingRefusal = "A stack is being made: wait for it to finish";

    static FrameMenu For(const Facts& facts);
    // The entries in their order, with their keys as hints: the stack entries, a separator, the verdicts, a
    // separator, and the copy of the path.
    void AddTo(MenuBuilder& menu, const Actions& actions) const;
};

} // namespace halvorn::app
