/*
 * Works in two steps: For turns the facts of a frame into entry texts, and AddTo turns the texts
 * that aren't empty into menu entries bound to the given actions. Whether an entry appears is thus
 * decided in For alone, except for the path copy, which AddTo adds itself.
 */
#include "viewmodels/menu/FrameMenu.h"

#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/StackMenus.h"

namespace halvorn::app {

FrameMenu FrameMenu::For(const Facts& facts) {
    FrameMenu menu;
    // All texts stay empty here, which leaves just the path copy as an entry.
    if (!facts.Judgeable) {
        return menu;
    }
    const bool onSelection = facts.SelectedCount >= 2;
    const QString count = QString::number(facts.SelectedCount);
    // The stack entries are the stack card's own: the chosen frames' entry first, then viewer mode's.
    const auto stackEntries = StackMenus::FrameEntries({.Judgeable = facts.Judgeable,
                                                        .SelectedCount = facts.SelectedCount,
                                                        .ViewerMode = facts.ViewerMode,
                                                        .Filter = facts.Filter,
                                                        .Target = facts.Target},
                                                       false);
    for (const StackMenus::Entry& entry : stackEntries) {
        (entry.Set == StackFrameSets::Chosen ? menu.StackSelected : menu.StackAll) = entry.Text;
    }
    // Viewer mode keeps the stack entries set above but offers no verdicts.
    if (facts.ViewerMode) {
        return menu;
    }
    // With 3 selected the text becomes "Approve the 3 selected"; with 0 it is plain "Approve".
    const QString suffix = onSelection ? QStringLiteral(" the ") + count + QStringLiteral(" selected") : QString();
    menu.Approve = QStringLiteral("Approve") + suffix;
    menu.Reject = QStringLiteral("Reject") + suffix;
    // Manual speaks for one frame only, so a selection gets this entry whatever its value; a
    // single frame gets it only after a verdict by hand.
    if (onSelection) {
        menu.Auto = QStringLiteral("Back to automatic verdict (") + count + QStringLiteral(")");
    } else if (facts.Manual) {
        menu.Auto = QStringLiteral("Back to automatic verdict");
    }
    return menu;
}

void FrameMenu::AddTo(MenuBuilder& menu, const Actions& actions) const {
    const MenuBuilder::EntryLook stackLook{
        .ToolTip = actions.Stacking ? QString::fromUtf8(StackingRefusal) : QString(), .Enabled = !actions.Stacking};
    if (!StackSelected.isEmpty()) {
        menu.Entry(StackSelected, actions.StackSelected, stackLook);
    }
    if (!StackAll.isEmpty()) {
        menu.Entry(StackAll, actions.StackAll, stackLook);
    }
    menu.Separator();
    const auto verdict = [&actions](const char* text) {
        // The handler holds its own copies of the callback and the verdict, because it runs on a
        // click, when actions may no longer exist. An unset callback makes the click do nothing.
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
