#pragma once

#include "common/NumberCulture.h"
#include "grading/RuleSettings.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/owner/HandOffsFamily.h"
#include "viewmodels/owner/LibraryFamily.h"
#include "viewmodels/owner/OpenFamily.h"
#include "viewmodels/owner/ScanFamily.h"
#include "viewmodels/owner/ScreeningFamily.h"
#include "viewmodels/owner/SettingsFamily.h"
#include "viewmodels/owner/SkyFamily.h"
#include "viewmodels/owner/StackFamily.h"
#include "viewmodels/owner/ViewModelStartup.h"
#include "viewmodels/owner/ViewerFamily.h"
#include "viewmodels/statusbar/StatusBarPanel.h"
#include "workflow/FrameFiles.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {

class NightVision;
struct EditorSource;
class ScanCache;

// The view model the main window and the shell hold: the owner of one model per panel (exposed by the panel's name;
// Panels() lists them). Families of panels build them with the services and wire their reactions to one another;
// the owner builds the families in turn. It is built with the settings record, the scan database (absent when it
// could not be opened) and the services; nothing but the scan database is written while it is built. Shutdown
// stops every background run and waits for it before the scan database is closed.
class MainViewModel final : public QObject {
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
    Q_PROPERTY(halvorn::app::LibraryProjectsPanel* Projects READ Projects CONSTANT)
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
    Q_PROPERTY(halvorn::app::FolderPickerViewModel* FolderPicker READ FolderPicker CONSTANT)
    // The screening panel: thresholds, the screening profile and the kinds of problem that reject.
    Q_PROPERTY(halvorn::app::ScreeningPanel* Screening READ Screening CONSTANT)
    // Notices about the scanned folders and the hint after a scan.
    Q_PROPERTY(halvorn::app::NoticesPanel* Notices READ Notices CONSTANT)
    // The interface scale, kept in the settings.
    Q_PROPERTY(halvorn::app::LayoutPanel* Layout READ Layout CONSTANT)
    // The inspector column: open or folded, and its width.
    Q_PROPERTY(halvorn::app::DetailsPanel* Inspector READ Inspector CONSTANT)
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
    // The values the window's sliders go back to on a double click.
    Q_PROPERTY(halvorn::app::SliderDefaults* Defaults READ Defaults CONSTANT)

public:
    using Startup = ViewModelStartup;
    using ProjectLister = ViewModelStartup::ProjectLister;
    using VerdictFilter = FramesPanel::VerdictFilter;
    using ViewMode = FramesPanel::ViewMode;

    MainViewModel(AppSettings& settings, std::unique_ptr<ScanCache> scanCache, ViewModelServices services,
                  const NightVision& night, Startup startup, QObject* parent = nullptr);
    ~MainViewModel() override;

    // Stops every background run and waits for it, then closes the scan database. Called by the window's
    // closing; the destructor calls it too. Pending continuations do nothing from here on.
    void Shutdown();

