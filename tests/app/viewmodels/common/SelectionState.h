#pragma once

#include "measure/FrameResult.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/common/PanelState.h"

#include <memory>

namespace halvorn::testing {

// The shared panel state for a panel tested alone: the selection is a stand-in row of whichever session the test
// chooses (none: nothing selected), and the runs are set as their writers would set them.
class SelectionState {
public:
    explicit SelectionState(const app::NightVision& night) : m_look(night) {}

    app::PanelState& State() { return m_state; }
    void Select(app::SessionGroup* session) {
        m_row.SetSession(session);
        m_state.SetSelectedRow(session != nullptr ? &m_row : nullptr);
    }
    app::SessionGroup* Selected() const { return m_state.SelectedSession(); }

private:
    app::PanelState m_state;
    app::FrameRowLook m_look;
    app::FrameRow m_row{std::make_shared<FrameResult>(), m_look};
};

} // namespace halvorn::testing
