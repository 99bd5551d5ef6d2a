/*
 * Builds the texts of a frame's context menu from the facts about that frame, leaving empty each
 * entry that does not apply. For fills the menu in stages and returns early, so an unjudgeable
 * frame gets no entries and viewer mode gets only the stack ones; ToMap then hands the result to
 * QML.
 */
#include "window/FrameMenu.h"

#include "viewmodels/stack/StackFrameSets.h"
#include "viewmodels/stack/StackMenus.h"

namespace halvorn::app {

FrameMenu FrameMenu::For(const Facts& facts) {
    FrameMenu menu;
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
    // The two stack texts are told apart by the entry's set, not its position; a set that yields
    // no entry leaves its text empty.
    for (const StackMenus::Entry& entry : stackEntries) {
        (entry.Set == StackFrameSets::Chosen ? menu.StackSelected : menu.StackAll) = entry.Text;
    }
    if (facts.ViewerMode) {
        return menu;
    }
    // With 3 frames selected this gives "Approve the 3 selected"; with SelectedCount 0 it is plain
    // "Approve".
    const QString suffix = onSelection ? QStringLiteral(" the ") + count + QStringLiteral(" selected") : QString();
    menu.Approve = QStringLiteral("Approve") + suffix;
    menu.Reject = QStringLiteral("Reject") + suffix;
    // A selection gets this entry whatever Manual says; a single frame only when its verdict was
    // set by hand.
    if (onSelection) {
        menu.Auto = QStringLiteral("Back to automatic verdict (") + count + QStringLiteral(")");
    } else if (facts.Manual) {
        menu.Auto = QStringLiteral("Back to automatic verdict");
    }
    return menu;
}

QVariantMap FrameMenu::ToMap() const {
    return {{QStringLiteral("StackSelected"), StackSelected},
            {QStringLiteral("Approve"), Approve},
            {QStringLiteral("Reject"), Reject},
            {QStringLiteral("Auto"), Auto},
            {QStringLiteral("StackAll"), StackAll}};
}

} // namespace halvorn::app
