/*
 * Builds the stack entries first and then the library views that read them, and attaches the
 * recent stacks to the start panel. Callbacks reach the owner's other panels when they are called,
 * so panels used just inside them may be built later. The start and frames panels are used during
 * Build itself and must exist before it.
 */
#include "viewmodels/owner/LibraryFamily.h"

#include "services/FilterColours.h"
#include "stores/ScanCache.h"
#include "stores/SyncPaths.h"
#include "viewmodels/edit/EditPanel.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/owner/ViewModelStartup.h"
#include "viewmodels/stack/RecentStackCards.h"
#include "workflow/PictureSolving.h"
#include "workflow/PlateSolving.h"

namespace halvorn::app {

// Copies the context and builds nothing; the accessors return null until Build has made their
// panels.
LibraryFamily::LibraryFamily(const PanelContext& context) : m_ctx(context), m_owner(context.Owner) {}

void LibraryFamily::Build(ViewModelStartup& startup) {
    // Made first, because the library panel and the start panel below take it by reference.
    // Without a scan cache it gets no database path.
    m_stackEntries = std::make_unique<StackEntries>(
        m_ctx.Runner, m_ctx.Cache ? std::optional(m_ctx.Cache->DatabasePath()) : std::nullopt,
        SyncPaths::LocalDirectory() / "stacks", &m_owner);
    m_projects =
        std::make_unique<LibraryProjectsPanel>(LibraryProjectsPanel::Needs{.Services = m_ctx.Services,
                                                                           .Status = m_ctx.Status.Report(),
                                                                           .Root = startup.ProjectsFolder.toStdString(),
                                                                           .List = startup.ListProjects},
                                               &m_owner);
    // Shows a card inside the owner's stored-stacks panel through ShowStored, while the start
    // panel further down opens one with OpenStandalone. ShowFolder leads to the projects panel
    // made just above.
    m_library = std::make_unique<LibraryPanel>(
        LibraryPanel::Needs{
            .Runner = m_ctx.Runner,
            .Status = m_ctx.Status.Report(),
            .Entries = *m_stackEntries,
            .ShowCard =
                [this](const RecentStackCard& card) {
                    m_owner.Stored()->ShowStored(card.Entry, card.Target, card.Filter);
                },
            .KeptRecentStacks = [this] { return m_owner.KeptRecentStacks(); },
            .PreviewFolder = SyncPaths::LocalDirectory() / "stack-previews",
            .OpenInEditor = [this](const QString& path) { m_owner.Edit()->OpenTiffInEditorAsync(path); },
            .ShowFolder = [this](const QString& folder) { m_projects->ShowFolder(folder); },
            .FilterColour = [this](const QString& filter) { return m_owner.Frames()->Look().Filters().Of(filter); }},
        &m_owner);
    // Has to follow the library panel, whose thumbnails it hands on. The start panel keeps working
    // with the entries and thumbnails owned here.
    m_owner.Start()->AttachRecentStacks({.Entries = *m_stackEntries,
                                         .Thumbnails = m_library->Thumbnails(),
                                         .Colours = m_owner.Frames()->Look().Filters(),
                                         .Open = [this](const RecentStackCard& card) {
                                             m_owner.Stored()->OpenStandalone(card.Entry, card.Target, card.Filter);
                                         }});
    // Pictures without WCS cards are solved with the star database the panel opens; the solver keeps it alive.
    m_annotate = std::make_unique<AnnotateViewModel>(
        AnnotateViewModel::Needs{.Runner = m_ctx.Runner,
                                 .Night = m_ctx.Night,
                                 .Solver = std::shared_ptr<const PictureSolver>(
                                     new PictureSolving(*m_ctx.Solving),
                                     [solving = m_ctx.Solving](const PictureSolver* solver) { delete solver; })},
        &m_owner);
    m_mosaics = std::make_unique<MosaicLibraryPanel>(MosaicRecipes::InLocalData(), m_ctx.Culture, m_ctx.Status.Report(),
                                                     m_ctx.Runner.Services(), &m_owner);
    // Works on the mosaics panel by reference, so it is made after it.
    m_mosaicsView = std::make_unique<MosaicsViewActions>(*m_mosaics, &m_owner);
}

// Destruction runs against the order of declaration: the mosaics view goes before the mosaics
// panel it refers to, and the entries go last, after the library panel that uses them.
LibraryFamily::~LibraryFamily() = default;

} // namespace halvorn::app
