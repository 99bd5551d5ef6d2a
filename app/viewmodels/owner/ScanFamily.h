#pragma once

#include "viewmodels/frames/FramesPanel.h"
#include "viewmodels/move/MovePanel.h"
#include "viewmodels/notices/NoticesPanel.h"
#include "viewmodels/owner/PanelContext.h"
#include "viewmodels/rail/RailPanel.h"
#include "viewmodels/report/ReportPanel.h"
#include "viewmodels/scan/ScanPanel.h"
#include "viewmodels/scan/ScanRunner.h"
#include "viewmodels/summary/SummaryPanel.h"

#include <memory>

namespace halvorn::app {

struct ViewModelStartup;

// The scan card and its runs, the frame list they fill, the rail over it, and what reads the list: the move
// panel, the Summary view, the night report and the notices. Their reactions to one another are wired here.
class ScanFamily final {
public:
    explicit ScanFamily(const PanelContext& context);
    // Builds the panels and wires them; the owner holds the family first, so that it reaches each panel the
    // moment it exists, as the reactions of the panels built before expect.
    void Build(ViewModelStartup& startup);
    ~ScanFamily();

    ScanFamily(const ScanFamily&) = delete;
    ScanFamily& operator=(const ScanFamily&) = delete;

    FramesPanel* Frames() const { return m_frames.get(); }
    RailPanel* Rail() const { return m_railPanel.get(); }
    ScanPanel* Scan() const { return m_scan.get(); }
    MovePanel* Move() const { return m_move.get(); }
    SummaryPanel* Summary() const { return m_summary.get(); }
    ReportPanel* Report() const { return m_report.get(); }
    NoticesPanel* Notices() const { return m_notices.get(); }
    // The scan card's runs and verdict passes.
    ScanRunner& ScanRuns() const { return *m_scanRuns; }

private:
    // What the scan runs ask of the list, the status line and the notices.
    ScanWiring MakeScanWiring();
    // The notices that look at the whole list: folders of several optical setups, frames not fully checked.
    void UpdateListNotices();

    PanelContext m_ctx;
    MainViewModel& m_owner;
    // Destroyed from the bottom up: the runs, the list's readers, the list, the scan card, the rail, the move panel.
    std::unique_ptr<NoticesPanel> m_notices;
    std::unique_ptr<MovePanel> m_move;
    std::unique_ptr<RailPanel> m_railPanel;
    std::unique_ptr<ScanPanel> m_scan;
    std::unique_ptr<FramesPanel> m_frames;
    std::unique_ptr<SummaryPanel> m_summary;
    std::unique_ptr<ReportPanel> m_report;
    std::unique_ptr<ScanRunner> m_scanRuns; // last: its runs report to the panels above
};

} // namespace halvorn::app
