#pragma once

#include "common/NumberCulture.h"
#include "grading/RuleSettings.h"
#include "measure/FrameResult.h"
#include "services/ExternalApps.h"
#include "settings/ScreeningProfile.h"
#include "stores/MeasuredHistory.h"
#include "viewmodels/AsyncRunner.h"
#include "viewmodels/BulkCollection.h"
#include "viewmodels/FolderPickerViewModel.h"
#include "viewmodels/FrameImages.h"
#include "viewmodels/FrameRow.h"
#include "viewmodels/FrameRowLook.h"
#include "viewmodels/IDefaultValues.h"
#include "viewmodels/RowOrder.h"
#include "viewmodels/SettingsSaver.h"
#include "viewmodels/SheetRow.h"
#include "viewmodels/StarNetAstroSetting.h"
#include "viewmodels/StorageSummary.h"
#include "viewmodels/StretchSetting.h"
#include "viewmodels/annotate/AnnotateViewModel.h"
#include "viewmodels/colour/ColourPanel.h"
#include "viewmodels/edit/EditPanel.h"
#include "viewmodels/frames/FramesPanel.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/header/HeaderPanel.h"
#include "viewmodels/inspector/InspectorPanel.h"
#include "viewmodels/layout/LayoutPanel.h"
#include "viewmodels/library/LibraryPanel.h"
#include "viewmodels/library/MosaicsViewActions.h"
#include "viewmodels/masters/MastersPanel.h"
#include "viewmodels/mosaic/MosaicLibraryPanel.h"
#include "viewmodels/move/MovePanel.h"
#include "viewmodels/notices/NoticesPanel.h"
#include "viewmodels/open/OpenPanel.h"
#include "viewmodels/preview/PreviewPanel.h"
#include "viewmodels/prompts/PromptsPanel.h"
#include "viewmodels/publish/PublishViewModel.h"
#include "viewmodels/rail/RailPanel.h"
#include "viewmodels/report/ReportPanel.h"
#include "viewmodels/saving/SavePanel.h"
#include "viewmodels/scan/ScanPanel.h"
#include "viewmodels/scan/ScanRunner.h"
#include "viewmodels/scoring/AiScoringPanel.h"
#include "viewmodels/screening/ScreeningPanel.h"
#include "viewmodels/settings/SettingsPanel.h"
#include "viewmodels/sky/SkyPanel.h"
#include "viewmodels/sky/StarDatabasePanel.h"
#include "viewmodels/stack/ComparePanel.h"
#include "viewmodels/stack/StacksListPanel.h"
#include "viewmodels/rail/RailStacks.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StackPanel.h"
#include "viewmodels/stack/StackStatsPanel.h"
#include "viewmodels/stack/StoredStacks.h"
#include "viewmodels/start/StartPanel.h"
#include "viewmodels/statusbar/StatusBarPanel.h"
#include "viewmodels/store/StorePanel.h"
#include "viewmodels/summary/SummaryPanel.h"
#include "workflow/FrameFiles.h"
#include "workflow/FrameScan.h"

#include <QBrush>
#include <QObject>
#include <QPointer>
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
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {
class PlateSolving;
class GpuHandOff;
}

