#include "viewmodels/MainViewModel.h"

#include "services/CrashReports.h"
#include "services/MemoryTrim.h"
#include "services/NightVision.h"
#include "stores/ScanCache.h"
#include "viewmodels/LocaleCulture.h"
#include "viewmodels/PropertyRule.h"

#include "measure/Elongation.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace halvorn::app {
namespace {

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

MainViewModel::MainViewModel(AppSettings& settings, std::unique_ptr<ScanCache> scanCache, ViewModelServices services,
                             const NightVision& night, Startup startup, QObject* parent)
    : QObject(parent), m_settings(settings, services.Dispatcher, &services.Pool), m_scanCache(std::move(scanCache)), m_night(night),
      m_frameFiles(startup.IncludeRaw), m_runner(services), m_commands(*this), m_culture(LocaleCulture(QLocale())),
      m_rail(new RailModel(this)), m_listProjects(std::move(startup.ListProjects)),
      m_railProjects(new BulkCollection<ProjectCard*>(this)), m_startProjects(new BulkCollection<ProjectCard*>(this)),
      m_projectsFolder(std::move(startup.ProjectsFolder)) {
    // The temporary folder the user chose takes effect before anything writes temporary files.
    m_settingsPanel = std::make_unique<SettingsPanel>(
        m_settings, m_runner, [this](const QString& text, bool isError) { SetStatus(text, isError); },
        SettingsPanel::Places{.ScanDatabase = m_scanCache ? std::optional(m_scanCache->DatabasePath()) : std::nullopt,
                              .ProgramRoots = startup.ProgramRoots,
                              .ProgramPath = startup.ProgramPath,
                              .Gpu = startup.Gpu},
        this);
    m_layout = std::make_unique<LayoutPanel>(m_settings, this);
    m_railPanel = std::make_unique<RailPanel>(m_settings, services.Timers, this);
    // The rail's project cards follow every key of the search; its sessions are laid out once the search settles
    // (all open while searching).
    connect(m_railPanel.get(), &RailPanel::RailSearchChanged, this, &MainViewModel::ApplyProjectSearch);
    connect(m_railPanel.get(), &RailPanel::RailSearchSettled, this,
            [this] { BuildRail(m_railPanel->HasRailSearch()); });
    m_frames = std::make_unique<FramesPanel>(
        m_runner,
        FramesPanel::Needs{.Night = night,
                           .Culture = m_culture,
                           .Grading = [this] { return CurrentSettings(); },
                           .SelectedSession = [this] { return m_selectedSession; },
                           .TargetName = [this](const QString& found) { return CanonicalTarget(found); },
                           .HasResults = [this] { return m_hasResults; }},
        this);
    // The rail follows the verdict filter and has its place beside the frame views outside viewer mode; the move
    // actions hide in viewer mode.
    connect(m_frames.get(), &FramesPanel::VerdictFilterChanged, this, [this] { BuildRail(false); });
    connect(m_frames.get(), &FramesPanel::ViewerModeChanged, this, &MainViewModel::ShowMoveActionsChanged);
    connect(m_frames.get(), &FramesPanel::ViewerModeChanged, this, &MainViewModel::UpdateRailPlace);
    m_scan = std::make_unique<ScanPanel>(m_settings, services.Clock, this);
    m_scanRuns = std::make_unique<ScanRunner>(ScanRunner::Needs{.Runner = m_runner,
                                                                .Panel = *m_scan,
                                                                .Settings = m_settings,
                                                                .Cache = m_scanCache.get(),
                                                                .Files = m_frameFiles,
                                                                .Culture = m_culture},
                                              MakeScanWiring());
    // Other folders make the results out of date.
    connect(m_scan.get(), &ScanPanel::FolderPathChanged, this, [this] {
        if (m_hasResults) {
            SetIsDirty(true);
        }
    });
    // The move actions and the scan commands' tests follow the scan.
    connect(m_scan.get(), &ScanPanel::IsRunningChanged, this, &MainViewModel::ShowMoveActionsChanged);
    m_header = std::make_unique<HeaderPanel>(m_runner, this);
    m_move = std::make_unique<MovePanel>(
        m_settings, m_runner, [this](const QString& text, bool isError) { SetStatus(text, isError); },
        m_scanCache.get(),
        MovePanel::Scan{.Folders = [this] { return m_scanRuns->Folders(); },
                        .IsRunning = [this] { return m_scan->IsRunning(); }},
        this);
    // Moved frames leave the list; a selected one passes the selection to the first shown row.
    connect(m_move.get(), &MovePanel::FramesMoved, this, [this](const std::set<std::string>& gone) {
        const FrameRow* selected = m_frames->SelectedRow();
        const bool selectionGone = selected != nullptr && gone.contains(selected->Result().Path);
        RemoveRows(gone);
        m_frames->ApplyFilter();
        SetHasResults(!m_frames->AllRows().empty());
        if (selectionGone) {
            const auto& shown = m_frames->ShownRows().Items();
            m_frames->SetSelectedRow(shown.empty() ? nullptr : shown.front());
        }
    });
    m_summary = std::make_unique<SummaryPanel>(m_settings, m_culture, *m_frames, *m_scan, *m_move, this);
    // The summary's labels follow the verdict counts and the summary is built while its view is shown; the session
    // move follows the counts too. A picked line narrows the list to its frames, in place of a rail node.
    for (auto counted : {&FramesPanel::GoodCountChanged, &FramesPanel::BadCountChanged}) {
        connect(m_frames.get(), counted, m_summary.get(), &SummaryPanel::MoveLabelsChanged);
        connect(m_frames.get(), counted, this, &MainViewModel::SessionMoveChanged);
    }
    connect(m_summary.get(), &SummaryPanel::PickOpened, this, [this](const SummaryPick& pick) {
        SetSelectedSession(nullptr);
        m_frames->Focus(pick);
    });
    m_notices = std::make_unique<NoticesPanel>(m_settings, this);
    connect(m_notices.get(), &NoticesPanel::ViewAsked, m_frames.get(), &FramesPanel::SetView);
    // Choosing a view puts the hint after a scan away; the summary and the rail's place follow the view.
    connect(m_frames.get(), &FramesPanel::ViewChosen, this, [this] { m_notices->SetNextSteps(false, false); });
    connect(m_frames.get(), &FramesPanel::ViewModeChanged, m_summary.get(), &SummaryPanel::Refresh);
    connect(m_frames.get(), &FramesPanel::ViewModeChanged, this, &MainViewModel::UpdateRailPlace);
    m_prompts = std::make_unique<PromptsPanel>(
        m_settings, night, [this](const QString& text, bool isError) { SetStatus(text, isError); }, this);
    m_folderPicker = new FolderPickerViewModel(
        m_settings, m_runner, m_frameFiles, [this](const QStringList& folders) { ApplyPickedFolders(folders); }, this);

    // Starting values from the settings, assigned directly: nothing is notified, saved or re-graded.
    m_sessionsAsTree = settings.SessionsAsTree;
    m_railByTarget = settings.RailByTarget;
    m_sessionStretch = settings.SessionStretch;
    m_sheetDetail = settings.SheetDetail;

    m_prompts->StartCrashReports();
    m_screening = std::make_unique<ScreeningPanel>(
        m_settings, [this](const QString& text, bool isError) { SetStatus(text, isError); },
        [this](const QString& title, const QString& message, std::function<void()> action) {
            m_prompts->RequestConfirm(title, message, std::move(action));
        },
        this);
    // A new grading follows every change of the screening; a moved threshold also redraws the frame's marks.
    connect(m_screening.get(), &ScreeningPanel::RegradeAsked, this, [this](bool thresholdMoved) {
        Rejudge();
        if (thresholdMoved) {
            m_preview->SchedulePreviewRefresh();
        }
    });
    ForgetOldScans();
    RefreshRecentFolders();

    // The session move labels follow the selected rail node.
    connect(this, &MainViewModel::SelectedSessionChanged, this, &MainViewModel::SessionMoveChanged);
    m_preview = std::make_unique<PreviewPanel>(
        m_runner,
        PreviewPanel::Needs{
            .Night = night,
            .Screening = *m_screening,
            .Culture = m_culture,
            .Status = [this](const QString& text, bool isError) { SetStatus(text, isError); },
            .Rows = {.Selected = [this] { return m_frames->SelectedRow(); },
                     .All = [this]() -> const std::vector<FrameRow*>& { return m_frames->AllRows(); },
                     .Shown = [this]() -> const std::vector<FrameRow*>& { return m_frames->ShownRows().Items(); },
                     .RowOf = [this](const QString& path) { return m_frames->RowOf(path); }},
            .TrimMemory = startup.TrimMemory ? std::move(startup.TrimMemory) : &MemoryTrim::Soon,
            .Scanning = m_scan->RunningFlag(),
            .StackShown = [this] { return StackShown(); }},
        this);
    // Whether the selected frame can be compared with its session's best follows the selection; the sessions'
    // thumbnails take their stretch from the pinned reference.
    connect(m_frames.get(), &FramesPanel::SelectedRowChanged, m_preview.get(), &PreviewPanel::SelectionChanged);
    // The header panel and the viewer show the selected frame.
    connect(m_frames.get(), &FramesPanel::SelectedRowChanged, this, &MainViewModel::OnSelectionShown);
    connect(m_preview.get(), &PreviewPanel::PinnedChanged, this, &MainViewModel::UpdateStretchReferences);
    m_frameImages = std::make_unique<FrameImages>(services, night, FrameImages::DefaultWorkers());
    m_frameImages->SetDetail(m_sheetDetail);
    m_frames->Look().Images = m_frameImages.get();
    UpdateStretchReferences();
    m_settingsPanel->RefreshFitsViewer();
    if (startup.LockErrorNote) {
        SetStatus(FromStd(*startup.LockErrorNote), true);
    }
    RefreshProjectsAsync();
}

MainViewModel::~MainViewModel() {
    Shutdown();
    // The picker uses the runner and the settings saver, which go before the QObject parent deletes children.
    delete m_folderPicker;
}

void MainViewModel::Shutdown() {
    // The thumbnail workers are stopped and joined first: the rows stop asking, and nothing draws for them.
    m_frames->Look().Images = nullptr;
    m_frameImages.reset();
    m_runner.Shutdown();
    if (m_scanCache) {
        try {
            m_scanCache->Dispose();
        } catch (const std::exception& error) {
            // The program is closing: the measurements still queued are lost, and the next scan measures again.
            CrashReports::Note(error.what());
        }
    }
}

std::vector<MainViewModel::NamedPanel> MainViewModel::Panels() const {
    return {{"Frames", m_frames.get()},
            {"Header", m_header.get()},
            {"Layout", m_layout.get()},
            {"Move", m_move.get()},
            {"Notices", m_notices.get()},
            {"Preview", m_preview.get()},
            {"Prompts", m_prompts.get()},
            {"Rail", m_railPanel.get()},
            {"Scan", m_scan.get()},
            {"Screening", m_screening.get()},
            {"Settings", m_settingsPanel.get()},
            {"Summary", m_summary.get()}};
}

void MainViewModel::SetStatus(const QString& text, bool isError) {
    CrashReports::Note(text.toStdString());
    if (Assign(m_status, text)) {
        emit StatusChanged();
    }
    if (Assign(m_isError, isError)) {
        emit IsErrorChanged();
    }
}

void MainViewModel::ForgetOldScans() {
    if (!m_scanCache) {
        return;
    }
    ScanCache* cache = m_scanCache.get(); // closed only after the runner has waited for this job
    m_runner.Start<int>([cache](std::stop_token) { return cache->ForgetOtherVersions(); },
                        [this](Outcome<int>) { RefreshCacheSummary(); });
}

void MainViewModel::RefreshCacheSummary(std::function<void()> then) {
    if (!m_scanCache) {
        return;
    }
    ScanCache* cache = m_scanCache.get();
    m_runner.Start<ScanCache::Statistics>(
        [cache](std::stop_token) {
            cache->Flush();
            return cache->Stats();
        },
        [this, then = std::move(then)](Outcome<ScanCache::Statistics> outcome) {
            // The continuation reads the new summary, so it runs after it is set.
            const auto finish = [&then] {
                if (then) {
                    then();
                }
            };
            if (!outcome.HasValue()) {
                finish();
                return;
            }
            const auto& stats = outcome.Value();
            constexpr double BytesPerMegabyte = 1024.0 * 1024.0;
            const QLocale locale;
            const QString summary =
                stats.Rows == 0
                    ? QString("empty")
                    : locale.toString(static_cast<qlonglong>(stats.Rows)) + (stats.Rows == 1 ? " frame" : " frames") +
                          " · " + QString::number(static_cast<double>(stats.Bytes) / BytesPerMegabyte, 'f', 0) + " MB";
            if (Assign(m_cacheSummary, summary)) {
                emit CacheSummaryChanged();
            }
            finish();
        });
}

void MainViewModel::SetSessionsAsTree(bool on) {
    if (!Assign(m_sessionsAsTree, on)) {
        return;
    }
    m_settings.Settings().SessionsAsTree = on;
    m_settings.Request();
    emit SessionsAsTreeChanged();
    BuildRail(false);
}

void MainViewModel::SetRailByTarget(bool on) {
    if (!Assign(m_railByTarget, on)) {
        return;
    }
    m_settings.Settings().RailByTarget = on;
    m_settings.Request();
    emit RailByTargetChanged();
    emit RailHintChanged();
    BuildRail(true);
}

void MainViewModel::SetSessionStretch(bool on) {
    if (!Assign(m_sessionStretch, on)) {
        return;
    }
    m_settings.Settings().SessionStretch = on;
    m_settings.Request();
    emit SessionStretchChanged();
    UpdateStretchReferences();
}

void MainViewModel::SetSheetDetail(bool on) {
    if (!Assign(m_sheetDetail, on)) {
        return;
    }
    m_settings.Settings().SheetDetail = on;
    m_settings.Request();
    emit SheetDetailChanged();
    if (m_frameImages) {
        m_frameImages->SetDetail(on);
    }
}

void MainViewModel::ApplyPickedFolders(const QStringList& folders) {
    std::vector<std::string> all = FrameFiles::SplitFolders(m_scan->FolderPath().toStdString());
    for (const auto& folder : folders) {
        const std::string path = folder.toStdString();
        if (std::find(all.begin(), all.end(), path) == all.end()) {
            all.push_back(path);
        }
    }
    QStringList joined;
    for (const auto& folder : all) {
        joined.push_back(FromStd(folder));
    }
    m_scan->SetFolderPath(joined.join("; "));
    const bool hadSubfolders = m_scan->ScanSubfolders();
    m_scan->SetScanSubfolders(false);
    if (ScanChosenFolders()) {
        return;
    }
    SetStatus(QString::number(all.size()) + " folders ready to scan." +
                  (hadSubfolders ? " Subfolders turned off so only the ticked folders are scanned." : ""),
              false);
}

bool MainViewModel::ScanChosenFolders() {
    return !m_scan->IsRunning() && !IsStacking() && m_scanRuns->Start(false);
}

RuleSettings MainViewModel::CurrentSettings() const {
    return m_screening->CurrentSettings();
}

void MainViewModel::ClearResults() {
    ++m_resultsGeneration;
    ClearImageCaches();
    if (m_rail->Count() > 0) {
        m_clearedRailPlace = CurrentRailPlace();
    }
    ClearSessions();
    emit SessionsChanged();
    UpdateRailPlace();
    m_railSessions.clear();
    if (Assign(m_selectedSession, nullptr)) {
        emit SelectedSessionChanged();
    }
    m_rail->ReplaceAll({});
    for (TargetMapping* mapping : m_targets) {
        mapping->deleteLater();
    }
    m_targets.clear();
    emit TargetsChanged();
    // The rows go last: until the rail is emptied its nodes count them.
    m_frames->Clear();
    SetHasResults(false);
    m_summary->Refresh();
}

void MainViewModel::RecountVerdicts() {
    m_frames->Count(m_frames->AllRows());
    m_summary->Refresh();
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

QString MainViewModel::SessionMoveLabel(int count, const QString& word) const {
    const QString node = m_selectedSession != nullptr ? m_selectedSession->Label() : QString();
    return "Move " + QString::number(count) + " " + word + (count == 1 ? " frame" : " frames") + " from " + node + "…";
}

std::optional<double> MainViewModel::DefaultOf(const QString& name) const {
    static const std::map<QString, double> Fixed{{"StretchStrength", StretchSetting::AutoStrength},
                                                 {"StretchBlack", StretchSetting::AutoBlack},
                                                 {"StretchWhite", 1},
                                                 {"SkyTextScale", 1},
                                                 {"SkyDensity", 1},
                                                 {"SkyHorizon", 0.6},
                                                 {"SkyLabelBackground", 0.6},
                                                 {"BuildUpStretchValue", 0}};
    if (const auto found = Fixed.find(name); found != Fixed.end()) {
        return found->second;
    }
    return m_screening->DefaultOf(name);
}

QVariant MainViewModel::DefaultValueOf(const QString& name) const {
    const auto value = DefaultOf(name);
    return value ? QVariant(*value) : QVariant();
}

} // namespace halvorn::app