    // The panel models by family; none until its family built it: a reaction wired before asks when it runs.
    StatusBarPanel* StatusBar() const { return m_statusBar.get(); }
    LayoutPanel* Layout() const { return m_settingsPanels ? m_settingsPanels->Layout() : nullptr; }
    SettingsPanel* Settings() const { return m_settingsPanels ? m_settingsPanels->Settings() : nullptr; }
    ScanPanel* Scan() const { return m_scan ? m_scan->Scan() : nullptr; }
    NoticesPanel* Notices() const { return m_scan ? m_scan->Notices() : nullptr; }
    FramesPanel* Frames() const { return m_scan ? m_scan->Frames() : nullptr; }
    SummaryPanel* Summary() const { return m_scan ? m_scan->Summary() : nullptr; }
    ReportPanel* Report() const { return m_scan ? m_scan->Report() : nullptr; }
    RailPanel* Rail() const { return m_scan ? m_scan->Rail() : nullptr; }
    MovePanel* Move() const { return m_scan ? m_scan->Move() : nullptr; }
    ScreeningPanel* Screening() const { return m_screening ? m_screening->Screening() : nullptr; }
    FolderPickerViewModel* FolderPicker() const { return m_screening ? m_screening->FolderPicker() : nullptr; }
    PromptsPanel* Prompts() const { return m_screening ? m_screening->Prompts() : nullptr; }
    StorePanel* Store() const { return m_screening ? m_screening->Store() : nullptr; }
    HeaderPanel* Header() const { return m_viewer ? m_viewer->Header() : nullptr; }
    DetailsPanel* Inspector() const { return m_viewer ? m_viewer->Inspector() : nullptr; }
    PreviewPanel* Preview() const { return m_viewer ? m_viewer->Preview() : nullptr; }
    SliderDefaults* Defaults() const { return m_viewer ? m_viewer->Defaults() : nullptr; }
    SkyPanel* Sky() const { return m_sky ? m_sky->Sky() : nullptr; }
    StarDatabasePanel* StarDatabase() const { return m_sky ? m_sky->StarDatabase() : nullptr; }
    PublishViewModel* Publish() const { return m_sky ? m_sky->Publish() : nullptr; }
    OpenPanel* Open() const { return m_open ? m_open->Open() : nullptr; }
    EditPanel* Edit() const { return m_open ? m_open->Edit() : nullptr; }
    StartPanel* Start() const { return m_open ? m_open->Start() : nullptr; }
    StackEntries* Entries() const { return m_library ? m_library->Entries() : nullptr; }
    LibraryPanel* Library() const { return m_library ? m_library->Library() : nullptr; }
    AnnotateViewModel* Annotate() const { return m_library ? m_library->Annotate() : nullptr; }
    MosaicLibraryPanel* Mosaics() const { return m_library ? m_library->Mosaics() : nullptr; }
    MosaicsViewActions* MosaicsView() const { return m_library ? m_library->MosaicsView() : nullptr; }
    LibraryProjectsPanel* Projects() const { return m_library ? m_library->Projects() : nullptr; }
    StackPanel* Stack() const { return m_stack ? m_stack->Stack() : nullptr; }
    ShownStackPanel* ShownStack() const { return m_stack ? m_stack->ShownStack() : nullptr; }
    MastersPanel* Masters() const { return m_stack ? m_stack->Masters() : nullptr; }
    StoredStacks* Stored() const { return m_stack ? m_stack->Stored() : nullptr; }
    StackStatsPanel* StackStats() const { return m_stack ? m_stack->StackStats() : nullptr; }
    ComparePanel* Compare() const { return m_stack ? m_stack->Compare() : nullptr; }
    StacksListPanel* StacksList() const { return m_stack ? m_stack->StacksList() : nullptr; }
    RailStacks* RailStacksList() const { return m_stack ? m_stack->RailStacksList() : nullptr; }
    SavePanel* Save() const { return m_stack ? m_stack->Save() : nullptr; }
    AiScoringPanel* AiScoring() const { return m_stack ? m_stack->AiScoring() : nullptr; }
    HandOffsPanel* HandOffs() const { return m_handOffs ? m_handOffs->HandOffs() : nullptr; }
    ColourPanel* Colour() const { return m_handOffs ? m_handOffs->Colour() : nullptr; }
    // The frame-scoring features are not offered.
    bool AiFeatures() const { return false; }

    // The scan card's runs and verdict passes.
    ScanRunner& ScanRuns() const { return m_scan->ScanRuns(); }

    // Forgets every row, the selection, the counts, the sessions, the rail and the targets.
    void ClearResults();
    // The grading settings of the current thresholds and kinds of problem that reject.
    RuleSettings CurrentSettings() const;
    // How many recent stacks the start page and the library show, as the settings keep them.
    int KeptRecentStacks() const;
    // Reads the recent stacks again, after a stack was stored or removed.
    void RefreshRecentStacks() const;
    const NumberCulture& Culture() const { return m_culture; }
    // What the editor opened from this window is built with.
    SettingsSaver& Saver() { return m_settings; }
    const NightVision& Night() const { return m_night; }

    // The panel models, by the names the window binds them under.
    struct NamedPanel {
        std::string Name;
        QObject* Model;
    };
    std::vector<NamedPanel> Panels() const;

signals:
    // Asks the window to open the editor on a picture; the source is made off the UI thread.
    void EditorRequested(std::function<halvorn::app::EditorSource()> makeSource);

private:
    SettingsSaver m_settings;
    std::unique_ptr<ScanCache> m_scanCache;
    const NightVision& m_night;
    FrameFiles m_frameFiles;
    AsyncRunner m_runner;
    std::unique_ptr<StatusBarPanel> m_statusBar; // before the panels that report to it
    NumberCulture m_culture;
    PanelState m_panelState; // before the families that read and write it
    // In the order they are built: a family's reactions reach the families built before it at once.
    std::unique_ptr<SettingsFamily> m_settingsPanels;
    std::unique_ptr<ScanFamily> m_scan;
    std::unique_ptr<ScreeningFamily> m_screening;
    std::unique_ptr<ViewerFamily> m_viewer;
    std::unique_ptr<SkyFamily> m_sky;
    std::unique_ptr<OpenFamily> m_open;
    std::unique_ptr<LibraryFamily> m_library;
    std::unique_ptr<StackFamily> m_stack;
    std::unique_ptr<HandOffsFamily> m_handOffs;
};

} // namespace halvorn::app
