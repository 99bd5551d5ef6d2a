#pragma once

#include "common/NumberCulture.h"
#include "grading/RuleSettings.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/BulkCollection.h"
#include "viewmodels/common/CommandCache.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/common/RecordCopies.h"
#include "viewmodels/common/RowOrder.h"
#include "viewmodels/common/SheetRow.h"
#include "viewmodels/common/StatusReport.h"
#include "viewmodels/menu/MenuBuilder.h"
#include "viewmodels/menu/MenuModel.h"
#include "viewmodels/scan/GradingSnapshot.h"
#include "viewmodels/scan/ScanWiring.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <shared_mutex>
#include <span>
#include <string>
#include <vector>

namespace halvorn::app {

class FrameImages;
class NightVision;
class PanelState;
class RailNode;
class SettingsSaver;
struct SummaryPick;

// The frame list: every scanned frame's row in path order, the rows shown (the verdict and name filters, the rail's
// node and the summary's pick applied, in the list's order), the contact sheet's lines, the selection, the viewer
// mode and the views, the counts, and the verdicts: a pass's outcome written into the rows and the user's own. The
// rows are children of this panel; the rail's node, the target names and the scan's passes come from the owner,
// which is told through signals what changed.
class FramesPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int FrameCount READ FrameCount NOTIFY FrameCountChanged)
    Q_PROPERTY(int GoodCount READ GoodCount NOTIFY GoodCountChanged)
    Q_PROPERTY(bool HasGood READ HasGood NOTIFY GoodCountChanged)
    Q_PROPERTY(int BadCount READ BadCount NOTIFY BadCountChanged)
    Q_PROPERTY(bool HasRejected READ HasRejected NOTIFY BadCountChanged)
    Q_PROPERTY(QString ResultSummary READ ResultSummary NOTIFY ResultSummaryChanged)
    // Rows holds the rows shown, SheetRows the grid view's lines.
    Q_PROPERTY(halvorn::app::BulkListModel* Rows READ RowsModel CONSTANT)
    Q_PROPERTY(halvorn::app::BulkListModel* SheetRows READ SheetRowsModel CONSTANT)
    Q_PROPERTY(halvorn::app::FrameRow* SelectedRow READ SelectedRow WRITE SetSelectedRow NOTIFY SelectedRowChanged)
    Q_PROPERTY(bool HasSelection READ HasSelection NOTIFY HasSelectionChanged)
    Q_PROPERTY(QString SelectedReasons READ SelectedReasons NOTIFY SelectedReasonsChanged)
    Q_PROPERTY(bool HasSelectedReasons READ HasSelectedReasons NOTIFY SelectedReasonsChanged)
    Q_PROPERTY(QString SelectedReasonsBrief READ SelectedReasonsBrief NOTIFY SelectedReasonsChanged)
    Q_PROPERTY(QVariant SelectedReasonsFull READ SelectedReasonsFull NOTIFY SelectedReasonsChanged)
    Q_PROPERTY(QString SelectedWarningsBrief READ SelectedWarningsBrief NOTIFY SelectedReasonsChanged)
    Q_PROPERTY(QVariant SelectedWarningsFull READ SelectedWarningsFull NOTIFY SelectedReasonsChanged)
    Q_PROPERTY(bool ViewerMode READ ViewerMode WRITE SetViewerMode NOTIFY ViewerModeChanged)
    Q_PROPERTY(int VerdictFilter READ VerdictFilterValue WRITE SetVerdictFilterValue NOTIFY VerdictFilterChanged)
    Q_PROPERTY(bool FilterAll READ FilterAll NOTIFY VerdictFilterChanged)
    Q_PROPERTY(bool FilterGood READ FilterGood NOTIFY VerdictFilterChanged)
    Q_PROPERTY(bool FilterRejected READ FilterRejected NOTIFY VerdictFilterChanged)
    Q_PROPERTY(QString NameFilter READ NameFilter WRITE SetNameFilter NOTIFY NameFilterChanged)
    Q_PROPERTY(int ViewMode READ ViewModeValue WRITE SetViewModeValue NOTIFY ViewModeChanged)
    Q_PROPERTY(bool IsSingleView READ IsSingleView NOTIFY ViewModeChanged)
    Q_PROPERTY(bool IsGridView READ IsGridView NOTIFY ViewModeChanged)
    Q_PROPERTY(bool IsTableView READ IsTableView NOTIFY ViewModeChanged)
    Q_PROPERTY(bool IsReportView READ IsReportView NOTIFY ViewModeChanged)
    Q_PROPERTY(bool IsSummaryView READ IsSummaryView NOTIFY ViewModeChanged)
    Q_PROPERTY(bool IsMosaicsView READ IsMosaicsView NOTIFY ViewModeChanged)
    Q_PROPERTY(bool IsAnnotateView READ IsAnnotateView NOTIFY ViewModeChanged)
    Q_PROPERTY(bool IsStacksView READ IsStacksView NOTIFY ViewModeChanged)
    Q_PROPERTY(bool IsProjectsView READ IsProjectsView NOTIFY ViewModeChanged)
    // The contact sheet's switches, kept in the settings: a detail at full size in place of the whole frame, and a
    // session's frames stretched like its reference frame.
    Q_PROPERTY(bool SheetDetail READ SheetDetail WRITE SetSheetDetail NOTIFY SheetDetailChanged)
    Q_PROPERTY(bool SessionStretch READ SessionStretch WRITE SetSessionStretch NOTIFY SessionStretchChanged)
    Q_PROPERTY(halvorn::app::Command* SetSheetContentCommand READ SetSheetContentCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* SetStretchCommand READ SetStretchCommand CONSTANT)
    Q_PROPERTY(int SheetColumns READ SheetColumns WRITE SetSheetColumns NOTIFY SheetColumnsChanged)
    Q_PROPERTY(double ListPaneWidth READ ListPaneWidth WRITE SetListPaneWidth NOTIFY ListPaneWidthChanged)
    Q_PROPERTY(QString ListCommon READ ListCommon NOTIFY ListCommonChanged)
    Q_PROPERTY(bool HasListCommon READ HasListCommon NOTIFY ListCommonChanged)
    Q_PROPERTY(int SortIndex READ SortIndex WRITE SetSortIndex NOTIFY SortChanged)
    Q_PROPERTY(bool SortDescending READ SortDescending WRITE SetSortDescending NOTIFY SortChanged)
    // The direction toggle's arrow: "↓" where the column header shows ▼, "↑" where it shows ▲.
    Q_PROPERTY(QString SortDirectionText READ SortDirectionText NOTIFY SortChanged)
    Q_PROPERTY(int ViewerSortIndex READ ViewerSortIndex WRITE SetViewerSortIndex NOTIFY SortChanged)
    Q_PROPERTY(int ActiveSortIndex READ ActiveSortIndex NOTIFY SortChanged)
    Q_PROPERTY(QStringList SortLabels READ SortLabels CONSTANT)
    Q_PROPERTY(QStringList ViewerSortLabels READ ViewerSortLabels CONSTANT)
    // The summary's pick the list is narrowed to.
    Q_PROPERTY(bool HasFocus READ HasFocus NOTIFY FocusChanged)
    Q_PROPERTY(QString FocusTitle READ FocusTitle NOTIFY FocusChanged)
    Q_PROPERTY(halvorn::app::Command* SetFilterCommand READ SetFilterCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* SetViewCommand READ SetViewCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* SetSortCommand READ SetSortCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ApproveFrameCommand READ ApproveFrameCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* RejectFrameCommand READ RejectFrameCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ClearFrameVerdictCommand READ ClearFrameVerdictCommand CONSTANT)
    // Whether the list holds results (of a scan, the scan database or opened pictures), and whether they are out of
    // date with the chosen folders.
    Q_PROPERTY(bool HasResults READ HasResults NOTIFY HasResultsChanged)
    Q_PROPERTY(bool IsDirty READ IsDirty NOTIFY IsDirtyChanged)

