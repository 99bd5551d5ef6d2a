#include "viewmodels/menu/FrameMenu.h"

namespace halvorn::app {

FrameMenu FrameMenu::For(const Facts& facts) {
    FrameMenu menu;
    if (!facts.Judgeable) {
        return menu;
    }
    const bool onSelection = facts.SelectedCount >= 2;
    const QString count = QString::number(facts.SelectedCount);
    if (onSelection) {
        menu.StackSelected = QStringLiteral("Stack the ") + count + QStringLiteral(" selected frames…");
    }
    if (facts.ViewerMode) {
        const QString filter = facts.Filter.trimmed();
        const QString target = facts.Target.trimmed();
        menu.StackAll =
            QStringLiteral("Stack all ") +
            (filter.isEmpty() ? QStringLiteral("frames of this filter") : filter + QStringLiteral(" frames")) +
            (target.isEmpty() ? QString() : QStringLiteral(" of ") + target) + QStringLiteral(" in this folder…");
        return menu;
    }
    const QString suffix = onSelection ? QStringLiteral(" the ") + count + QStringLiteral(" selected") : QString();
    menu.Approve = QStringLiteral("Approve") + suffix;
    menu.Reject = QStringLiteral("Reject") + suffix;
    if (onSelection) {
        menu.Auto = QStringLiteral("Back to automatic verdict (") + count + QStringLiteral(")");
    } else if (facts.Manual) {
        menu.Auto = QStringLiteral("Back to automatic verdict");
    }
    return menu;
}

void FrameMenu::AddTo(MenuBuilder& menu, const Actions& actions) const {
    const MenuBuilder::EntryLook refused{.ToolTip = QString::fromUtf8(StackingRefusal), .Enabled = false};
    if (!StackSelected.isEmpty()) {
        menu.Entry(StackSelected, {}, refused);
    }
    if (!StackAll.isEmpty()) {
        menu.Entry(StackAll, {}, refused);
    }
    menu.Separator();
    const auto verdict = [&actions](const char* text) {
        return [set = actions.SetVerdict, verdict = QString::fromLatin1(text)] {
            if (set) {
                set(verdict);
            }
        };
    };
    if (!Approve.isEmpty()) {
        menu.Entry(Approve, verdict("good"), {.Hint = QStringLiteral("W")});
    }
    if (!Reject.isEmpty()) {
        menu.Entry(Reject, verdict("bad"), {.Hint = QStringLiteral("S")});
    }
    if (!Auto.isEmpty()) {
        menu.Entry(Auto, verdict(""), {.Hint = QStringLiteral("Q")});
    }
    menu.Separator();
    menu.Entry(QStringLiteral("Copy full path"), actions.CopyPath);
}

} // namespace halvorn::app
