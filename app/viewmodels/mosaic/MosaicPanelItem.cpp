#include "viewmodels/mosaic/MosaicPanelItem.h"

#include <filesystem>

namespace halvorn::app {

std::string MosaicPanelItem::FileName() const {
    return std::filesystem::path(Panel->Path).filename().string();
}

} // namespace halvorn::app
