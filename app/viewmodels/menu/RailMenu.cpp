/*
 * Assembles the right-click menus of the rail: Items for one line, PickedItems for several. Items
 * adds its sections in display order through a MenuBuilder, and the target names from TargetsOf
 * decide which of the later ones appear. The state comes in through the Needs callbacks:
 * OpenWorkflows, ColourKeptBack, ColourSection and ScannedTargetCount may be empty for Items,
 * while the others are called or captured untested. Entry actions capture copies of the callbacks
 * and values they use, so the items don't depend on the Needs object afterwards.
 */
#include "viewmodels/menu/RailMenu.h"

#include "viewmodels/menu/MenuBuilder.h"
#include "viewmodels/records/RailNode.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/report/planner/TargetPlan.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace halvorn::app {
namespace {

// Carries a stack entry out unless the session it names has gone since the menu opened (a rescan rebuilt the
// rail's sessions): the entry would otherwise hand a dead session to the stack card.
std::function<void()> Act(const QVariantMap& entry, const RailMenu::Needs& needs) {
    // Null when the entry names no session; such an entry is carried out unconditionally.
    QObject* named = entry.value(QStringLiteral("Session")).value<QObject*>();
    // The QPointer turns null when the session is destroyed, but it is null as well when there
    // never was one. The raw pointer tells the two cases apart; it is compared with null and never
    // dereferenced, as it may dangle by then.
    return [act = needs.ActOnStackEntry, entry, session = QPointer<QObject>(named), named] {
        if (named == nullptr || !session.isNull()) {
            act(entry);
        }
    };
}

// Translates the stack card's entry maps into menu items, switching on their "What" text. Any
// value other than the three tested, a missing one included, becomes a clickable row.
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
            // Shown as a heading, so it can't be triggered.
            menu.Heading(text);
        } else {
            std::vector<MenuItem::SideButton> sides;
            for (const QVariant& side : entry.value(QStringLiteral("SideButtons")).toList()) {
                const QVariantMap button = side.toMap();
                // Each button acts on its own map, so the check for a vanished session applies to
                // the button's session and not to the row's.
                sides.push_back({.Text = button.value(QStringLiteral("Text")).toString(),
                                 .ToolTip = button.value(QStringLiteral("Tip")).toString(),
                                 .Action = Act(button, needs)});
            }
            // A missing hint or tip becomes an empty string, and a missing "Enabled" counts as
            // true.
            menu.Row(text, Act(entry, needs), std::move(sides),
                     {.Hint = entry.value(QStringLiteral("Hint")).toString(),
                      .ToolTip = entry.value(QStringLiteral("Tip")).toString(),
                      .Enabled = entry.value(QStringLiteral("Enabled"), true).toBool()});
        }
    }
}

// The workflows of the line's target: alone ("Workflows…"), or with one of the scanned targets of a similar name;
// for the panels of one mosaic, the mosaic's. Offered when a colour picture can be made of the line's sessions,
// they hold colour-camera frames, or they are a mosaic's panels; shown disabled with the reason when too few frames
// of a filter keep its colour pictures back. A line without a target name gets none: the window would open the
// selected frame's target instead, which need not be this line's.
void AddWorkflowSection(MenuBuilder& menu, const RailNode& node, const std::vector<QString>& targets,
                        const RailMenu::Needs& needs) {
    // TargetsOf keeps an empty name as a target of its own, so a line whose first session is
    // unnamed stops here, even if later sessions have names.
    if (!needs.OpenWorkflows || targets.empty() || targets.front().isEmpty()) {
        return;
    }
    const bool mosaic = needs.FormsMosaic(targets);
    // Several targets get this section only as panels of one mosaic; two unrelated targets on a
    // line get none.
    if (targets.size() != 1 && !mosaic) {
        return;
    }
    const QString target = targets.front();
    // A mosaic is offered without asking about colour. For a single target the camera frames are
    // looked up only when no colour picture can be made.
    if (!mosaic && !needs.OffersColour(node.Sessions()) && !needs.HasCameraFrames(node.Sessions())) {
        const QString keptBack = needs.ColourKeptBack ? needs.ColourKeptBack(node.Sessions()) : QString();
        if (!keptBack.isEmpty()) {
            menu.Separator();
            // The action is an empty lambda because MenuModel::Trigger refuses disabled entries
            // before reaching it.
            menu.Entry(QString::fromUtf8(RailMenu::WorkflowsText), [] {},
                       {.Hint = QStringLiteral("too few frames"), .ToolTip = keptBack, .Enabled = false});
        }
        return;
    }
    menu.Separator();
    // The empty braces make a disengaged optional, meaning that no targets are joined and the
    // window opens for this one alone.
    menu.Entry(QString::fromUtf8(RailMenu::WorkflowsText), [open = needs.OpenWorkflows, target] { open(target, {}); },
               {.Hint = mosaic ? QStringLiteral("stack, stitch & combine mosaic") : QStringLiteral("process step by step"),
                .ToolTip = QStringLiteral("For example Mosaic SHO / LRGB, RGB with Ha, narrowband with the RGB stars, "
                                          "or a color camera's picture, as steps you can see, set and run one by one")});
    // Joining similar names is offered for a single target, not for a mosaic, whose panels already
    // belong together.
    if (mosaic) {
        return;
    }
    const std::vector<QString> others = needs.TargetsToJoin(target);
    // The offers keep the callback's order: of seven similar targets the first five are shown.
    for (std::size_t i = 0; i < std::min(others.size(), RailMenu::JoinOffers); ++i) {
        const QString& other = others[i];
        // The line's own target is passed both as the window's target and as the first of the
        // joined list.
        menu.Entry(QStringLiteral("Workflows with ") + other + QStringLiteral("…"),
                   [open = needs.OpenWorkflows, target, other] { open(target, std::vector<QString>{target, other}); },
                   {.Hint = QStringLiteral("frames of both targets together"),
                    .ToolTip = QStringLiteral("Process ") + target + QStringLiteral(" and ") + other +
                               QStringLiteral(" as one target: the frames of both are stacked together")});
    }
}

