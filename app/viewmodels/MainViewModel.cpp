/*
 * Builds the main view model: one constructor creates the panels and joins them. Panels reach each
 * other through lambdas that look up a member of this object when they are called, and through Qt
 * connections that carry changes onward. Two panels can therefore depend on each other although
 * one is made first. Some lambdas test the pointer and give a neutral answer while their panel is
 * missing; the others may run only once it exists. CurrentSettings and ClearResults serve several
 * of these lambdas. Shutdown ends the background work before the scan cache is disposed, and the
 * destructor calls it.
 */
#include "viewmodels/MainViewModel.h"

#include "sync/BrowserLauncher.h"

#include "services/CrashReports.h"
#include "services/MemoryTrim.h"
#include "services/NightVision.h"
#include "services/TemporaryFolder.h"
#include "stores/FileIdentity.h"
#include "stores/SyncPaths.h"
#include "workflow/PictureSolving.h"
#include "workflow/PlateSolving.h"
#include "stores/ScanCache.h"
#include "viewmodels/LocaleCulture.h"
#include "viewmodels/PropertyRule.h"
#include "viewmodels/VerdictRows.h"
#include "viewmodels/stack/RecentStackCards.h"

#include "measure/Elongation.h"
#include "measure/FrameAnalyzer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace halvorn::app {
namespace {

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// Order and duplicates are kept, so out[i] belongs to names[i]. toStdString converts to UTF-8.
std::vector<std::string> StdNames(const std::vector<QString>& names) {
    std::vector<std::string> out;
    for (const QString& name : names) {
        out.push_back(name.toStdString());
    }
    return out;
}

} // namespace