namespace halvorn::app {

class MenuModel;
class NightVision;
class RailNode;
class TargetPlan;
struct EditorSource;
class ScanCache;

// The view model the main window and the shell hold: the owner of one model per panel (exposed by the panel's name;
// Panels() lists them), which it builds with its services and whose reactions to one another it wires. It is built with the settings record, the scan database (absent when
// it could not be opened) and the services; nothing but the scan database is written while it is built. Shutdown
// stops every background run and waits for it before the scan database is closed.
class MainViewModel final : public QObject, public IDefaultValues {
    Q_OBJECT
    // The scan card: the folders, subfolders and metrics switch it starts from, and the scan commands.
    Q_PROPERTY(halvorn::app::ScanPanel* Scan READ Scan CONSTANT)
    // The status line.
    Q_PROPERTY(halvorn::app::StatusBarPanel* StatusBar READ StatusBar CONSTANT)
    // The stack card and its run; the stack on screen; the stored stacks.
    Q_PROPERTY(halvorn::app::StackPanel* Stack READ Stack CONSTANT)
    Q_PROPERTY(halvorn::app::ShownStackPanel* ShownStack READ ShownStack CONSTANT)
    Q_PROPERTY(halvorn::app::StackEntries* StackEntries READ Entries CONSTANT)
    Q_PROPERTY(halvorn::app::MastersPanel* Masters READ Masters CONSTANT)
    Q_PROPERTY(halvorn::app::LibraryPanel* Library READ Library CONSTANT)
    Q_PROPERTY(halvorn::app::AnnotateViewModel* Annotate READ Annotate CONSTANT)
    Q_PROPERTY(halvorn::app::MosaicLibraryPanel* Mosaics READ Mosaics CONSTANT)
    Q_PROPERTY(halvorn::app::MosaicsViewActions* MosaicsView READ MosaicsView CONSTANT)
    Q_PROPERTY(halvorn::app::StoredStacks* StoredStacks READ Stored CONSTANT)
    Q_PROPERTY(halvorn::app::StackStatsPanel* StackStats READ StackStats CONSTANT)
    Q_PROPERTY(halvorn::app::ComparePanel* Compare READ Compare CONSTANT)
    Q_PROPERTY(halvorn::app::StacksListPanel* StacksList READ StacksList CONSTANT)
    Q_PROPERTY(halvorn::app::RailStacks* RailStacks READ RailStacksList CONSTANT)
    // The viewer's Save menu: the picture as shown, its sky solution and the stack on screen saved or copied.
    Q_PROPERTY(halvorn::app::SavePanel* Save READ Save CONSTANT)
    // The frame-scoring network: the models, the one chosen, scans that score, the selected frame scored.
    Q_PROPERTY(halvorn::app::AiScoringPanel* AiScoring READ AiScoring CONSTANT)
    Q_PROPERTY(bool AiFeatures READ AiFeatures CONSTANT)
    Q_PROPERTY(bool HasResults READ HasResults NOTIFY HasResultsChanged)
    Q_PROPERTY(bool IsDirty READ IsDirty NOTIFY IsDirtyChanged)
    Q_PROPERTY(halvorn::app::FolderPickerViewModel* FolderPicker READ FolderPicker CONSTANT)
    // The screening panel: thresholds, the screening profile and the kinds of problem that reject.
    Q_PROPERTY(halvorn::app::ScreeningPanel* Screening READ Screening CONSTANT)
    // Notices about the scanned folders and the hint after a scan.
    Q_PROPERTY(halvorn::app::NoticesPanel* Notices READ Notices CONSTANT)
    // The interface scale, kept in the settings.
    Q_PROPERTY(halvorn::app::LayoutPanel* Layout READ Layout CONSTANT)
    // The inspector column: open or folded, and its width.
    Q_PROPERTY(halvorn::app::InspectorPanel* Inspector READ Inspector CONSTANT)
    Q_PROPERTY(halvorn::app::RailPanel* Rail READ Rail CONSTANT)
    // The small panels and prompts: about, guide, welcome, confirmation, crash notice, night vision.
    Q_PROPERTY(halvorn::app::PromptsPanel* Prompts READ Prompts CONSTANT)
    // The frame list: its rows, selection, filters, views, order and counts.
    Q_PROPERTY(halvorn::app::FramesPanel* Frames READ Frames CONSTANT)
    // The panel that moves frames out of the way, and the list's and the rail node's move actions.
    Q_PROPERTY(halvorn::app::MovePanel* Move READ Move CONSTANT)
    // The Summary view: the frames by target and filter, its order, the move policy and the list's move labels.
    Q_PROPERTY(halvorn::app::SummaryPanel* Summary READ Summary CONSTANT)
    Q_PROPERTY(halvorn::app::ReportPanel* Report READ Report CONSTANT)
    // The header panel of the selected frame.
    Q_PROPERTY(halvorn::app::HeaderPanel* Header READ Header CONSTANT)
    // The settings window's switches, temporary folder, outside programs, tool choices and FITS-viewer switch.
    Q_PROPERTY(halvorn::app::SettingsPanel* Settings READ Settings CONSTANT)
    // The viewer: the selected frame drawn stretched, the reference frame it is blinked against, playback.
    Q_PROPERTY(halvorn::app::PreviewPanel* Preview READ Preview CONSTANT)
    // The scan database: its size, its frames shown without reading files, the vanished ones forgotten, or all.
    Q_PROPERTY(halvorn::app::StorePanel* Store READ Store CONSTANT)
    // Files from outside: frames scanned with their folder and selected, pictures read and measured.
    Q_PROPERTY(halvorn::app::OpenPanel* Open READ Open CONSTANT)
    // The sky of the frame on screen: its solution described and saved.
    Q_PROPERTY(halvorn::app::SkyPanel* Sky READ Sky CONSTANT)
    // The star database: opened at start, installed from a file or downloaded.
    Q_PROPERTY(halvorn::app::StarDatabasePanel* StarDatabase READ StarDatabase CONSTANT)
    Q_PROPERTY(halvorn::app::PublishViewModel* Publish READ Publish CONSTANT)
    // What the scan offers the workflow, mosaic and planner windows: filter roles and types, sources, stacks.
    Q_PROPERTY(halvorn::app::HandOffsPanel* HandOffs READ HandOffs CONSTANT)
    // The colour pictures the scan offers.
    Q_PROPERTY(halvorn::app::ColourPanel* Colour READ Colour CONSTANT)
    // The editor's door: Edit… and the pictures handed to the editor.
    Q_PROPERTY(halvorn::app::EditPanel* Edit READ Edit CONSTANT)
    // The start page and the recent folders.
    Q_PROPERTY(halvorn::app::StartPanel* Start READ Start CONSTANT)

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
        // The program's one solving service, shared with the editor; none: the view model makes its own.
        std::shared_ptr<PlateSolving> Solving{};
        // Where the star database may be found or come from; empty: only the installed one.
        StarDatabasePanel::Sources StarDbSources{};
        // Opens the observation-log service's sign-in page; none: the desktop's browser through xdg-open.
        std::function<void(const std::string&)> OpenBrowser{};
        // What each stack made from the stack card passes before it reads a frame (StackPanel::Needs::StartGate).
        std::function<void(std::stop_token)> StackStartGate{};
    };