// The named targets of the picked lines, told apart ignoring case and ordered by name ignoring case.
std::vector<QString> PickedTargets(const std::vector<RailNode*>& picked) {
    // The sessions of all lines are gathered before the names are compared, so a target that
    // appears on two picked lines counts once.
    std::vector<SessionGroup*> sessions;
    for (const RailNode* node : picked) {
        sessions.insert(sessions.end(), node->Sessions().begin(), node->Sessions().end());
    }
    std::vector<QString> targets = RailMenu::TargetsOf(sessions);
    // Unlike TargetsOf, this drops unnamed targets, so they count neither towards the two that
    // PickedItems requires nor in its texts.
    std::erase_if(targets, [](const QString& target) { return target.isEmpty(); });
    std::ranges::stable_sort(targets, [](const QString& left, const QString& right) {
        return left.compare(right, Qt::CaseInsensitive) < 0;
    });
    return targets;
}

} // namespace

std::vector<QString> RailMenu::TargetsOf(const RailNode& node) { return TargetsOf(node.Sessions()); }

std::vector<QString> RailMenu::TargetsOf(const std::vector<SessionGroup*>& sessions) {
    std::vector<QString> targets;
    for (const SessionGroup* session : sessions) {
        const QString target = session->Target().trimmed();
        // The first spelling met is the one kept: "M 31", "m 31 " and "M 33" give "M 31" and "M
        // 33".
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
    if (needs.ColourSection) {
        needs.ColourSection(menu, node.Sessions());
    }
    const std::vector<QString> targets = TargetsOf(node);
    AddWorkflowSection(menu, node, targets, needs);
    // The sections from here on each start with a separator whether or not something precedes
    // them; TakeItems removes the surplus.
    if (targets.size() == 1) {
        menu.Separator();
        // A null plan leads to the note instead of an entry. Otherwise the action shares
        // ownership, so the plan lives at least as long as the menu item.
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

std::vector<MenuItem> RailMenu::PickedItems(const std::vector<RailNode*>& picked, const Needs& needs) {
    MenuBuilder menu;
    menu.Heading(QString::number(picked.size()) + QStringLiteral(" lines picked"));
    const std::vector<QString> targets = PickedTargets(picked);
    // Lines of "M 31" and "m 31" reduce to one target and get the note, however many lines were
    // picked.
    if (targets.size() < 2) {
        menu.Note(QStringLiteral("The picked lines are of one target. Pick lines of two or more targets (Ctrl or Shift "
                                 "click) to process them as one."));
        return menu.TakeItems();
    }
    const QStringList names(targets.begin(), targets.end());
    // The window's target is the first by name, which need not be that of the right-clicked line.
    // OpenWorkflows is captured without a test here, so the caller must set it.
    menu.Entry(QStringLiteral("Workflows with %1 targets together…").arg(targets.size()),
               [open = needs.OpenWorkflows, targets] { open(targets.front(), targets); },
               {.Hint = QStringLiteral("frames of all picked targets together"),
                .ToolTip = QStringLiteral("Process ") + names.join(QStringLiteral(", ")) +
                           QStringLiteral(" as one target: the frames of all of them are stacked together")});
    // Repeats the names as a visible note, since the entry itself shows just their number.
    menu.Note(names.join(QStringLiteral(" · ")));
    return menu.TakeItems();
}

} // namespace halvorn::app
