#pragma once

#include "common/NumberCulture.h"
#include "grading/RuleSettings.h"
#include "measure/FrameResult.h"
#include "services/ExternalApps.h"
#include "settings/ScreeningProfile.h"
#include "stores/MeasuredHistory.h"
#include "viewmodels/AsyncRunner.h"
#include "viewmodels/BulkCollection.h"
#include "viewmodels/CommandCache.h"
#include "viewmodels/FolderPickerViewModel.h"
#include "viewmodels/FrameImages.h"
#include "viewmodels/FrameRow.h"
#include "viewmodels/FrameRowLook.h"
#include "viewmodels/IDefaultValues.h"
#include "viewmodels/RowOrder.h"
#include "viewmodels/ScanRun.h"
#include "viewmodels/SettingsSaver.h"
#include "viewmodels/SheetRow.h"
#include "viewmodels/StarNetAstroSetting.h"
#include "viewmodels/StorageSummary.h"
#include "viewmodels/StretchSetting.h"
#include "viewmodels/frames/FramesPanel.h"
#include "viewmodels/header/HeaderPanel.h"
#include "viewmodels/layout/LayoutPanel.h"
#include "viewmodels/move/MovePanel.h"
#include "viewmodels/notices/NoticesPanel.h"
#include "viewmodels/open/OpenPanel.h"
#include "viewmodels/preview/PreviewPanel.h"
#include "viewmodels/prompts/PromptsPanel.h"
#include "viewmodels/rail/RailPanel.h"
#include "viewmodels/scan/ScanPanel.h"
#include "viewmodels/screening/ScreeningPanel.h"
#include "viewmodels/settings/SettingsPanel.h"
#include "viewmodels/sky/SkyPanel.h"
#include "viewmodels/store/StorePanel.h"
#include "workflow/FrameFiles.h"
#include "workflow/FrameScan.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace halvorn {
class GpuHandOff;
}

