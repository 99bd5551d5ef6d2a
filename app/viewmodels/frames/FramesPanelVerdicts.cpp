#include "viewmodels/frames/FramesPanel.h"

#include "viewmodels/common/PanelState.h"

#include "workflow/NightGrading.h"

#include <algorithm>

namespace halvorn::app {
namespace {

constexpr const char* GoodVerdict = "good";
constexpr const char* BadVerdict = "bad";

} // namespace

GradingSnapshot FramesPanel::GradingCopies(const std::set<std::string>& sessions) const {
    GradingSnapshot snapshot{.RecordsLock = m_recordsLock, .History = m_needs.Verdicts.History()};
    for (const FrameRow* row : LightRows()) {
        if (!sessions.empty()) {
            snapshot.RowPaths.insert(row->Result().Path);
            if (!sessions.contains(row->SessionKey())) {
                // A frame of another session is graded as it stands: it only serves as a reference.
                const FrameResult& record = row->Result();
                if (record.Measured && record.NStars > 0) {
                    snapshot.References.push_back(&record);
                }
                continue;
            }
        }
        // Copied where the pass runs; one session key everywhere: the target the row shows.
        snapshot.ToCopy.push_back({.Record = row->SharedResult(), .Object = row->TargetName().toStdString()});
        snapshot.Sources.push_back(row->Result().InstanceStamp());
    }
    return snapshot;
}

void FramesPanel::ShowVerdicts(const GradingSnapshot& graded) {
    for (std::size_t i = 0; i < graded.Copies.size(); ++i) {
        const FrameResult& result = graded.Copies[i];
        FrameRow* row = RowOf(QString::fromStdString(result.Path));
        // A row made again since the snapshot (its frame read once more) keeps its own, newer record.
        if (row == nullptr || row->Result().InstanceStamp() != graded.Sources[i]) {
            continue;
        }
        {
            // A pass on the pool may be copying the records now.
            const std::unique_lock hold(*m_recordsLock);
            NightGrading::CopyOutcome(result, *row->SharedResult());
            ApplyManualVerdict(*row);
        }
        row->Refresh();
    }
    emit VerdictsShown();
    UpdateSelectedReasons();
}

RecordCopies FramesPanel::LightRecordCopies() const {
    RecordCopies copies;
    for (const FrameRow* row : LightRows()) {
        copies.Copies.push_back(row->Result());
        copies.Sources.push_back(row->Result().InstanceStamp());
    }
    return copies;
}

int FramesPanel::ApplyPlates(const RecordCopies& solved) {
    int applied = 0;
    for (std::size_t i = 0; i < solved.Copies.size(); ++i) {
        const FrameResult& result = solved.Copies[i];
        FrameRow* row = RowOf(QString::fromStdString(result.Path));
        if (row == nullptr || row->Result().InstanceStamp() != solved.Sources[i]) {
            continue;
        }
        {
            // A pass on the pool may be copying the records now.
            const std::unique_lock hold(*m_recordsLock);
            FrameResult& record = *row->SharedResult();
            record.Plate = result.Plate;
            record.PlateVersion = result.PlateVersion;
        }
        applied += result.Plate ? 1 : 0;
        row->Refresh();
    }
    return applied;
}

void FramesPanel::RefreshVerdicts() {
    if (m_allRows.empty()) {
        return;
    }
    GradingSnapshot snapshot = GradingCopies();
    snapshot.Grade(m_needs.Grading(), m_needs.Culture);
    ShowVerdicts(snapshot);
    m_needs.Verdicts.GradedNow();
    ApplyFilter();
}

void FramesPanel::SetManualVerdict(FrameRow* row, const QString& verdict) {
    if (row == nullptr) {
        return;
    }
    // The whole selection when the row is part of it, else the row alone; only light frames that could be read.
    std::vector<FrameRow*> rows{row};
    if (m_selectedRows.size() > 1 && std::ranges::find(m_selectedRows, row) != m_selectedRows.end()) {
        rows = m_selectedRows;
    }
    std::erase_if(rows, [this](const FrameRow* candidate) {
        return std::ranges::find(m_allRows, candidate) == m_allRows.end() || !candidate->IsJudgeable();
    });
    if (rows.empty()) {
        return;
    }
    std::set<std::string> sessions;
    for (const FrameRow* changed : rows) {
        RememberVerdict(changed->Result().Path, verdict.toStdString());
        sessions.insert(changed->SessionKey());
    }
    if (m_needs.SharedState != nullptr && m_needs.SharedState->ScanRunning()) {
        m_needs.Verdicts.GradeSoon();
    } else {
        // Graded now, on the UI thread: a frame kept or rejected by hand changes its session's statistics, so its
        // whole session is graded again; the other sessions only serve as references.
        GradingSnapshot snapshot = GradingCopies(sessions);
        snapshot.Grade(m_needs.Grading(), m_needs.Culture);
        ShowVerdicts(snapshot);
        m_needs.Verdicts.GradedNow();
        ApplyFilter();
    }
    m_needs.Verdicts.Status((rows.size() == 1 ? rows.front()->ShortName() : QString::number(rows.size()) + " frames") +
                                (verdict == GoodVerdict  ? " approved by you."
                                 : verdict == BadVerdict ? " rejected by you."
                                                         : " back to the automatic verdict."),
                            false);
}

void FramesPanel::ApproveFrame() {
    SetManualVerdict(m_selectedRow, GoodVerdict);
}

void FramesPanel::RejectFrame() {
    SetManualVerdict(m_selectedRow, BadVerdict);
}

void FramesPanel::ClearFrameVerdict() {
    SetManualVerdict(m_selectedRow, {});
}

Command* FramesPanel::ApproveFrameCommand() {
    return m_commands.Get("ApproveFrame", [this](const QVariant&) { ApproveFrame(); });
}

Command* FramesPanel::RejectFrameCommand() {
    return m_commands.Get("RejectFrame", [this](const QVariant&) { RejectFrame(); });
}

Command* FramesPanel::ClearFrameVerdictCommand() {
    return m_commands.Get("ClearFrameVerdict", [this](const QVariant&) { ClearFrameVerdict(); });
}

} // namespace halvorn::app
