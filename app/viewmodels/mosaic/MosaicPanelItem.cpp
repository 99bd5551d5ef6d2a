#include "viewmodels/mosaic/MosaicPanelItem.h"

#include <filesystem>

namespace halvorn::app {

std::string MosaicPanelItem::FileName() const {
    if (PendingSource) {
        return PendingSource->Subtitle + " \u00b7 will stack on stitch";
    }
    return std::filesystem::path(Panel->Path).filename().string();
}

} // namespace halvorn::app