namespace halvorn::app {

class NightVision;
struct EditorSource;
class ScanCache;

// The view model the main window and the shell hold: the owner of one model per panel (exposed by the panel's name;
// Panels() lists them), which it builds with its services and whose reactions to one another it wires, and for now
// still the scan run, the frame list's rows, the summary and the status line. It is built with the settings record,
// the scan database (absent when it could not be opened) and the services; nothing but the scan database is written
// while it is built. Shutdown stops every background run and waits for it before the scan database is closed.
class MainViewModel final : public QObject, public IDefaultValues {
    Q_OBJECT
    // The scan card and the folders, subfolders and metrics switch it starts from.
    Q_PROPERTY(halvorn::app::ScanPanel* Scan READ Scan CONSTANT)
    // The status line.
    Q_PROPERTY(QString Status READ Status NOTIFY StatusChanged)
    Q_PROPERTY(bool IsError READ IsError NOTIFY IsErrorChanged)
    Q_PROPERTY(bool IsStacking READ IsStacking CONSTANT)
    Q_PROPERTY(bool StackShown READ StackShown CONSTANT)
    Q_PROPERTY(QString ShownStackTitle READ NoStackText CONSTANT)
    Q_PROPERTY(QString ShownStackDetail READ NoStackText CONSTANT)
    Q_PROPERTY(QString ShownStackBadge READ NoStackText CONSTANT)
    Q_PROPERTY(QString BackFromStackText READ NoStackText CONSTANT)
    Q_PROPERTY(QString BackFromStackTip READ NoStackText CONSTANT)
    Q_PROPERTY(bool HasColourOptions READ HasColourOptions CONSTANT)
    Q_PROPERTY(bool AiFeatures READ AiFeatures CONSTANT)
    Q_PROPERTY(bool HasResults READ HasResults NOTIFY HasResultsChanged)
    Q_PROPERTY(bool IsDirty READ IsDirty NOTIFY IsDirtyChanged)
    Q_PROPERTY(QVariantList RecentFolders READ RecentFolders NOTIFY RecentFoldersChanged)
    Q_PROPERTY(bool HasRecentFolders READ HasRecentFolders NOTIFY RecentFoldersChanged)
    Q_PROPERTY(halvorn::app::FolderPickerViewModel* FolderPicker READ FolderPicker CONSTANT)
    // The screening panel: thresholds, the screening profile and the kinds of problem that reject.
    Q_PROPERTY(halvorn::app::ScreeningPanel* Screening READ Screening CONSTANT)
    // Notices about the scanned folders and the hint after a scan.
    Q_PROPERTY(halvorn::app::NoticesPanel* Notices READ Notices CONSTANT)
    // The scan database: its size, its frames shown without reading files, the vanished ones forgotten, or all.
    Q_PROPERTY(halvorn::app::StorePanel* Store READ Store CONSTANT)
    // The interface scale and the inspector, kept in the settings.
    Q_PROPERTY(halvorn::app::LayoutPanel* Layout READ Layout CONSTANT)
    // The rail: its sessions, layouts, selection, search, target corrections and projects.
    Q_PROPERTY(halvorn::app::RailPanel* Rail READ Rail CONSTANT)
    // Layout switches kept in the settings.
    Q_PROPERTY(bool SessionStretch READ SessionStretch WRITE SetSessionStretch NOTIFY SessionStretchChanged)
    Q_PROPERTY(bool SheetDetail READ SheetDetail WRITE SetSheetDetail NOTIFY SheetDetailChanged)
    // The small panels and prompts: about, guide, welcome, confirmation, crash notice, night vision.
    Q_PROPERTY(halvorn::app::PromptsPanel* Prompts READ Prompts CONSTANT)
    // The frame list: every scanned frame has a row; Rows holds those shown, SheetRows the grid view's lines.
    Q_PROPERTY(halvorn::app::BulkListModel* Rows READ RowsModel CONSTANT)
    // Their counts and the line that says how many are shown.
    Q_PROPERTY(halvorn::app::FramesPanel* Frames READ Frames CONSTANT)
    Q_PROPERTY(halvorn::app::BulkListModel* SheetRows READ SheetRowsModel CONSTANT)
    Q_PROPERTY(bool ShowMoveActions READ ShowMoveActions NOTIFY ShowMoveActionsChanged)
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
    Q_PROPERTY(int SheetColumns READ SheetColumns WRITE SetSheetColumns NOTIFY SheetColumnsChanged)
    Q_PROPERTY(double ListPaneWidth READ ListPaneWidth WRITE SetListPaneWidth NOTIFY ListPaneWidthChanged)
    Q_PROPERTY(QString ListCommon READ ListCommon NOTIFY ListCommonChanged)
    Q_PROPERTY(bool HasListCommon READ HasListCommon NOTIFY ListCommonChanged)
    Q_PROPERTY(int SortIndex READ SortIndex WRITE SetSortIndex NOTIFY SortChanged)
    Q_PROPERTY(bool SortDescending READ SortDescending WRITE SetSortDescending NOTIFY SortChanged)
    Q_PROPERTY(int ViewerSortIndex READ ViewerSortIndex WRITE SetViewerSortIndex NOTIFY SortChanged)
    Q_PROPERTY(int ActiveSortIndex READ ActiveSortIndex NOTIFY SortChanged)
    Q_PROPERTY(QStringList SortLabels READ SortLabels CONSTANT)
    Q_PROPERTY(QStringList ViewerSortLabels READ ViewerSortLabels CONSTANT)
    // Commands.
    Q_PROPERTY(halvorn::app::Command* SetFilterCommand READ SetFilterCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* AnalyseCommand READ AnalyseCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* RescanCommand READ RescanCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CancelCommand READ CancelCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ClearScanCommand READ ClearScanCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ApproveFrameCommand READ ApproveFrameCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* RejectFrameCommand READ RejectFrameCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ClearFrameVerdictCommand READ ClearFrameVerdictCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* SetViewCommand READ SetViewCommand CONSTANT)
    // The summary of what the frames cost on disk, and the panel that moves frames out of the way.
    Q_PROPERTY(halvorn::app::MovePanel* Move READ Move CONSTANT)
    Q_PROPERTY(bool HasStorage READ HasStorage NOTIFY StorageChanged)
    Q_PROPERTY(QString StorageHeadline READ StorageHeadline NOTIFY StorageChanged)
    Q_PROPERTY(QString StorageDetail READ StorageDetail NOTIFY StorageChanged)
    Q_PROPERTY(QString MoveButtonText READ MoveButtonText NOTIFY StorageChanged)
    Q_PROPERTY(bool HasFramesToMove READ HasFramesToMove NOTIFY StorageChanged)
    Q_PROPERTY(QVariantList SummaryGroups READ SummaryGroupValues NOTIFY SummaryGroupsChanged)
    Q_PROPERTY(QString SummaryTargetHeader READ SummaryTargetHeader NOTIFY SummaryGroupsChanged)
    Q_PROPERTY(QString SummaryFramesHeader READ SummaryFramesHeader NOTIFY SummaryGroupsChanged)
    Q_PROPERTY(QString SummaryTimeHeader READ SummaryTimeHeader NOTIFY SummaryGroupsChanged)
    Q_PROPERTY(QString SummaryFreesHeader READ SummaryFreesHeader NOTIFY SummaryGroupsChanged)
    Q_PROPERTY(QString SummaryActionHeader READ SummaryActionHeader NOTIFY SummaryGroupsChanged)
    Q_PROPERTY(bool MovesUnusableOnly READ MovesUnusableOnly NOTIFY SummaryPolicyChanged)
    Q_PROPERTY(bool MovesWeakerAndUnusable READ MovesWeakerAndUnusable NOTIFY SummaryPolicyChanged)
    Q_PROPERTY(QString MoveRejectedLabel READ MoveRejectedLabel NOTIFY MoveLabelsChanged)
    Q_PROPERTY(QString MoveGoodLabel READ MoveGoodLabel NOTIFY MoveLabelsChanged)
    Q_PROPERTY(bool HasSessionMove READ HasSessionMove NOTIFY SessionMoveChanged)
    Q_PROPERTY(bool HasSessionRejected READ HasSessionRejected NOTIFY SessionMoveChanged)
    Q_PROPERTY(bool HasSessionGood READ HasSessionGood NOTIFY SessionMoveChanged)
    Q_PROPERTY(QString SessionMoveRejectedLabel READ SessionMoveRejectedLabel NOTIFY SessionMoveChanged)
    Q_PROPERTY(QString SessionMoveGoodLabel READ SessionMoveGoodLabel NOTIFY SessionMoveChanged)
    Q_PROPERTY(bool HasFocus READ HasFocus NOTIFY FocusChanged)
    Q_PROPERTY(QString FocusTitle READ FocusTitle NOTIFY FocusChanged)
    // The header panel of the selected frame.
    Q_PROPERTY(halvorn::app::HeaderPanel* Header READ Header CONSTANT)
    // The floating display panel (histogram and stretch) over the frame view; open at start.
    Q_PROPERTY(bool DisplayPanelOpen READ DisplayPanelOpen WRITE SetDisplayPanelOpen NOTIFY DisplayPanelOpenChanged)
    Q_PROPERTY(halvorn::app::Command* ToggleDisplayPanelCommand READ ToggleDisplayPanelCommand CONSTANT)
    // The settings window's switches, temporary folder, outside programs, tool choices and FITS-viewer switch.
    Q_PROPERTY(halvorn::app::SettingsPanel* Settings READ Settings CONSTANT)
    // The viewer: the selected frame drawn stretched, the reference frame it is blinked against, playback.
    Q_PROPERTY(halvorn::app::PreviewPanel* Preview READ Preview CONSTANT)
    // Files from outside: frames scanned with their folder and selected, pictures read and measured.
    Q_PROPERTY(halvorn::app::OpenPanel* Open READ Open CONSTANT)
    // The sky of the frame on screen: its solution described and saved.
    Q_PROPERTY(halvorn::app::SkyPanel* Sky READ Sky CONSTANT)
    Q_PROPERTY(halvorn::app::Command* SetSortCommand READ SetSortCommand CONSTANT)

public:
    using ProjectLister = RailPanel::ProjectLister;
    // What the program's start knows besides the settings: whether camera RAW files count as frames, and the
    // note of a single-instance lock that failed for another reason than a second start (shown first).
    struct Startup {
        bool IncludeRaw = true;
        std::optional<std::string> LockErrorNote{};
        std::filesystem::path ProgramPath{}; // the program the FITS-viewer switch registers; empty when unknown
        ProjectLister ListProjects{};
        QString ProjectsFolder{}; // where projects are kept, named by the rail's hint
        // Gives freed memory back after a delay when the condition still holds then (MemoryTrim::Soon).
        std::function<void(std::function<bool()>, std::chrono::milliseconds)> TrimMemory{};
        // Where the outside programs are looked for; none: this process's PATH.
        std::optional<ExternalApps::Roots> ProgramRoots{};
        // The graphics card the stacker may use, kept by the owner; none: no card is offered.
        GpuHandOff* Gpu = nullptr;
    };

