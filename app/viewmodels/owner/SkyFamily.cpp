/*
 * Builds the star database, publishing and sky panels and keeps the overlay and the database
 * prompt in step with them. Signals from the list, the preview and the solver redraw the overlay,
 * while the prompt is worked out from the state of two panels. The notices, the frame list and the
 * preview must exist before the build, because it connects to them or may call them at once.
 */
#include "viewmodels/owner/SkyFamily.h"

#include "stores/ScanCache.h"
#include "stores/SyncPaths.h"
#include "sync/BrowserLauncher.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/owner/ViewModelStartup.h"
#include "viewmodels/stack/StoredStacks.h"

namespace halvorn::app {

SkyFamily::SkyFamily(const PanelContext& context) : m_ctx(context), m_owner(context.Owner) {}

void SkyFamily::Build(ViewModelStartup& startup) {
    // The star database sources are moved out of startup, so nothing built later can read them
    // there.
    m_starDatabase =
        std::make_unique<StarDatabasePanel>(m_ctx.Solving, SyncPaths::LocalDirectory() / "stardb", m_ctx.Runner,
                                            m_ctx.Status.Report(), std::move(startup.StarDbSources), &m_owner);
    // The prompt shows while none is open, while one installs and while the frames on screen are solved with it.
    const auto showStarDbPrompt = [this] {
        // m_sky is tested because the database is loaded before the sky panel is made. Example: a
        // database that is open and idle gives false for the first two tests, yet the prompt stays
        // on while IsSolving is true.
        m_owner.Notices()->SetStarDbPrompt(m_starDatabase->StarDbMissing() || m_starDatabase->IsStarDbBusy() ||
                                           (m_sky && m_sky->IsSolving()));
    };
    // Connected before LoadAtStart, so a change signalled during the load already reaches the
    // prompt.
    QObject::connect(m_starDatabase.get(), &StarDatabasePanel::StarDbChanged, &m_owner, showStarDbPrompt);
    m_starDatabase->LoadAtStart();
    // A browser opener handed in at start takes the place of OpenInBrowser; an empty one falls
    // back to it.
    m_publish = std::make_unique<PublishViewModel>(
        m_ctx.Services,
        PublishViewModel::Setup{.RoamingFolder = SyncPaths::Directory(),
                                .LocalFolder = SyncPaths::LocalDirectory(),
                                .DefaultBaseUrl = HALVORN_ORBISK_URL,
                                .ChosenBaseUrl = m_ctx.Settings.Settings().ServiceAddress,
                                .OpenBrowser = startup.OpenBrowser ? startup.OpenBrowser : OpenInBrowser},
        &m_owner);
    m_sky = std::make_unique<SkyPanel>(
        SkyPanel::Needs{
            .Runner = m_ctx.Runner,
            .Status = m_ctx.Status.Report(),
            .Solving = m_ctx.Solving,
            .Cache = m_ctx.Cache,
            .Frames = [this] { return m_owner.Frames()->LightRecordCopies(); },
            .ApplyPlates = [this](const RecordCopies& solved) { return m_owner.Frames()->ApplyPlates(solved); },
            .RefreshVerdicts = [this] { m_owner.Frames()->RefreshVerdicts(); },
            .Rules = [this] { return m_owner.CurrentSettings(); },
            .ReplaceMeasured = [this](std::vector<FrameResult> measured, const std::string& focus,
                                      const std::vector<std::string>& chosen) {
                m_owner.Frames()->ReplaceMeasuredRows(std::move(measured), focus, chosen);
            },
            .Settings = m_ctx.Settings,
            .StackShown = [this] { return m_owner.ShownStack() && m_owner.ShownStack()->StackShown(); },
            .StackSolution =
                [this] {
                    // With no shown stack panel there is no solution, the same answer as for a
                    // picture that was not solved.
                    return m_owner.ShownStack() ? m_owner.ShownStack()->ShownSolution()
                                                : std::optional<PlateSolution>();
                },
            .SolveStack =
                [this] {
                    if (StoredStacks* stored = m_owner.Stored()) {
                        stored->SolveShown();
                    }
                },
            .ShowingReference = [this] { return m_owner.Preview()->IsShowingReference(); },
            .State = m_ctx.State,
            .ShownFramePicture = [this] { return m_owner.Preview()->HeroDisplay(); },
            .Culture = m_ctx.Culture,
            .Night = m_ctx.Night},
        &m_owner);
    // The overlay follows the picture on screen and the plates the rows get.
    QObject::connect(m_owner.Frames(), &FramesPanel::SelectedRowChanged, m_sky.get(), &SkyPanel::UpdateSkyOverlay);
    // A new picture can appear with the same row selected, so the selection signal alone would not
    // be enough.
    QObject::connect(m_owner.Preview(), &PreviewPanel::PreviewChanged, m_sky.get(), &SkyPanel::UpdateSkyOverlay);
    QObject::connect(m_sky.get(), &SkyPanel::PlatesChanged, m_sky.get(), &SkyPanel::UpdateSkyOverlay);
    // A new database solves the frames on screen; the prompt stays while they are solved.
    QObject::connect(m_starDatabase.get(), &StarDatabasePanel::Installed, m_sky.get(), &SkyPanel::SolveAfterInstall);
    // The prompt depends on IsSolving too, so it must be worked out again when solving starts or
    // ends, even if the database itself has not changed.
    QObject::connect(m_sky.get(), &SkyPanel::SolvingChanged, &m_owner, showStarDbPrompt);
}

SkyFamily::~SkyFamily() = default;

} // namespace halvorn::app