    using VerdictFilter = FramesPanel::VerdictFilter;
    using ViewMode = FramesPanel::ViewMode;

    MainViewModel(AppSettings& settings, std::unique_ptr<ScanCache> scanCache, ViewModelServices services,
                  const NightVision& night, Startup startup, QObject* parent = nullptr);
    ~MainViewModel() override;

    // Stops every background run and waits for it, then closes the scan database. Called by the window's
    // closing; the destructor calls it too. Pending continuations do nothing from here on.
    void Shutdown();

    ScanPanel* Scan() const { return m_scan.get(); }
    StatusBarPanel* StatusBar() const { return m_statusBar.get(); }

    // The scan card's runs and verdict passes.
    ScanRunner& ScanRuns() const { return *m_scanRuns; }

    ScreeningPanel* Screening() const { return m_screening.get(); }
    NoticesPanel* Notices() const { return m_notices.get(); }

    StackPanel* Stack() const { return m_stack.get(); }
    ShownStackPanel* ShownStack() const { return m_shownStack.get(); }
    StackEntries* Entries() const { return m_stackEntries.get(); }
    MastersPanel* Masters() const { return m_masters.get(); }
    LibraryPanel* Library() const { return m_library.get(); }
    AnnotateViewModel* Annotate() const { return m_annotate.get(); }
    // The Mosaics view: the stored recipes as cards, and what its clicks and menus do.
    MosaicLibraryPanel* Mosaics() const { return m_mosaics.get(); }
    MosaicsViewActions* MosaicsView() const { return m_mosaicsView.get(); }
    StoredStacks* Stored() const { return m_storedStacks.get(); }
    StackStatsPanel* StackStats() const { return m_stackStats.get(); }
    ComparePanel* Compare() const { return m_compare.get(); }
    StacksListPanel* StacksList() const { return m_stacksList.get(); }
    RailStacks* RailStacksList() const { return m_railStacks.get(); }
    SavePanel* Save() const { return m_save.get(); }
    AiScoringPanel* AiScoring() const { return m_aiScoring.get(); }
    // What the scan commands and the window's keys ask of the stacking side.
    // False while the panels are still being made (a panel made earlier may ask).
    bool IsStacking() const {
        return (m_stack && m_stack->IsStacking()) || (m_colour && m_colour->ColourRunning()) ||
               (m_handOffs && m_handOffs->FilterStackMaker().IsMaking());
    }
    bool StackShown() const { return m_shownStack && m_shownStack->StackShown(); }
    // The frame-scoring features are not offered.
    bool AiFeatures() const { return false; }
    bool HasResults() const { return m_hasResults; }
    bool IsDirty() const { return m_isDirty; }
    FolderPickerViewModel* FolderPicker() const { return m_folderPicker; }