// startup is taken by value, so its callbacks can be moved into the panels that keep them; a part
// may be moved only at its last use. A panel whose constructor gets *m_other, or a result such as
// Report(), has to come after that other panel, since an empty unique_ptr must not be
// dereferenced. The connections stand in between on purpose of order: Qt calls the directly
// connected slots of a signal in the order they were connected, so moving a connect call can
// change which panel sees a change first.
MainViewModel::MainViewModel(AppSettings& settings, std::unique_ptr<ScanCache> scanCache, ViewModelServices services,
                             const NightVision& night, Startup startup, QObject* parent)
    : QObject(parent), m_settings(settings, services.Dispatcher, &services.Pool), m_scanCache(std::move(scanCache)),
      m_night(night), m_frameFiles(startup.IncludeRaw), m_runner(services),
      m_statusBar(std::make_unique<StatusBarPanel>(night, this)), m_culture(LocaleCulture(QLocale())) {
    // The temporary folder the user chose takes effect before anything writes temporary files.
    m_settingsPanel = std::make_unique<SettingsPanel>(
        m_settings, m_runner, m_statusBar->Report(),
        SettingsPanel::Places{.ScanDatabase = m_scanCache ? std::optional(m_scanCache->DatabasePath()) : std::nullopt,
                              .ProgramRoots = startup.ProgramRoots,
                              .ProgramPath = startup.ProgramPath,
                              .Gpu = startup.Gpu},
        this);
    m_layout = std::make_unique<LayoutPanel>(m_settings, this);
    // The rail, the scan, the stack, the colour panel and the preview that these callbacks name do
    // not exist yet. IsStacking answers false and ColourSection adds nothing until their panels
    // are there. The others, such as SelectedSession, Grading or StretchReference, have no such
    // test and must not be called while the FramesPanel is being constructed.
    m_frames = std::make_unique<FramesPanel>(
        m_runner,
        FramesPanel::Needs{.Night = night,
                           .Culture = m_culture,
                           .Settings = m_settings,
                           .Grading = [this] { return CurrentSettings(); },
                           .SelectedSession = [this] { return m_railPanel->SelectedSession(); },
                           .TargetName = [this](const QString& found) { return m_railPanel->CanonicalTarget(found); },
                           .Verdicts = {.History = [this] { return m_scanRuns->RigHistory(); },
                                        .ScanRunning = [this] { return m_scan->IsRunning(); },
                                        .GradeSoon = [this] { m_scanRuns->GradeSoon(); },
                                        .GradedNow = [this] { m_scanRuns->GradedNow(); },
                                        .Status = m_statusBar->Report()},
                           .IsStacking = [this] { return m_stack && m_stack->MakingStacks(); },
                           .OpenStack = [this](int set) { m_stack->OpenStack(set); },
                           .ColourSection =
                               [this](MenuBuilder& menu) {
                                   if (m_colour) {
                                       m_colour->AddMenuSection(menu);
                                   }
                               },
                           .StretchReference = [this] { return m_preview->ReferencePath(); }},
        this);
    // Takes copies of startup.ListProjects and of the projects folder, so it has to stay ahead of
    // the rail, which moves both out of startup. In the other order this panel would be given
    // moved-from values.
    m_projects = std::make_unique<LibraryProjectsPanel>(
        LibraryProjectsPanel::Needs{.Services = services,
                                    .Status = m_statusBar->Report(),
                                    .Root = startup.ProjectsFolder.toStdString(),
                                    .List = startup.ListProjects},
        this);
    // Look() is called right here and not in a lambda, so m_frames has to exist. The menu, plan,
    // colour and mosaic callbacks go to m_stack, m_handOffs and m_colour, which are made much
    // later and are not tested, so the rail may use them only after construction.
    m_railPanel = std::make_unique<RailPanel>(
        m_settings,
        RailPanel::Needs{.Runner = m_runner,
                         .Timers = services.Timers,
                         .Status = m_statusBar->Report(),
                         .Look = m_frames->Look(),
                         .AllRows = [this]() -> const std::vector<FrameRow*>& { return m_frames->AllRows(); },
                         .LightRows = [this] { return m_frames->LightRows(); },
                         .VerdictShown = [this] { return m_frames->CurrentVerdictText(); },
                         .ListProjects = std::move(startup.ListProjects),
                         .ProjectsFolder = std::move(startup.ProjectsFolder),
                         .StackEntries = [this](RailNode& line) { return m_stack->SessionMenu(&line); },
                         .ActOnStackEntry = [this](const QVariantMap& entry) { m_stack->Act(entry); },
                         .PlanFor = [this](const QString& target,
                                           std::optional<UtcTime> now) { return m_handOffs->PlanFor(target, now); },
                         .OffersColour = [this](const std::vector<SessionGroup*>& sessions) {
                             // Colour is offered as soon as at least one option exists for the
                             // given sessions; which one is chosen plays no part here.
                             return !m_colour->ColourOptionsOf(sessions).empty();
                         },
                         .HasCameraFrames = [this](const std::vector<SessionGroup*>& sessions) {
                             return m_handOffs->HasCameraFrames(sessions);
                         },
                         .FormsMosaic = [this](const std::vector<QString>& targets) {
                             return m_handOffs->FormsMosaic(StdNames(targets));
                         },
                         .TargetsToJoin = [this](const QString& target) {
                             // The rail works with QString and the hand-offs with std::string, so
                             // names are converted in both directions at this border. The order
                             // the hand-offs give is kept.
                             std::vector<QString> names;
                             for (const std::string& name : m_handOffs->TargetsToJoin(target.toStdString())) {
                                 names.push_back(QString::fromStdString(name));
                             }
                             return names;
                         },
                         .SetJoinedTargets = [this](const std::optional<std::vector<QString>>& joined) {
                             // No value and an empty list stay different: nullopt is passed on as
                             // nullopt, and a list without names arrives as a list without names.
                             m_handOffs->SetJoinedTargets(joined ? std::optional(StdNames(*joined)) : std::nullopt);
                         }},
        this);
    // The list follows the rail's node; a node the user picks replaces the summary's pick.
    connect(m_railPanel.get(), &RailPanel::SessionFilterChanged, this, [this](bool picked) {
        // A filter change that is not a pick keeps the focus, so the list stays narrowed to the
        // summary's line. When there was a pick, the focus goes before ApplyFilter runs; otherwise
        // the list would still be filtered by the choice the user has just replaced.
        if (picked) {
            m_frames->DropFocus();
        }
        m_frames->ApplyFilter();
    });
    // Sessions joined or split by a target correction are graded again; the sessions' thumbnails share a stretch.
    connect(m_railPanel.get(), &RailPanel::RegradeAsked, this, [this] { m_scanRuns->Rejudge(); });
    connect(m_railPanel.get(), &RailPanel::SessionsRegrouped, m_frames.get(), &FramesPanel::UpdateStretchReferences);
    // The rail follows the verdict filter and has its place beside the frame views outside viewer mode.
    const auto placeRail = [this] {
        // Both conditions are needed: a frame view with viewer mode on gives false, and so does a
        // view that is not a frame view. Each connection below stores its own copy of this lambda,
        // which holds just the pointer to this object, so it stays usable after the constructor
        // has returned.
        m_railPanel->SetInFrameView(m_frames->IsFrameView() && !m_frames->ViewerMode());
    };
    // The connections report later changes, not the state the panels start in, so that state is
    // applied once by hand.
    placeRail();
    connect(m_frames.get(), &FramesPanel::VerdictFilterChanged, this, [this] { m_railPanel->BuildRail(false); });
    connect(m_frames.get(), &FramesPanel::ViewerModeChanged, this, placeRail);
    // Start and Stop go to m_scanRuns, which is made further down and itself takes this panel by
    // reference; the lambdas break that circle. Stacking is false until the stack panel exists, so
    // a scan is not held back by a panel that is not there yet.
    m_scan = std::make_unique<ScanPanel>(
        m_settings, services.Clock,
        ScanPanel::Needs{.Start = [this](bool bypassStore) { return m_scanRuns->Start(bypassStore); },
                         .Stop = [this] { m_scanRuns->Cancel(); },
                         .Stacking = [this] { return m_stack && m_stack->MakingStacks(); },
                         .HasResults = [this] { return m_frames->HasResults(); },
                         .LeaveViewer = [this] { m_frames->SetViewerMode(false); },
                         .ClearList = [this] { ClearResults(); },
                         .SelectedPath =
                             [this] {
                                 const FrameRow* selected = m_frames->SelectedRow();
                                 // An empty path stands for "nothing selected". SelectWhenListed
                                 // is the counterpart: it takes a path and not a row, because rows
                                 // are replaced when a list is built anew.
                                 return selected != nullptr ? selected->Result().Path : std::string();
                             },
                         .SelectWhenListed = [this](const std::string& path) { m_frames->SelectWhenListed(path); },
                         .Status = m_statusBar->Report()},
        this);
    // Clearing the list needs results to clear.
    connect(m_frames.get(), &FramesPanel::HasResultsChanged, m_scan.get(), &ScanPanel::RecheckCommands);
    // One PlateSolving serves the scan, the store, the star database, the sky panel, opened files
    // and the annotations. They have to get this same pointer: with an object of its own, a panel
    // would not see the database that the star database panel opens. A caller can supply the
    // object through startup; otherwise it is made here.
    const std::shared_ptr<PlateSolving> solving = startup.Solving ? startup.Solving : std::make_shared<PlateSolving>();
    // *m_scan is dereferenced here, so the scan panel comes first. Cache is a plain pointer to
    // what m_scanCache owns and is null when there is no scan cache; the move, store and sky
    // panels get the same pointer under the same condition.
    m_scanRuns = std::make_unique<ScanRunner>(ScanRunner::Needs{.Runner = m_runner,
                                                                .Panel = *m_scan,
                                                                .Settings = m_settings,
                                                                .Cache = m_scanCache.get(),
                                                                .Files = m_frameFiles,
                                                                .Culture = m_culture,
                                                                .Solving = solving},
                                              MakeScanWiring());
    // Other folders make the results out of date.
    connect(m_scan.get(), &ScanPanel::FolderPathChanged, this, [this] {
        // Without results nothing can be out of date, so choosing the first folder does not mark
        // the list.
        if (m_frames->HasResults()) {
            m_frames->SetIsDirty(true);
        }
    });
    m_header = std::make_unique<HeaderPanel>(m_runner, this);
    // Frames picks by verdict from the whole list, SessionFrames from the session the rail has
    // selected. ShowActions is a question and not a stored flag, so the panel has to be told when
    // its answer may have changed; the three connections to ShowMoveActionsChanged below do that.
    m_move = std::make_unique<MovePanel>(
        m_settings, m_runner, m_statusBar->Report(),
        m_scanCache.get(),
        MovePanel::Scan{.Folders = [this] { return m_scanRuns->Folders(); },
                        .IsRunning = [this] { return m_scan->IsRunning(); }},
        MovePanel::Picks{
            .Frames = [this](const QString& verdict) { return VerdictRows::Of(m_frames->AllRows(), verdict); },
            .SessionFrames = [this](const QString& verdict) { return m_railPanel->SessionFramesFor(verdict); },
            .SessionLabel = [this]() -> std::optional<QString> {
                // nullopt means that no session is selected, which stays distinct from a selected
                // session whose label is empty.
                const RailNode* selected = m_railPanel->SelectedSession();
                return selected != nullptr ? std::optional(selected->Label()) : std::nullopt;
            },
            .ShowActions = [this] { return m_frames->HasResults() && !m_frames->ViewerMode(); }},
        this);
    // The move actions hide in viewer mode and follow the scan and the results.
    connect(m_frames.get(), &FramesPanel::ViewerModeChanged, m_move.get(), &MovePanel::ShowMoveActionsChanged);
    connect(m_frames.get(), &FramesPanel::HasResultsChanged, m_move.get(), &MovePanel::ShowMoveActionsChanged);
    connect(m_scan.get(), &ScanPanel::IsRunningChanged, m_move.get(), &MovePanel::ShowMoveActionsChanged);
    // Moved frames leave the list; a selected one passes the selection to the first shown row.
    connect(m_move.get(), &MovePanel::FramesMoved, m_frames.get(), &FramesPanel::DropMovedRows);
    // Takes the frames, the scan and the move panel by reference, so this line cannot move above
    // the creation of any of the three.
    m_summary = std::make_unique<SummaryPanel>(m_settings, m_culture, *m_frames, *m_scan, *m_move, this);
    // The summary follows the counts; rows that leave the list leave their sessions and the playback first.
    connect(m_frames.get(), &FramesPanel::Recounted, m_summary.get(), &SummaryPanel::Refresh);
    // The rows must still be alive while this signal is handled, because their paths are read
    // here; it has to be sent before they are destroyed. Playback is keyed by path, so each
    // leaving row is forgotten one by one and the pictures of the remaining rows are kept.
    connect(m_frames.get(), &FramesPanel::RowsLeaving, this, [this](const std::vector<FrameRow*>& rows) {
        m_railPanel->RebuildSessions();
        for (const FrameRow* row : rows) {
            m_preview->ForgetPlayback(row->Result().Path);
        }
    });
    m_report = std::make_unique<ReportPanel>(
        ReportPanel::Needs{
            .LightRows = [this] { return m_frames->LightRows(); },
            .Anchor =
                [this]() -> FrameRow* {
                    // The selected row is the anchor if it is a light frame without an Error. With
                    // a dark frame selected, or a light frame that carries an Error, the first
                    // light row is taken instead. Without light rows the anchor is null, which the
                    // report has to handle.
                    FrameRow* selected = m_frames->SelectedRow();
                    if (selected != nullptr && selected->Result().IsLightFrame() && !selected->Result().Error) {
                        return selected;
                    }
                    const std::vector<FrameRow*> lights = m_frames->LightRows();
                    return lights.empty() ? nullptr : lights.front();
                },
            .SelectedRow = [this] { return m_frames->SelectedRow(); },
            .SelectRow = [this](FrameRow* row) { m_frames->SetSelectedRow(row); },
            .OpenRow =
                [this](FrameRow* row) {
                    // The row is selected before the view changes, so the single view opens on
                    // this frame and does not first show the earlier selection.
                    m_frames->SetSelectedRow(row);
                    m_frames->SetView("single");
                },
            .CopyText =
                [](const QString& text) {
                    // Without a clipboard the text is dropped and the caller hears nothing of it;
                    // the image copy below behaves the same way.
                    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
                        clipboard->setText(text);
                    }
                },
            .CopyImage =
                [](const QImage& image) {
                    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
                        clipboard->setImage(image);
                    }
                },
            .Status = m_statusBar->Report(),
            .Night = &m_night,
            .Culture = &m_culture},
        this);
    // The report is built only while its view is shown: on switching to it and after each verdict pass. A row
    // chosen in the frame list moves the report's highlight.
    const auto refreshShownReport = [this] {
        // Changes that arrive while another view is shown are skipped, and they are not lost:
        // switching to the report sends ViewModeChanged, which builds it from the current rows.
        if (m_frames->IsReportView()) {
            m_report->RefreshReport();
        }
    };
    connect(m_frames.get(), &FramesPanel::ViewModeChanged, this, refreshShownReport);
    // A change can touch one count and leave the other, for example when a good frame leaves the
    // list, so both signals are connected.
    for (auto counted : {&FramesPanel::GoodCountChanged, &FramesPanel::BadCountChanged}) {
        connect(m_frames.get(), counted, this, refreshShownReport);
    }
    // SelectedRow() is null when the selection is cleared, and that null is passed on, so the
    // report learns of a lost selection too.
    connect(m_frames.get(), &FramesPanel::SelectedRowChanged, this,
            [this] { m_report->SyncReportFrame(m_frames->SelectedRow()); });
    // The summary's labels follow the verdict counts and the summary is built while its view is shown; the session
    // move follows the counts too. A picked line narrows the list to its frames, in place of a rail node.
    for (auto counted : {&FramesPanel::GoodCountChanged, &FramesPanel::BadCountChanged}) {
        connect(m_frames.get(), counted, m_summary.get(), &SummaryPanel::MoveLabelsChanged);
        connect(m_frames.get(), counted, m_move.get(), &MovePanel::SessionMoveChanged);
    }
    // The rail is cleared first. Changing its node can send SessionFilterChanged, whose handler
    // may drop the focus; in the reverse order the pick just made could be lost again.
    connect(m_summary.get(), &SummaryPanel::PickOpened, this, [this](const SummaryPick& pick) {
        m_railPanel->SetSelectedSession(nullptr);
        m_frames->Focus(pick);
    });
    m_notices = std::make_unique<NoticesPanel>(m_settings, this);
    connect(m_notices.get(), &NoticesPanel::ViewAsked, m_frames.get(), &FramesPanel::SetView);
    // New verdicts are counted, the rail's sessions take them, and the notices about mixed rigs and unchecked gaps
    // look again.
    connect(m_frames.get(), &FramesPanel::VerdictsShown, this, [this] {
        // The counts come first, then the sessions, then the notices, which read the rows. The
        // colour panel and the workflow entry listen to the same signal but are connected later,
        // so they run when the counts and the sessions are already up to date.
        m_frames->Recount();
        m_railPanel->UpdateAfterVerdicts();
        UpdateListNotices();
    });
    // Choosing a view puts the hint after a scan away; the summary and the rail's place follow the view.
    connect(m_frames.get(), &FramesPanel::ViewChosen, this, [this] { m_notices->SetNextSteps(false, false); });
    connect(m_frames.get(), &FramesPanel::ViewModeChanged, m_summary.get(), &SummaryPanel::Refresh);
    connect(m_frames.get(), &FramesPanel::ViewModeChanged, this, placeRail);
    // The inspector column has no place in the views that take the whole width.
    m_inspector = std::make_unique<InspectorPanel>(
        m_settings, [this] { return m_frames->CurrentView() < ViewMode::Summary; }, this);
    // Whether the inspector has a place is decided by comparing positions in the ViewMode
    // enumeration: views before Summary have it, Summary and those after it do not. A view added
    // to the enumeration falls on one side by its position alone, so its place there matters.
    connect(m_frames.get(), &FramesPanel::ViewModeChanged, m_inspector.get(), &InspectorPanel::ViewChanged);
    connect(m_frames.get(), &FramesPanel::ViewModeChanged, this,
            [this] { m_layout->SetShowFramesPane(m_frames->IsSingleView()); });
    // Made ahead of the screening and the store, whose confirmation callbacks lead here.
    // RequestConfirm gets the action as a function, so the caller goes on at once and the action
    // waits for the answer.
    m_prompts = std::make_unique<PromptsPanel>(
        m_settings, night, m_statusBar->Report(), this);
    // Made with plain new and this object as parent, unlike the panels held in unique_ptr. The
    // destructor deletes it by hand; a QObject deleted that way takes itself out of its parent's
    // children, so the parent does not delete it a second time.
    m_folderPicker = new FolderPickerViewModel(
        m_settings, m_runner, m_frameFiles, [this](const QStringList& folders) { m_scan->ApplyPickedFolders(folders); }, this);

    m_prompts->StartCrashReports();
    // From here on CurrentSettings() can be called, because it reads m_screening. The Grading
    // callback given to the frames panel and the Rules callbacks of the sky and stack panels
    // depend on this panel.
    m_screening = std::make_unique<ScreeningPanel>(
        m_settings, m_statusBar->Report(),
        [this](const QString& title, const QString& message, std::function<void()> action) {
            m_prompts->RequestConfirm(title, message, std::move(action));
        },
        this);
    // A new grading follows every change of the screening; a moved threshold also redraws the frame's marks.
    connect(m_screening.get(), &ScreeningPanel::RegradeAsked, this, [this](bool thresholdMoved) {
        // Rejudge runs for each change, the redraw just for a moved threshold, since the other
        // changes leave the marks in the picture as they are. m_preview is made further down, so
        // the signal must not arrive with true before then.
        m_scanRuns->Rejudge();
        if (thresholdMoved) {
            m_preview->SchedulePreviewRefresh();
        }
    });
    // Changing the store is held back by a scan as well as by a stack, so IsBusy asks for both.
    // ShowStored and ReloadHistory hand their completion callback to the scan runner, so the panel
    // goes on when the callback comes and not when the call returns.
    m_store = std::make_unique<StorePanel>(
        m_settings, m_scanCache.get(),
        StorePanel::Needs{
            .Runner = m_runner,
            .Status = m_statusBar->Report(),
            .Confirm =
                [this](const QString& title, const QString& message, std::function<void()> action,
                       const QString& button) { m_prompts->RequestConfirm(title, message, std::move(action), button); },
            .IsBusy = [this] { return m_scan->IsRunning() || (m_stack && m_stack->MakingStacks()); },
            .ClearList =
                [this] {
                    // Viewer mode is left before the rows go. The generation is read after the
                    // clearing and so belongs to the emptied list; by comparing it with
                    // ListGeneration later, the panel can tell whether the list has changed in the
                    // meantime.
                    m_frames->SetViewerMode(false);
                    ClearResults();
                    return m_frames->ResultsGeneration();
                },
            .ListGeneration = [this] { return m_frames->ResultsGeneration(); },
            .ShowStored =
                [this](std::vector<FrameResult> records, std::function<void(std::size_t)> shown) {
                    m_scanRuns->ShowStored(std::move(records), std::move(shown));
                },
            .ReloadHistory = [this](std::function<void()> then) { m_scanRuns->LoadRigHistory(std::move(then)); },
            .Regrade = [this] { m_frames->RefreshVerdicts(); },
            .Solving = solving},
        this);

    // The session move labels follow the selected rail node.
    connect(m_railPanel.get(), &RailPanel::SelectedSessionChanged, m_move.get(), &MovePanel::SessionMoveChanged);
    // All and Shown return references to lists the frames panel owns, so they have to be used
    // before the list changes. StackShown answers false until m_shownStack exists. A TrimMemory
    // function given in startup replaces MemoryTrim::Soon; the test sees the function still in
    // place, because the condition is evaluated before the branch that moves it.
    m_preview = std::make_unique<PreviewPanel>(
        m_runner,
        PreviewPanel::Needs{
            .Night = night,
            .Screening = *m_screening,
            .Culture = m_culture,
            .Status = m_statusBar->Report(),
            .Rows = {.Selected = [this] { return m_frames->SelectedRow(); },
                     .All = [this]() -> const std::vector<FrameRow*>& { return m_frames->AllRows(); },
                     .Shown = [this]() -> const std::vector<FrameRow*>& { return m_frames->ShownRows().Items(); },
                     .RowOf = [this](const QString& path) { return m_frames->RowOf(path); }},
            .TrimMemory = startup.TrimMemory ? std::move(startup.TrimMemory) : &MemoryTrim::Soon,
            .Scanning = m_scan->RunningFlag(),
            .StackShown = [this] { return m_shownStack && m_shownStack->StackShown(); }},
        this);
    // Whether the selected frame can be compared with its session's best follows the selection; the sessions'
    // thumbnails take their stretch from the pinned reference.
    connect(m_frames.get(), &FramesPanel::SelectedRowChanged, m_preview.get(), &PreviewPanel::SelectionChanged);
    // The header panel and the viewer show the selected frame.
    connect(m_frames.get(), &FramesPanel::SelectedRowChanged, this, &MainViewModel::OnSelectionShown);
    connect(m_preview.get(), &PreviewPanel::PinnedChanged, m_frames.get(), &FramesPanel::UpdateStretchReferences);
    // Sent when the number of frames changes, so the preview also hears of rows that come or go
    // while the selected row stays the same.
    connect(m_frames.get(), &FramesPanel::FrameCountChanged, m_preview.get(), &PreviewPanel::ListChanged);
    m_starDatabase = std::make_unique<StarDatabasePanel>(
        solving, SyncPaths::LocalDirectory() / "stardb", m_runner, m_statusBar->Report(),
        std::move(startup.StarDbSources), this);
    // The prompt shows while none is open, while one installs and while the frames on screen are solved with it.
    const auto showStarDbPrompt = [this] {
        // Three things keep the prompt up: no database, an installation under way, or the sky
        // panel solving. m_sky is still empty when LoadAtStart runs below, so it is tested first
        // and counts as not solving.
        m_notices->SetStarDbPrompt(m_starDatabase->StarDbMissing() || m_starDatabase->IsStarDbBusy() ||
                                   (m_sky && m_sky->IsSolving()));
    };
    connect(m_starDatabase.get(), &StarDatabasePanel::StarDbChanged, this, showStarDbPrompt);
    // Called after the connection above, so that a StarDbChanged sent during the load already
    // reaches the prompt.
    m_starDatabase->LoadAtStart();
    // A browser function given in startup takes the place of OpenInBrowser, so whoever starts the
    // program decides what happens to the address that is to be opened.
    m_publish = std::make_unique<PublishViewModel>(
        services,
        PublishViewModel::Setup{.RoamingFolder = SyncPaths::Directory(),
                                .LocalFolder = SyncPaths::LocalDirectory(),
                                .DefaultBaseUrl = HALVORN_ORBISK_URL,
                                .OpenBrowser = startup.OpenBrowser ? startup.OpenBrowser : OpenInBrowser},
        this);
    // Solving gets its frames from Frames and brings the plates back through ApplyPlates, so it
    // does not write into the rows itself. ScanRunning also counts a regrading. The questions
    // about stacks answer "no" while the stack panels are missing, which lets the overlay be
    // updated before they are made.
    m_sky = std::make_unique<SkyPanel>(
        SkyPanel::Needs{.Runner = m_runner,
                        .Status = m_statusBar->Report(),
                        .Selected =
                            [this] {
                                // Points into the selected row and is null without a selection.
                                // The pointer is good as long as that row stays in the list, so it
                                // has to be asked for again on each use.
                                const FrameRow* selected = m_frames->SelectedRow();
                                return selected != nullptr ? &selected->Result() : nullptr;
                            },
                        .Solving = solving,
                        .Cache = m_scanCache.get(),
                        .Frames = [this] { return m_frames->LightRecordCopies(); },
                        .ApplyPlates = [this](const RecordCopies& solved) { return m_frames->ApplyPlates(solved); },
                        .RefreshVerdicts = [this] { m_frames->RefreshVerdicts(); },
                        .Rules = [this] { return CurrentSettings(); },
                        .ReplaceMeasured = [this](std::vector<FrameResult> measured, const std::string& focus,
                                                  const std::vector<std::string>& chosen) {
                            m_frames->ReplaceMeasuredRows(std::move(measured), focus, chosen);
                        },
                        .Settings = m_settings,
                        .StackShown = [this] { return m_shownStack && m_shownStack->StackShown(); },
                        .StackSolution =
                            [this] {
                                // The empty optional is spelled out with its type so that both
                                // branches of the conditional agree; it also stands for "no stack
                                // panel yet".
                                return m_shownStack ? m_shownStack->ShownSolution() : std::optional<PlateSolution>();
                            },
                        .ShowingReference = [this] { return m_preview->IsShowingReference(); },
                        .StackRunning = [this] { return m_stack && m_stack->MakingStacks(); },
                        .ScanRunning = [this] { return m_scan->IsRunning() || m_scan->IsRejudging(); },
                        .ShownFramePicture = [this] { return m_preview->HeroDisplay(); },
                        .Culture = m_culture,
                        .Night = m_night},
        this);
    // The overlay follows the picture on screen and the plates the rows get.
    connect(m_frames.get(), &FramesPanel::SelectedRowChanged, m_sky.get(), &SkyPanel::UpdateSkyOverlay);
    connect(m_preview.get(), &PreviewPanel::PreviewChanged, m_sky.get(), &SkyPanel::UpdateSkyOverlay);
    // Sender and receiver are the same panel: new plates change the overlay even when neither the
    // selection nor the picture changes.
    connect(m_sky.get(), &SkyPanel::PlatesChanged, m_sky.get(), &SkyPanel::UpdateSkyOverlay);
    // A new database solves the frames on screen; the prompt stays while they are solved.
    connect(m_starDatabase.get(), &StarDatabasePanel::Installed, m_sky.get(), &SkyPanel::SolveAfterInstall);
    connect(m_sky.get(), &SkyPanel::SolvingChanged, this, showStarDbPrompt);
    // The stack panel is made later, so IsStacking and ShownStack test it and answer "not
    // stacking" and "no file" until then. Refresh is connected to the selection and viewer mode
    // here, and further down to the shown stack and both kinds of run, because the answers of
    // these callbacks change with them.
    m_edit = std::make_unique<EditPanel>(
        EditPanel::Needs{
            .Runner = m_runner,
            .Status = m_statusBar->Report(),
            .ViewerMode = [this] { return m_frames->ViewerMode(); },
            .SelectedFile =
                [this] {
                    const FrameRow* selected = m_frames->SelectedRow();
                    return selected != nullptr ? selected->Result().Path : std::string();
                },
            .IsStacking = [this] { return m_stack && m_stack->MakingStacks(); },
            .StackDiffShown = [] { return false; },
            .ShownStack = [this] { return m_stack ? m_stack->ShownFile() : std::nullopt; },
            .RequestEditor =
                [this](EditorSource source) {
                    // The source is moved out of the shared holder when the receiver calls the
                    // function, so the first call gets it and a second call would find a
                    // moved-from object. The holder makes the lambda copyable, which std::function
                    // demands, without copying the source itself.
                    auto held = std::make_shared<EditorSource>(std::move(source));
                    emit EditorRequested([held] { return std::move(*held); });
                },
            .TemporaryDirectory = &EditPanel::DefaultTemporaryDirectory},
        this);
    connect(m_frames.get(), &FramesPanel::SelectedRowChanged, m_edit.get(), &EditPanel::Refresh);
    connect(m_frames.get(), &FramesPanel::ViewerModeChanged, m_edit.get(), &EditPanel::Refresh);
    // Opening waits for a scan, a regrading and a move of frames alike, since each of them works
    // on the rows this panel would look up or replace.
    m_open = std::make_unique<OpenPanel>(
        OpenPanel::Needs{
            .Runner = m_runner,
            .Status = m_statusBar->Report(),
            .Scan = *m_scan,
            .Culture = m_culture,
            .IsBusy = [this] { return m_scan->IsRunning() || m_scan->IsRejudging() || m_move->IsMoving(); },
            .ShowSingleView =
                [this] {
                    // The welcome is dismissed first if it is up. Both filters are then reset,
                    // because a verdict or name filter left from earlier could hide the picture
                    // that is about to be opened.
                    if (m_prompts->WelcomeVisible()) {
                        m_prompts->DismissWelcome();
                    }
                    m_frames->SetViewMode(ViewMode::Single);
                    m_frames->SetVerdictFilter(VerdictFilter::All);
                    m_frames->SetNameFilter({});
                },
            .StartViewer =
                [this] {
                    // The old results go before viewer mode is switched on, so the viewer starts
                    // with an empty list. Without results ClearResults is skipped and the rail and
                    // summary are left alone.
                    if (m_frames->HasResults()) {
                        ClearResults();
                    }
                    m_frames->SetViewerMode(true);
                },
            .ScanFolder = [this] { return m_scan->ScanChosenFolders(); },
            .RowOf = [this](const QString& path) { return m_frames->RowOf(path); },
            .Select = [this](FrameRow* row) { m_frames->SetSelectedRow(row); },
            .ShowPictures =
                [this](std::vector<FrameResult> results) { return m_frames->ShowPictures(std::move(results)); },
            .ListGeneration = [this] { return m_frames->ResultsGeneration(); },
            .FrameCount = [this] { return m_frames->FrameCount(); },
            .OpenTiff = [this](const QString& path) { m_edit->OpenTiffInEditorAsync(path); },
            .Files = m_frameFiles,
            .Solving = solving},
        this);
    // HasResults, IsRunning, StackShown and LibraryView are asked anew each time the start page
    // decides whether to show; the connections after this panel tell it when to decide again.
    m_start = std::make_unique<StartPanel>(
        StartPanel::Needs{.Settings = m_settings,
                          .Status = m_statusBar->Report(),
                          .Scan = *m_scan,
                          .ScanFolders = [this] { m_scan->Analyse(); },
                          .HasResults = [this] { return m_frames->HasResults(); },
                          .IsRunning = [this] { return m_scan->IsRunning(); },
                          .StackShown = [this] { return m_shownStack && m_shownStack->StackShown(); },
                          .LibraryView =
                              [this] {
                                  // Four views count as library views. A new view of that kind has
                                  // to be added here, or the start page would not give way to it.
                                  const ViewMode view = m_frames->CurrentView();
                                  return view == ViewMode::Mosaics || view == ViewMode::Annotate ||
                                         view == ViewMode::Stacks || view == ViewMode::Projects;
                              }},
        this);
    // The start page hides the moment a scan starts or results exist, and in a library view.
    connect(m_frames.get(), &FramesPanel::HasResultsChanged, m_start.get(), &StartPanel::UpdatePlaceholder);
    connect(m_scan.get(), &ScanPanel::IsRunningChanged, m_start.get(), &StartPanel::UpdatePlaceholder);
    connect(m_frames.get(), &FramesPanel::ViewModeChanged, m_start.get(), &StartPanel::UpdatePlaceholder);
    // Without a scan cache the database path is nullopt and not an empty path. The stack, masters,
    // comparison, library and save panels are given this object, so it comes before them.
    m_stackEntries = std::make_unique<StackEntries>(
        m_runner, m_scanCache ? std::optional(m_scanCache->DatabasePath()) : std::nullopt,
        SyncPaths::LocalDirectory() / "stacks", this);
    // This panel and the stack panel need each other: the stack panel takes this one by reference,
    // and ShownStackPath finds the stack panel through a lambda. External programs are looked for
    // if startup names program roots; otherwise the list of them is empty.
    m_shownStack = std::make_unique<ShownStackPanel>(
        ShownStackPanel::Needs{.Night = night,
                               .SelectedSession =
                                   [this] {
                                       const FrameRow* row = m_frames->SelectedRow();
                                       return row != nullptr ? row->Session() : nullptr;
                                   },
                               .HasSelection = [this] { return m_frames->HasSelection(); },
                               .ViewerMode = [this] { return m_frames->ViewerMode(); },
                               .ShowSelectedFrame = [this] { m_preview->SchedulePreviewRefresh(); },
                               .Apps = startup.ProgramRoots ? ExternalApps::Detect(*startup.ProgramRoots)
                                                            : ExternalApps::Found(),
                               .SelectedFramePath =
                                   [this] {
                                       const FrameRow* row = m_frames->SelectedRow();
                                       return row != nullptr ? row->Result().Path : std::string();
                                   },
                               .ShownStackPath =
                                   [this] {
                                       const std::optional<ShownStackFile> shown =
                                           m_stack ? m_stack->ShownFile() : std::nullopt;
                                       // An empty path covers two cases: the stack panel is not
                                       // there yet, or no stack file is shown.
                                       return shown ? shown->Path : std::string();
                                   },
                               .Status = m_statusBar->Report()},
        this);
    connect(m_shownStack.get(), &ShownStackPanel::ShownChanged, m_sky.get(), &SkyPanel::UpdateSkyOverlay);
    // Entries and Shown are dereferenced here and have to exist. Masters and MastersUsed call
    // m_masters without a test although it is made just after this panel, so no run may begin
    // before then. The GPU settings are read and written through the settings panel, so the card
    // and the settings page share one value.
    m_stack = std::make_unique<StackPanel>(
        m_settings,
        StackPanel::Needs{.Runner = m_runner,
                          .Status = m_statusBar->Report(),
                          .Entries = *m_stackEntries,
                          .Shown = *m_shownStack,
                          .Night = night,
                          .AllRows = [this]() -> const std::vector<FrameRow*>& { return m_frames->AllRows(); },
                          .SelectedRow = [this] { return m_frames->SelectedRow(); },
                          .SelectedRows = [this] { return m_frames->SelectedRows(); },
                          .Select = [this](FrameRow* row) { m_frames->SetSelectedRow(row); },
                          .ScanBusy = [this] { return m_scan->IsRunning() || m_scan->IsRejudging(); },
                          .UseGpu = [this] { return m_settingsPanel->StackUseGpu(); },
                          .SetUseGpu = [this](bool on) { m_settingsPanel->SetStackUseGpu(on); },
                          .HasGpu = [this] { return m_settingsPanel->HasGpuAccelerator(); },
                          .GpuLabel = [this] { return m_settingsPanel->StackGpuLabel(); },
                          .Gpu = startup.Gpu,
                          .AvailableMemory = [] { return MachineFigures::OfThisProcess().AvailableMemory; },
                          .TemporaryFreeBytes =
                              [] {
                                  // The overload with error_code does not throw: when no temporary
                                  // folder can be found it returns an empty path, and FreeBytes is
                                  // asked about an empty text.
                                  std::error_code error;
                                  return TemporaryFolder::FreeBytes(
                                      std::filesystem::temp_directory_path(error).string());
                              },
                          .PreviewSide =
                              [this] {
                                  // The largest int lifts the limit, as no picture side exceeds
                                  // it; otherwise the preview's side is limited to
                                  // StackPanel::PreviewSide. The switch is read on each call, so a
                                  // run takes the setting that holds when it asks.
                                  return m_preview->FullResolution() ? std::numeric_limits<int>::max()
                                                                     : StackPanel::PreviewSide;
                              },
                          .Masters = [this] { return m_masters->PlanForRun(); },
                          .MastersUsed = [this](const MasterPlan& plan) { m_masters->MarkUsed(plan); },
                          .StartGate = std::move(startup.StackStartGate),
                          .ScanStore = [this] { return m_scanCache.get(); },
                          .Rules = [this] { return CurrentSettings(); },
                          .Culture = [this] { return m_culture; },
                          .ReplaceMeasured =
                              [this](std::vector<FrameResult> measured, const std::string& focus,
                                     const std::vector<std::string>& chosen) {
                                  m_frames->ReplaceMeasuredRows(std::move(measured), focus, chosen);
                              },
                          .OtherStackRuns =
                              [this] {
                                  // Runs that begin outside the card count too: a colour picture,
                                  // and the filter stacks the hand-offs make. Both panels are made
                                  // later, hence the tests.
                                  return (m_colour && m_colour->ColourRunning()) ||
                                         (m_handOffs && m_handOffs->FilterStackMaker().IsMaking());
                              },
                          .ShownColour = [this] { return m_colour ? m_colour->ShownColour() : nullptr; }},
        this);
    // The card looks its rows up again whenever the list regroups, replaces rows or empties.
    connect(m_railPanel.get(), &RailPanel::SessionsRegrouped, m_stack.get(), &StackPanel::FollowRows);
    connect(m_frames.get(), &FramesPanel::HasResultsChanged, m_stack.get(), &StackPanel::FollowRows);
    // The masters work on what the stack card shows: its frames, its session and whether it is
    // visible. Problems go back to the card through ReportProblem, so the user reads them where
    // the stack is started. StackFrames returns a reference to the card's own list, which must not
    // be kept across a change of the card.
    m_masters = std::make_unique<MastersPanel>(
        MastersPanel::Needs{.Runner = m_runner,
                            .Settings = m_settings,
                            .Library = [this] { return m_stackEntries->Library(); },
                            .Nights = [this] { return m_stackEntries->NightMasters(); },
                            .StackFrames = [this]() -> const std::vector<FrameRow*>& { return m_stack->StackFrames(); },
                            .Session = [this] { return m_stack->SessionToStack(); },
                            .StackVisible = [this] { return m_stack->StackVisible(); },
                            .IsStacking = [this] { return m_stack->IsStacking(); },
                            .SetProblem = [this](const QString& text) { m_stack->ReportProblem(text); }},
        this);
    // The session is that of the selected frame's row, not the node selected in the rail; the two
    // can differ. It is null without a selection and for a row that belongs to no session. The
    // stacks list below asks the same way.
    m_storedStacks = std::make_unique<StoredStacks>(
        StoredStacks::Needs{.Runner = m_runner,
                            .Status = m_statusBar->Report(),
                            .Entries = *m_stackEntries,
                            .Shown = *m_shownStack,
                            .Night = night,
                            .SelectedSession =
                                [this]() -> SessionGroup* {
                                    const FrameRow* row = m_frames->SelectedRow();
                                    return row != nullptr ? row->Session() : nullptr;
                                },
                            .SetHasStack = [this](bool on) { m_shownStack->SetHasStack(on); }},
        this);
    // This panel does not decide by itself when to measure: the ShownChanged handler further down
    // calls Refresh once a new picture is on screen.
    m_stackStats = std::make_unique<StackStatsPanel>(
        StackStatsPanel::Needs{.Runner = m_runner,
                               .Entries = *m_stackEntries,
                               .Shown = *m_shownStack,
                               .ViewerMode = [this] { return m_frames->ViewerMode(); }},
        this);
    // Entries, Shown and Stored are dereferenced, so the three objects have to be made above. The
    // comparison hears of the card through the two connections that follow.
    m_compare = std::make_unique<ComparePanel>(
        ComparePanel::Needs{.Runner = m_runner,
                            .Status = m_statusBar->Report(),
                            .Entries = *m_stackEntries,
                            .Shown = *m_shownStack,
                            .Stored = *m_storedStacks,
                            .Night = night,
                            .Timers = services.Timers,
                            .IsStacking = [this] { return m_stack->IsStacking(); },
                            .CardSession = [this] { return m_stack->SessionToStack(); }},
        this);
    connect(m_stack.get(), &StackPanel::CardOpened, m_compare.get(), &ComparePanel::OnCardOpened);
    // A stack that has just been stored may be the one a comparison was waiting for, so the
    // question is asked again.
    connect(m_stack.get(), &StackPanel::StackStored, m_compare.get(), &ComparePanel::UpdateCanCompare);
    // The sessions come from the rail, while the selected one comes from the selected frame.
    // OpenComparison goes to the comparison panel made above, so the list opens it without holding
    // a pointer to it.
    m_stacksList = std::make_unique<StacksListPanel>(
        StacksListPanel::Needs{
            .Runner = m_runner,
            .Status = m_statusBar->Report(),
            .Entries = *m_stackEntries,
            .Shown = *m_shownStack,
            .Stored = *m_storedStacks,
            .Sessions = [this] { return m_railPanel->Sessions(); },
            .SelectedSession = [this]() -> SessionGroup* {
                const FrameRow* row = m_frames->SelectedRow();
                return row != nullptr ? row->Session() : nullptr;
            },
            .IsStacking = [this] { return m_stack->IsStacking(); },
            .KeptRecentStacks = [this] { return RecentStackCards::KeptCount(m_settingsPanel->KeptRecentStacks()); },
            .SelectSession = [this](SessionGroup* session) {
                // front() on an empty list is undefined, so a session without frames is refused.
                // false tells the list that nothing was selected; otherwise the session's first
                // frame becomes the selected row, and the selection signals do the rest.
                if (session->Frames().empty()) {
                    return false;
                }
                m_frames->SetSelectedRow(session->Frames().front());
                return true;
            },
            .OpenComparison = [this] { m_compare->OpenStackComparison(); }},
        this);
    connect(m_stack.get(), &StackPanel::StackStored, m_stacksList.get(), &StacksListPanel::Refresh);
    // The rail's stack cards follow the store (through the recent stacks, which every store change refreshes) and
    // the rail's search.
    m_railStacks = std::make_unique<RailStacks>(m_runner, *m_stackEntries, m_frames->Look().Filters(), this);
    connect(m_stackEntries.get(), &StackEntries::RecentStacksChanged, m_railStacks.get(), &RailStacks::Refresh);
    // m_railStacks is the connection's context object: Qt drops the connection when it is
    // destroyed, so the lambda is not called for a panel that is gone.
    connect(m_railPanel.get(), &RailPanel::RailSearchChanged, m_railStacks.get(),
            [this] { m_railStacks->SetSearch(m_railPanel->RailSearch()); });
    // What is saved follows the screen: the path, the picture and the sky notes are asked for when
    // they are needed, not when the panel is made.
    m_save = std::make_unique<SavePanel>(
        SavePanel::Needs{
            .Runner = m_runner,
            .Status = m_statusBar->Report(),
            .Entries = *m_stackEntries,
            .Shown = *m_shownStack,
            .Night = night,
            .SelectedRow = [this]() -> const FrameRow* { return m_frames->SelectedRow(); },
            .ShownStackPath =
                [this] {
                    const std::optional<ShownStackFile> shown = m_stack->ShownFile();
                    return shown ? shown->Path : std::string();
                },
            .FullResolution = [this] { return m_preview->FullResolution(); },
            .ShownPicture =
                [this] {
                    // What the viewer's hero picture shows, in the order it chooses it.
                    if (m_compare->StackDiffShown()) {
                        return m_compare->DifferencePicture();
                    }
                    // Reached when no difference picture is shown: a stack on screen then comes
                    // before the selected frame, whose picture is what remains. A change of this
                    // order has to match what the viewer displays, or another picture than the
                    // visible one would be saved.
                    return m_shownStack->StackShown() ? m_shownStack->Picture() : m_preview->HeroDisplay();
                },
            // The viewer draws no sky layer of its own yet, so the picture is saved as it is shown: bare.
            .ShownSkyNotes = [this] { return m_sky->ShownSkyNotes(); },
            .SaveWcs = [this](const QString& path) { m_sky->SaveWcsFile(path); },
            .CopyImage =
                [](const QImage& image) {
                    // Unlike the report's copy, this one returns whether it worked, so the panel
                    // can tell a copied picture from a missing clipboard.
                    QClipboard* clipboard = QGuiApplication::clipboard();
                    if (clipboard == nullptr) {
                        return false;
                    }
                    clipboard->setImage(image);
                    return true;
                }},
        this);
    m_aiScoring = std::make_unique<AiScoringPanel>(
        AiScoringPanel::Needs{.Runner = m_runner,
                              .Settings = m_settings,
                              .Status = m_statusBar->Report(),
                              .ModelsFolder = SyncPaths::LocalDirectory() / "models",
                              .SelectedRow = [this] { return m_frames->SelectedRow(); },
                              .StoreScored =
                                  [this](const FrameResult& record) {
                                      // A scored record is stored if there is a scan cache and the
                                      // file's identity can be determined. The identity is taken
                                      // from the file at this moment and goes into the store
                                      // beside the record, so the two are kept together.
                                      if (m_scanCache) {
                                          if (const auto identity = FileIdentity::Of(record.Path)) {
                                              m_scanCache->Put(record, true, *identity);
                                          }
                                      }
                                  }},
        this);
    connect(m_frames.get(), &FramesPanel::SelectedRowChanged, m_aiScoring.get(), &AiScoringPanel::SelectionChanged);
    // The picture to save can be a frame, a stack or a difference, and each of the three has its
    // own signal. With one of these connections gone, the save commands would miss that change.
    connect(m_preview.get(), &PreviewPanel::PreviewChanged, m_save.get(), &SavePanel::PictureChanged);
    connect(m_shownStack.get(), &ShownStackPanel::ShownChanged, m_save.get(), &SavePanel::PictureChanged);
    connect(m_compare.get(), &ComparePanel::DifferenceChanged, m_save.get(), &SavePanel::PictureChanged);
    // Every stack put on screen is measured; a frame on screen leaves the panel as it is.
    connect(m_shownStack.get(), &ShownStackPanel::ShownChanged, this,
            [this, shown = std::make_shared<QString>()] {
                // The text joins the stack's key with the picture's cacheKey, a number Qt changes
                // when the image changes. Key "A" with cacheKey 12 gives "A12"; the same stack
                // drawn anew gives for example "A13" and is measured again. For a frame the text
                // is empty.
                const QString now = m_shownStack->StackShown()
                                        ? m_shownStack->ShownStackKey() + QString::number(m_shownStack->Picture().cacheKey())
                                        : QString();
                // exchange stores the new text and returns the old one. A repeated signal for
                // "A12" finds "A12" and does nothing. Going back to a frame stores the empty text
                // without measuring, so the same stack counts as new when it is shown again. The
                // text lives in a shared_ptr because a lambda that is not mutable could not change
                // a captured QString.
                if (std::exchange(*shown, now) != now && !now.isEmpty()) {
                    m_stackStats->Refresh();
                }
                // Runs for each ShownChanged, also for one about a frame, because the tabs depend
                // on the selected session as well as on the picture.
                m_storedStacks->RefreshStackTabs();
            });
    // Entries are opened through the stored stacks, so a stack from the library takes the same way
    // to the screen as one from a tab. The kept count goes through KeptCount here as in
    // refreshRecent, so both lists have the same length limit.
    m_library = std::make_unique<LibraryPanel>(
        LibraryPanel::Needs{.Runner = m_runner,
                            .Status = m_statusBar->Report(),
                            .Entries = *m_stackEntries,
                            .ShowEntry = [this](const StackEntry& entry) { m_storedStacks->ShowEntry(entry); },
                            .KeptRecentStacks =
                                [this] { return RecentStackCards::KeptCount(m_settingsPanel->KeptRecentStacks()); },
                            .PreviewFolder = SyncPaths::LocalDirectory() / "stack-previews"},
        this);
    // Pictures without WCS cards are solved with the star database the panel opens; the solver keeps it alive.
    m_annotate = std::make_unique<AnnotateViewModel>(
        AnnotateViewModel::Needs{.Runner = m_runner,
                                 .Night = night,
                                 .Solver = std::shared_ptr<const PictureSolver>(
                                     new PictureSolving(*solving), [solving](const PictureSolver* solver) {
                                         // The deleter holds its own copy of solving and is
                                         // destroyed after it has run, so the PlateSolving given
                                         // to the solver is still there while the solver is
                                         // deleted.
                                         delete solver;
                                     })},
        this);
    m_mosaics = std::make_unique<MosaicLibraryPanel>(
        MosaicRecipes::InLocalData(), m_culture,
        m_statusBar->Report(), m_runner.Services(), this);
    m_mosaicsView = std::make_unique<MosaicsViewActions>(*m_mosaics, this);
    // The list holds plain pointers to the preview and the screening, which stay owned by this
    // object, so both have to be made before this line.
    m_defaults = std::make_unique<SliderDefaults>(
        std::vector<const IDefaultValues*>{m_preview.get(), m_screening.get()}, this);
    // A stack stored while the library is open is listed at once; a stack made again is read anew.
    connect(m_stack.get(), &StackPanel::StackStored, this, [this] {
        // The pictures kept under this key are forgotten before the tabs are refreshed; in the
        // reverse order a tab could still show the picture of the earlier stack with the same key.
        // Without a last stack there is no key to forget, but the tabs and an open library are
        // refreshed all the same.
        if (const auto& last = m_stack->LastStack()) {
            m_storedStacks->ForgetStackPictures(last->Key);
        }
        m_storedStacks->RefreshStackTabs();
        if (m_library->IsOpen()) {
            m_library->RefreshLibraryStacks();
        }
    });
    connect(m_stack.get(), &StackPanel::CardOpened, m_masters.get(), &MastersPanel::OnCardOpened);
    connect(m_stack.get(), &StackPanel::FramesChanged, m_masters.get(), &MastersPanel::OnFramesChanged);
    // The recent stacks follow every stack stored, and the count of them kept.
    const auto refreshRecent = [this] {
        // The setting is read on each call, so a changed number takes effect at the next refresh
        // without a new connection.
        m_stackEntries->RefreshRecentStacks(RecentStackCards::KeptCount(m_settingsPanel->KeptRecentStacks()));
    };
    connect(m_stack.get(), &StackPanel::StackStored, this, refreshRecent);
    connect(m_settingsPanel.get(), &SettingsPanel::SettingSwitchesChanged, this,
            [this, refreshRecent, kept = std::make_shared<int>(m_settingsPanel->KeptRecentStacks())] {
                if (std::exchange(*kept, m_settingsPanel->KeptRecentStacks()) != *kept) {
                    refreshRecent();
                }
            });
    // The connections act on later events, so the list is filled for the first time here.
    refreshRecent();
    // The scan commands wait for a stack; the viewer goes back to the frame when another frame is chosen.
    connect(m_stack.get(), &StackPanel::IsStackingChanged, m_scan.get(), &ScanPanel::RecheckCommands);
    // Edit… follows the stack on screen and the run.
    connect(m_shownStack.get(), &ShownStackPanel::ShownChanged, m_edit.get(), &EditPanel::Refresh);
    connect(m_stack.get(), &StackPanel::IsStackingChanged, m_edit.get(), &EditPanel::Refresh);
    connect(m_frames.get(), &FramesPanel::SelectedRowChanged, m_shownStack.get(), [this] {
        // With a stack on screen, choosing a frame puts the frame back in its place.
        if (m_shownStack->StackShown()) {
            m_shownStack->ShowFrame();
        } else {
            // No stack gives way here, but the frame is a new one. ShownChanged is sent all the
            // same, so that the overlay, the save and edit commands and the stack tabs look again
            // for the new selection.
            emit m_shownStack->ShownChanged();
        }
    });
    // What stacks made outside the card read of its switches.
    const StackSwitches switches{.RejectOutliers = [this] { return m_stack->StackRejectOutliers(); },
                                 .UseGpu = [this] { return m_stack->StackUseGpu(); },
                                 .FullResolution = [this] { return m_stack->StackFullResolution(); },
                                 .Gpu = startup.Gpu,
                                 .AvailableMemory = [] { return MachineFigures::OfThisProcess().AvailableMemory; }};
    // The hand-offs make stacks without the card but with its switches, read when a run asks for
    // them. The colour panel is made next and takes *m_handOffs by reference, so the way back,
    // BuildColour and MakingChanged, has to be a lambda. m_masters and m_settings are passed by
    // address and have to outlive this panel.
    m_handOffs = std::make_unique<HandOffsPanel>(
        HandOffsPanel::Needs{
            .Sessions = [this]() -> const std::vector<SessionGroup*>& { return m_railPanel->Sessions(); },
            .ScanDatabase =
                [this] { return m_scanCache ? std::optional(m_scanCache->DatabasePath()) : std::nullopt; },
            .Culture = m_culture,
            .SelectedTarget = [this]() -> std::optional<std::string> {
                const FrameRow* row = m_frames->SelectedRow();
                // A row may stand without a session, for which asking the target would dereference
                // null. nullopt then means "no target", which differs from a target with an empty
                // name.
                if (row == nullptr || row->Session() == nullptr) {
                    return std::nullopt;
                }
                return row->Session()->Target().toStdString();
            },
            .IsBusy = [this] { return m_scan->IsRunning() || m_stack->MakingStacks(); },
            .RememberedFrameSet = [this](const std::string& setKey) -> std::optional<int> {
                const auto& sets = m_settings.Settings().WorkflowFrameSets;
                const auto found = sets.find(setKey);
                // A key that was not remembered gives nullopt, so a remembered frame set 0 is not
                // mistaken for "none remembered".
                return found == sets.end() ? std::nullopt : std::optional<int>(found->second);
            },
            .Stacks = [this] { return m_stackEntries->Stacks(); },
            .Stacking = {.Runner = m_runner,
                         .Entries = *m_stackEntries,
                         .Culture = m_culture,
                         .IsBusy = [this] { return m_scan->IsRunning() || m_stack->MakingStacks(); },
                         .Switches = switches,
                         .MakingChanged =
                             [this] {
                                 // This callback does the work of a signal: it tells the scan
                                 // commands and the colour panel that a filter stack run has begun
                                 // or ended, so that both ask again whether they may run.
                                 m_scan->RecheckCommands();
                                 m_colour->Refresh();
                             },
                         .Stored = [this] { m_stackEntries->RefreshRecentStacks(
                                                RecentStackCards::KeptCount(m_settingsPanel->KeptRecentStacks())); }},
            .BuildColour = [this](ColourRun::Request request) { return m_colour->BuildColourPicture(std::move(request)); },
            .LightRows = [this] { return m_frames->LightRows(); },
            .Colours = &m_frames->Look().Filters(),
            .Library = [this] { return m_stackEntries->Library(); },
            .NightStore = [this] { return m_stackEntries->NightMasters(); },
            .Masters = m_masters.get(),
            .Settings = &m_settings},
        this);
    // Takes *m_handOffs by reference and so has to come after it. Both get the same switches
    // object, so colour runs and filter stacks follow the card's switches alike. A regrading
    // counts as busy, because verdicts are still changing while it runs.
    m_colour = std::make_unique<ColourPanel>(
        ColourPanel::Needs{.HandOffs = *m_handOffs,
                           .SelectedRow = [this] { return m_frames->SelectedRow(); },
                           .IsBusy =
                               [this] {
                                   return m_scan->IsRunning() || m_scan->IsRejudging() || m_stack->MakingStacks();
                               },
                           .Run = {.Runner = m_runner,
                                   .Status = m_statusBar->Report(),
                                   .Entries = *m_stackEntries,
                                   .Shown = *m_shownStack,
                                   .Night = night,
                                   .Culture = m_culture,
                                   .Sessions = [this]() -> const std::vector<SessionGroup*>& {
                                       return m_railPanel->Sessions();
                                   },
                                   .Switches = switches,
                                   .PreviewSide =
                                       [this] {
                                           // The same rule as for the stack card: no limit at full
                                           // resolution, else StackPanel::PreviewSide, so a colour
                                           // picture and a stack are previewed at the same size.
                                           return m_preview->FullResolution() ? std::numeric_limits<int>::max()
                                                                              : StackPanel::PreviewSide;
                                       }}},
        this);
    // A colour run is a stack run to the scan commands, Edit… and the recent stacks.
    connect(m_colour.get(), &ColourPanel::ColourRunningChanged, m_scan.get(), &ScanPanel::RecheckCommands);
    connect(m_colour.get(), &ColourPanel::ColourRunningChanged, m_edit.get(), &EditPanel::Refresh);
    connect(m_colour.get(), &ColourPanel::StacksStored, this, refreshRecent);
    // The colour panel's IsBusy asks whether stacks are being made, so its answer can change when
    // a stack run starts or ends.
    connect(m_stack.get(), &StackPanel::IsStackingChanged, m_colour.get(), &ColourPanel::Refresh);
    // The colour picture on screen follows the full-resolution switch.
    connect(m_preview.get(), &PreviewPanel::DisplaySwitchesChanged, m_colour.get(),
            [this, full = std::make_shared<bool>(m_preview->FullResolution())] {
                if (std::exchange(*full, m_preview->FullResolution()) != *full) {
                    m_colour->Redraw();
                }
            });
    // Whether a colour picture can be made follows the selection, the sessions and the scan.
    connect(m_frames.get(), &FramesPanel::SelectedRowChanged, m_colour.get(), &ColourPanel::Refresh);
    connect(m_railPanel.get(), &RailPanel::SessionsChanged, m_colour.get(), &ColourPanel::Refresh);
    connect(m_frames.get(), &FramesPanel::VerdictsShown, m_colour.get(), &ColourPanel::Refresh);
    connect(m_scan.get(), &ScanPanel::IsRunningChanged, m_colour.get(), &ColourPanel::Refresh);
    // The workflow entry follows the same changes, after the colour options took them.
    for (auto changed : {&FramesPanel::SelectedRowChanged, &FramesPanel::VerdictsShown}) {
        // These slots read HasColourOptions(), which the colour panel's Refresh brings up to date.
        // Refresh is connected to the same signals further up and so is called first; with the
        // connections swapped, the workflow entry would lag one change behind.
        connect(m_frames.get(), changed, m_handOffs.get(),
                [this] { m_handOffs->RefreshWorkflows(m_colour->HasColourOptions()); });
    }
    connect(m_railPanel.get(), &RailPanel::SessionsChanged, m_handOffs.get(),
            [this] { m_handOffs->RefreshWorkflows(m_colour->HasColourOptions()); });
    connect(m_scan.get(), &ScanPanel::IsRunningChanged, m_handOffs.get(),
            [this] { m_handOffs->RefreshWorkflows(m_colour->HasColourOptions()); });
    // The hand-offs listen to their own signal, because the new answer also needs the colour
    // panel's state, which is fetched here.
    connect(m_handOffs.get(), &HandOffsPanel::FilterTypesChanged, m_handOffs.get(),
            [this] { m_handOffs->RefreshWorkflows(m_colour->HasColourOptions()); });
    // The frames panel takes ownership of the image workers. They come after the panels and their
    // connections, so pictures they deliver find the receivers in place; Shutdown stops them
    // first.
    m_frames->SetThumbnails(std::make_unique<FrameImages>(services, night, FrameImages::DefaultWorkers()));
    m_settingsPanel->RefreshFitsViewer();
    // A note from the start of the program is shown this late so that a status set while the
    // panels were made does not replace it.
    if (startup.LockErrorNote) {
        m_statusBar->SetStatus(FromStd(*startup.LockErrorNote), true);
    }
    // Runs in the background, so the constructor does not wait for the project list. It is started
    // last because its result arrives at panels made above.
    m_railPanel->RefreshProjectsAsync();
}