public:
    enum class VerdictFilter { All = 0, Good = 1, Rejected = 2 };
    enum class ViewMode {
        Single = 0,
        Grid = 1,
        Table = 2,
        Report = 3,
        Summary = 4,
        Mosaics = 5,
        Annotate = 6,
        Stacks = 7,
        Projects = 8
    };

    // What the verdicts take from the scan: the rigs' stored history a pass grades against, that a pass was graded
    // here, outside the scan's passes, and where a verdict given by the user is said. While a scan runs (the shared
    // state says so) the user's verdict is graded by its next pass.
    struct VerdictNeeds {
        std::function<std::shared_ptr<const MeasuredHistory>()> History;
        std::function<void()> GradeSoon{};
        std::function<void()> GradedNow;
        StatusReport Status{};
    };

    // What the list takes from the other panels: the grading of the current screening, the rail's selected node
    // (none: every session), the name a found OBJECT text is shown as, and what the verdicts take.
    struct Needs {
        const NightVision& Night;
        const NumberCulture& Culture;
        SettingsSaver& Settings; // the sheet's switches are kept there
        std::function<RuleSettings()> Grading;
        std::function<const RailNode*()> SelectedSession;
        std::function<QString(const QString&)> TargetName;
        VerdictNeeds Verdicts{};
        // The frame menu's stack card opened for a frame set (its entries are refused while any stack is being
        // made, as the shared state says).
        std::function<void(int set)> OpenStack{};
        // The colour pictures the frame's target offers, added at the end of the frame menu.
        std::function<void(MenuBuilder&)> ColourSection{};
        // The frame pinned as the viewer's reference: its session's thumbnails are stretched like it (none: the
        // best frame of each session).
        std::function<std::optional<std::string>()> StretchReference{};
        // Where the selection and the viewer mode are published for the other panels and whether a stack is being
        // made is read (none: a list on its own).
        PanelState* SharedState{};
    };

    FramesPanel(AsyncRunner& runner, Needs needs, QObject* parent = nullptr);
    ~FramesPanel() override;

    int FrameCount() const { return m_frameCount; }
    int GoodCount() const { return m_goodCount; }
    bool HasGood() const { return m_goodCount > 0; }
    int BadCount() const { return m_badCount; }
    bool HasRejected() const { return m_badCount > 0; }
    const QString& ResultSummary() const { return m_resultSummary; }
    // Counts the rows: good are those read without error and judged good, rejected those judged bad.
    void Count(std::span<FrameRow* const> rows);
    void SetResultSummary(const QString& text);

    // Every row in path order (shown or not); the shown rows; one row per path.
    const std::vector<FrameRow*>& AllRows() const { return m_allRows; }
    BulkCollection<FrameRow*>& ShownRows() { return *m_rows; }
    const BulkCollection<FrameRow*>& ShownRows() const { return *m_rows; }
    BulkListModel* RowsModel() const { return m_rows; }
    BulkListModel* SheetRowsModel() const { return m_sheetRows; }
    const std::vector<SheetRow>& SheetLines() const { return m_sheetRows->Items(); }
    FrameRow* RowOf(const QString& path) const;
    // The rows of light frames that could be read, in path order.
    std::vector<FrameRow*> LightRows() const;
    // What every row of the list shares: brushes, filter colours, label switches and the thumbnail source.
    FrameRowLook& Look() { return m_look; }
    // Makes the row of a scanned frame: graded by itself, its manual verdict applied, placed in path order and,
    // when it passes the list's filters, among the shown rows. The first rejected frame is selected while nothing
    // is.
    FrameRow* InsertRow(FrameResult result);
    // The rows of one batch of scanned frames, made as InsertRow makes each, shown with one change of the list per
    // run of neighbouring rows.
    void InsertRows(std::vector<FrameResult> records);
    // One pass of the list's filters: the shown rows replaced at once (left alone when they stay the same), the
    // summary written, the selection kept (or moved to the first shown row).
    void ApplyFilter();
    // Takes the rows of these paths out of every list and the selection; the caller deletes them once nothing
    // else holds them.
    std::vector<FrameRow*> DetachRows(const std::set<std::string>& paths);
    // Forgets every row, the selection, the pick, the sheet, the counts and the results; the list's generation is
    // raised, so that late results and passes never land in the new list.
    void Clear();
    // The user's verdict of a frame ("good" or "bad"; empty: the automatic one), kept for the run only, and the
    // row's record marked with it (whether it applied).
    void RememberVerdict(const std::string& path, const std::string& verdict);
    bool ApplyManualVerdict(FrameRow& row);
    // Tells the rows to show their list names again (their look changed).
    void RenameRows();

    // Every light frame, or only those of the given sessions (the others then become references, read in place:
    // such a pass runs on the UI thread).
    GradingSnapshot GradingCopies(const std::set<std::string>& sessions = {}) const;
    // A pass's outcome written into the rows it graded (the user's verdicts kept); VerdictsShown follows.
    void ShowVerdicts(const GradingSnapshot& graded);
    // Grades every frame again now, on the UI thread.
    void RefreshVerdicts();
    // Copies of the readable light frames' records, to be solved elsewhere.
    RecordCopies LightRecordCopies() const;
    // The plates solved on such copies written into the records they were copied from (a row made again since
    // keeps its own, newer record) and those rows redrawn; how many records got a plate.
    int ApplyPlates(const RecordCopies& solved);
    // The user's verdict of a row ("good", "bad", or empty for the automatic one), given to the whole selection
    // when the row is part of it; its session is graded again.
    void SetManualVerdict(FrameRow* row, const QString& verdict);
    // The same for the selected row.
    Q_INVOKABLE void ApproveFrame();
    Q_INVOKABLE void RejectFrame();
    Q_INVOKABLE void ClearFrameVerdict();

    FrameRow* SelectedRow() const { return m_selectedRow; }
    // A row chosen (by the user or for them) also ends the wait for a frame to select again.
    void SetSelectedRow(FrameRow* row);
    // The list was emptied under the selection (a rescan): the frame of this path is selected again once its row
    // is back and shown, unless another row is chosen first. Nothing else is selected for the user meanwhile.
    void SelectWhenListed(const std::string& path) { m_wantedPath = path; }
    bool HasSelection() const { return m_selectedRow != nullptr; }
    // The rows selected in the list (the view hands them in whenever its selection changes).
    void SetSelectedRows(std::vector<FrameRow*> rows) {
        m_selectedRows = std::move(rows);
        PublishSelection();
    }
    const std::vector<FrameRow*>& SelectedRows() const { return m_selectedRows; }
    Q_INVOKABLE void SetSelectedRowList(const QVariantList& rows);
    QString SelectedReasons() const;
    // The selected row was graded again: its reasons are announced anew.
    void UpdateSelectedReasons() { emit SelectedReasonsChanged(); }
    bool HasSelectedReasons() const { return !SelectedReasons().trimmed().isEmpty(); }
    QString SelectedReasonsBrief() const;
    QVariant SelectedReasonsFull() const;
    QString SelectedWarningsBrief() const;
    QVariant SelectedWarningsFull() const;
    // The grid line that shows the row, or -1 when it is not shown.
    Q_INVOKABLE int SheetLineOf(const QObject* row) const;

    bool ViewerMode() const { return m_viewerMode; }
    void SetViewerMode(bool on);
    VerdictFilter CurrentFilter() const { return m_verdictFilter; }
    void SetVerdictFilter(VerdictFilter filter);
    int VerdictFilterValue() const { return static_cast<int>(m_verdictFilter); }
    void SetVerdictFilterValue(int value);
    bool FilterAll() const { return m_verdictFilter == VerdictFilter::All; }
    bool FilterGood() const { return m_verdictFilter == VerdictFilter::Good; }
    bool FilterRejected() const { return m_verdictFilter == VerdictFilter::Rejected; }
    // "good", "bad", or "" when the verdict filter shows all.
    QString CurrentVerdictText() const;
    // "good" shows the good frames, "bad" the rejected ones, anything else all.
    Q_INVOKABLE void SetFilter(const QString& key);
    const QString& NameFilter() const { return m_nameFilter; }
    void SetNameFilter(const QString& text);
    ViewMode CurrentView() const { return m_viewMode; }
    void SetViewMode(ViewMode mode);
    int ViewModeValue() const { return static_cast<int>(m_viewMode); }
    void SetViewModeValue(int value);
    // "grid", "table", "report", "summary", "mosaics", "annotate", "stacks", "projects"; anything else the
    // single-frame view.
    Q_INVOKABLE void SetView(const QString& key);
    bool IsSingleView() const { return m_viewMode == ViewMode::Single; }
    bool IsGridView() const { return m_viewMode == ViewMode::Grid; }
    bool IsTableView() const { return m_viewMode == ViewMode::Table; }
    bool IsReportView() const { return m_viewMode == ViewMode::Report; }
    bool IsSummaryView() const { return m_viewMode == ViewMode::Summary; }
    bool IsMosaicsView() const { return m_viewMode == ViewMode::Mosaics; }
    bool IsAnnotateView() const { return m_viewMode == ViewMode::Annotate; }
    bool IsStacksView() const { return m_viewMode == ViewMode::Stacks; }
    bool IsProjectsView() const { return m_viewMode == ViewMode::Projects; }
    // The library views stand apart from the frames: neither the rail nor the start page shows over them.
    bool IsLibraryView() const;
    // The views that show frames one by one (the rail has a place beside them).
    bool IsFrameView() const;
    int SheetColumns() const { return m_sheetColumns; }
    void SetSheetColumns(int columns);
    // The tiles a line of a tile area that wide holds: trunc((width - 14) / 202), at least 1.
    static int SheetColumnsFor(double width);
    // The tile area's width changed (the window tells it on every resize): the columns follow.
    Q_INVOKABLE void SetSheetWidth(double width);
    // The frames of one of SheetRows' lines, for the sheet's line to lay out.
    Q_INVOKABLE static QVariantList FramesOf(const QVariant& line);
    // The frame list's width; its splitter writes it. Not stored: every start begins at 460.
    double ListPaneWidth() const { return m_listPaneWidth; }
    void SetListPaneWidth(double width);
    const QString& ListCommon() const { return m_listCommon; }
    bool HasListCommon() const { return !m_listCommon.isEmpty(); }
    // The filter and exposure every shown row shares, said once above the list and left out of the rows.
    void UpdateListCommon();
    // Rebuilds the sheet once, after any number of changes in this turn of the event loop.
    void ScheduleSheet();

    // The list's order. SortIndex is the list's column (a SortKey); in viewer mode the viewer's choice
    // (ViewerSortIndex into ViewerSortLabels) orders the list instead.
    SortKey Sort() const;
    RowOrder CurrentOrder() const;
    int SortIndex() const { return m_sortIndex; }
    void SetSortIndex(int key);
    bool SortDescending() const { return m_sortDescending; }
    void SetSortDescending(bool on);
    QString SortDirectionText() const;
    int ViewerSortIndex() const { return m_viewerSortIndex; }
    // A negative index is taken as 0.
    void SetViewerSortIndex(int index);
    // The list column that shows the sort mark, or -1 (a viewer order without a column).
    int ActiveSortIndex() const;
    static QStringList SortLabels();
    static QStringList ViewerSortLabels();
    static const std::vector<SortKey>& ViewerSortKeys();
    // Sorts by the key in the direction, with one filter pass; the same sort again does nothing.
    void SetSort(SortKey key, bool descending);
    // Filter passes run so far.
    int FilterPasses() const { return m_filterPasses; }

    // The summary's pick: the list shows only the frames picked from a summary line (its kept, weaker or unusable
    // frames, or all of them) in the grid until the pick is cleared or a rail node is chosen.
    void Focus(const SummaryPick& pick);
    Q_INVOKABLE void ClearFocus();
    Q_INVOKABLE void BackToSummary();
    // Forgets the pick without a filter pass; whether there was one.
    bool DropFocus();
    bool HasFocus() const { return m_focus.has_value(); }
    const QString& FocusTitle() const { return m_focusTitle; }

    bool SheetDetail() const { return m_sheetDetail; }
    void SetSheetDetail(bool on);
    bool SessionStretch() const { return m_sessionStretch; }
    void SetSessionStretch(bool on);
    // "detail" shows details, anything else whole frames; "session" stretches like the reference, anything else
    // each frame on its own.
    Q_INVOKABLE void SetSheetContent(const QString& key) { SetSheetDetail(key == QStringLiteral("detail")); }
    Q_INVOKABLE void SetStretch(const QString& key) { SetSessionStretch(key == QStringLiteral("session")); }
    Command* SetSheetContentCommand();
    Command* SetStretchCommand();
    // The loader the rows' thumbnails come from, taken over; it follows the sheet's switches from now on.
    // StopThumbnails stops and joins its workers (the rows ask no more); none: the rows draw no thumbnails.
    void SetThumbnails(std::unique_ptr<FrameImages> loader);
    FrameImages* Thumbnails() const { return m_thumbnails.get(); }
    void StopThumbnails();
    // The reference frame of each session whose thumbnails share one stretch while SessionStretch is on.
    void UpdateStretchReferences();

    // The frame menu of a row, for the row and the selection as they are now; the menu made before is dropped.
    Q_INVOKABLE halvorn::app::MenuModel* FrameMenuFor(halvorn::app::FrameRow* row);

    Command* SetFilterCommand();
    Command* SetViewCommand();
    Command* SetSortCommand();
    Command* ApproveFrameCommand();
    Command* RejectFrameCommand();
    Command* ClearFrameVerdictCommand();

    bool HasResults() const { return m_hasResults; }
    void SetHasResults(bool on);
    bool IsDirty() const { return m_isDirty; }
    void SetIsDirty(bool on);
    // Raised by every Clear.
    int ResultsGeneration() const { return m_resultsGeneration; }
    // The rows' paths in path order, and the record of a path (none when it has no row), for the scan's runs.
    std::vector<std::string> RowPaths() const;
    const FrameResult* RecordOf(const std::string& path) const;
    // How the list stands: its rows, its readable, unreadable and unmeasured light frames, and the verdict counts.
    ScanTally Tally() const;
    // Counts the rows again; Recounted follows.
    void Recount();
    // One drain of a scan: its frames made rows at once, the counts taken, the results marked and the list's
    // summary written.
    void AddScannedRows(std::vector<FrameResult> records);
    // Frames from the scan database, each made a row as a scanned one (a verdict pass grades them afterwards).
    void InsertStoredRows(std::vector<FrameResult> records);
    // The opened pictures made rows and shown, the list's summary counting pictures; the first of them, or none.
    FrameRow* ShowPictures(std::vector<FrameResult> results);
    // Frames measured again (before a stack) put in place of their rows, in the order given: each new row is
    // graded by itself with the user's verdict applied and takes its old row's place in every list (the shown rows
    // with one change each, the selection moved straight to it); the old rows leave (RowsLeaving) and are deleted.
    // Then the focus frame is selected, the frames chosen with it are picked again (PickRequested) and a verdict
    // pass over the whole list runs on the pool. A record whose frame has no row is left out; how many rows were
    // replaced.
    int ReplaceMeasuredRows(std::vector<FrameResult> results, const std::string& focusPath,
                            const std::vector<std::string>& chosenPaths);
    // Asks the view to make the rows of these paths, in this order, the selection of the list; paths without a
    // row are left out, and nothing is asked when none is left.
    void PickFiles(const std::vector<std::string>& paths);
    // Removes the rows of these paths from every list and deletes them (RowsLeaving first); the counts follow.
    void RemoveRows(const std::set<std::string>& paths);
    // The files of these frames moved away: their rows go, and a selection among them passes to the first shown
    // row.
    void DropMovedRows(const std::set<std::string>& paths);
    // Selects the first rejected frame shown, or else the first shown, unless a row is selected.
    void SelectFirstRejectedOrFirst();

