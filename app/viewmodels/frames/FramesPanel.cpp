/*
 * Keeps the rows of the scanned frames and derives from them what the list, the contact sheet and
 * the selection show. Records enter through InsertRow or InsertRows, where MakeRow grades them and
 * lays the user's verdict on top; m_allRows holds them by path, m_rows the subset shown. A changed
 * filter, pick or viewer mode leads to ApplyFilter, which refills m_rows, settles the selection
 * and schedules the sheet. All of these point at the same row objects, so a row must leave each of
 * them before it is deleted.
 */
#include "viewmodels/frames/FramesPanel.h"

#include "grading/SessionRules.h"
#include "viewmodels/common/FrameImages.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/common/SummaryPick.h"
#include "viewmodels/records/RailNode.h"

#include <algorithm>

namespace halvorn::app {
namespace {

constexpr const char* GoodVerdict = "good";
constexpr const char* BadVerdict = "bad";
// ApplyManualVerdict finds its earlier marks by these two texts, the first by equality and the
// second by prefix, so a mark must be written exactly as it is searched.
constexpr const char* RejectedByYou = "rejected by you";
constexpr const char* ApprovedDespite = "approved by you despite: ";

bool PathBefore(const FrameRow* row, const std::string& path) {
    return row->Result().Path < path;
}

QString FramesText(std::size_t count) {
    return QString::number(count) + (count == 1 ? " frame" : " frames");
}

} // namespace

// m_look is built from m_needs, not from the parameter, which has been moved from by then; m_needs
// must therefore stay declared before it. The two sheet switches start from the stored settings.
FramesPanel::FramesPanel(AsyncRunner& runner, Needs needs, QObject* parent)
    : QObject(parent), m_runner(runner), m_needs(std::move(needs)), m_commands(*this), m_look(m_needs.Night),
      m_rows(new BulkCollection<FrameRow*>(this)), m_sheetRows(new BulkCollection<SheetRow>(this)),
      m_sheetDetail(m_needs.Settings.Settings().SheetDetail),
      m_sessionStretch(m_needs.Settings.Settings().SessionStretch) {}

// Defined here because FrameImages is only declared in the header, and destroying the unique_ptr
// that holds the loader needs the complete type.
FramesPanel::~FramesPanel() = default;

void FramesPanel::Count(std::span<FrameRow* const> rows) {
    int good = 0;
    int bad = 0;
    for (const FrameRow* row : rows) {
        const auto& result = row->Result();
        good += !result.Error && result.Verdict == GoodVerdict ? 1 : 0;
        bad += result.Verdict == BadVerdict ? 1 : 0;
    }
    if (Assign(m_frameCount, static_cast<int>(rows.size()))) {
        emit FrameCountChanged();
    }
    if (Assign(m_goodCount, good)) {
        emit GoodCountChanged();
    }
    if (Assign(m_badCount, bad)) {
        emit BadCountChanged();
    }
}

void FramesPanel::SetResultSummary(const QString& text) {
    if (Assign(m_resultSummary, text)) {
        emit ResultSummaryChanged();
    }
}

FrameRow* FramesPanel::RowOf(const QString& path) const {
    const std::string wanted = path.toStdString();
    // The binary search relies on m_allRows staying sorted by path. For a missing path lower_bound
    // gives the next larger one, hence the second comparison.
    const auto at = std::lower_bound(m_allRows.begin(), m_allRows.end(), wanted, PathBefore);
    return at != m_allRows.end() && (*at)->Result().Path == wanted ? *at : nullptr;
}

std::vector<FrameRow*> FramesPanel::LightRows() const {
    std::vector<FrameRow*> rows;
    for (FrameRow* row : m_allRows) {
        if (row->Result().IsLightFrame() && !row->Result().Error) {
            rows.push_back(row);
        }
    }
    return rows;
}

QString FramesPanel::CurrentVerdictText() const {
    return m_verdictFilter == VerdictFilter::Good       ? GoodVerdict
           : m_verdictFilter == VerdictFilter::Rejected ? BadVerdict
                                                        : "";
}

bool FramesPanel::Passes(const FrameRow& row) const {
    return row.Matches(m_nameFilter.trimmed(), CurrentVerdictText()) && InFocus(row);
}

// Changes the map alone; a row shows the verdict once ApplyManualVerdict has run on it. Clear
// leaves the map as it is, so a frame scanned again gets its verdict back in MakeRow.
void FramesPanel::RememberVerdict(const std::string& path, const std::string& verdict) {
    if (verdict.empty()) {
        m_manualVerdicts.erase(path);
    } else {
        m_manualVerdicts[path] = verdict;
    }
}

// Lays the user's verdict over the graded one in the shared record. An approved frame with reasons
// A and B ends as good, without reasons and with the warning "approved by you despite: A; B". When
// no manual verdict applies, the marks go but Verdict keeps its value, so returning to the
// automatic one takes a fresh grading.
bool FramesPanel::ApplyManualVerdict(FrameRow& row) {
    FrameResult& result = *row.SharedResult();
    const auto manual = m_manualVerdicts.find(result.Path);
    const bool applies = !result.Error && result.IsLightFrame() && manual != m_manualVerdicts.end();
    // A row graded again comes back with fresh reasons; one that was not (or a row made after a pass took its
    // snapshot) still carries the marks of the last time, which are written once.
    std::erase(result.Reasons, std::string(RejectedByYou));
    const bool approved = applies && manual->second == GoodVerdict;
    // An approval applied again without a grading in between finds the reasons already cleared;
    // the warning is then the one place that still lists them, so it stays. RejectedByYou is
    // erased before this test, or it would count as a reason.
    if (!approved || !result.Reasons.empty()) {
        std::erase_if(result.Warnings, [](const std::string& warning) { return warning.starts_with(ApprovedDespite); });
    }
    if (applies) {
        result.Verdict = manual->second;
        if (manual->second == BadVerdict) {
            result.Reasons.insert(result.Reasons.begin(), RejectedByYou);
        } else if (!result.Reasons.empty()) {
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

FrameRow* FramesPanel::MakeRow(FrameResult result) {
    auto* row = new FrameRow(std::make_shared<FrameResult>(std::move(result)), m_look, this);
    FrameResult& record = *row->SharedResult();
    if (record.IsLightFrame()) {
        // Graded and grouped under the name the user corrected the target to from the start.
        row->SetTargetName(m_needs.TargetName(QString::fromStdString(record.Object.value_or(""))));
    }
    if (!record.Error && record.IsLightFrame()) {
        SessionRules::ApplyFrameVerdict(record, m_needs.Grading(), m_needs.Culture);
    }
    // Comes after the grading, whose verdict the user's is to override, and before Refresh, so
    // that the row is refreshed from the final record.
    ApplyManualVerdict(*row);
    row->Refresh();
    return row;
}

bool FramesPanel::ShownOnArrival(const FrameRow& row) const {
    // A row arrives outside every session: while a rail node is selected it waits for the next grouping.
    return row.Result().IsLightFrame() && Passes(row) && m_needs.SelectedSession() == nullptr;
}

bool FramesPanel::WantedOnArrival(FrameRow* row) {
    // The frame selected before a rescan is shown again when it is back; otherwise the first rejected frame to
    // arrive is shown while the scan goes on.
    const FrameResult& record = row->Result();
    const bool wanted = m_wantedPath.empty() ? record.Verdict == BadVerdict : record.Path == m_wantedPath;
    // A line of 0 or more means the row is among the shown ones, so this must be asked after the
    // row has been put into m_rows. The linear search comes last and is reached only by a wanted
    // row while nothing is selected.
    return m_selectedRow == nullptr && wanted && SheetLineOf(row) >= 0;
}

FrameRow* FramesPanel::InsertRow(FrameResult result) {
    FrameRow* row = MakeRow(std::move(result));
    const auto at = std::lower_bound(m_allRows.begin(), m_allRows.end(), row->Result().Path, PathBefore);
    m_allRows.insert(at, row);
    if (ShownOnArrival(*row)) {
        const auto& shown = m_rows->Items();
        // Places the row behind shown rows that the order ranks equal; m_rows must already be
        // sorted by the same order.
        const auto place = std::upper_bound(shown.begin(), shown.end(), row, CurrentOrder());
        m_rows->Insert(static_cast<int>(place - shown.begin()), row);
        ScheduleSheet();
    }
    if (WantedOnArrival(row)) {
        SetSelectedRow(row);
    }
    return row;
}

void FramesPanel::InsertRows(std::vector<FrameResult> records) {
    if (records.empty()) {
        return;
    }
    std::vector<FrameRow*> made;
    made.reserve(records.size());
    for (FrameResult& record : records) {
        made.push_back(MakeRow(std::move(record)));
    }
    const auto byPath = [](const FrameRow* a, const FrameRow* b) { return a->Result().Path < b->Result().Path; };
    // The order of arrival is kept beside the sorted one: when a batch brings several rejected
    // frames and no path is wanted, the first to arrive is selected, not the first by path.
    const std::vector<FrameRow*> arrived = made;
    std::sort(made.begin(), made.end(), byPath);
    // Kept as an offset because the insertion may move the buffer. With a and d listed and c and b
    // arriving, the batch is sorted to b, c, appended as a, d, b, c and merged to a, b, c, d.
    const auto old = static_cast<std::ptrdiff_t>(m_allRows.size());
    m_allRows.insert(m_allRows.end(), made.begin(), made.end());
    std::inplace_merge(m_allRows.begin(), m_allRows.begin() + old, m_allRows.end(), byPath);
    std::vector<FrameRow*> shown;
    std::copy_if(made.begin(), made.end(), std::back_inserter(shown),
                 [this](const FrameRow* row) { return ShownOnArrival(*row); });
    if (!shown.empty()) {
        const RowOrder order = CurrentOrder();
        order.Sort(shown);
        // One change per run of neighbouring new rows: a bound view lays out once per batch, not once per row.
        m_rows->InsertOrdered(std::move(shown), order);
        ScheduleSheet();
    }
    const auto wanted =
        std::find_if(arrived.begin(), arrived.end(), [this](FrameRow* row) { return WantedOnArrival(row); });
    if (wanted != arrived.end()) {
        SetSelectedRow(*wanted);
    }
}

void FramesPanel::ApplyFilter() {
    ++m_filterPasses;
    const std::string remembered = m_selectedRow ? m_selectedRow->Result().Path : std::string();
    const QString name = m_nameFilter.trimmed();
    const QString verdict = CurrentVerdictText();
    const RailNode* session = m_needs.SelectedSession();
    std::size_t candidates = 0;
    std::vector<FrameRow*> shown;
    for (FrameRow* row : m_allRows) {
        if (!row->Result().IsLightFrame() || (session && !session->Contains(*row)) || !InFocus(*row)) {
            continue;
        }
        // Candidates pass the session and the pick, shown rows also the name and verdict filters.
        // With 12 of 40 candidates shown the summary reads "12 of 40 shown"; with none filtered
        // out it reads "40 frames".
        ++candidates;
        if (row->Matches(name, verdict)) {
            shown.push_back(row);
        }
    }
    const std::size_t shownCount = shown.size();
    CurrentOrder().Sort(shown);
    // The same rows in the same order are left alone: a reset makes a bound view build every row again.
    if (shown != m_rows->Items()) {
        m_rows->ReplaceAll(std::move(shown));
    }
    SetResultSummary(m_allRows.empty()          ? QString()
                     : shownCount == candidates ? FramesText(candidates)
                                                : QString("%1 of %2 shown").arg(shownCount).arg(candidates));
    FrameRow* selection = nullptr;
    const auto& rows = m_rows->Items();
    const auto shownRowOf = [&rows](const std::string& path) {
        const auto at =
            std::find_if(rows.begin(), rows.end(), [&](const FrameRow* row) { return row->Result().Path == path; });
        return at != rows.end() ? *at : nullptr;
    };
    // A selected row that is filtered out hands over to the first shown row, or to none in an
    // empty list. A wanted path that is not shown yet goes on waiting, because SetSelectedRow
    // keeps it when given null.
    if (!remembered.empty()) {
        selection = shownRowOf(remembered);
        selection = selection != nullptr ? selection : rows.empty() ? nullptr : rows.front();
    } else if (!m_wantedPath.empty()) {
        selection = shownRowOf(m_wantedPath);
    }
    SetSelectedRow(selection);
    UpdateListCommon();
    ScheduleSheet();
}

std::vector<FrameRow*> FramesPanel::DetachRows(const std::set<std::string>& paths) {
    std::vector<FrameRow*> removed;
    if (paths.empty()) {
        return removed;
    }
    const auto gone = [&](const FrameRow* row) { return paths.contains(row->Result().Path); };
    if (m_selectedRow != nullptr && gone(m_selectedRow)) {
        SetSelectedRow(nullptr);
    }
    std::erase_if(m_selectedRows, gone);
    PublishSelection();
    std::vector<FrameRow*> shown = m_rows->Items();
    std::erase_if(shown, gone);
    m_rows->ReplaceAll(std::move(shown));
    std::erase_if(m_allRows, [&](FrameRow* row) {
        if (gone(row)) {
            removed.push_back(row);
            return true;
        }
        return false;
    });
    RebuildSheetNow();
    return removed;
}

void FramesPanel::Clear() {
    if (m_thumbnails) {
        m_thumbnails->Clear();
    }
    // This ends the wait for a wanted frame too, so a rescan that is to select its frame again
    // must call SelectWhenListed after Clear, not before.
    m_wantedPath.clear();
    DropFocus();
    // SetSelectedRow still calls into the old row to unmark it, so the selection has to go before
    // the rows are deleted.
    SetSelectedRow(nullptr);
    m_selectedRows.clear();
    PublishSelection();
    m_rows->Clear();
    m_sheetRows->Clear();
    const std::vector<FrameRow*> rows = std::move(m_allRows);
    m_allRows.clear();
    for (FrameRow* row : rows) {
        delete row;
    }
    Count(m_allRows);
    SetResultSummary({});
    ++m_resultsGeneration;
    SetHasResults(false);
}

void FramesPanel::RenameRows() {
    for (FrameRow* row : m_allRows) {
        row->NotifyListName();
    }
}

void FramesPanel::SetSelectedRow(FrameRow* row) {
    if (row != nullptr) {
        m_wantedPath.clear();
    }
    FrameRow* old = m_selectedRow;
    if (!Assign(m_selectedRow, row)) {
        return;
    }
    // Published before the signals, so a slot that reads the shared state already finds the new
    // current row there.
    PublishSelection();
    if (old) {
        old->SetIsSelected(false);
    }
    if (row) {
        row->SetIsSelected(true);
    }
    emit SelectedRowChanged();
    if ((old == nullptr) != (row == nullptr)) {
        emit HasSelectionChanged();
    }
    emit SelectedReasonsChanged();
}

void FramesPanel::PublishSelection() {
    if (m_needs.SharedState != nullptr) {
        m_needs.SharedState->SetSelectedRows(m_selectedRows);
        m_needs.SharedState->SetSelectedRow(m_selectedRow);
    }
}

void FramesPanel::SetSelectedRowList(const QVariantList& rows) {
    std::vector<FrameRow*> selected;
    for (const QVariant& value : rows) {
        if (auto* row = value.value<FrameRow*>()) {
            selected.push_back(row);
        }
    }
    SetSelectedRows(std::move(selected));
}

QString FramesPanel::SelectedReasons() const {
    if (!m_selectedRow) {
        return {};
    }
    const auto& result = m_selectedRow->Result();
    return result.Error ? QString::fromStdString(*result.Error) : m_selectedRow->Reasons();
}

QString FramesPanel::SelectedReasonsBrief() const {
    return m_selectedRow ? m_selectedRow->ReasonsBrief() : QString();
}

QVariant FramesPanel::SelectedReasonsFull() const {
    return m_selectedRow ? m_selectedRow->ReasonsFullTip() : QVariant();
}

QString FramesPanel::SelectedWarningsBrief() const {
    return m_selectedRow ? m_selectedRow->WarningTagText() : QString();
}

QVariant FramesPanel::SelectedWarningsFull() const {
    return m_selectedRow ? m_selectedRow->WarningsTip() : QVariant();
}

void FramesPanel::SetViewerMode(bool on) {
    if (!Assign(m_viewerMode, on)) {
        return;
    }
    if (m_needs.SharedState != nullptr) {
        m_needs.SharedState->SetViewerMode(on);
    }
    emit ViewerModeChanged();
    // In viewer mode the list shows file names.
    m_look.ShowFileNames = on;
    RenameRows();
    UpdateListCommon();
    // The viewer has its own sort order, so the rows are ordered again by a filter pass. Without
    // results that pass is skipped, and the call above alone brings the common pieces up to date.
    if (m_hasResults) {
        ApplyFilter();
    }
}

void FramesPanel::SetVerdictFilter(VerdictFilter filter) {
    if (!Assign(m_verdictFilter, filter)) {
        return;
    }
    // The rail follows the filter first; when laying it out filtered the list already, once is enough.
    const int passes = m_filterPasses;
    emit VerdictFilterChanged();
    // An unchanged counter means that no slot ran ApplyFilter while the signal was being
    // delivered, so the pass is made here.
    if (passes == m_filterPasses) {
        ApplyFilter();
    }
}

void FramesPanel::SetVerdictFilterValue(int value) {
    SetVerdictFilter(value == static_cast<int>(VerdictFilter::Good)       ? VerdictFilter::Good
                     : value == static_cast<int>(VerdictFilter::Rejected) ? VerdictFilter::Rejected
                                                                          : VerdictFilter::All);
}

void FramesPanel::SetFilter(const QString& key) {
    SetVerdictFilter(key == GoodVerdict  ? VerdictFilter::Good
                     : key == BadVerdict ? VerdictFilter::Rejected
                                         : VerdictFilter::All);
}

void FramesPanel::SetNameFilter(const QString& text) {
    if (!Assign(m_nameFilter, text)) {
        return;
    }
    emit NameFilterChanged();
    ApplyFilter();
}

void FramesPanel::SetViewMode(ViewMode mode) {
    if (!Assign(m_viewMode, mode)) {
        return;
    }
    emit ViewChosen();
    emit ViewModeChanged();
    // ScheduleSheet does nothing outside the grid, so the lines are built on entering it and
    // emptied on leaving; otherwise they would go on pointing at rows from an older list.
    if (mode == ViewMode::Grid) {
        BuildSheet();
    } else {
        m_sheetRows->Clear();
    }
}

void FramesPanel::SetViewModeValue(int value) {
    // The bound must be the last ViewMode: 8 is accepted as Projects, while 9 or -1 falls back to
    // Single.
    constexpr int LastView = static_cast<int>(ViewMode::Projects);
    SetViewMode(value >= 0 && value <= LastView ? static_cast<ViewMode>(value) : ViewMode::Single);
}

void FramesPanel::SetView(const QString& key) {
    emit ViewChosen();
    static const std::pair<const char*, ViewMode> Keys[] = {
        {"grid", ViewMode::Grid},       {"table", ViewMode::Table},       {"report", ViewMode::Report},
        {"summary", ViewMode::Summary}, {"mosaics", ViewMode::Mosaics},   {"annotate", ViewMode::Annotate},
        {"stacks", ViewMode::Stacks},   {"projects", ViewMode::Projects},
    };
    ViewMode mode = ViewMode::Single;
    for (const auto& [name, value] : Keys) {
        if (key == name) {
            mode = value;
        }
    }
    SetViewMode(mode);
}

bool FramesPanel::IsFrameView() const {
    return m_viewMode == ViewMode::Single || m_viewMode == ViewMode::Grid || m_viewMode == ViewMode::Table ||
           m_viewMode == ViewMode::Report;
}

void FramesPanel::SetSheetColumns(int columns) {
    // At least one column, because SheetLineOf divides by this number.
    if (!Assign(m_sheetColumns, std::max(columns, 1))) {
        return;
    }
    emit SheetColumnsChanged();
    ScheduleSheet();
}

void FramesPanel::SetListPaneWidth(double width) {
    if (Assign(m_listPaneWidth, width)) {
        emit ListPaneWidthChanged();
    }
}

void FramesPanel::ScheduleSheet() {
    if (m_sheetPending || m_viewMode != ViewMode::Grid) {
        return;
    }
    // Coalesced: any number of list changes before the posted rebuild runs give one rebuild.
    m_sheetPending = true;
    m_runner.Post([this] {
        // Lowered before the rebuild, so that later changes can post another one. The view is
        // checked again since the grid may have been left while the rebuild waited.
        m_sheetPending = false;
        if (m_viewMode == ViewMode::Grid) {
            BuildSheet();
        }
    });
}

void FramesPanel::BuildSheet() {
    // The lines that are the same stay: the sheet redoes the delegates of the changed lines only.
    m_sheetRows->Update(SheetRow::Cut(m_rows->Items(), m_sheetColumns));
}

void FramesPanel::RebuildSheetNow() {
    // The lines hold the rows themselves: none may still name a row that is about to be deleted, not even until
    // the coalesced rebuild.
    if (m_viewMode == ViewMode::Grid || !m_sheetRows->Items().empty()) {
        BuildSheet();
    }
}

int FramesPanel::SheetLineOf(const QObject* row) const {
    const auto& shown = m_rows->Items();
    const auto at = std::find(shown.begin(), shown.end(), row);
    return at == shown.end() ? -1 : static_cast<int>(at - shown.begin()) / m_sheetColumns;
}

void FramesPanel::UpdateListCommon() {
    const auto& shown = m_rows->Items();
    // In viewer mode or with fewer than two rows nothing counts as common, which also keeps
    // front() away from an empty list. When the rows share the filter Ha but differ in exposure,
    // Ha stands above the list and the rows keep their exposures.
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
        RenameRows();
    }
}

void FramesPanel::Focus(const SummaryPick& pick) {
    if (!pick.Any()) {
        return;
    }
    // Opened first, or a pick of rejected frames would come up empty under "good". This makes no
    // pass when the filter already shows all, so ApplyFilter is still called below. The name
    // filter stays in force and can narrow the pick further.
    SetVerdictFilter(VerdictFilter::All);
    std::set<std::string> paths;
    for (const FrameRow* row : pick.Frames) {
        paths.insert(row->Result().Path);
    }
    m_focus = std::move(paths);
    m_focusTitle = pick.Title();
    emit FocusChanged();
    ApplyFilter();
    const auto& shown = m_rows->Items();
    SetSelectedRow(shown.empty() ? nullptr : shown.front());
    // Comes last so that the lines are cut from the rows just filtered; if the grid is already
    // shown, the rebuild scheduled by ApplyFilter does that.
    SetViewMode(ViewMode::Grid);
}

bool FramesPanel::DropFocus() {
    if (!m_focus) {
        return false;
    }
    // Reset rather than emptied: an unset pick lets each row through InFocus, while an empty set
    // would hide them all.
    m_focus.reset();
    m_focusTitle.clear();
    emit FocusChanged();
    return true;
}

void FramesPanel::ClearFocus() {
    if (DropFocus()) {
        ApplyFilter();
    }
}

void FramesPanel::BackToSummary() {
    ClearFocus();
    SetViewMode(ViewMode::Summary);
}

Command* FramesPanel::SetFilterCommand() {
    return m_commands.Get("SetFilter", [this](const QVariant& key) { SetFilter(key.toString()); });
}

Command* FramesPanel::SetViewCommand() {
    // A parameter without text becomes an empty key, which matches no name in SetView and so gives
    // the single-frame view.
    return m_commands.Get("SetView", [this](const QVariant& key) { SetView(key.toString()); });
}

} // namespace halvorn::app
