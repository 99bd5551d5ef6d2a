#include "viewmodels/MainViewModel.h"

#include "viewmodels/menu/MenuModel.h"
#include "viewmodels/menu/RailMenu.h"
#include "viewmodels/rail/RailNode.h"
#include "viewmodels/report/planner/TargetPlan.h"

namespace halvorn::app {

MenuModel* MainViewModel::RailMenuFor(RailNode* node, std::function<void(std::shared_ptr<TargetPlan>)> openPlan,
                                      std::function<void()> openMosaic, std::optional<UtcTime> now) {
    if (m_railMenu != nullptr) {
        m_railMenu->deleteLater();
    }
    if (node == nullptr) {
        return nullptr;
    }
    // The menu's actions find the panels through the view model, which outlives every menu it makes.
    const RailMenu::Needs needs{
        .StackEntries = [this](RailNode& line) { return m_stack->SessionMenu(&line); },
        .ActOnStackEntry = [this](const QVariantMap& entry) { m_stack->Act(entry); },
        .PlanFor = [this, now](const QString& target) { return m_handOffs->PlanFor(target, now); },
        .OpenPlan = std::move(openPlan),
        .ScannedTargetCount = [this] { return RailMenu::TargetsOf(Rail()->Sessions()).size(); },
        .OpenMosaic = std::move(openMosaic)};
    m_railMenu = new MenuModel(RailMenu::Items(*node, needs), this);
    return m_railMenu;
}

} // namespace halvorn::app
