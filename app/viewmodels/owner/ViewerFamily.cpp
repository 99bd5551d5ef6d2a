/*
 * Builds the header panel, the inspector column, the viewer and the slider defaults, and connects
 * them to the frames list. The constructor only stores the context; Build reaches the other panels
 * through the owner, so the frames, screening and scan panels must exist before it runs. From then
 * on a change of the selected row leads to ShowSelection, which reads the row from the shared
 * state.
 */
#include "viewmodels/owner/ViewerFamily.h"

#include "services/MemoryTrim.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/owner/ViewModelStartup.h"

namespace halvorn::app {

ViewerFamily::ViewerFamily(const PanelContext& context) : m_ctx(context), m_owner(context.Owner) {}

void ViewerFamily::Build(ViewModelStartup& startup) {
    m_header = std::make_unique<HeaderPanel>(m_ctx.Runner, &m_owner);
    // The inspector column has no place in the views that take the whole width.
    m_inspector = std::make_unique<DetailsPanel>(
        m_ctx.Settings, [this] { return m_owner.Frames()->CurrentView() < FramesPanel::ViewMode::Summary; }, &m_owner);
    QObject::connect(m_owner.Frames(), &FramesPanel::ViewModeChanged, m_inspector.get(), &DetailsPanel::ViewChanged);
    // The layout is looked up when the signal comes, so it need not exist yet while Build runs.
    QObject::connect(m_owner.Frames(), &FramesPanel::ViewModeChanged, &m_owner,
                     [this] { m_owner.Layout()->SetShowFramesPane(m_owner.Frames()->IsSingleView()); });
    // TrimMemory is moved out of startup, so nothing after this may read it there. The rows and
    // the stack picture are asked of the owner at each call; without a shown-stack panel the
    // picture is null.
    m_preview = std::make_unique<PreviewPanel>(
        m_ctx.Runner,
        PreviewPanel::Needs{
            .Night = m_ctx.Night,
            .Screening = *m_owner.Screening(),
            .Culture = m_ctx.Culture,
            .Status = m_ctx.Status.Report(),
            .Rows = {
                .State = m_ctx.State,
                .All = [this]() -> const std::vector<FrameRow*>& { return m_owner.Frames()->AllRows(); },
                .Shown = [this]() -> const std::vector<FrameRow*>& { return m_owner.Frames()->ShownRows().Items(); },
                .RowOf = [this](const QString& path) { return m_owner.Frames()->RowOf(path); }},
            .TrimMemory = startup.TrimMemory ? std::move(startup.TrimMemory) : &MemoryTrim::Soon,
            .Scanning = m_owner.Scan()->RunningFlag(),
            .ShownStackPicture = [this] { return m_owner.ShownStack() ? m_owner.ShownStack()->Picture() : QImage(); }},
        &m_owner);
    // Whether the selected frame can be compared with its session's best follows the selection; the sessions'
    // thumbnails take their stretch from the pinned reference.
    QObject::connect(m_owner.Frames(), &FramesPanel::SelectedRowChanged, m_preview.get(),
                     &PreviewPanel::SelectionChanged);
    // The header panel and the viewer show the selected frame.
    QObject::connect(m_owner.Frames(), &FramesPanel::SelectedRowChanged, &m_owner, [this] { ShowSelection(); });
    QObject::connect(m_preview.get(), &PreviewPanel::PinnedChanged, m_owner.Frames(),
                     &FramesPanel::UpdateStretchReferences);
    QObject::connect(m_owner.Frames(), &FramesPanel::FrameCountChanged, m_preview.get(), &PreviewPanel::ListChanged);
    // Built last, as it is given the address of the new preview.
    m_defaults = std::make_unique<SliderDefaults>(
        std::vector<const IDefaultValues*>{m_preview.get(), m_owner.Screening()}, &m_owner);
}

ViewerFamily::~ViewerFamily() = default;

// Without a selected row the header gets no frame and the preview a null row, which clears it.
void ViewerFamily::ShowSelection() {
    const FrameRow* selected = m_ctx.State.SelectedRow();
    m_header->ShowFrame(selected != nullptr
                            ? std::optional(HeaderPanel::Frame{selected->Result().Path, selected->ShortName()})
                            : std::nullopt);
    m_preview->ShowPreview(m_ctx.State.SelectedRow());
}

} // namespace halvorn::app
