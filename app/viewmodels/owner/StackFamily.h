#pragma once

#include "viewmodels/masters/MastersPanel.h"
#include "viewmodels/owner/PanelContext.h"
#include "viewmodels/rail/RailStacks.h"
#include "viewmodels/saving/SavePanel.h"
#include "viewmodels/scoring/AiScoringPanel.h"
#include "viewmodels/stack/ComparePanel.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackPanel.h"
#include "viewmodels/stack/StackStatsPanel.h"
#include "viewmodels/stack/StacksListPanel.h"
#include "viewmodels/stack/StoredStacks.h"

#include <memory>

namespace halvorn::app {

struct ViewModelStartup;

// The stack card and its run, the stack on screen, the stored stacks and their statistics, comparison and
// list, the rail's stack cards, the masters, the viewer's Save menu and the frame-scoring network.
class StackFamily final {
public:
    explicit StackFamily(const PanelContext& context);
    // Builds the panels and wires them; the owner holds the family first, so that it reaches each panel the
    // moment it exists, as the reactions of the panels built before expect.
    void Build(ViewModelStartup& startup);
    ~StackFamily();

    StackFamily(const StackFamily&) = delete;
    StackFamily& operator=(const StackFamily&) = delete;

    ShownStackPanel* ShownStack() const { return m_shownStack.get(); }
    StackPanel* Stack() const { return m_stack.get(); }
    MastersPanel* Masters() const { return m_masters.get(); }
    StoredStacks* Stored() const { return m_storedStacks.get(); }
    StackStatsPanel* StackStats() const { return m_stackStats.get(); }
    ComparePanel* Compare() const { return m_compare.get(); }
    StacksListPanel* StacksList() const { return m_stacksList.get(); }
    RailStacks* RailStacksList() const { return m_railStacks.get(); }
    SavePanel* Save() const { return m_save.get(); }
    AiScoringPanel* AiScoring() const { return m_aiScoring.get(); }

private:
    PanelContext m_ctx;
    MainViewModel& m_owner;
    std::unique_ptr<ShownStackPanel> m_shownStack;
    std::unique_ptr<StackPanel> m_stack;
    std::unique_ptr<MastersPanel> m_masters;
    std::unique_ptr<StoredStacks> m_storedStacks;
    std::unique_ptr<StackStatsPanel> m_stackStats;
    std::unique_ptr<ComparePanel> m_compare;
    std::unique_ptr<StacksListPanel> m_stacksList;
    std::unique_ptr<RailStacks> m_railStacks;
    std::unique_ptr<SavePanel> m_save;
    std::unique_ptr<AiScoringPanel> m_aiScoring;
};

} // namespace halvorn::app