    static constexpr const char* FirstStatus = "Choose a folder and press Scan.";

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

    MainViewModel(AppSettings& settings, std::unique_ptr<ScanCache> scanCache, ViewModelServices services,
                  const NightVision& night, Startup startup, QObject* parent = nullptr);
    ~MainViewModel() override;

    // Stops every background run and waits for it, then closes the scan database. Called by the window's
    // closing; the destructor calls it too. Pending continuations do nothing from here on.
    void Shutdown();

    // The status line; every text shown is also noted for the next crash report.
    void SetStatus(const QString& text, bool isError);

    ScanPanel* Scan() const { return m_scan.get(); }
    const QString& Status() const { return m_status; }
    bool IsError() const { return m_isError; }

    // What the scan and the verdict passes did, counted for the driver and the benchmarks.
    struct ScanCounters {
        int DrainTicks = 0;     // drains that made rows
        int MaxRowsPerTick = 0; // most rows one drain made
        int FilesRead = 0;      // frames read from their files
        int FromStore = 0;      // frames taken from the scan database
        int VerdictPassesStarted = 0;
        int VerdictPassesPublished = 0;
    };
    const ScanCounters& Counters() const { return m_counters; }
    void ResetCounters() { m_counters = {}; }
    // The least time from the end of one session pass of a scan to the start of the next.
    std::chrono::milliseconds PassGap() const { return m_passGap; }

