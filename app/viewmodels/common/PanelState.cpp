/*
 * Stores what other panels read and signals a change only when a reader would see a different
 * value. The selection, viewer and moving setters compare with the old value directly. Those for
 * stacking share SetStackFlag, which looks at the joined state instead.
 */
#include "viewmodels/common/PanelState.h"

#include "viewmodels/common/FrameRow.h"

#include <utility>

namespace halvorn::app {

PanelState::PanelState(QObject* parent) : QObject(parent) {}

SessionGroup* PanelState::SelectedSession() const {
    return m_selectedRow != nullptr ? m_selectedRow->Session() : nullptr;
}

void PanelState::SetSelectedRow(FrameRow* row) {
    if (std::exchange(m_selectedRow, row) != row) {
        emit SelectionChanged();
    }
}

void PanelState::SetSelectedRows(std::vector<FrameRow*> rows) {
    if (rows != m_selectedRows) {
        m_selectedRows = std::move(rows);
        emit SelectionChanged();
    }
}

void PanelState::SetViewerMode(bool on) {
    if (std::exchange(m_viewerMode, on) != on) {
        emit ViewerModeChanged();
    }
}

// ScanBusy is read before either flag is written. A step from (true, false) to (false, true) stays
// busy but still signals, since the run flag changed; (true, false) to (true, true) stays silent.
void PanelState::SetScanRunning(bool running, bool rejudging) {
    const bool wasBusy = ScanBusy();
    const bool wasRunning = std::exchange(m_scanRunning, running);
    m_scanRejudging = rejudging;
    if (wasRunning != running || wasBusy != ScanBusy()) {
        emit ScanRunningChanged();
    }
}

void PanelState::SetFramesMoving(bool on) {
    if (std::exchange(m_framesMoving, on) != on) {
        emit FramesMovingChanged();
    }
}

void PanelState::SetStackCardRunning(bool on) {
    if (m_stackCardRunning != on) {
        SetStackFlag(m_stackCardRunning, on);
        emit StackCardRunningChanged();
    }
}

void PanelState::SetColourRunning(bool on) {
    SetStackFlag(m_colourRunning, on);
}

void PanelState::SetFilterStacksRunning(bool on) {
    SetStackFlag(m_filterStacksRunning, on);
}

// The flag must be one that AnyStackRunning reads. If colour starts while the card runs, the
// joined state stays true and nothing is emitted.
void PanelState::SetStackFlag(bool& flag, bool on) {
    const bool wasRunning = AnyStackRunning();
    flag = on;
    if (wasRunning != AnyStackRunning()) {
        emit AnyStackRunningChanged();
    }
}

} // namespace halvorn::app
