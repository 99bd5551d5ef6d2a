#include "viewmodels/rail/RailPanel.h"

#include "viewmodels/menu/MenuModel.h"
#include "viewmodels/menu/RailMenu.h"
#include "viewmodels/report/planner/TargetPlan.h"

#include <utility>

namespace halvorn::app {

MenuModel* RailPanel::RailMenuFor(RailNode* node, std::function<void(std::shared_ptr<TargetPlan>)> openPlan,
                                  std::function<void()> openMosaic, std::optional<UtcTime> now) {
    if (m_railMenu != nullptr) {
        m_railMenu->deleteLater();
    }
    if (node == nullptr) {
        return nullptr;
    }
    // The menu's actions reach the other panels through the needs, which outlive every menu made here.
    const RailMenu::Needs needs{
        .StackEntries = m_needs.StackEntries,
        .ActOnStackEntry = m_needs.ActOnStackEntry,
        .PlanFor = [plan = m_needs.PlanFor, now](const QString& target) { return plan(target, now); },
        .OpenPlan = std::move(openPlan),
        .ScannedTargetCount = [this] { return RailMenu::TargetsOf(Sessions()).size(); },
        .OpenMosaic = std::move(openMosaic)};
    m_railMenu = new MenuModel(RailMenu::Items(*node, needs), this);
    return m_railMenu;
}

} // namespace halvorn::app