    // Scans the chosen folders (the Scan button); the rescan reads every frame again, bypassing the scan database.
    Q_INVOKABLE void Analyse();
    Q_INVOKABLE void Rescan();
    // Stops the running scan, keeping the frames scanned so far.
    Q_INVOKABLE void Cancel();
    // Forgets everything scanned.
    Q_INVOKABLE void ClearScan();
    // Moves finished frames of the running scan into rows, at most 250 rows a call (the drain timer's tick).
    void DrainPending();
    // Grades every frame again with the current thresholds, from their measurements (no file is read).
    void Rejudge();
    // The user's verdict of a row ("good", "bad", or empty for the automatic one); its session is graded again.
    void SetManualVerdict(FrameRow* row, const QString& verdict);
    // The rows selected in the list (the view hands them in whenever its selection changes).
    void SetSelectedRows(std::vector<FrameRow*> rows);
    const std::vector<FrameRow*>& SelectedRows() const { return m_selectedRows; }
    Q_INVOKABLE void SetSelectedRowList(const QVariantList& rows);
    // Grades every frame again now, on the UI thread.
    void RefreshVerdicts();
    Q_INVOKABLE void ApproveFrame();
    Q_INVOKABLE void RejectFrame();
    Q_INVOKABLE void ClearFrameVerdict();

    ScreeningPanel* Screening() const { return m_screening.get(); }
    NoticesPanel* Notices() const { return m_notices.get(); }

    StorePanel* Store() const { return m_store.get(); }

    // Whether the file lies in the subfolder rejected frames are moved into (the name, ignoring case, of a folder
    // between the root and the file); an empty name skips nothing.
    static bool InRejectedSubfolder(const std::string& subfolder, const std::filesystem::path& root,
                                    const std::filesystem::path& file);
    // The stacking side of the window is not built yet: nothing stacks and no stack is shown.
    bool IsStacking() const { return false; }
    bool StackShown() const { return false; }
    // The shown stack's title, detail, badge and the way back to the frame: empty while no stack is shown.
    QString NoStackText() const { return {}; }
    bool HasColourOptions() const { return false; }
    // The frame-scoring features are not offered.
    bool AiFeatures() const { return false; }
    bool HasResults() const { return m_hasResults; }
    bool IsDirty() const { return m_isDirty; }
    // The settings' recent scans, newest first, one entry each: Path, Subfolders, Title, Location, Detail, Tip.
    const QVariantList& RecentFolders() const { return m_recentFolders; }
    bool HasRecentFolders() const { return !m_recentFolders.isEmpty(); }
    // Scans the folders of a recent entry again (or says which of them are missing); forgets an entry.
    Q_INVOKABLE void OpenRecent(int index);
    Q_INVOKABLE void ForgetRecent(int index);
    FolderPickerViewModel* FolderPicker() const { return m_folderPicker; }

    bool SessionStretch() const { return m_sessionStretch; }
    void SetSessionStretch(bool on);
    bool SheetDetail() const { return m_sheetDetail; }
    void SetSheetDetail(bool on);

    PromptsPanel* Prompts() const { return m_prompts.get(); }

    // The folder picker's accept action: adds the picked folders to FolderPath, turns subfolders off and scans.
    void ApplyPickedFolders(const QStringList& folders);
    // Starts a scan of FolderPath unless a scan or a stack runs; whether it started.
    bool ScanChosenFolders();

