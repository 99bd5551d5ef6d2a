#pragma once

#include <QObject>

#include <vector>

namespace halvorn::app {

class FrameRow;
class SessionGroup;

// What several panels of the main window read: the frame list's selection and viewer mode, whether a scan runs,
// and what stacks. Built before the panels and handed to each family by reference; a reader holds it as const.
// Each value has one writer, the panel that owns it (named at its setter), which sets it before it tells its own
// listeners, so a reaction to that panel's signal already reads the new value here.
class PanelState : public QObject {
    Q_OBJECT

public:
    explicit PanelState(QObject* parent = nullptr);

    // The frame list's current row (none: nothing selected) and every selected row (the current one among them
    // when several are picked).
    FrameRow* SelectedRow() const { return m_selectedRow; }
    const std::vector<FrameRow*>& SelectedRows() const { return m_selectedRows; }
    bool HasSelection() const { return m_selectedRow != nullptr; }
    // The current row's session, as the row has it now (none without a selection or before the rows are grouped).
    SessionGroup* SelectedSession() const;
    // The list shows the viewer's strip instead of the table.
    bool ViewerMode() const { return m_viewerMode; }

    // A scan lists or measures the folders; busy also while a pass judges the frames again.
    bool ScanRunning() const { return m_scanRunning; }
    bool ScanBusy() const { return m_scanRunning || m_scanRejudging; }
    // Frames are moved to their verdicts' folders.
    bool FramesMoving() const { return m_framesMoving; }

    // The stack card's own run (what the card, its masters, stored stacks and comparison wait for).
    bool StackCardRunning() const { return m_stackCardRunning; }
    // Any stack being made: the card's run, a colour picture's stacks or the filter stacks of a hand-off (what
    // the scan, the frame menu, Edit… and the busy checks wait for).
    bool AnyStackRunning() const { return m_stackCardRunning || m_colourRunning || m_filterStacksRunning; }

    // Written by the frame list.
    void SetSelectedRow(FrameRow* row);
    void SetSelectedRows(std::vector<FrameRow*> rows);
    void SetViewerMode(bool on);
    // Written by the scan card.
    void SetScanRunning(bool running, bool rejudging);
    // Written by the move panel.
    void SetFramesMoving(bool on);
    // Written by the stack card.
    void SetStackCardRunning(bool on);
    // Written by the colour pictures' panel.
    void SetColourRunning(bool on);
    // Written by the hand-offs' filter stacks.
    void SetFilterStacksRunning(bool on);

signals:
    void SelectionChanged();
    void ViewerModeChanged();
    void ScanRunningChanged();
    void FramesMovingChanged();
    void StackCardRunningChanged();
    void AnyStackRunningChanged();

private:
    // Sets one of the flags AnyStackRunning joins and says what changed.
    void SetStackFlag(bool& flag, bool on);

    FrameRow* m_selectedRow = nullptr;
    std::vector<FrameRow*> m_selectedRows;
    bool m_viewerMode = false;
    bool m_scanRunning = false;
    bool m_scanRejudging = false;
    bool m_framesMoving = false;
    bool m_stackCardRunning = false;
    bool m_colourRunning = false;
    bool m_filterStacksRunning = false;
};

} // namespace halvorn::app
