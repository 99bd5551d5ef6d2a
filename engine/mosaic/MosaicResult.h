#pragma once

#include "mosaic/MosaicLayout.h"
#include "mosaic/PanelWarp.h"
#include "mosaic/WarpedPanel.h"
#include "sky/PlateSolution.h"

#include <memory>
#include <string>
#include <vector>

namespace halvorn {

// A finished mosaic: its planes (Width x Height, rows bottom-up), the canvas's sky solution and layout, the summary
// line, the warped panels that live trims recompose from and the source rectangle each of them was read from.
struct MosaicResult {
    std::vector<std::vector<float>> Planes;
    int Width = 0;
    int Height = 0;
    PlateSolution Plate;
    std::shared_ptr<MosaicLayout> Layout;
    std::string Summary;
    std::vector<std::shared_ptr<WarpedPanel>> WarpedPanels;
    std::vector<MosaicStitcher::SourceRect> SourceRects; // in the order of WarpedPanels
};

} // namespace halvorn
