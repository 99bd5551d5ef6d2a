/*
 * Builds the menu of a rail node: the panel's needs and the caller's openers go into one
 * RailMenu::Needs, and RailMenu makes the items from it, for the node alone or for all picked
 * nodes together. The panel keeps the latest menu in m_railMenu, and each call retires the one
 * before it first.
 */
#include "viewmodels/rail/RailPanel.h"

#include "viewmodels/menu/MenuModel.h"
#include "viewmodels/menu/RailMenu.h"
#include "viewmodels/report/planner/TargetPlan.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace halvorn::app {

MenuModel* RailPanel::RailMenuFor(RailNode* node, const std::vector<RailNode*>& picked, RailMenuOpeners open,
                                  std::optional<UtcTime> now) {
    if (m_railMenu != nullptr) {
        // The deletion waits for the event loop, so a menu whose action is still running is not
        // destroyed under it.
        m_railMenu->deleteLater();
    }
    if (node == nullptr) {
        return nullptr;
    }
    // Without a window to open there is no workflows section.
    std::function<void(const QString&, const std::optional<std::vector<QString>>&)> openWorkflows;
    if (open.Workflows) {
        // The joined targets are set before the workflows open for the target, so they are in
        // place by then.
        openWorkflows = [join = m_needs.SetJoinedTargets, workflows = std::move(open.Workflows)](
                            const QString& target, const std::optional<std::vector<QString>>& joined) {
            join(joined);
            workflows(target);
        };
    }
    // The menu's actions reach the other panels through the needs, which outlive every menu made here.
    const RailMenu::Needs needs{
        .StackEntries = m_needs.StackEntries,
        .ActOnStackEntry = m_needs.ActOnStackEntry,
        .PlanFor = [plan = m_needs.PlanFor, now](const QString& target) { return plan(target, now); },
        .OpenPlan = std::move(open.Plan),
        .ScannedTargetCount = [this] { return RailMenu::TargetsOf(Sessions()).size(); },
        .OpenMosaic = std::move(open.Mosaic),
        .OffersColour = m_needs.OffersColour,
        .HasCameraFrames = m_needs.HasCameraFrames,
        .ColourKeptBack = m_needs.ColourKeptBack,
        .FormsMosaic = m_needs.FormsMosaic,
        .ColourSection = m_needs.ColourSection,
        .TargetsToJoin = m_needs.TargetsToJoin,
        .OpenWorkflows = std::move(openWorkflows)};
    // The picked nodes count only when the menu's node is one of them. With A and B picked, a menu
    // on A serves both, while a menu on C serves C alone.
    const bool onePicked = picked.size() >= 2 && std::ranges::find(picked, node) != picked.end();
    m_railMenu = new MenuModel(onePicked ? RailMenu::PickedItems(picked, needs) : RailMenu::Items(*node, needs), this);
    return m_railMenu;
}

} // namespace halvorn::app
