/*
 * Builds the hand-offs panel and the colour panel and wires them to each other and to the owner's
 * other panels. The two need one another: the colour panel holds a reference to the hand-offs
 * panel, which calls back into the colour panel through m_colour. Selection, session, verdict and
 * scan changes refresh the colour options first and the workflow entry after them. Build needs the
 * owner's entries, stack, frames, rail, scan, edit, preview and statistics panels to exist
 * already, because it dereferences or connects them at once.
 */
#include "viewmodels/owner/HandOffsFamily.h"

#include "measure/FrameAnalyzer.h"
#include "stores/ScanCache.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/owner/ViewModelStartup.h"
#include "workflow/PictureSolving.h"
#include "workflow/PlateSolving.h"

namespace halvorn::app {

// Copies the context and builds nothing: until Build has run, HandOffs and Colour return null.
HandOffsFamily::HandOffsFamily(const PanelContext& context) : m_ctx(context), m_owner(context.Owner) {}

// The hand-offs panel comes first, then the colour panel, then the connections, which need both.
// The local callbacks are copied into the panels and connections, so they may outlast this call.
void HandOffsFamily::Build(ViewModelStartup& startup) {
    // The recent stacks follow every stack stored here too, as many as the settings keep.
    const auto refreshRecent = [this] { m_owner.RefreshRecentStacks(); };
    // What stacks made outside the card read of its switches.
    const StackSwitches switches{.RejectOutliers = [this] { return m_owner.Stack()->StackRejectOutliers(); },
                                 .UseGpu = [this] { return m_owner.Stack()->StackUseGpu(); },
                                 .FullResolution = [this] { return m_owner.Stack()->StackFullResolution(); },
                                 .Gpu = startup.Gpu,
                                 .AvailableMemory = [] { return MachineFigures::OfThisProcess().AvailableMemory; }};
    // MakingChanged and BuildColour read m_colour when they are called, and it is still null while
    // this panel is constructed. They must therefore not run before the colour panel below is
    // made.
    m_handOffs = std::make_unique<HandOffsPanel>(
        HandOffsPanel::Needs{
            .Sessions = [this]() -> const std::vector<SessionGroup*>& { return m_owner.Rail()->Sessions(); },
            .ScanDatabase = [this] { return m_ctx.Cache ? std::optional(m_ctx.Cache->DatabasePath()) : std::nullopt; },
            .Culture = m_ctx.Culture,
            .State = m_ctx.State,
            .RememberedFrameSet = [this](const std::string& setKey) -> std::optional<int> {
                // Looked up with find, so that a key without an entry gives no value, while a
                // stored 0 comes back as 0.
                const auto& sets = m_ctx.Settings.Settings().WorkflowFrameSets;
                const auto found = sets.find(setKey);
                return found == sets.end() ? std::nullopt : std::optional<int>(found->second);
            },
            .Stacks = [this] { return m_owner.Entries()->Stacks(); },
            .Stacking = {.Runner = m_ctx.Runner,
                         .Entries = *m_owner.Entries(),
                         .Culture = m_ctx.Culture,
                         .State = m_ctx.State,
                         .Switches = switches,
                         .MakingChanged = [this] { m_colour->Refresh(); },
                         .Stored = refreshRecent},
            .BuildColour =
                [this](ColourRun::Request request) { return m_colour->BuildColourPicture(std::move(request)); },
            .LightRows = [this] { return m_owner.Frames()->LightRows(); },
            .Colours = &m_owner.Frames()->Look().Filters(),
            .Library = [this] { return m_owner.Entries()->Library(); },
            .NightStore = [this] { return m_owner.Entries()->NightMasters(); },
            .Masters = m_owner.Masters(),
            .Settings = &m_ctx.Settings,
            // The solver keeps the star database it solves with alive.
            .Solver = std::shared_ptr<const PictureSolver>(
                new PictureSolving(*m_ctx.Solving),
                [solving = m_ctx.Solving](const PictureSolver* solver) { delete solver; })},
        &m_owner);
    // Takes the hand-offs panel by reference, so this cannot move above its creation. Both panels
    // get the same switches, so a colour run and a stack made there follow the same choices of the
    // stack card.
    m_colour = std::make_unique<ColourPanel>(
        ColourPanel::Needs{
            .HandOffs = *m_handOffs,
            .State = m_ctx.State,
            .Run = {.Runner = m_ctx.Runner,
                    .Status = m_ctx.Status.Report(),
                    .Entries = *m_owner.Entries(),
                    .Shown = *m_owner.ShownStack(),
                    .Night = m_ctx.Night,
                    .Culture = m_ctx.Culture,
                    .Sessions = [this]() -> const std::vector<SessionGroup*>& { return m_owner.Rail()->Sessions(); },
                    .Switches = switches,
                    .PreviewSide =
                        [this] {
                            // Asked on each call, so a changed switch counts for the next preview.
                            // Full resolution gives the largest int, which in practice sets no
                            // limit on the side; otherwise the stack card's preview side holds.
                            return m_owner.Preview()->FullResolution() ? std::numeric_limits<int>::max()
                                                                       : StackPanel::PreviewSide;
                        }}},
        &m_owner);
    // A colour run is a stack run to Edit… and the recent stacks (and to the scan commands, through the state).
    QObject::connect(m_colour.get(), &ColourPanel::ColourRunningChanged, m_owner.Edit(), &EditPanel::Refresh);
    // The same callback the hand-offs panel got as Stored, so stacks from either source refresh
    // the recent list alike.
    QObject::connect(m_colour.get(), &ColourPanel::StacksStored, &m_owner, refreshRecent);
    // The reverse direction: the colour panel looks again when a stack run of the card starts or
    // ends.
    QObject::connect(m_owner.Stack(), &StackPanel::IsStackingChanged, m_colour.get(), &ColourPanel::Refresh);
    // The statistics of a colour picture wait for its run's end, which hands the picture over.
    QObject::connect(m_colour.get(), &ColourPanel::ShownColourChanged, m_owner.StackStats(), &StackStatsPanel::Refresh);
    // The colour picture on screen follows the full-resolution switch.
    QObject::connect(m_owner.Preview(), &PreviewPanel::DisplaySwitchesChanged, m_colour.get(),
                     [this, full = std::make_shared<bool>(m_owner.Preview()->FullResolution())] {
                         if (std::exchange(*full, m_owner.Preview()->FullResolution()) != *full) {
                             m_colour->Redraw();
                         }
                     });
    // Whether a colour picture can be made follows the selection, the sessions and the scan.
    QObject::connect(m_owner.Frames(), &FramesPanel::SelectedRowChanged, m_colour.get(), &ColourPanel::Refresh);
    QObject::connect(m_owner.Rail(), &RailPanel::SessionsChanged, m_colour.get(), &ColourPanel::Refresh);
    QObject::connect(m_owner.Frames(), &FramesPanel::VerdictsShown, m_colour.get(), &ColourPanel::Refresh);
    QObject::connect(m_owner.Scan(), &ScanPanel::IsRunningChanged, m_colour.get(), &ColourPanel::Refresh);
    // The workflow entry follows the same changes, after the colour options took them.
    for (auto changed : {&FramesPanel::SelectedRowChanged, &FramesPanel::VerdictsShown}) {
        // Qt calls the slots of one signal in the order they were connected. The colour panel's
        // Refresh was connected above, so HasColourOptions gives the new answer here; with the
        // connections swapped the workflows would get the one from before the change.
        QObject::connect(m_owner.Frames(), changed, m_handOffs.get(),
                         [this] { m_handOffs->RefreshWorkflows(m_colour->HasColourOptions()); });
    }
    // Also connected after the colour panel's own SessionsChanged connection, for the same reason.
    QObject::connect(m_owner.Rail(), &RailPanel::SessionsChanged, m_handOffs.get(),
                     [this] { m_handOffs->RefreshWorkflows(m_colour->HasColourOptions()); });
    // Follows the colour panel's IsRunningChanged connection above, and has to stay behind it.
    QObject::connect(m_owner.Scan(), &ScanPanel::IsRunningChanged, m_handOffs.get(),
                     [this] { m_handOffs->RefreshWorkflows(m_colour->HasColourOptions()); });
    // The panel listens to its own signal here, because the colour options it needs are known to
    // the colour panel and have to be fetched from there.
    QObject::connect(m_handOffs.get(), &HandOffsPanel::FilterTypesChanged, m_handOffs.get(),
                     [this] { m_handOffs->RefreshWorkflows(m_colour->HasColourOptions()); });
}

// Members go in reverse order of declaration: m_colour is destroyed before m_handOffs, to which it
// holds a reference. Swapping the two declarations would turn that round.
HandOffsFamily::~HandOffsFamily() = default;

} // namespace halvorn::app
