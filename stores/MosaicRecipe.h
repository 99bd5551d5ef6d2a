#pragma once

#include "mosaic/MosaicOptions.h"

#include <chrono>
#include <string>
#include <vector>

namespace halvorn::app {

// The stored description of one stitched mosaic: enough to stitch it again (its panel files and options, the
// panels' manual trims among them) and to show it as a card (title, summary, size, preview beside the file).
struct MosaicRecipe {
    std::string Id; // the file stem of its JSON file and preview; never written inside the file
    std::string Title = "Mosaic";
    std::chrono::system_clock::time_point Saved;
    std::vector<std::string> Panels; // full paths of the panel stack files, in panel order
    MosaicOptions Options;
    std::string Summary;
    int Width = 0;
    int Height = 0;

    // The panel files that do not exist now, in panel order; asked afresh on every call.
    std::vector<std::string> MissingPanels() const;

    bool operator==(const MosaicRecipe& other) const = default;
};

} // namespace halvorn::app