    // The frame list. Every row of the scan in path order (shown or not); the shown rows; one row per path.
    const std::vector<FrameRow*>& AllRows() const { return m_allRows; }
    BulkCollection<FrameRow*>& ShownRows() { return *m_rows; }
    BulkListModel* RowsModel() const;
    BulkListModel* SheetRowsModel() const;
    const std::vector<SheetRow>& SheetLines() const;
    FrameRow* RowOf(const QString& path) const;
    // The rows of light frames that could be read, in path order.
    std::vector<FrameRow*> LightRows() const;
    // Makes the row of a scanned frame: graded by itself, its manual verdict applied, placed in path order and,
    // when it passes the list's filters, among the shown rows. The first rejected frame is selected while nothing
    // is.
    FrameRow* InsertRow(FrameResult result);
    // One pass of the list's filters: the shown rows replaced at once, the summary written, the selection kept
    // (or moved to the first shown row).
    void ApplyFilter();
    // Forgets every row, the selection and the counts.
    void ClearResults();
    // Counts the rows, the good and the rejected frames.
    void RecountVerdicts();
    // The grading settings of the current thresholds and kinds of problem that reject.
    RuleSettings CurrentSettings() const;
    const NumberCulture& Culture() const { return m_culture; }
    // What the editor opened from this window is built with.
    SettingsSaver& Saver() { return m_settings; }
    const NightVision& Night() const { return m_night; }
    // The grid line that shows the row, or -1 when it is not shown.
    int SheetLineOf(const FrameRow* row) const;

    FramesPanel* Frames() const { return m_frames.get(); }
    bool ShowMoveActions() const { return m_hasResults && !m_viewerMode; }
    FrameRow* SelectedRow() const { return m_selectedRow; }
    void SetSelectedRow(FrameRow* row);
    bool HasSelection() const { return m_selectedRow != nullptr; }
    QString SelectedReasons() const;
    bool HasSelectedReasons() const { return !SelectedReasons().trimmed().isEmpty(); }
    QString SelectedReasonsBrief() const;
    QVariant SelectedReasonsFull() const;
    QString SelectedWarningsBrief() const;
    QVariant SelectedWarningsFull() const;
    bool ViewerMode() const { return m_viewerMode; }
    void SetViewerMode(bool on);
    VerdictFilter CurrentFilter() const { return m_verdictFilter; }
    void SetVerdictFilter(VerdictFilter filter);
    int VerdictFilterValue() const { return static_cast<int>(m_verdictFilter); }
    void SetVerdictFilterValue(int value);
    bool FilterAll() const { return m_verdictFilter == VerdictFilter::All; }
    bool FilterGood() const { return m_verdictFilter == VerdictFilter::Good; }
    bool FilterRejected() const { return m_verdictFilter == VerdictFilter::Rejected; }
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
    int SheetColumns() const { return m_sheetColumns; }
    void SetSheetColumns(int columns);
    // The frame list's width; its splitter writes it. Not stored: every start begins at 460.
    double ListPaneWidth() const { return m_listPaneWidth; }
    void SetListPaneWidth(double width);
    const QString& ListCommon() const { return m_listCommon; }
    bool HasListCommon() const { return !m_listCommon.isEmpty(); }

    // The summary (built only while the Summary view is shown) and its order: a column key ("target", "frames",
    // "time", "action", "frees") and a direction.
    const std::optional<StorageSummary>& Storage() const { return m_storage; }
    void RefreshStorage();
    bool HasStorage() const { return m_storage.has_value(); }
    QString StorageHeadline() const { return m_storage ? m_storage->Headline() : QString(); }
    QString StorageDetail() const { return m_storage ? m_storage->Detail() : QString(); }
    QString MoveButtonText() const { return m_storage ? m_storage->MoveButtonText() : QString(); }
    bool HasFramesToMove() const;
    MovePolicy SummaryPolicy() const;
    // "all" moves every rejected frame, anything else the unusable ones only; stored in the settings.
    Q_INVOKABLE void SetSummaryMove(const QString& value);
    bool MovesUnusableOnly() const { return SummaryPolicy() == MovePolicy::UnusableOnly; }
    bool MovesWeakerAndUnusable() const { return SummaryPolicy() == MovePolicy::AllRejected; }
    // The groups in the chosen order: by label first, then stably by the sort column.
    std::vector<const SummaryGroup*> SummaryGroups() const;
    QVariantList SummaryGroupValues() const;
    // The same key again turns the direction; a new key sorts descending, "target" ascending.
    Q_INVOKABLE void SortSummary(const QString& key);
    QString SummaryTargetHeader() const { return SortHeader("target", "TARGET · FILTER"); }
    QString SummaryFramesHeader() const { return SortHeader("frames", "FRAMES"); }
    QString SummaryTimeHeader() const { return SortHeader("time", "GOOD TIME"); }
    QString SummaryFreesHeader() const { return SortHeader("frees", "FREES"); }
    QString SummaryActionHeader() const { return SortHeader("action", "ACTION"); }
    QString MoveRejectedLabel() const { return MoveLabel(m_frames->BadCount(), "rejected"); }
    QString MoveGoodLabel() const { return MoveLabel(m_frames->GoodCount(), "good"); }

