/*
 * Hands the selected row to the header as a path and short name, or as an empty optional without
 * one, and to the preview unchanged.
 */
#include "viewmodels/MainViewModel.h"

namespace halvorn::app {

void MainViewModel::OnSelectionShown() {
    m_header->ShowFrame(m_frames->SelectedRow()
                            ? std::optional(HeaderPanel::Frame{m_frames->SelectedRow()->Result().Path,
                                                               m_frames->SelectedRow()->ShortName()})
                            : std::nullopt);
    m_preview->ShowPreview(m_frames->SelectedRow());
}

} // namespace halvorn::app
