/*
 * Builds the menu for a rail node and hands it the callbacks through which its actions reach the
 * rest of the view model. Each callback forwards to the stack, the hand-offs or the colour panel,
 * to the rail's sessions, or to an opener supplied by the caller. Lists of target names are
 * converted on the way, because the menu works with QString and those hand-off calls with
 * std::string.
 */
#include "viewmodels/MainViewModel.h"

#include "viewmodels/menu/MenuModel.h"
#include "viewmodels/menu/RailMenu.h"
#include "viewmodels/rail/RailNode.h"
#include "viewmodels/colour/ColourPanel.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/report/planner/TargetPlan.h"

#include <algorithm>

namespace halvorn::app {

// The openers come by value so that they can be moved into the menu's callbacks. The time is
// captured as passed, so each plan asked for through one menu is made for the same moment.
MenuModel* MainViewModel::RailMenuFor(RailNode* node, const std::vector<RailNode*>& picked, RailMenuOpeners open,
                                      std::optional<UtcTime> now) {
    if (m_railMenu != nullptr) {
        m_railMenu->deleteLater();
    }
    if (node == nullptr) {
        return nullptr;
    }
    const auto toStd = [](const std::vector<QString>& names) {
        std::vector<std::string> out;
        for (const QString& name : names) {
            out.push_back(name.toStdString());
        }
        return out;
    };
    // The menu's actions find the panels through the view model, which outlives every menu it makes.
    const RailMenu::Needs needs{
        .StackEntries = [this](RailNode& line) { return m_stack->SessionMenu(&line); },
        .ActOnStackEntry = [this](const QVariantMap& entry) { m_stack->Act(entry); },
        .PlanFor = [this, now](const QString& target) { return m_handOffs->PlanFor(target, now); },
        .OpenPlan = std::move(open.Plan),
        .ScannedTargetCount = [this] { return RailMenu::TargetsOf(Rail()->Sessions()).size(); },
        .OpenMosaic = std::move(open.Mosaic),
        .OffersColour = [this](const std::vector<SessionGroup*>& sessions) {
            return !m_colour->ColourOptionsOf(sessions).empty();
        },
        .HasCameraFrames = [this](const std::vector<SessionGroup*>& sessions) {
            return m_handOffs->HasCameraFrames(sessions);
        },
        .FormsMosaic = [this, toStd](const std::vector<QString>& targets) {
            return m_handOffs->FormsMosaic(toStd(targets));
        },
        .TargetsToJoin = [this](const QString& target) {
            std::vector<QString> names;
            for (const std::string& name : m_handOffs->TargetsToJoin(target.toStdString())) {
                names.push_back(QString::fromStdString(name));
            }
            return names;
        },
        .OpenWorkflows = [this, toStd, openWorkflows = std::move(open.Workflows)](
                             const QString& target, const std::optional<std::vector<QString>>& joined) {
            // The joined targets are set before the workflows open, so they are in place when the
            // opener runs. Without a join the call is still made, with nullopt, which is distinct
            // from passing an empty list.
            m_handOffs->SetJoinedTargets(joined ? std::optional(toStd(*joined)) : std::nullopt);
            openWorkflows(target);
        }};
    // The picked nodes count only when the clicked node is one of at least two. With A and B
    // picked, a click on A gives the menu for both, while a click on C gives C's own menu.
    const bool onePicked = picked.size() >= 2 && std::ranges::find(picked, node) != picked.end();
    m_railMenu = new MenuModel(onePicked ? RailMenu::PickedItems(picked, needs) : RailMenu::Items(*node, needs), this);
    return m_railMenu;
}

} // namespace halvorn::app