signals:
    void FrameCountChanged();
    void GoodCountChanged();
    void BadCountChanged();
    void ResultSummaryChanged();
    void SelectedRowChanged();
    void HasSelectionChanged();
    void SelectedReasonsChanged();
    void ViewerModeChanged();
    void VerdictFilterChanged();
    void NameFilterChanged();
    // A view was chosen (also the one already shown); ViewModeChanged follows when it is another.
    void ViewChosen();
    void ViewModeChanged();
    void SheetColumnsChanged();
    void ListPaneWidthChanged();
    void ListCommonChanged();
    void SheetDetailChanged();
    void SessionStretchChanged();
    void SortChanged();
    void FocusChanged();
    // A pass's verdicts were written into the rows (and the counts are not yet taken).
    void VerdictsShown();
    void HasResultsChanged();
    void IsDirtyChanged();
    // The rows were counted again.
    void Recounted();
    // These rows left every list and are deleted once the signal returns: nothing may keep them.
    void RowsLeaving(const std::vector<halvorn::app::FrameRow*>& rows);
    // The view is to make exactly these rows the selection of its list, the first one current.
    void PickRequested(const std::vector<halvorn::app::FrameRow*>& rows);

private:
    // Hands the current row and the selected rows to the shared state, before the list tells of a change.
    void PublishSelection();
    // Whether the row passes the verdict and name filters and the summary's pick.
    bool Passes(const FrameRow& row) const;
    // The row of a scanned frame, graded by itself with its manual verdict applied, not yet in any list.
    FrameRow* MakeRow(FrameResult result);
    // Whether a row joins the shown rows when it arrives.
    bool ShownOnArrival(const FrameRow& row) const;
    // Whether a row that arrives is the one to select while nothing is: the frame selected before a rescan, or
    // else the first rejected frame.
    bool WantedOnArrival(FrameRow* row);
    bool InFocus(const FrameRow& row) const { return !m_focus || m_focus->contains(row.Result().Path); }
    // The new row in the old one's place in the list of all rows, the shown rows, the selection and its session.
    void PutInPlace(FrameRow* old, FrameRow* made);
    // Grades every frame on the pool and shows the verdicts, unless the list was cleared meanwhile.
    void GradeReplacedRows();
    void BuildSheet();
    // Rows are leaving: the sheet's lines are cut again at once, not on the next turn.
    void RebuildSheetNow();

    AsyncRunner& m_runner;
    Needs m_needs;
    CommandCache m_commands;
    FrameRowLook m_look;
    BulkCollection<FrameRow*>* m_rows = nullptr;
    BulkCollection<SheetRow>* m_sheetRows = nullptr;
    std::vector<FrameRow*> m_allRows; // path order
    std::vector<FrameRow*> m_selectedRows;
    // The user's own verdicts by frame path ("good" or "bad").
    std::map<std::string, std::string> m_manualVerdicts;
    // Held exclusively while the rows' records change, shared while a verdict pass copies them.
    std::shared_ptr<std::shared_mutex> m_recordsLock = std::make_shared<std::shared_mutex>();
    FrameRow* m_selectedRow = nullptr;
    std::string m_wantedPath; // the frame to select again once it is listed; empty: none
    int m_frameCount = 0;
    int m_goodCount = 0;
    int m_badCount = 0;
    QString m_resultSummary;
    bool m_viewerMode = false;
    VerdictFilter m_verdictFilter = VerdictFilter::All;
    QString m_nameFilter;
    ViewMode m_viewMode = ViewMode::Single;
    int m_sheetColumns = 4;
    double m_listPaneWidth = 460;
    bool m_sheetDetail = false;
    bool m_sessionStretch = false;
    MenuModel* m_frameMenu = nullptr; // the last menu made, a child of this panel
    bool m_sheetPending = false;
    QString m_listCommon;
    int m_sortIndex = 0;
    bool m_sortDescending = false;
    int m_viewerSortIndex = 0;
    bool m_settingSort = false;
    int m_filterPasses = 0;
    std::optional<std::set<std::string>> m_focus; // the paths of the picked frames
    QString m_focusTitle;
    bool m_hasResults = false;
    bool m_isDirty = false;
    int m_resultsGeneration = 0;
    std::unique_ptr<FrameImages> m_thumbnails; // last: its workers stop before anything they draw for goes
};

} // namespace halvorn::app