    HeaderPanel* Header() const { return m_header.get(); }
    bool DisplayPanelOpen() const { return m_displayPanelOpen; }
    void SetDisplayPanelOpen(bool open);
    Q_INVOKABLE void ToggleDisplayPanel() { SetDisplayPanelOpen(!DisplayPanelOpen()); }
    Command* ToggleDisplayPanelCommand();
    LayoutPanel* Layout() const { return m_layout.get(); }
    RailPanel* Rail() const { return m_railPanel.get(); }

    SettingsPanel* Settings() const { return m_settingsPanel.get(); }
    // The panel models, by the names the window binds them under.
    struct NamedPanel {
        std::string Name;
        QObject* Model;
    };
    std::vector<NamedPanel> Panels() const;

    PreviewPanel* Preview() const { return m_preview.get(); }
    SkyPanel* Sky() const { return m_sky.get(); }
    // The value a slider goes back to on a double click, or none for a name without a default.
    std::optional<double> DefaultOf(const QString& name) const override;
    Q_INVOKABLE QVariant DefaultValueOf(const QString& name) const;
    // The thumbnail loader (none after shutdown), and the reference frame of each session whose thumbnails share
    // one stretch while SessionStretch is on.
    FrameImages* Thumbnails() const { return m_frameImages.get(); }
    void UpdateStretchReferences();
    // Forgets the rows' thumbnails and the playback pictures (after clearing the results).
    void ClearImageCaches();

    OpenPanel* Open() const { return m_open.get(); }

    // Moving the rejected or good frames of the selected rail node: "Move 3 rejected frames from M31 · Ha…".
    bool HasSessionMove() const { return m_railPanel->SelectedSession() != nullptr; }
    bool HasSessionRejected() const { return m_railPanel->SessionCount("bad") > 0; }
    bool HasSessionGood() const { return m_railPanel->SessionCount("good") > 0; }
    QString SessionMoveRejectedLabel() const { return SessionMoveLabel(m_railPanel->SessionCount("bad"), "rejected"); }
    QString SessionMoveGoodLabel() const { return SessionMoveLabel(m_railPanel->SessionCount("good"), "good"); }
    QString SessionMoveLabel(int count, const QString& word) const;
    Q_INVOKABLE void MoveSessionRejected() { OpenMove(m_railPanel->SessionFramesFor("bad"), "rejected"); }
    Q_INVOKABLE void MoveSessionGood() { OpenMove(m_railPanel->SessionFramesFor("good"), "good"); }

    // The summary's focus: the frame list shows only the frames picked from a summary line (its kept, weaker or
    // unusable frames, or all of them) until the focus is cleared or a rail node is chosen.
    void OpenSummaryPick(const SummaryPick& pick);
    // The pick of the line at this place of SummaryGroups: "kept", "weaker", "unusable", or empty for all.
    Q_INVOKABLE void OpenSummaryLine(int index, const QString& kind);
    Q_INVOKABLE void ClearFocus();
    Q_INVOKABLE void BackToSummary();
    bool HasFocus() const { return m_focus.has_value(); }
    const QString& FocusTitle() const { return m_focusTitle; }

    // The move panel, opened with the frames of the Summary view, of a verdict or of the selected rail node.
    MovePanel* Move() const { return m_move.get(); }
    Q_INVOKABLE void MoveOut();
    // The group's frames to move, by its place in SummaryGroups.
    Q_INVOKABLE void MoveGroup(int index);
    Q_INVOKABLE void MoveRejected() { OpenMove(FramesFor("bad"), "rejected"); }
    Q_INVOKABLE void MoveGood() { OpenMove(FramesFor("good"), "good"); }
    void OpenMove(const std::vector<FrameRow*>& rows, const QString& kind, const QString& group = {});

    Command* SetFilterCommand();
    Command* AnalyseCommand();
    Command* RescanCommand();
    Command* CancelCommand();
    Command* ClearScanCommand();
    Command* ApproveFrameCommand();
    Command* RejectFrameCommand();
    Command* ClearFrameVerdictCommand();
    Command* SetViewCommand();
    Command* SetSortCommand();

    // The list's order. SortIndex is the list's column (a SortKey); in viewer mode the viewer's choice
    // (ViewerSortIndex into ViewerSortLabels) orders the list instead.
    SortKey Sort() const;
    RowOrder CurrentOrder() const;
    int SortIndex() const { return m_sortIndex; }
    void SetSortIndex(int key);
    bool SortDescending() const { return m_sortDescending; }
    void SetSortDescending(bool on);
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