// Shutdown has to run while the panels still exist: the members are destroyed right after this
// body, and a job still running would then call into panels that are gone.
MainViewModel::~MainViewModel() {
    Shutdown();
    // The picker uses the runner and the settings saver, which go before the QObject parent deletes children.
    delete m_folderPicker;
}

// The order is: stop those who ask for work, cancel the long runs, join the runner, then close the
// store. Each step relies on the one before it.
void MainViewModel::Shutdown() {
    // The thumbnail workers are stopped and joined first: the rows stop asking, and nothing draws for them.
    m_frames->StopThumbnails();
    // A running stack is cancelled first, so that the join below waits for its cancellation only.
    m_stack->Shutdown();
    // Colour and filter stack runs are cancelled for the same reason as the card's run. A kind of
    // run added later needs its own line here, or closing would wait until that run has finished
    // by itself.
    m_colour->Shutdown();
    m_handOffs->FilterStackMaker().Shutdown();
    // Comes before the cache is disposed, because jobs of the runner may still read or write the
    // cache until they have been joined.
    m_runner.Shutdown();
    if (m_scanCache) {
        try {
            // An exception must not leave this function when the destructor calls it: destructors
            // are noexcept by default, so the program would end in std::terminate and skip the
            // rest of the cleanup.
            m_scanCache->Dispose();
        } catch (const std::exception& error) {
            // The program is closing: the measurements still queued are lost, and the next scan measures again.
            CrashReports::Note(error.what());
        }
    }
}