    PromptsPanel* Prompts() const { return m_prompts.get(); }

    // Forgets every row, the selection, the counts, the sessions, the rail and the targets.
    void ClearResults();
    // Counts the rows, the good and the rejected frames; the summary follows.
    void RecountVerdicts();
    // The grading settings of the current thresholds and kinds of problem that reject.
    RuleSettings CurrentSettings() const;
    const NumberCulture& Culture() const { return m_culture; }
    // What the editor opened from this window is built with.
    SettingsSaver& Saver() { return m_settings; }
    const NightVision& Night() const { return m_night; }

    FramesPanel* Frames() const { return m_frames.get(); }
    SummaryPanel* Summary() const { return m_summary.get(); }
    ReportPanel* Report() const { return m_report.get(); }

    HeaderPanel* Header() const { return m_header.get(); }
    LayoutPanel* Layout() const { return m_layout.get(); }
    InspectorPanel* Inspector() const { return m_inspector.get(); }
    RailPanel* Rail() const { return m_railPanel.get(); }
    StorePanel* Store() const { return m_store.get(); }
    OpenPanel* Open() const { return m_open.get(); }
    SkyPanel* Sky() const { return m_sky.get(); }
    StarDatabasePanel* StarDatabase() const { return m_starDatabase.get(); }
    PublishViewModel* Publish() const { return m_publish.get(); }
    HandOffsPanel* HandOffs() const { return m_handOffs.get(); }
    // The windows a rail menu opens: a target's plan, the mosaic stitcher, a target's workflows (the targets to
    // process as one are set on the hand-offs just before).
    struct RailMenuOpeners {
        std::function<void(std::shared_ptr<TargetPlan>)> Plan;
        std::function<void()> Mosaic;
        std::function<void(const QString& target)> Workflows;
    };
    // The menu of a rail line, built now (the previous one goes): its stack entries, its target's workflows, for a
    // single target when to shoot it again, planned at `now` (none: the present moment); once the scan holds two
    // targets, the mosaic stitcher. When the line is one of several `picked`, the picked lines' menu instead. None
    // without a node.
    MenuModel* RailMenuFor(RailNode* node, const std::vector<RailNode*>& picked, RailMenuOpeners open,
                           std::optional<UtcTime> now = std::nullopt);
    ColourPanel* Colour() const { return m_colour.get(); }
    EditPanel* Edit() const { return m_edit.get(); }
    StartPanel* Start() const { return m_start.get(); }

    SettingsPanel* Settings() const { return m_settingsPanel.get(); }
    // The panel models, by the names the window binds them under.
    struct NamedPanel {
        std::string Name;
        QObject* Model;
    };
    std::vector<NamedPanel> Panels() const;

    PreviewPanel* Preview() const { return m_preview.get(); }
    // The value a slider goes back to on a double click, or none for a name without a default.
    std::optional<double> DefaultOf(const QString& name) const override;
    Q_INVOKABLE QVariant DefaultValueOf(const QString& name) const;
    // The thumbnail loader (none after shutdown), and the reference frame of each session whose thumbnails share
    // one stretch while the sheet's SessionStretch is on.
    FrameImages* Thumbnails() const { return m_frameImages.get(); }
    void UpdateStretchReferences();
    // Forgets the rows' thumbnails and the playback pictures (after clearing the results).
    void ClearImageCaches();

    // The move panel, opened with the frames of the Summary view, of a verdict or of the selected rail node.
    MovePanel* Move() const { return m_move.get(); }

