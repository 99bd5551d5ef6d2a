/*
 * Owns the panel families and the services they share, builds them in order of need and shuts them
 * down again. One PanelContext carries references to the shared members into every family, and the
 * panels find each other through the owner's accessors. Work is ended in Shutdown, which the
 * destructor calls: thumbnails, stack runs, the runner and last the scan cache. The remaining
 * methods pass questions on to the panels or clear the results across several of them.
 */
#include "viewmodels/owner/MainViewModel.h"

#include "services/CrashReports.h"
#include "services/NightVision.h"
#include "stores/ScanCache.h"
#include "viewmodels/common/FrameImages.h"
#include "viewmodels/common/LocaleCulture.h"
#include "viewmodels/stack/RecentStackCards.h"
#include "workflow/PlateSolving.h"

#include <QLocale>

#include <utility>

namespace halvorn::app {

MainViewModel::MainViewModel(AppSettings& settings, std::unique_ptr<ScanCache> scanCache, ViewModelServices services,
                             const NightVision& night, Startup startup, QObject* parent)
    : QObject(parent), m_settings(settings, services.Dispatcher, &services.Pool), m_scanCache(std::move(scanCache)),
      m_night(night), m_frameFiles(startup.IncludeRaw), m_runner(services),
      m_statusBar(std::make_unique<StatusBarPanel>(night, this)), m_culture(LocaleCulture(QLocale())) {
    // The references point into this object, so the families must not outlive it. Cache is null
    // when no scan cache was given. Solving is never null: a service is made here if the startup
    // brings none, and the library and hand-offs families dereference it in Build.
    const PanelContext context{.Owner = *this,
                               .Settings = m_settings,
                               .Cache = m_scanCache.get(),
                               .Night = night,
                               .Files = m_frameFiles,
                               .Runner = m_runner,
                               .Services = services,
                               .Status = *m_statusBar,
                               .Culture = m_culture,
                               .State = m_panelState,
                               .Solving = startup.Solving ? startup.Solving : std::make_shared<PlateSolving>()};
    // Each family is stored before its Build runs, because Build and its callbacks come back
    // through the owner's accessors, which need the member to be set.
    m_settingsPanels = std::make_unique<SettingsFamily>(context);
    m_settingsPanels->Build(startup);
    m_scan = std::make_unique<ScanFamily>(context);
    m_scan->Build(startup);
    m_screening = std::make_unique<ScreeningFamily>(context);
    m_screening->Build();
    m_viewer = std::make_unique<ViewerFamily>(context);
    m_viewer->Build(startup);
    m_sky = std::make_unique<SkyFamily>(context);
    m_sky->Build(startup);
    m_open = std::make_unique<OpenFamily>(context);
    m_open->Build();
    // Comes before the hand-offs family, which dereferences the stack entries made here.
    m_library = std::make_unique<LibraryFamily>(context);
    m_library->Build(startup);
    m_stack = std::make_unique<StackFamily>(context);
    m_stack->Build(startup);
    // Last, since its Build connects to the stack, frames, rail, scan, edit and preview panels
    // directly, and connecting needs the objects to exist.
    m_handOffs = std::make_unique<HandOffsFamily>(context);
    m_handOffs->Build(startup);
    // The steps from here on use finished panels and so stay below the last Build.
    Frames()->SetThumbnails(std::make_unique<FrameImages>(services, night, FrameImages::DefaultWorkers()));
    Settings()->RefreshFitsViewer();
    if (startup.LockErrorNote) {
        m_statusBar->SetStatus(QString::fromStdString(*startup.LockErrorNote), true);
    }
    Rail()->RefreshProjectsAsync();
    Store()->LoadAtStart();
}

// Runs while the families are still alive: Shutdown reaches their panels, which would be gone once
// the members are destroyed.
MainViewModel::~MainViewModel() {
    Shutdown();
}

void MainViewModel::Shutdown() {
    // The thumbnail workers are stopped and joined first: the rows stop asking, and nothing draws for them.
    Frames()->StopThumbnails();
    // A running stack is cancelled first, so that the join below waits for its cancellation only.
    Stack()->Shutdown();
    // Colour runs and the stacks made from the hand-offs are separate from the stack card's run,
    // so each is shut down on its own before the runner.
    Colour()->Shutdown();
    HandOffs()->FilterStackMaker().Shutdown();
    m_runner.Shutdown();
    // After the runner, so that no task still running finds the cache disposed. There may be no
    // cache at all.
    if (m_scanCache) {
        // An exception must not get out: this also runs from the destructor, where it would end
        // the program.
        try {
            m_scanCache->Dispose();
        } catch (const std::exception& error) {
            // The program is closing: the measurements still queued are lost, and the next scan measures again.
            CrashReports::Note(error.what());
        }
    }
}

// Pairs each panel with a fixed name, which is not always that of its accessor: Entries is listed
// as "StackEntries" and Stored as "StoredStacks". The families keep owning the panels, so the
// pointers hold as long as this object does.
std::vector<MainViewModel::NamedPanel> MainViewModel::Panels() const {
    return {{"Edit", Edit()},
            {"Frames", Frames()},
            {"Header", Header()},
            {"Inspector", Inspector()},
            {"Layout", Layout()},
            {"Move", Move()},
            {"Notices", Notices()},
            {"Open", Open()},
            {"Preview", Preview()},
            {"Prompts", Prompts()},
            {"Rail", Rail()},
            {"Scan", Scan()},
            {"Screening", Screening()},
            {"Settings", Settings()},
            {"ShownStack", ShownStack()},
            {"Sky", Sky()},
            {"StarDatabase", StarDatabase()},
            {"Publish", Publish()},
            {"StatusBar", StatusBar()},
            {"Stack", Stack()},
            {"StackEntries", Entries()},
            {"Start", Start()},
            {"Store", Store()},
            {"Summary", Summary()},
            {"Report", Report()},
            {"HandOffs", HandOffs()},
            {"Colour", Colour()},
            {"Masters", Masters()},
            {"Library", Library()},
            {"Annotate", Annotate()},
            {"Mosaics", Mosaics()},
            {"StoredStacks", Stored()},
            {"StackStats", StackStats()},
            {"Compare", Compare()},
            {"Save", Save()},
            {"AiScoring", AiScoring()}};
}

RuleSettings MainViewModel::CurrentSettings() const {
    return Screening()->CurrentSettings();
}

// Turns the stored setting into the number of cards to keep. The library panel and
// RefreshRecentStacks both ask here, so they agree on it.
int MainViewModel::KeptRecentStacks() const {
    return RecentStackCards::KeptCount(Settings()->KeptRecentStacks());
}

// Also called by the hand-offs family whenever a stack made outside the card is stored.
void MainViewModel::RefreshRecentStacks() const {
    Entries()->RefreshRecentStacks(KeptRecentStacks());
}

// Empties the results panel by panel; the order matters, as the steps below show.
void MainViewModel::ClearResults() {
    Preview()->ClearPlayback();
    Rail()->Clear();
    // The rows go last: until the rail is emptied its nodes count them.
    Frames()->Clear();
    // Refreshed once the rows are gone, so that the summary no longer counts them.
    Summary()->Refresh();
}

} // namespace halvorn::app
