#include "viewmodels/MainViewModel.h"

namespace halvorn::app {

void MainViewModel::OnSelectionShown() {
    m_header->ShowFrame(m_frames->SelectedRow()
                            ? std::optional(HeaderPanel::Frame{m_frames->SelectedRow()->Result().Path,
                                                               m_frames->SelectedRow()->ShortName()})
                            : std::nullopt);
    m_preview->ShowPreview(m_frames->SelectedRow());
}

void MainViewModel::UpdateStretchReferences() {
    if (!m_frameImages) {
        return;
    }
    if (!m_frames->SessionStretch()) {
        m_frameImages->SetStretchReferences(std::nullopt);
        return;
    }
    m_frameImages->SetStretchReferences(
        PreviewPanel::StretchReferencesOf(m_frames->AllRows(), m_preview->ReferencePath()));
}

void MainViewModel::ClearImageCaches() {
    m_preview->ClearPlayback();
    if (m_frameImages) {
        m_frameImages->Clear();
    }
}

} // namespace halvorn::app
