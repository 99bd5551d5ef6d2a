#include "viewmodels/menu/RailMenu.h"

#include "viewmodels/menu/MenuBuilder.h"
#include "viewmodels/rail/RailNode.h"
#include "viewmodels/rail/SessionGroup.h"
#include "viewmodels/report/planner/TargetPlan.h"

#include <QPointer>

namespace halvorn::app {
namespace {

// Carries a stack entry out unless the session it names has gone since the menu opened (a rescan rebuilt the
// rail's sessions): the entry would otherwise hand a dead session to the stack card.
std::function<void()> Act(const QVariantMap& entry, const RailMenu::Needs& needs) {
    QObject* named = entry.value(QStringLiteral("Session")).value<QObject*>();
    return [act = needs.ActOnStackEntry, entry, session = QPointer<QObject>(named), named] {
        if (named == nullptr || !session.isNull()) {
            act(entry);
        }
    };
}

void AddStackEntries(MenuBuilder& menu, const QVariantList& entries, const RailMenu::Needs& needs) {
    for (const QVariant& value : entries) {
        const QVariantMap entry = value.toMap();
        const QString what = entry.value(QStringLiteral("What")).toString();
        const QString text = entry.value(QStringLiteral("Text")).toString();
        if (what == QStringLiteral("Separator")) {
            menu.Separator();
        } else if (what == QStringLiteral("Note")) {
            menu.Note(text);
        } else if (what == QStringLiteral("Overflow")) {
            menu.Heading(text);
        } else {
            std::vector<MenuItem::SideButton> sides;
            for (const QVariant& side : entry.value(QStringLiteral("SideButtons")).toList()) {
                const QVariantMap button = side.toMap();
                sides.push_back({.Text = button.value(QStringLiteral("Text")).toString(),
                                 .ToolTip = button.value(QStringLiteral("Tip")).toString(),
                                 .Action = Act(button, needs)});
            }
            menu.Row(text, Act(entry, needs), std::move(sides),
                     {.Hint = entry.value(QStringLiteral("Hint")).toString(),
                      .ToolTip = entry.value(QStringLiteral("Tip")).toString(),
                      .Enabled = entry.value(QStringLiteral("Enabled"), true).toBool()});
        }
    }
}

} // namespace

std::vector<QString> RailMenu::TargetsOf(const RailNode& node) { return TargetsOf(node.Sessions()); }

std::vector<QString> RailMenu::TargetsOf(const std::vector<SessionGroup*>& sessions) {
    std::vector<QString> targets;
    for (const SessionGroup* session : sessions) {
        const QString target = session->Target().trimmed();
        const bool met = std::ranges::any_of(
            targets, [&](const QString& other) { return other.compare(target, Qt::CaseInsensitive) == 0; });
        if (!met) {
            targets.push_back(target);
        }
    }
    return targets;
}

std::vector<MenuItem> RailMenu::Items(RailNode& node, const Needs& needs) {
    MenuBuilder menu;
    menu.Heading(node.Label());
    AddStackEntries(menu, needs.StackEntries(node), needs);
    const std::vector<QString> targets = TargetsOf(node);
    if (targets.size() == 1) {
        menu.Separator();
        if (std::shared_ptr<TargetPlan> plan = needs.PlanFor(targets.front())) {
            menu.Entry(QString::fromUtf8(PlanText), [open = needs.OpenPlan, plan] { open(plan); },
                       {.Hint = QStringLiteral("next night, season"),
                        .ToolTip = QStringLiteral("The next good night for each kind of filter, with the Moon, and how "
                                                  "much of the target's season is left")});
        } else {
            menu.Note(QString::fromLatin1(TargetPlan::MissingHeadersNote));
        }
    }
    if (needs.ScannedTargetCount && needs.ScannedTargetCount() >= 2) {
        menu.Separator();
        menu.Entry(QString::fromUtf8(MosaicText), [open = needs.OpenMosaic] { open(); },
                   {.Hint = QStringLiteral("stitch targets"),
                    .ToolTip = QStringLiteral(
                        "Select multiple targets from your list and stitch them into a wide-field mosaic")});
    }
    return menu.TakeItems();
}

} // namespace halvorn::app