// Gives the panels under the names by which they are looked up. The pointers are borrowed and good
// as long as this object lives. Some parts, such as the rail stacks, the stacks list and the
// folder picker, are not in the list; a new panel that should be found by name needs an entry
// here.
std::vector<MainViewModel::NamedPanel> MainViewModel::Panels() const {
    return {{"Edit", m_edit.get()},
            {"Frames", m_frames.get()},
            {"Header", m_header.get()},
            {"Inspector", m_inspector.get()},
            {"Layout", m_layout.get()},
            {"Move", m_move.get()},
            {"Notices", m_notices.get()},
            {"Open", m_open.get()},
            {"Preview", m_preview.get()},
            {"Prompts", m_prompts.get()},
            {"Rail", m_railPanel.get()},
            {"Scan", m_scan.get()},
            {"Screening", m_screening.get()},
            {"Settings", m_settingsPanel.get()},
            {"ShownStack", m_shownStack.get()},
            {"Sky", m_sky.get()},
            {"StarDatabase", m_starDatabase.get()},
            {"Publish", m_publish.get()},
            {"StatusBar", m_statusBar.get()},
            {"Stack", m_stack.get()},
            {"StackEntries", m_stackEntries.get()},
            {"Start", m_start.get()},
            {"Store", m_store.get()},
            {"Summary", m_summary.get()},
            {"Report", m_report.get()},
            {"HandOffs", m_handOffs.get()},
            {"Colour", m_colour.get()},
            {"Masters", m_masters.get()},
            {"Library", m_library.get()},
            {"Annotate", m_annotate.get()},
            {"Mosaics", m_mosaics.get()},
            {"StoredStacks", m_storedStacks.get()},
            {"StackStats", m_stackStats.get()},
            {"Compare", m_compare.get()},
            {"Save", m_save.get()},
            {"AiScoring", m_aiScoring.get()}};
}

// Needs m_screening, which the constructor makes after several panels that already hold a callback
// to this function. The settings are fetched anew on each call, so a grading uses the thresholds
// as they are now.
RuleSettings MainViewModel::CurrentSettings() const {
    return m_screening->CurrentSettings();
}

// Called for clearing from the scan panel, from the store and before the viewer starts. The
// summary is refreshed at the end, when playback, rail and rows are empty, so it does not show
// counts of rows that are gone.
void MainViewModel::ClearResults() {
    m_preview->ClearPlayback();
    m_railPanel->Clear();
    // The rows go last: until the rail is emptied its nodes count them.
    m_frames->Clear();
    m_summary->Refresh();
}

// Mixed rigs are looked for in all rows, gaps in the light rows alone. Both notices are worked out
// from the current rows, so this has to run again after each pass of verdicts.
void MainViewModel::UpdateListNotices() {
    m_notices->UpdateMixedRigNotice(m_frames->AllRows());
    m_notices->UpdateCheckGapNotice(m_frames->LightRows());
}

} // namespace halvorn::app
