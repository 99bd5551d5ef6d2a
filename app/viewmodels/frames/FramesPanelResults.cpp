#include "viewmodels/frames/FramesPanel.h"

#include "viewmodels/PropertyRule.h"
#include "viewmodels/scan/ScanReport.h"

#include <algorithm>

namespace halvorn::app {
namespace {

constexpr const char* BadVerdict = "bad";

} // namespace

void FramesPanel::SetHasResults(bool on) {
    if (Assign(m_hasResults, on)) {
        emit HasResultsChanged();
    }
}

void FramesPanel::SetIsDirty(bool on) {
    if (Assign(m_isDirty, on)) {
        emit IsDirtyChanged();
    }
}

std::vector<std::string> FramesPanel::RowPaths() const {
    std::vector<std::string> paths;
    paths.reserve(m_allRows.size());
    for (const FrameRow* row : m_allRows) {
        paths.push_back(row->Result().Path);
    }
    return paths;
}

const FrameResult* FramesPanel::RecordOf(const std::string& path) const {
    const FrameRow* row = RowOf(QString::fromStdString(path));
    return row != nullptr ? &row->Result() : nullptr;
}

ScanTally FramesPanel::Tally() const {
    ScanTally tally{.Rows = m_allRows.size(), .Good = m_goodCount, .Bad = m_badCount};
    for (const FrameRow* row : m_allRows) {
        const auto& result = row->Result();
        const bool light = result.IsLightFrame();
        tally.Readable += light && !result.Error ? 1 : 0;
        tally.Unreadable += result.Error ? 1 : 0;
        tally.WithoutMetrics += light && !result.Error && !result.Measured ? 1 : 0;
    }
    return tally;
}

void FramesPanel::Recount() {
    Count(m_allRows);
    emit Recounted();
}

void FramesPanel::AddScannedRows(std::vector<FrameResult> records) {
    InsertRows(std::move(records));
    UpdateListCommon();
    Recount();
    SetHasResults(true);
    const std::size_t shown = static_cast<std::size_t>(m_rows->Count());
    SetResultSummary(shown == m_allRows.size()
                         ? QString::number(shown) + ScanReport::Plural(shown, " frame", " frames")
                         : QString("%1 of %2 shown").arg(shown).arg(m_allRows.size()));
}

void FramesPanel::InsertStoredRows(std::vector<FrameResult> records) {
    for (auto& record : records) {
        InsertRow(std::move(record));
    }
}

FrameRow* FramesPanel::ShowPictures(std::vector<FrameResult> results) {
    FrameRow* first = nullptr;
    for (auto& result : results) {
        FrameRow* row = InsertRow(std::move(result));
        first = first == nullptr ? row : first;
    }
    Recount();
    SetHasResults(!m_allRows.empty());
    ApplyFilter();
    const auto count = static_cast<qsizetype>(m_allRows.size());
    SetResultSummary(QString::number(count) + (count == 1 ? " picture" : " pictures"));
    return first;
}

void FramesPanel::RemoveRows(const std::set<std::string>& paths) {
    const std::vector<FrameRow*> removed = DetachRows(paths);
    if (removed.empty()) {
        return;
    }
    emit RowsLeaving(removed);
    for (FrameRow* row : removed) {
        delete row;
    }
    Recount();
}

void FramesPanel::DropMovedRows(const std::set<std::string>& paths) {
    const bool selectionGone = m_selectedRow != nullptr && paths.contains(m_selectedRow->Result().Path);
    RemoveRows(paths);
    ApplyFilter();
    SetHasResults(!m_allRows.empty());
    if (selectionGone) {
        const auto& shown = m_rows->Items();
        SetSelectedRow(shown.empty() ? nullptr : shown.front());
    }
}

void FramesPanel::SelectFirstRejectedOrFirst() {
    if (m_selectedRow != nullptr) {
        return;
    }
    const auto& shown = m_rows->Items();
    const auto rejected = std::find_if(shown.begin(), shown.end(), [](const FrameRow* row) {
        return row->Result().Verdict == BadVerdict && !row->Result().Error;
    });
    SetSelectedRow(rejected != shown.end() ? *rejected : shown.empty() ? nullptr : shown.front());
}

} // namespace halvorn::app