    // Tells the rail whether a frame view is shown outside viewer mode.
    void UpdateRailPlace();

signals:
    // Asks the window to open the editor on a picture; the source is made off the UI thread.
    void EditorRequested(std::function<halvorn::app::EditorSource()> makeSource);
    void HasResultsChanged();
    void IsDirtyChanged();

private:
    // The selection changed: the header panel and the preview follow it.
    void OnSelectionShown();

    void SetHasResults(bool on);
    void SetIsDirty(bool on);
    // What the scan runs ask of the list, the status line and the notices.
    // The stack on screen as the editor reads it; none when a frame is shown.
    std::optional<ShownStackFile> ShownStackForEditor() const;
    ScanWiring MakeScanWiring();
    void AddScannedRows(std::vector<FrameResult> records);
    ScanTally TallyRows() const;
    // Removes the rows of these paths from every list.
    void RemoveRows(const std::set<std::string>& paths);
    // The opened pictures made rows and shown; the first of them, or none.
    FrameRow* ShowPictures(std::vector<FrameResult> results);
    // The stored frames made rows, graded against their sessions and shown; then the continuation with the rows.
    void ShowStoredScans(std::vector<FrameResult> records, std::function<void(std::size_t)> shown);
    void SelectFirstRejectedOrFirst();

    SettingsSaver m_settings;
    std::unique_ptr<ScanCache> m_scanCache;
    const NightVision& m_night;
    FrameFiles m_frameFiles;
    AsyncRunner m_runner;
    FolderPickerViewModel* m_folderPicker = nullptr;
    std::unique_ptr<StatusBarPanel> m_statusBar; // before the panels that report to it
    std::unique_ptr<SettingsPanel> m_settingsPanel;
    std::unique_ptr<HeaderPanel> m_header;
    std::unique_ptr<PromptsPanel> m_prompts;
    std::unique_ptr<NoticesPanel> m_notices;
    std::unique_ptr<ScreeningPanel> m_screening;
    std::unique_ptr<MovePanel> m_move;
    std::unique_ptr<LayoutPanel> m_layout;
    std::unique_ptr<InspectorPanel> m_inspector;
    std::unique_ptr<RailPanel> m_railPanel;
    std::unique_ptr<ScanPanel> m_scan;
    std::unique_ptr<PreviewPanel> m_preview;
    std::unique_ptr<SkyPanel> m_sky;
    std::unique_ptr<StarDatabasePanel> m_starDatabase;
    std::unique_ptr<PublishViewModel> m_publish;
    std::unique_ptr<EditPanel> m_edit;
    std::unique_ptr<OpenPanel> m_open;
    std::unique_ptr<StorePanel> m_store;
    std::unique_ptr<FramesPanel> m_frames;
    std::unique_ptr<SummaryPanel> m_summary;
    std::unique_ptr<ReportPanel> m_report;
    std::unique_ptr<StartPanel> m_start;
    std::unique_ptr<StackEntries> m_stackEntries;
    std::unique_ptr<ShownStackPanel> m_shownStack;
    std::unique_ptr<StackPanel> m_stack;
    std::unique_ptr<HandOffsPanel> m_handOffs;
    QPointer<MenuModel> m_railMenu;
    std::unique_ptr<ColourPanel> m_colour;
    std::unique_ptr<MastersPanel> m_masters;
    std::unique_ptr<StoredStacks> m_storedStacks;
    std::unique_ptr<StackStatsPanel> m_stackStats;
    std::unique_ptr<ComparePanel> m_compare;
    std::unique_ptr<StacksListPanel> m_stacksList;
    std::unique_ptr<RailStacks> m_railStacks;
    std::unique_ptr<SavePanel> m_save;
    std::unique_ptr<AiScoringPanel> m_aiScoring;
    std::unique_ptr<LibraryPanel> m_library;
    std::unique_ptr<AnnotateViewModel> m_annotate;
    std::unique_ptr<MosaicLibraryPanel> m_mosaics;
    std::unique_ptr<MosaicsViewActions> m_mosaicsView;
    NumberCulture m_culture;
    bool m_hasResults = false;
    bool m_isDirty = false;

    int m_resultsGeneration = 0; // raised by ClearResults: late results and passes never land in a new list
    std::unique_ptr<ScanRunner> m_scanRuns;

    std::unique_ptr<FrameImages> m_frameImages;
};

} // namespace halvorn::app
