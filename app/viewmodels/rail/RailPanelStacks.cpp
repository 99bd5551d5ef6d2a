// The rail's stacks: the stacks list of the stacks layout and the stack marks on the lines.
#include "viewmodels/rail/RailPanel.h"

#include "viewmodels/rail/RailStackNotes.h"
#include "viewmodels/rail/RailStacks.h"
#include "viewmodels/stack/RecentStackCards.h"

namespace halvorn::app {

void RailPanel::ListStacksWith(RailStacks& stacks) {
    m_stacks = &stacks;
    // The list follows every key of the search (it is one filter over cards already read).
    connect(this, &RailPanel::RailSearchChanged, m_stacks, [this] { m_stacks->SetSearch(m_search); });
    m_stacks->SetSearch(m_search);
    connect(m_stacks, &RailStacks::CardsChanged, this, [this] {
        if (m_railShowsStacks) {
            emit RailHintChanged();
        }
    });
    connect(m_stacks, &RailStacks::ExistingChanged, this, &RailPanel::RefreshRailStacks);
    RefreshRailStacks();
}

void RailPanel::RefreshRailStacks() {
    if (m_stacks == nullptr) {
        return;
    }
    const int kept = RecentStackCards::KeptCount(m_settings.Settings().KeptRecentStacks);
    for (RailNode* node : m_rail->AllNodes()) {
        const RailStackNotes::Mark mark = RailStackNotes::For(node->Sessions(), m_stacks->Existing(), kept);
        node->SetStackMark(mark.Note, mark.Opacity.value_or(node->StackOpacity()));
    }
}

} // namespace halvorn::app
