/*
 * Builds the edit, open and start panels, in that order, and hands each the callbacks through
 * which it reaches the rest of the window. Most callbacks ask the owner for a panel when they run,
 * so they can name panels of families built after this one. The frame list and the scan panel are
 * different: they are used while Build runs and must already exist. A picture arriving from
 * outside goes through the open panel to the frame list, to a stored stack or to the edit panel,
 * which asks the window for an editor. Signals from the frame list and the scan then keep the edit
 * and start panels up to date.
 */
#include "viewmodels/owner/OpenFamily.h"

#include "viewmodels/editor/EditorSource.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/stack/ComparePanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StacksListPanel.h"

namespace halvorn::app {
namespace {

using ViewMode = FramesPanel::ViewMode;
using VerdictFilter = FramesPanel::VerdictFilter;

} // namespace

// Only keeps the context and the owner; the three accessors return nullptr until Build has made
// their panels.
OpenFamily::OpenFamily(const PanelContext& context) : m_ctx(context), m_owner(context.Owner) {}

void OpenFamily::Build() {
    // The stack family is built after this one, so StackDiffShown and ShownStack test its panels
    // for null and answer false or no file until they exist.
    m_edit = std::make_unique<EditPanel>(
        EditPanel::Needs{.Runner = m_ctx.Runner,
                         .Status = m_ctx.Status.Report(),
                         .State = m_ctx.State,
                         .StackDiffShown = [this] { return m_owner.Compare() && m_owner.Compare()->StackDiffShown(); },
                         .ShownStack = [this] { return m_owner.Stack() ? m_owner.Stack()->ShownFile() : std::nullopt; },
                         .RequestEditor =
                             [this](EditorSource source) {
                                 // A std::function can hold only a copyable callable, so the
                                 // source sits behind a shared pointer that every copy of the
                                 // callback shares. Calling the maker moves the source out, so it
                                 // yields the picture once.
                                 auto held = std::make_shared<EditorSource>(std::move(source));
                                 emit m_owner.EditorRequested([held] { return std::move(*held); });
                             },
                         .TemporaryDirectory = &EditPanel::DefaultTemporaryDirectory,
                         .ShownColour =
                             [this](const std::string& temporary) {
                                 // An empty maker means that no colour picture is on screen.
                                 // ShownStack needs no null test of its own: the hand-offs family,
                                 // which holds Colour, is built after the stack family.
                                 if (m_owner.Colour() == nullptr || !m_owner.ShownStack()->ShowingColour()) {
                                     return EditPanel::SourceMaker();
                                 }
                                 return m_owner.Colour()->EditorSourceMaker(temporary,
                                                                            m_owner.ShownStack()->ShownSolution());
                             }},
        &m_owner);
    // Connected only now because the edit panel is the receiver; Qt drops these connections when
    // the panel is destroyed.
    QObject::connect(m_owner.Frames(), &FramesPanel::SelectedRowChanged, m_edit.get(), &EditPanel::Refresh);
    QObject::connect(m_owner.Frames(), &FramesPanel::ViewerModeChanged, m_edit.get(), &EditPanel::Refresh);
    // Made after the edit panel, which its OpenTiff callback uses directly. The scan panel is
    // dereferenced on the spot, not when a callback runs.
    m_open = std::make_unique<OpenPanel>(
        OpenPanel::Needs{
            .Runner = m_ctx.Runner,
            .Status = m_ctx.Status.Report(),
            .Scan = *m_owner.Scan(),
            .Culture = m_ctx.Culture,
            .State = m_ctx.State,
            .ShowSingleView =
                [this] {
                    // The welcome prompt is dismissed and both filters are reset, so that neither
                    // a verdict nor a name typed earlier hides the frame about to be shown.
                    if (m_owner.Prompts()->WelcomeVisible()) {
                        m_owner.Prompts()->DismissWelcome();
                    }
                    m_owner.Frames()->SetViewMode(ViewMode::Single);
                    m_owner.Frames()->SetVerdictFilter(VerdictFilter::All);
                    m_owner.Frames()->SetNameFilter({});
                },
            .StartViewer =
                [this] {
                    // Rows of an earlier scan are cleared before viewer mode is switched on; an
                    // empty list skips the clearing.
                    if (m_owner.Frames()->HasResults()) {
                        m_owner.ClearResults();
                    }
                    m_owner.Frames()->SetViewerMode(true);
                },
            .ScanFolder = [this] { return m_owner.Scan()->ScanChosenFolders(); },
            .RowOf = [this](const QString& path) { return m_owner.Frames()->RowOf(path); },
            .Select = [this](FrameRow* row) { m_owner.Frames()->SetSelectedRow(row); },
            .ShowPictures =
                [this](std::vector<FrameResult> results) { return m_owner.Frames()->ShowPictures(std::move(results)); },
            .ListGeneration = [this] { return m_owner.Frames()->ResultsGeneration(); },
            .FrameCount = [this] { return m_owner.Frames()->FrameCount(); },
            .OpenTiff = [this](const QString& path) { m_edit->OpenTiffInEditorAsync(path); },
            .ShowStoredStack =
                [this](const QString& path) {
                    // The result tells the caller whether the file is a stored stack: true after
                    // showing it, false with nothing changed when no entry matches the path.
                    const std::optional<StackEntry> entry = m_owner.Entries()->EntryOfFile(path.toStdString());
                    if (entry) {
                        m_owner.StacksList()->ShowStored(*entry);
                    }
                    return entry.has_value();
                },
            .Files = m_ctx.Files,
            .Solving = m_ctx.Solving},
        &m_owner);
    // HasResults, StackShown and LibraryView are questions, not copied values, so the start page
    // sees the state of the moment each time it asks.
    m_start = std::make_unique<StartPanel>(
        StartPanel::Needs{.Settings = m_ctx.Settings,
                          .Status = m_ctx.Status.Report(),
                          .Scan = *m_owner.Scan(),
                          .ScanFolders = [this] { m_owner.Scan()->Analyse(); },
                          .HasResults = [this] { return m_owner.Frames()->HasResults(); },
                          .State = m_ctx.State,
                          .StackShown = [this] { return m_owner.ShownStack() && m_owner.ShownStack()->StackShown(); },
                          .LibraryView =
                              [this] {
                                  // Four views count as library views: Stacks gives true, for
                                  // instance, while Single gives false.
                                  const ViewMode view = m_owner.Frames()->CurrentView();
                                  return view == ViewMode::Mosaics || view == ViewMode::Annotate ||
                                         view == ViewMode::Stacks || view == ViewMode::Projects;
                              }},
        &m_owner);
    // The start page hides the moment a scan starts or results exist, and in a library view.
    QObject::connect(m_owner.Frames(), &FramesPanel::HasResultsChanged, m_start.get(), &StartPanel::UpdatePlaceholder);
    QObject::connect(m_owner.Scan(), &ScanPanel::IsRunningChanged, m_start.get(), &StartPanel::UpdatePlaceholder);
    QObject::connect(m_owner.Frames(), &FramesPanel::ViewModeChanged, m_start.get(), &StartPanel::UpdatePlaceholder);
}

// Members are destroyed in reverse order, so the open panel goes before the edit panel its
// callback uses.
OpenFamily::~OpenFamily() = default;

} // namespace halvorn::app
