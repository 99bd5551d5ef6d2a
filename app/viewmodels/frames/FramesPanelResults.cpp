/*
 * Takes batches of frame results into the panel's row list and keeps the counts, summary text,
 * filter and selection in step with them. Rows enter through InsertRow or InsertRows and leave
 * through RemoveRows or ReplaceMeasuredRows, which delete them only after RowsLeaving has been
 * emitted. The methods share m_allRows, the full list, and m_rows, the part of it on show.
 * Replaced rows are also graded again on copies, and those verdicts are applied only if the
 * results generation is still the same.
 */
#include "viewmodels/frames/FramesPanel.h"

#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/scan/ScanReport.h"

#include <algorithm>
#include <iterator>
#include <memory>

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

// The pointer leads into the row's own record, so it must not be kept past a removal or
// replacement of that row. An unknown path gives null.
const FrameResult* FramesPanel::RecordOf(const std::string& path) const {
    const FrameRow* row = RowOf(QString::fromStdString(path));
    return row != nullptr ? &row->Result() : nullptr;
}

// Readable counts light frames without an error, while Unreadable counts errors on rows of either
// kind. WithoutMetrics is a subset of Readable: 10 light rows with 2 errors and 3 unmeasured among
// the rest give Readable 8, Unreadable 2, WithoutMetrics 3.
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
    // Read after UpdateListCommon, so the summary matches the list as it now stands: 12 rows on
    // show out of 40 read "12 of 40 shown", while equal numbers give the plain frame count.
    const std::size_t shown = static_cast<std::size_t>(m_rows->Count());
    SetResultSummary(shown == m_allRows.size()
                         ? QString::number(shown) + ScanReport::Plural(shown, " frame", " frames")
                         : QString("%1 of %2 shown").arg(shown).arg(m_allRows.size()));
}

// Only inserts: counts, filter, summary and HasResults are left as they were, so the caller has to
// bring them up to date.
void FramesPanel::InsertStoredRows(std::vector<FrameResult> records) {
    for (auto& record : records) {
        InsertRow(std::move(record));
    }
}

// Returns the row of the first result in the order given, not the first in the list, and null for
// an empty batch. The summary counts the whole list, including rows that were there before.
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
    // The rows are already out of the list but still alive here, so receivers can let go of their
    // pointers before the delete below.
    emit RowsLeaving(removed);
    for (FrameRow* row : removed) {
        delete row;
    }
    Recount();
}

// Swaps the row in the full list, the shown list and the selection. The old row must be in
// m_allRows, because the search result is dereferenced directly; it may be missing from the shown
// list. It is not deleted here, that stays with the caller.
void FramesPanel::PutInPlace(FrameRow* old, FrameRow* made) {
    made->SetSession(old->Session());
    *std::ranges::find(m_allRows, old) = made; // the same path: the same place in path order
    const auto& shown = m_rows->Items();
    if (const auto at = std::ranges::find(shown, old); at != shown.end()) {
        m_rows->Replace(static_cast<int>(at - shown.begin()), made);
    }
    std::ranges::replace(m_selectedRows, old, made);
    PublishSelection();
    if (m_selectedRow == old) {
        // Straight from the old row to the new one: the window never sees the list without a selection.
        SetSelectedRow(made);
    }
}

int FramesPanel::ReplaceMeasuredRows(std::vector<FrameResult> results, const std::string& focusPath,
                                     const std::vector<std::string>& chosenPaths) {
    std::vector<FrameRow*> replaced;
    for (FrameResult& result : results) {
        FrameRow* old = RowOf(QString::fromStdString(result.Path));
        if (old == nullptr) {
            continue; // measured and stored all the same, but its row went meanwhile
        }
        // A new row with a record of its own: the old record may still be read by a preview on the pool.
        PutInPlace(old, MakeRow(std::move(result)));
        replaced.push_back(old);
    }
    if (replaced.empty()) {
        return 0;
    }
    // The sheet is rebuilt and RowsLeaving sent while the old rows still exist; deleting them
    // earlier would leave dangling pointers with whoever still holds them.
    RebuildSheetNow();
    emit RowsLeaving(replaced);
    for (FrameRow* row : replaced) {
        delete row;
    }
    if (FrameRow* focus = RowOf(QString::fromStdString(focusPath)); focus != nullptr) {
        SetSelectedRow(focus);
    }
    // The focus path goes first and is skipped in the copy so it appears once: focus b with chosen
    // a, b, c gives b, a, c. A size above 1 therefore means another frame was chosen too.
    std::vector<std::string> picked{focusPath};
    std::ranges::copy_if(chosenPaths, std::back_inserter(picked),
                         [&focusPath](const std::string& path) { return path != focusPath; });
    if (picked.size() > 1) {
        // The frames the user had selected together stay selected, the clicked one first.
        PickFiles(picked);
    }
    UpdateListCommon();
    ScheduleSheet();
    Recount();
    GradeReplacedRows();
    return static_cast<int>(replaced.size());
}

// Paths without a row are passed over, and no request goes out when none is left.
void FramesPanel::PickFiles(const std::vector<std::string>& paths) {
    std::vector<FrameRow*> rows;
    for (const std::string& path : paths) {
        if (FrameRow* row = RowOf(QString::fromStdString(path)); row != nullptr) {
            rows.push_back(row);
        }
    }
    if (!rows.empty()) {
        emit PickRequested(rows);
    }
}

void FramesPanel::GradeReplacedRows() {
    // The new measurements change their sessions' statistics: the whole list is graded again, on copies.
    auto snapshot = std::make_shared<GradingSnapshot>(GradingCopies());
    m_runner.Start<std::shared_ptr<GradingSnapshot>>(
        [snapshot, settings = m_needs.Grading(), culture = m_needs.Culture](std::stop_token) {
            snapshot->Grade(settings, culture);
            return snapshot;
        },
        [this, generation = m_resultsGeneration](Outcome<std::shared_ptr<GradingSnapshot>> graded) {
            if (!graded.HasValue() || generation != m_resultsGeneration) {
                return; // the list was cleared meanwhile: the copies grade rows that are gone
            }
            ShowVerdicts(*graded.Value());
            if (m_needs.Verdicts.GradedNow) {
                m_needs.Verdicts.GradedNow();
            }
            // New verdicts can change both the good and bad counts and which rows pass the filter
            // or where they sort, so both are refreshed.
            Recount();
            ApplyFilter();
        });
}

void FramesPanel::DropMovedRows(const std::set<std::string>& paths) {
    // Has to be worked out before RemoveRows, which deletes the selected row if its path is in the
    // set.
    const bool selectionGone = m_selectedRow != nullptr && paths.contains(m_selectedRow->Result().Path);
    RemoveRows(paths);
    ApplyFilter();
    SetHasResults(!m_allRows.empty());
    if (selectionGone) {
        const auto& shown = m_rows->Items();
        SetSelectedRow(shown.empty() ? nullptr : shown.front());
    }
}

// An existing selection is kept. Otherwise the first shown row with a bad verdict and no error
// wins, then the first shown row, then null for an empty list.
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
