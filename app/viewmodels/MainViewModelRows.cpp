/*
 * Keeps the frame rows and decides which of them are listed, in what order and which one is
 * selected. m_allRows holds the full set sorted by path, m_rows the filtered part in display
 * order, and m_sheetRows the same part cut into lines for the grid. InsertRow places a single new
 * row in these lists, while ApplyFilter rebuilds the shown list and then restores the selection
 * and the common captions. Both leave the grid to ScheduleSheet, which posts one rebuild for a
 * burst of changes.
 */
#include "viewmodels/MainViewModel.h"

#include "grading/SessionRules.h"
#include "viewmodels/PropertyRule.h"

#include <algorithm>

namespace halvorn::app {
namespace {

constexpr const char* GoodVerdict = "good";
constexpr const char* BadVerdict = "bad";
constexpr const char* RejectedByYou = "rejected by you";
constexpr const char* ApprovedDespite = "approved by you despite: ";

// The order of m_allRows, in the argument form std::lower_bound needs: element first, searched
// value second. RowOf and InsertRow must both use it, or the binary search would miss rows that
// are present.
bool PathBefore(const FrameRow* row, const std::string& path) {
    return row->Result().Path < path;
}

QString FramesText(std::size_t count) {
    return QString::number(count) + (count == 1 ? " frame" : " frames");
}

} // namespace

BulkListModel* MainViewModel::RowsModel() const {
    return m_rows;
}

BulkListModel* MainViewModel::SheetRowsModel() const {
    return m_sheetRows;
}

const std::vector<SheetRow>& MainViewModel::SheetLines() const {
    return m_sheetRows->Items();
}

RuleSettings MainViewModel::CurrentSettings() const {
    return m_screening->CurrentSettings();
}

// Binary search by exact path. lower_bound gives the first row not before the path, which may
// belong to another file, so the path is compared once more; nullptr means that no row has it.
FrameRow* MainViewModel::RowOf(const QString& path) const {
    const std::string wanted = path.toStdString();
    const auto at = std::lower_bound(m_allRows.begin(), m_allRows.end(), wanted, PathBefore);
    return at != m_allRows.end() && (*at)->Result().Path == wanted ? *at : nullptr;
}

// Light frames that could be read, in path order. The pointers remain the view model's and dangle
// once ClearResults has deleted the rows.
std::vector<FrameRow*> MainViewModel::LightRows() const {
    std::vector<FrameRow*> rows;
    for (FrameRow* row : m_allRows) {
        if (row->Result().IsLightFrame() && !row->Result().Error) {
            rows.push_back(row);
        }
    }
    return rows;
}

QString MainViewModel::CurrentVerdictText() const {
    return m_verdictFilter == VerdictFilter::Good       ? GoodVerdict
           : m_verdictFilter == VerdictFilter::Rejected ? BadVerdict
                                                        : "";
}

// The test for a single row outside a full filter pass. It leaves out the selected rail node,
// which ApplyFilter checks itself and InsertRow handles by not listing the row at all.
bool MainViewModel::Passes(const FrameRow& row) const {
    return row.Matches(m_nameFilter.trimmed(), CurrentVerdictText()) && InFocus(row);
}

// Lays the user's own verdict over the graded one and returns whether it applied. Frames with an
// error and frames that are not lights keep what they have, even if a manual verdict is stored for
// their path. It may run repeatedly on the same record without piling up marks.
bool MainViewModel::ApplyManualVerdict(FrameRow& row) {
    FrameResult& result = *row.SharedResult();
    const auto manual = m_manualVerdicts.find(result.Path);
    const bool applies = !result.Error && result.IsLightFrame() && manual != m_manualVerdicts.end();
    // A row graded again comes back with fresh reasons; one that was not (or a row made after a pass took its
    // snapshot) still carries the marks of the last time, which are written once.
    std::erase(result.Reasons, std::string(RejectedByYou));
    const bool approved = applies && manual->second == GoodVerdict;
    // An approval clears the reasons after folding them into a warning. On the next call without
    // new grading the reasons are empty, and that warning is then the only place that still holds
    // them, so it is kept. In the other cases it is stale or about to be rewritten.
    if (!approved || !result.Reasons.empty()) {
        std::erase_if(result.Warnings, [](const std::string& warning) { return warning.starts_with(ApprovedDespite); });
    }
    if (applies) {
        result.Verdict = manual->second;
        if (manual->second == BadVerdict) {
            result.Reasons.insert(result.Reasons.begin(), RejectedByYou);
        } else if (!result.Reasons.empty()) {
            // Reasons "a" and "b" become the single warning "approved by you despite: a; b",
            // placed first, and the reasons are emptied so that an approved frame lists none.
            std::string joined;
            for (const auto& reason : result.Reasons) {
                joined += (joined.empty() ? "" : "; ") + reason;
            }
            result.Warnings.insert(result.Warnings.begin(), ApprovedDespite + joined);
            result.Reasons.clear();
        }
    }
    row.SetIsManual(applies);
    return applies;
}

// Takes over one scanned record, grades it, and puts its row into the full list and, if it passes
// the filters, the shown one. The order matters: the target name is set before grading, and the
// manual verdict comes after it so that it overrides the rules.
FrameRow* MainViewModel::InsertRow(FrameResult result) {
    auto* row = new FrameRow(std::make_shared<FrameResult>(std::move(result)), m_look, this);
    FrameResult& record = *row->SharedResult();
    if (record.IsLightFrame()) {
        // Graded and grouped under the name the user corrected the target to from the start.
        row->SetTargetName(m_railPanel->CanonicalTarget(QString::fromStdString(record.Object.value_or(""))));
    }
    if (!record.Error && record.IsLightFrame()) {
        SessionRules::ApplyFrameVerdict(record, CurrentSettings(), m_culture);
    }
    ApplyManualVerdict(*row);
    row->Refresh();
    const auto at = std::lower_bound(m_allRows.begin(), m_allRows.end(), record.Path, PathBefore);
    m_allRows.insert(at, row);
    // A row arrives outside every session: while a rail node is selected it waits for the next grouping.
    if (record.IsLightFrame() && Passes(*row) && m_railPanel->SelectedSession() == nullptr) {
        // m_rows must already be in the current order for the binary search to hold, as
        // ApplyFilter leaves it. upper_bound places the new row behind the ones it ties with.
        const auto& shown = m_rows->Items();
        const auto place = std::upper_bound(shown.begin(), shown.end(), row, CurrentOrder());
        m_rows->Insert(static_cast<int>(place - shown.begin()), row);
        ScheduleSheet();
    }
    // The first rejected frame to arrive is shown while the scan goes on.
    if (m_selectedRow == nullptr && record.Verdict == BadVerdict && SheetLineOf(row) >= 0) {
        // SheetLineOf serves here as a test for being listed, since it gives -1 for a row that is
        // not in m_rows. A rejected frame hidden by the filters is therefore not selected.
        SetSelectedRow(row);
    }
    return row;
}

void MainViewModel::ApplyFilter() {
    // Lets SetVerdictFilter see whether a pass has already run during a rail rebuild.
    ++m_filterPasses;
    // The selection is remembered by path and looked up again in the new list once that is in
    // place.
    const std::string remembered = m_selectedRow ? m_selectedRow->Result().Path : std::string();
    const QString name = m_nameFilter.trimmed();
    const QString verdict = CurrentVerdictText();
    const RailNode* node = m_railPanel->SelectedSession();
    std::size_t candidates = 0;
    std::vector<FrameRow*> shown;
    for (FrameRow* row : m_allRows) {
        if (!row->Result().IsLightFrame() || (node && !node->Contains(*row)) || !InFocus(*row)) {
            continue;
        }
        // Counts the rows before the name and verdict filters, so the summary measures against the
        // selected node and focus rather than the whole scan. With 12 candidates and 5 matches it
        // reads "5 of 12 shown"; with no row filtered out, "12 frames".
        ++candidates;
        if (row->Matches(name, verdict)) {
            shown.push_back(row);
        }
    }
    // Taken now because the vector is moved into m_rows before the summary is written.
    const std::size_t shownCount = shown.size();
    CurrentOrder().Sort(shown);
    m_rows->ReplaceAll(std::move(shown));
    m_frames->SetResultSummary(m_allRows.empty()          ? QString()
                     : shownCount == candidates ? FramesText(candidates)
                                                : QString("%1 of %2 shown").arg(shownCount).arg(candidates));
    FrameRow* selection = nullptr;
    if (!remembered.empty()) {
        const auto& rows = m_rows->Items();
        const auto kept = std::find_if(rows.begin(), rows.end(),
                                       [&](const FrameRow* row) { return row->Result().Path == remembered; });
        // If the remembered row was filtered out, the first shown row takes its place, or none if
        // the list is empty. Where nothing was selected before, nothing becomes selected.
        selection = kept != rows.end() ? *kept : rows.empty() ? nullptr : rows.front();
    }
    SetSelectedRow(selection);
    UpdateListCommon();
    ScheduleSheet();
}

void MainViewModel::ClearResults() {
    // The scan reads this number through its wiring, so results that belong to an earlier set can
    // be told apart from the current one.
    ++m_resultsGeneration;
    ClearImageCaches();
    DropFocus();
    // The selection and the lists let go of the rows before these are deleted below.
    // SetSelectedRow still calls into the old row to unmark it, so it cannot come after the
    // deletion.
    SetSelectedRow(nullptr);
    m_selectedRows.clear();
    m_rows->Clear();
    m_sheetRows->Clear();
    m_railPanel->Clear();
    // The rows are moved aside first, so m_allRows is already empty while they are being
    // destroyed.
    const std::vector<FrameRow*> rows = std::move(m_allRows);
    m_allRows.clear();
    for (FrameRow* row : rows) {
        delete row;
    }
    m_frames->Count(m_allRows);
    m_frames->SetResultSummary({});
    SetHasResults(false);
    RefreshStorage();
}

void MainViewModel::RecountVerdicts() {
    m_frames->Count(m_allRows);
    RefreshStorage();
}

void MainViewModel::SetHasResults(bool on) {
    if (!Assign(m_hasResults, on)) {
        return;
    }
    emit HasResultsChanged();
    emit ShowMoveActionsChanged();
}

void MainViewModel::SetIsDirty(bool on) {
    if (Assign(m_isDirty, on)) {
        emit IsDirtyChanged();
    }
}

void MainViewModel::SetSelectedRow(FrameRow* row) {
    FrameRow* old = m_selectedRow;
    if (!Assign(m_selectedRow, row)) {
        return;
    }
    if (old) {
        old->SetIsSelected(false);
    }
    if (row) {
        row->SetIsSelected(true);
    }
    emit SelectedRowChanged();
    // HasSelectionChanged goes out only when the selection appears or disappears, not when it
    // moves from one row to another.
    if ((old == nullptr) != (row == nullptr)) {
        emit HasSelectionChanged();
    }
    UpdateSelectedReasons();
    OnSelectionShown();
}

void MainViewModel::UpdateSelectedReasons() {
    emit SelectedReasonsChanged();
}

QString MainViewModel::SelectedReasons() const {
    if (!m_selectedRow) {
        return {};
    }
    const auto& result = m_selectedRow->Result();
    // For a frame with an error, the error text takes the place of the grading reasons.
    return result.Error ? QString::fromStdString(*result.Error) : m_selectedRow->Reasons();
}

QString MainViewModel::SelectedReasonsBrief() const {
    return m_selectedRow ? m_selectedRow->ReasonsBrief() : QString();
}

QVariant MainViewModel::SelectedReasonsFull() const {
    return m_selectedRow ? m_selectedRow->ReasonsFullTip() : QVariant();
}

QString MainViewModel::SelectedWarningsBrief() const {
    return m_selectedRow ? m_selectedRow->WarningTagText() : QString();
}

QVariant MainViewModel::SelectedWarningsFull() const {
    return m_selectedRow ? m_selectedRow->WarningsTip() : QVariant();
}

void MainViewModel::SetViewerMode(bool on) {
    if (!Assign(m_viewerMode, on)) {
        return;
    }
    emit ViewerModeChanged();
    emit ShowMoveActionsChanged();
    UpdateRailPlace();
    // In viewer mode the list shows file names.
    m_look.ShowFileNames = on;
    for (FrameRow* row : m_allRows) {
        row->NotifyListName();
    }
    // Called here as well as in ApplyFilter, because without results the filter does not run and
    // the captions would keep the former mode.
    UpdateListCommon();
    if (m_hasResults) {
        ApplyFilter();
    }
}

void MainViewModel::SetVerdictFilter(VerdictFilter filter) {
    if (!Assign(m_verdictFilter, filter)) {
        return;
    }
    emit VerdictFilterChanged();
    // Rebuilding the rail can run the filter by itself. If the count has not moved, it did not,
    // and the pass is made here, so the list follows the new verdict without being filtered twice.
    const int passes = m_filterPasses;
    m_railPanel->BuildRail(false);
    if (passes == m_filterPasses) {
        ApplyFilter();
    }
}

void MainViewModel::SetVerdictFilterValue(int value) {
    // A number that matches neither Good nor Rejected selects All.
    SetVerdictFilter(value == static_cast<int>(VerdictFilter::Good)       ? VerdictFilter::Good
                     : value == static_cast<int>(VerdictFilter::Rejected) ? VerdictFilter::Rejected
                                                                          : VerdictFilter::All);
}

void MainViewModel::SetFilter(const QString& key) {
    SetVerdictFilter(key == GoodVerdict  ? VerdictFilter::Good
                     : key == BadVerdict ? VerdictFilter::Rejected
                                         : VerdictFilter::All);
}

void MainViewModel::SetNameFilter(const QString& text) {
    if (!Assign(m_nameFilter, text)) {
        return;
    }
    emit NameFilterChanged();
    ApplyFilter();
}

void MainViewModel::SetViewMode(ViewMode mode) {
    if (!Assign(m_viewMode, mode)) {
        return;
    }
    m_notices->SetNextSteps(false, false);
    emit ViewModeChanged();
    RefreshStorage();
    UpdateRailPlace();
    if (mode == ViewMode::Grid) {
        BuildSheet();
    } else {
        // The lines are kept only while the grid is shown; coming back to it builds them afresh
        // from m_rows.
        m_sheetRows->Clear();
    }
}

void MainViewModel::SetViewModeValue(int value) {
    // This must name the last view of the enumeration, since larger numbers, like negative ones,
    // open the single view.
    constexpr int LastView = static_cast<int>(ViewMode::Projects);
    SetViewMode(value >= 0 && value <= LastView ? static_cast<ViewMode>(value) : ViewMode::Single);
}

void MainViewModel::SetView(const QString& key) {
    // Done here as well as in SetViewMode, which returns early for an unchanged mode: choosing the
    // current view again still withdraws the offer of next steps.
    m_notices->SetNextSteps(false, false);
    static const std::pair<const char*, ViewMode> Keys[] = {
        {"grid", ViewMode::Grid},       {"table", ViewMode::Table},       {"report", ViewMode::Report},
        {"summary", ViewMode::Summary}, {"mosaics", ViewMode::Mosaics},   {"annotate", ViewMode::Annotate},
        {"stacks", ViewMode::Stacks},   {"projects", ViewMode::Projects},
    };
    // Stays in force for a key that is not in the table.
    ViewMode mode = ViewMode::Single;
    for (const auto& [name, value] : Keys) {
        if (key == name) {
            mode = value;
        }
    }
    SetViewMode(mode);
}

void MainViewModel::SetSheetColumns(int columns) {
    // At least one column, because SheetLineOf divides by this number.
    if (!Assign(m_sheetColumns, std::max(columns, 1))) {
        return;
    }
    emit SheetColumnsChanged();
    ScheduleSheet();
}

void MainViewModel::SetListPaneWidth(double width) {
    if (Assign(m_listPaneWidth, width)) {
        emit ListPaneWidthChanged();
    }
}

void MainViewModel::ScheduleSheet() {
    if (m_sheetPending || m_viewMode != ViewMode::Grid) {
        return;
    }
    // Coalesced: any number of list changes before the posted rebuild runs give one rebuild.
    m_sheetPending = true;
    // The flag is cleared before building, so a later change can post again. The view is checked a
    // second time because the user may have left the grid between posting and running.
    m_runner.Post([this] {
        m_sheetPending = false;
        if (m_viewMode == ViewMode::Grid) {
            BuildSheet();
        }
    });
}

void MainViewModel::BuildSheet() {
    m_sheetRows->ReplaceAll(SheetRow::Cut(m_rows->Items(), m_sheetColumns));
}

int MainViewModel::SheetLineOf(const FrameRow* row) const {
    const auto& shown = m_rows->Items();
    const auto at = std::find(shown.begin(), shown.end(), row);
    return at == shown.end() ? -1 : static_cast<int>(at - shown.begin()) / m_sheetColumns;
}

void MainViewModel::UpdateListCommon() {
    const auto& shown = m_rows->Items();
    // Looks for a filter and an exposure shared by all shown rows, to be stated once for the list
    // instead of in each row. With filter "Ha" on three rows and exposures of 300, 300 and 120,
    // only "Ha" is common and the rows go on showing their exposure. A single row, or viewer mode,
    // has nothing in common, and an empty piece never counts. The size check comes first, so
    // front() is not called on an empty list.
    const bool several = !m_viewerMode && shown.size() >= 2;
    bool commonFilter = several && !shown.front()->Pieces().Filter.isEmpty();
    bool commonExposure = several && !shown.front()->Pieces().Exp.isEmpty();
    // Compared with the first row until neither piece can be common any more.
    for (auto row = shown.begin(); row != shown.end() && (commonFilter || commonExposure); ++row) {
        commonFilter = commonFilter && (*row)->Pieces().Filter == shown.front()->Pieces().Filter;
        commonExposure = commonExposure && (*row)->Pieces().Exp == shown.front()->Pieces().Exp;
    }
    QStringList common;
    if (commonFilter) {
        common.push_back(shown.front()->Pieces().Filter);
    }
    if (commonExposure) {
        common.push_back(shown.front()->Pieces().Exp);
    }
    if (Assign(m_listCommon, common.join(" · "))) {
        emit ListCommonChanged();
    }
    if (m_look.SetListShows(!commonFilter, !commonExposure)) {
        // Rows that are filtered out are told too, since they may be listed later and their names
        // depend on the same look.
        for (FrameRow* row : m_allRows) {
            row->NotifyListName();
        }
    }
}

Command* MainViewModel::SetFilterCommand() {
    return m_commands.Get("SetFilter", [this](const QVariant& key) { SetFilter(key.toString()); });
}

Command* MainViewModel::SetViewCommand() {
    return m_commands.Get("SetView", [this](const QVariant& key) { SetView(key.toString()); });
}

} // namespace halvorn::app
