#include "window/FrameMenu.h"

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

QVariantMap FrameMenu::ToMap() const {
    return {{QStringLiteral("StackSelected"), StackSelected},
            {QStringLiteral("Approve"), Approve},
            {QStringLiteral("Reject"), Reject},
            {QStringLiteral("Auto"), Auto},
            {QStringLiteral("StackAll"), StackAll}};
}

} // namespace halvorn::app