    // The rows without error whose verdict is the text, of all rows.
    std::vector<FrameRow*> FramesFor(const QString& verdict) const;
    // Tells the rail whether a frame view is shown outside viewer mode.
    void UpdateRailPlace();

signals:
    // Asks the window to open the editor on a picture; the source is made off the UI thread.
    void EditorRequested(std::function<halvorn::app::EditorSource()> makeSource);
    void StatusChanged();
    void IsErrorChanged();
    void RecentFoldersChanged();
    void SessionStretchChanged();
    void SheetDetailChanged();
    void DisplayPanelOpenChanged();
    void HasResultsChanged();
    void IsDirtyChanged();
    void MoveLabelsChanged();
    void ShowMoveActionsChanged();
    void SelectedRowChanged();
    void HasSelectionChanged();
    void SelectedReasonsChanged();
    void ViewerModeChanged();
    void VerdictFilterChanged();
    void NameFilterChanged();
    void ViewModeChanged();
    void SheetColumnsChanged();
    void ListPaneWidthChanged();
    void ListCommonChanged();
    void StorageChanged();
    void SummaryGroupsChanged();
    void SummaryPolicyChanged();
    void FocusChanged();
    void SessionMoveChanged();
    void SortChanged();

private:
    // The selection changed: the header panel and the preview follow it.
    void OnSelectionShown();
    QString SortHeader(const QString& key, const QString& title) const;
    static QString MoveLabel(int count, const QString& word);
    bool InFocus(const FrameRow& row) const { return !m_focus || m_focus->contains(row.Result().Path); }
    // Forgets the focus without a filter pass; whether there was one.
    bool DropFocus();

    void SetHasResults(bool on);
    void SetIsDirty(bool on);
    void UpdateListCommon();
    void UpdateSelectedReasons();
    void ScheduleSheet();
    void BuildSheet();
    // Whether the row passes the verdict and name filters.
    bool Passes(const FrameRow& row) const;
    // "good", "bad", or "" when the verdict filter shows all.
    QString CurrentVerdictText() const;
    bool ApplyManualVerdict(FrameRow& row);
    bool StartScan(bool bypassStore);
    void OnListed(const std::shared_ptr<ScanRun>& run, Outcome<ScanListing> listed);
    // The notes a listing adds to the status line: processed files skipped, copies left out.
    static QString ListingNotes(const ScanFiles& found);
    // The listed folders become the last scanned and a recent scan; other folders than last time clear the list.
    void TakeListedFolders(const ScanRun& run, std::size_t frames);
    // The listed frames to measure (those already listed again: Again), and how many rows stay as they are.
    struct FramesToMeasure {
        std::vector<std::filesystem::path> Files;
        std::set<std::string> Again;
        std::size_t Known = 0;
    };
    FramesToMeasure SortOutListed(std::vector<std::filesystem::path> frames, bool metrics) const;
    // Measures the frames through the frame-scan workflow, their rows drained every 120 ms.
    void StartMeasuring(const std::shared_ptr<ScanRun>& run, std::vector<std::filesystem::path> toScan,
                        const QString& notes);
    void RememberRecent(const QString& folders, bool subfolders, std::size_t frames);
    void RefreshRecentFolders();
    void OnMeasured(const std::shared_ptr<ScanRun>& run, const Outcome<FrameScan::Result>& measured);
    void FinishScan(const std::shared_ptr<ScanRun>& run, bool cancelled, const QString& failure);
    void StopScan(const QString& message, bool isError);
    // The status line follows the scan card's headline.
    void ShowPhase();
    void ShowScanProgress();
    // The scan card counts the frames; the status line follows unless it holds the scan database's refusal.
    void ShowScanCount(std::size_t done, std::size_t total);
    // Removes the rows of these paths from every list.
    void RemoveRows(const std::set<std::string>& paths);
    enum class PassKind { Streaming, Final, Rejudge };
    // Grades copies of the light frames against their sessions on the pool and publishes the outcome on the UI
    // thread, unless a later pass started or the results were cleared meanwhile; then runs the continuation.
    void StartVerdictPass(PassKind kind, std::function<void(bool published)> then);
    // Copies of the light frames a pass grades, the instance stamps of the records they were copied from (a row
    // made again since then keeps its newer record), and what they are graded against: the stored history of each
    // rig (kept alive here; the rows' own stored copies are left out) and, for a pass limited to some sessions, the
    // other frames, which it never writes.
    struct GradingSnapshot {
        std::vector<FrameResult> Copies;
        std::vector<std::uint64_t> Sources;
        std::shared_ptr<const MeasuredHistory> History;
        std::set<std::string> RowPaths;
        std::vector<const FrameResult*> References;

