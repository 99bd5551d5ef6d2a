/*
 * Builds the panels that make, show, compare, list and save stacks, and wires them to the rest of
 * the window. A stack is made by the stack panel and put on screen through the shown stack panel,
 * whose ShownChanged signal tells the overlay, statistics, header, histogram, edit and save panels
 * what to follow. StackStored in turn refreshes the lists of stacks. Panels are handed to one
 * another by reference where they already exist, and through lambdas where they come later or
 * belong to the owner.
 */
#include "viewmodels/owner/StackFamily.h"

#include "measure/FrameAnalyzer.h"
#include "services/TemporaryFolder.h"
#include "stores/FileIdentity.h"
#include "stores/ScanCache.h"
#include "stores/SyncPaths.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/owner/ViewModelStartup.h"
#include "workflow/PictureSolving.h"
#include "workflow/PlateSolving.h"

#include <QClipboard>
#include <QGuiApplication>

namespace halvorn::app {

// Only the context and the owner are kept here; the panels come with Build.
StackFamily::StackFamily(const PanelContext& context) : m_ctx(context), m_owner(context.Owner) {}

// The owner's settings, entries, frames, rail, preview, sky, start and edit panels must exist
// before this call, since it connects to them or reads them directly. Colour, library and header
// are looked up only inside callbacks and may come later. Qt runs direct connections of one signal
// in the order they were made, so moving a connect can change which panel reacts first.
void StackFamily::Build(ViewModelStartup& startup) {
    // Without program roots no search for external programs is made and the panel gets an empty
    // result.
    m_shownStack = std::make_unique<ShownStackPanel>(
        ShownStackPanel::Needs{
            .Night = m_ctx.Night,
            .State = m_ctx.State,
            .ShowSelectedFrame = [this] { m_owner.Preview()->SchedulePreviewRefresh(); },
            .Apps = startup.ProgramRoots ? ExternalApps::Detect(*startup.ProgramRoots) : ExternalApps::Found(),
            .ShownStackPath =
                [this] {
                    // This panel is built before m_stack, so the pointer is tested. No stack panel
                    // and no shown file both give an empty path.
                    const std::optional<ShownStackFile> shown = m_stack ? m_stack->ShownFile() : std::nullopt;
                    return shown ? shown->Path : std::string();
                },
            .Status = m_ctx.Status.Report(),
            .DifferenceSets =
                [this] { return m_compare ? m_compare->DifferenceSets() : std::optional<std::pair<int, int>>(); }},
        &m_owner);
    QObject::connect(m_shownStack.get(), &ShownStackPanel::ShownChanged, m_owner.Sky(), &SkyPanel::UpdateSkyOverlay);
    // The start gate is moved out of startup and belongs to the stack panel from here on. Masters
    // and MastersUsed lead to m_masters, which is made only after this panel, so they must not be
    // called from its constructor.
    m_stack = std::make_unique<StackPanel>(
        m_ctx.Settings,
        StackPanel::Needs{
            .Runner = m_ctx.Runner,
            .Status = m_ctx.Status.Report(),
            .Entries = *m_owner.Entries(),
            .Shown = *m_shownStack,
            .Night = m_ctx.Night,
            .AllRows = [this]() -> const std::vector<FrameRow*>& { return m_owner.Frames()->AllRows(); },
            .State = m_ctx.State,
            .Select = [this](FrameRow* row) { m_owner.Frames()->SetSelectedRow(row); },
            .UseGpu = [this] { return m_owner.Settings()->StackUseGpu(); },
            .SetUseGpu = [this](bool on) { m_owner.Settings()->SetStackUseGpu(on); },
            .HasGpu = [this] { return m_owner.Settings()->HasGpuAccelerator(); },
            .GpuLabel = [this] { return m_owner.Settings()->StackGpuLabel(); },
            .Gpu = startup.Gpu,
            .AvailableMemory = [] { return MachineFigures::OfThisProcess().AvailableMemory; },
            .TemporaryFreeBytes =
                [] {
                    // The overload with an error code does not throw; if the folder can't be found
                    // it gives an empty path, and that is what FreeBytes receives. The figure is
                    // taken anew at each call, as free space changes while stacks are made.
                    std::error_code error;
                    return TemporaryFolder::FreeBytes(std::filesystem::temp_directory_path(error).string());
                },
            .PreviewSide =
                [this] {
                    // Full resolution is expressed as the largest int, a side no picture exceeds,
                    // so the caller needs no separate case for it.
                    return m_owner.Preview()->FullResolution() ? std::numeric_limits<int>::max()
                                                               : StackPanel::PreviewSide;
                },
            .Masters = [this] { return m_masters->PlanForRun(); },
            .MastersUsed = [this](const MasterPlan& plan) { m_masters->MarkUsed(plan); },
            .StartGate = std::move(startup.StackStartGate),
            .ScanStore = [this] { return m_ctx.Cache; },
            .Rules = [this] { return m_owner.CurrentSettings(); },
            .Culture = [this] { return m_ctx.Culture; },
            .ReplaceMeasured =
                [this](std::vector<FrameResult> measured, const std::string& focus,
                       const std::vector<std::string>& chosen) {
                    // The measured records are moved on to the list, while focus and chosen are
                    // only passed by reference.
                    m_owner.Frames()->ReplaceMeasuredRows(std::move(measured), focus, chosen);
                },
            .ShownColour = [this] { return m_owner.Colour() ? m_owner.Colour()->ShownColour() : nullptr; }},
        &m_owner);
    // The card looks its rows up again whenever the list regroups, replaces rows or empties.
    QObject::connect(m_owner.Rail(), &RailPanel::SessionsRegrouped, m_stack.get(), &StackPanel::FollowRows);
    QObject::connect(m_owner.Frames(), &FramesPanel::HasResultsChanged, m_stack.get(), &StackPanel::FollowRows);
    // The masters and the stack panel need each other: a run asks here for its plan, and the plan
    // depends on the frames and the session chosen there. This side can use m_stack without a test
    // because it is built first.
    m_masters = std::make_unique<MastersPanel>(
        MastersPanel::Needs{.Runner = m_ctx.Runner,
                            .Settings = m_ctx.Settings,
                            .Library = [this] { return m_owner.Entries()->Library(); },
                            .Nights = [this] { return m_owner.Entries()->NightMasters(); },
                            .StackFrames = [this]() -> const std::vector<FrameRow*>& { return m_stack->StackFrames(); },
                            .Session = [this] { return m_stack->SessionToStack(); },
                            .StackVisible = [this] { return m_stack->StackVisible(); },
                            .State = m_ctx.State,
                            .SetProblem = [this](const QString& text) { m_stack->ReportProblem(text); }},
        &m_owner);
    // The solver is built over the object behind m_ctx.Solving, and its deleter carries a copy of
    // m_ctx.Solving. That copy lives as long as the last owner of the solver, so a job still
    // holding the solver holds the copy too.
    m_storedStacks = std::make_unique<StoredStacks>(
        StoredStacks::Needs{.Runner = m_ctx.Runner,
                            .Status = m_ctx.Status.Report(),
                            .Entries = *m_owner.Entries(),
                            .Shown = *m_shownStack,
                            .Night = m_ctx.Night,
                            .State = m_ctx.State,
                            .SetHasStack = [this](bool on) { m_shownStack->SetHasStack(on); },
                            .ShowSingleView = [this] { m_owner.Frames()->SetViewMode(FramesPanel::ViewMode::Single); },
                            .StoreChanged = [this] { m_owner.RefreshRecentStacks(); },
                            .FullResolution = [this] { return m_owner.Preview()->FullResolution(); },
                            .Solver = std::shared_ptr<const PictureSolver>(
                                new PictureSolving(*m_ctx.Solving),
                                [solving = m_ctx.Solving](const PictureSolver* solver) { delete solver; }),
                            .ShowsSky = [this] { return m_owner.Sky()->ShowSky(); }},
        &m_owner);
    // The stack panel only asks for a night's stack; finding it and showing it is left to the
    // stored stacks.
    QObject::connect(m_stack.get(), &StackPanel::ShowNightsAsked, m_storedStacks.get(), &StoredStacks::ShowNightsStack);
    // The stored stacks ask the preview for FullResolution, so a switch in the viewer can call for
    // a picture of another size.
    QObject::connect(m_owner.Preview(), &PreviewPanel::DisplaySwitchesChanged, m_storedStacks.get(),
                     &StoredStacks::FollowViewerSize);
    // The start panel's placeholder depends on whether something is on screen, so it follows
    // stacks as well as frames.
    QObject::connect(m_shownStack.get(), &ShownStackPanel::ShownChanged, m_owner.Start(), &StartPanel::UpdatePlaceholder);
    m_stackStats = std::make_unique<StackStatsPanel>(
        StackStatsPanel::Needs{.Runner = m_ctx.Runner,
                               .Entries = *m_owner.Entries(),
                               .Shown = *m_shownStack,
                               .State = m_ctx.State,
                               .DifferenceNote = [this]() -> std::optional<QString> {
                                   // m_compare is made after this panel, so it may still be null
                                   // here. nullopt means that no difference is on screen, which is
                                   // not the same as a difference with an empty note.
                                   if (m_compare == nullptr || !m_compare->StackDiffShown()) {
                                       return std::nullopt;
                                   }
                                   return m_compare->DifferenceNote();
                               },
                               .ShownColour =
                                   [this] {
                                       // A null picture stands for no colour panel; the cast is
                                       // needed so that both branches have one type.
                                       return m_owner.Colour() ? m_owner.Colour()->ShownColourPicture()
                                                               : std::shared_ptr<const ColourPicture>();
                                   },
                               .AlignNote = [this](const std::string& key) { return m_storedStacks->AlignNoteOf(key); }},
        &m_owner);
    // Shown and Stored are passed as objects, not looked up later, so both must be built before
    // this panel and must outlive it.
    m_compare =
        std::make_unique<ComparePanel>(ComparePanel::Needs{.Runner = m_ctx.Runner,
                                                           .Status = m_ctx.Status.Report(),
                                                           .Entries = *m_owner.Entries(),
                                                           .Shown = *m_shownStack,
                                                           .Stored = *m_storedStacks,
                                                           .Night = m_ctx.Night,
                                                           .Timers = m_ctx.Services.Timers,
                                                           .State = m_ctx.State,
                                                           .CardSession = [this] { return m_stack->SessionToStack(); }},
                                       &m_owner);
    // These connections run from the stack panel to the comparison, so the stack panel needs no
    // pointer to a panel made after it.
    QObject::connect(m_stack.get(), &StackPanel::CardOpened, m_compare.get(), &ComparePanel::OnCardOpened);
    QObject::connect(m_stack.get(), &StackPanel::CompareAsked, m_compare.get(), &ComparePanel::OpenStackComparison);
    // A stored stack can be the one that was lacking for a comparison, so the question is asked
    // again each time.
    QObject::connect(m_stack.get(), &StackPanel::StackStored, m_compare.get(), &ComparePanel::UpdateCanCompare);
    m_stacksList = std::make_unique<StacksListPanel>(
        StacksListPanel::Needs{
            .Runner = m_ctx.Runner,
            .Status = m_ctx.Status.Report(),
            .Entries = *m_owner.Entries(),
            .Shown = *m_shownStack,
            .Stored = *m_storedStacks,
            .Sessions = [this] { return m_owner.Rail()->Sessions(); },
            .State = m_ctx.State,
            .KeptRecentStacks = [this] { return m_owner.KeptRecentStacks(); },
            .SelectSession =
                [this](SessionGroup* session) {
                    // A session without frames has no front row to select; false tells the caller
                    // that nothing was selected. With frames, the first one is selected and the
                    // answer is true.
                    if (session->Frames().empty()) {
                        return false;
                    }
                    m_owner.Frames()->SetSelectedRow(session->Frames().front());
                    return true;
                },
            .OpenComparison = [this] { m_compare->OpenStackComparison(); },
            .ReadyColours =
                [this] {
                    // Each entry pairs a colour option with whether it is on screen now. Without a
                    // colour panel the list stays empty.
                    std::vector<std::pair<ColourPictureOption, bool>> ready;
                    if (m_owner.Colour() != nullptr) {
                        for (ColourPanel::ReadyPicture& picture : m_owner.Colour()->ColourPicturesReady()) {
                            ready.emplace_back(std::move(picture.Option), picture.Shown);
                        }
                    }
                    return ready;
                },
            .MakeColour = [this](const ColourPictureOption& option) { m_owner.Colour()->MakeColourPicture(option); }},
        &m_owner);
    // The list is read again after each stored stack, so a new one appears without being asked
    // for.
    QObject::connect(m_stack.get(), &StackPanel::StackStored, m_stacksList.get(), &StacksListPanel::Refresh);
    // The rail's stack cards follow the store (through the recent stacks, which every store change refreshes) and
    // the rail's search.
    m_railStacks = std::make_unique<RailStacks>(
        m_ctx.Runner, *m_owner.Entries(), m_owner.Frames()->Look().Filters(),
        [this](const StackEntry& entry) { m_stacksList->ShowStored(entry); }, &m_owner);
    // Connected to the entries rather than to the stack panel, so the cards also follow changes
    // that come from elsewhere, such as pruning or a new count of kept stacks.
    QObject::connect(m_owner.Entries(), &StackEntries::RecentStacksChanged, m_railStacks.get(), &RailStacks::Refresh);
    // The rail receives the cards by reference, so they must exist first.
    m_owner.Rail()->ListStacksWith(*m_railStacks);
    m_save = std::make_unique<SavePanel>(
        SavePanel::Needs{.Runner = m_ctx.Runner,
                         .Status = m_ctx.Status.Report(),
                         .Entries = *m_owner.Entries(),
                         .Shown = *m_shownStack,
                         .Night = m_ctx.Night,
                         .State = m_ctx.State,
                         .ShownStackPath =
                             [this] {
                                 // m_stack needs no test here, unlike in the shown stack panel's
                                 // callback: it was built earlier in this method.
                                 const std::optional<ShownStackFile> shown = m_stack->ShownFile();
                                 return shown ? shown->Path : std::string();
                             },
                         .FullResolution = [this] { return m_owner.Preview()->FullResolution(); },
                         .ShownPicture =
                             [this] {
                                 // What the viewer's hero picture shows, in the order it chooses it.
                                 if (m_compare->StackDiffShown()) {
                                     // The difference wins even while a stack is shown. For
                                     // example, with StackDiffShown and StackShown both true the
                                     // difference is saved; with only StackShown true, the stack;
                                     // with neither, the frame's picture.
                                     return m_compare->DifferencePicture();
                                 }
                                 return m_shownStack->StackShown() ? m_shownStack->Picture()
                                                                   : m_owner.Preview()->HeroDisplay();
                             },
                         // The viewer draws no sky layer of its own yet, so the picture is saved as it is shown: bare.
                         .ShownSkyNotes = [this] { return m_owner.Sky()->ShownSkyNotes(); },
                         .SaveWcs = [this](const QString& path) { m_owner.Sky()->SaveWcsFile(path); },
                         .CopyImage =
                             [](const QImage& image) {
                                 // The result tells the caller whether there was a clipboard to
                                 // write to; without one nothing is copied and it is false.
                                 QClipboard* clipboard = QGuiApplication::clipboard();
                                 if (clipboard == nullptr) {
                                     return false;
                                 }
                                 clipboard->setImage(image);
                                 return true;
                             },
                         .ColourFileName =
                             [this] { return m_owner.Colour() ? m_owner.Colour()->SuggestedFileName() : QString(); },
                         .SaveColour =
                             [this](const QString& path) {
                                 if (m_owner.Colour()) {
                                     m_owner.Colour()->SaveColour(path);
                                 }
                             }},
        &m_owner);
    m_aiScoring = std::make_unique<AiScoringPanel>(
        AiScoringPanel::Needs{.Runner = m_ctx.Runner,
                              .Settings = m_ctx.Settings,
                              .Status = m_ctx.Status.Report(),
                              .ModelsFolder = SyncPaths::LocalDirectory() / "models",
                              .State = m_ctx.State,
                              .StoreScored =
                                  [this](const FrameResult& record) {
                                      // A score is written to the scan cache only if there is a
                                      // cache and the file's identity can be read. Otherwise this
                                      // callback keeps nothing.
                                      if (m_ctx.Cache) {
                                          if (const auto identity = FileIdentity::Of(record.Path)) {
                                              m_ctx.Cache->Put(record, true, *identity);
                                          }
                                      }
                                  }},
        &m_owner);
    // The scoring panel follows the selected frame, so its state is renewed when another row is
    // chosen.
    QObject::connect(m_owner.Frames(), &FramesPanel::SelectedRowChanged, m_aiScoring.get(),
                     &AiScoringPanel::SelectionChanged);
    // The picture to save can come from the frame, the stack or the difference, so a change of
    // each of the three is passed on.
    QObject::connect(m_owner.Preview(), &PreviewPanel::PreviewChanged, m_save.get(), &SavePanel::PictureChanged);
    QObject::connect(m_shownStack.get(), &ShownStackPanel::ShownChanged, m_save.get(), &SavePanel::PictureChanged);
    QObject::connect(m_compare.get(), &ComparePanel::DifferenceChanged, m_save.get(), &SavePanel::PictureChanged);
    // The difference on screen is badged and explained in place of the stack's statistics.
    QObject::connect(m_compare.get(), &ComparePanel::DifferenceChanged, &m_owner, [this] {
        // The badge is settled first and the statistics after it; their refresh can then ask for
        // the note of the difference now on screen.
        m_shownStack->FollowDifference();
        m_stackStats->Refresh();
    });
    // Every stack put on screen is measured; a frame on screen leaves the panel as it is.
    QObject::connect(m_shownStack.get(), &ShownStackPanel::ShownChanged, &m_owner,
                     [this, shown = std::make_shared<QString>()] {
                         // The key alone would miss a stack that is shown with a new picture, so
                         // the picture's cacheKey is added: key "a" with cacheKey 5 gives "a5",
                         // and with cacheKey 6 gives "a6". A frame on screen gives an empty
                         // string. The last value sits behind a shared pointer because the lambda
                         // is not mutable and its captures are const.
                         const QString now =
                             m_shownStack->StackShown()
                                 ? m_shownStack->ShownStackKey() + QString::number(m_shownStack->Picture().cacheKey())
                                 : QString();
                         // The new value is remembered even when it is empty. So "a5" twice in a
                         // row is measured once, but "a5", a frame, then "a5" again is measured
                         // twice, as the frame has cleared the memory.
                         if (std::exchange(*shown, now) != now && !now.isEmpty()) {
                             m_stackStats->Refresh();
                         }
                         // The tabs are refreshed on every signal, also when a frame is shown or
                         // the stack is the same.
                         m_storedStacks->RefreshStackTabs();
                     });
    // A stack stored while the library is open is listed at once; a stack made again is read anew.
    QObject::connect(m_stack.get(), &StackPanel::StackStored, &m_owner, [this] {
        // Pictures kept under this key may belong to the earlier result, so they are dropped
        // before the tabs are refreshed. With no last stack there is no key to forget.
        if (const auto& last = m_stack->LastStack()) {
            m_storedStacks->ForgetStackPictures(last->Key);
        }
        m_storedStacks->RefreshStackTabs();
        // A closed library is left alone, which spares reading its stacks when nobody sees them.
        if (m_owner.Library()->IsOpen()) {
            m_owner.Library()->RefreshLibraryStacks();
        }
    });
    // The choice of masters depends on the card's session and frames, so it follows both the
    // opening of the card and each change of its frames.
    QObject::connect(m_stack.get(), &StackPanel::CardOpened, m_masters.get(), &MastersPanel::OnCardOpened);
    QObject::connect(m_stack.get(), &StackPanel::FramesChanged, m_masters.get(), &MastersPanel::OnFramesChanged);
    // The recent stacks follow every stack stored, and the count of them kept.
    const auto refreshRecent = [this] { m_owner.RefreshRecentStacks(); };
    // The same lambda serves the stored stacks, the setting and the pruning below, so all three
    // refresh the recent stacks in one way.
    QObject::connect(m_stack.get(), &StackPanel::StackStored, &m_owner, refreshRecent);
    QObject::connect(m_owner.Settings(), &SettingsPanel::SettingSwitchesChanged, &m_owner,
                     [this, refreshRecent, kept = std::make_shared<int>(m_owner.Settings()->KeptRecentStacks())] {
                         if (std::exchange(*kept, m_owner.Settings()->KeptRecentStacks()) != *kept) {
                             refreshRecent();
                         }
                     });
    // At start the temporary stacks are kept to the newest few, up to a month old, before the cards are read.
    m_owner.Entries()->PruneTemporary(m_owner.KeptRecentStacks(), refreshRecent);
    // The header panel and the histogram follow the picture on screen.
    QObject::connect(m_shownStack.get(), &ShownStackPanel::ShownChanged, &m_owner, [this] {
        // The optional stays empty while a frame is on screen, and it is still passed on, so the
        // header panel learns that the stack is gone.
        std::optional<HeaderPanel::Frame> stack;
        if (m_shownStack->StackShown()) {
            // A stack can be on screen without a file; the header then gets an empty path together
            // with the stack's title.
            const std::optional<ShownStackFile> file = m_stack->ShownFile();
            stack = HeaderPanel::Frame{file ? file->Path : std::string(), m_shownStack->ShownStackTitle()};
        }
        m_owner.Header()->ShowStack(std::move(stack));
        // The preview is told in both cases, with a stack or a frame on screen, after the header
        // has been given its new content.
        m_owner.Preview()->FollowShownStack();
    });
    // Edit… follows the stack on screen and the run.
    QObject::connect(m_shownStack.get(), &ShownStackPanel::ShownChanged, m_owner.Edit(), &EditPanel::Refresh);
    // A run that starts or ends changes what can be edited although the picture stays the same, so
    // ShownChanged alone would not do.
    QObject::connect(m_stack.get(), &StackPanel::IsStackingChanged, m_owner.Edit(), &EditPanel::Refresh);
    // The viewer goes back to the frame when another frame is chosen.
    QObject::connect(m_owner.Frames(), &FramesPanel::SelectedRowChanged, m_shownStack.get(), [this] {
        // With a stack on screen the viewer is switched back to the frame. With a frame already
        // there nothing switches, so the signal is sent by hand: the overlay, the header, Edit…
        // and the save panel listen to it and must follow the newly chosen frame too.
        if (m_shownStack->StackShown()) {
            m_shownStack->ShowFrame();
        } else {
            emit m_shownStack->ShownChanged();
        }
    });
}

StackFamily::~StackFamily() = default;

} // namespace halvorn::app