        // Grades the copies against their sessions, the references and the history.
        void Grade(const RuleSettings& settings, const NumberCulture& culture);
    };
    // Every light frame, or only those of the given sessions (the others then become references, read in place:
    // such a pass runs on the UI thread).
    GradingSnapshot GradingCopies(const std::set<std::string>& sessions = {}) const;
    // The session key a pass grades the row's frame under: its record with the target the row shows.
    static std::string SessionKeyOf(const FrameRow& row);
    void ShowVerdicts(const GradingSnapshot& graded);
    // Loads each rig's stored measurements from the scan database (the history sessions are graded against),
    // then runs the continuation on the UI thread.
    void LoadRigHistory(std::function<void()> then);
    // The opened pictures made rows and shown; the first of them, or none.
    FrameRow* ShowPictures(std::vector<FrameResult> results);
    // The stored frames made rows, graded against their sessions and shown; then the continuation with the rows.
    void ShowStoredScans(std::vector<FrameResult> records, std::function<void(std::size_t)> shown);
    void RunRejudge();
    void SelectFirstRejectedOrFirst();

    SettingsSaver m_settings;
    std::unique_ptr<ScanCache> m_scanCache;
    const NightVision& m_night;
    FrameFiles m_frameFiles;
    AsyncRunner m_runner;
    CommandCache m_commands;
    FolderPickerViewModel* m_folderPicker = nullptr;
    std::unique_ptr<SettingsPanel> m_settingsPanel;
    std::unique_ptr<HeaderPanel> m_header;
    std::unique_ptr<PromptsPanel> m_prompts;
    std::unique_ptr<NoticesPanel> m_notices;
    std::unique_ptr<ScreeningPanel> m_screening;
    std::unique_ptr<MovePanel> m_move;
    std::unique_ptr<LayoutPanel> m_layout;
    std::unique_ptr<RailPanel> m_railPanel;
    std::unique_ptr<ScanPanel> m_scan;
    std::unique_ptr<PreviewPanel> m_preview;
    std::unique_ptr<SkyPanel> m_sky;
    std::unique_ptr<OpenPanel> m_open;
    std::unique_ptr<StorePanel> m_store;
    std::unique_ptr<FramesPanel> m_frames;
    NumberCulture m_culture;
    FrameRowLook m_look;
    BulkCollection<FrameRow*>* m_rows = nullptr;
    BulkCollection<SheetRow>* m_sheetRows = nullptr;
    std::vector<FrameRow*> m_allRows; // path order; the rows are children of this object
    // The stored measurements of each rig, replaced as a whole; the history every pass grades against.
    std::shared_ptr<const MeasuredHistory> m_rigHistory = std::make_shared<const MeasuredHistory>();
    // The list's multi-selection as the view hands it in; a manual verdict on one of them applies to all.
    std::vector<FrameRow*> m_selectedRows;
    // The user's own verdicts by frame path ("good" or "bad"), kept for the run only.
    std::map<std::string, std::string> m_manualVerdicts;
    bool m_hasResults = false;
    bool m_isDirty = false;
    FrameRow* m_selectedRow = nullptr;
    bool m_viewerMode = false;
    VerdictFilter m_verdictFilter = VerdictFilter::All;
    QString m_nameFilter;
    ViewMode m_viewMode = ViewMode::Single;
    int m_sheetColumns = 4;
    double m_listPaneWidth = 460;
    bool m_sheetPending = false;
    QString m_listCommon;
    int m_sortIndex = 0;
    bool m_sortDescending = false;
    int m_viewerSortIndex = 0;
    bool m_settingSort = false;
    int m_filterPasses = 0;

    std::shared_ptr<ScanRun> m_run; // the running scan, or the last one
    int m_scanGeneration = 0;
    int m_resultsGeneration = 0; // raised by ClearResults: late results and passes never land in a new list
    int m_passSerial = 0;        // only the latest pass publishes
    std::unique_ptr<UiTimer> m_drainTimer;
    bool m_streamingPass = false;
    std::optional<std::chrono::steady_clock::time_point> m_lastPassEnd;
    std::chrono::milliseconds m_passGap{400};
    QString m_lastScanFolders;
    bool m_lastScanSubfolders = false;
    std::optional<bool> m_scanAfterRejudge; // a scan asked for during a re-grade, and whether it bypasses the store
    bool m_rejudgeAgain = false;
    ScanCounters m_counters;
    bool m_storeErrorShown = false;

    QString m_status = FirstStatus;
    bool m_isError = false;
    QVariantList m_recentFolders;

    bool m_sessionStretch = false;
    bool m_sheetDetail = false;


    std::optional<StorageSummary> m_storage;
    QString m_summarySort = "frees";
    bool m_summaryDescending = true;
    std::optional<std::set<std::string>> m_focus; // the paths of the picked frames
    QString m_focusTitle;

    bool m_displayPanelOpen = true;
    std::unique_ptr<FrameImages> m_frameImages;
};

} // namespace halvorn::app
