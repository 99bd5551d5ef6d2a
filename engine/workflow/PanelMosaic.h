#pragma once

#include "mosaic/MosaicOptions.h"
#include "mosaic/MosaicResult.h"
#include "process/ProgressReceiver.h"
#include "process/StatusReceivers.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {

class MosaicLayoutCache;
class OutsideTools;
class PictureSolver;
struct NumberCulture;

// One filter's mosaic from the panels of a target, as a mosaic workflow asks for it: each panel's stack had from the
// caller (found stored or made), loaded and solved as a panel, then all stitched on the canvas the window's first
// mosaic of the same options planned. Runs on the caller's thread; the bar rises to 0.35 while the panels are
// prepared and from there to 1 while they are stitched.
namespace PanelMosaic {

struct Panel {
    std::string Name{};        // the panel's target name
    std::string FilterLabel{}; // its filter as written, or the letter
    bool HasFrames = true;     // at least two usable frames of the filter: a panel without is left out
};

// The stack file of the panel at `index` (counted from 0), found or made by the caller; fails with the user's
// message, or with Cancelled.
using PanelStack =
    std::function<std::filesystem::path(std::size_t index, const StatusReceiver& status, std::stop_token stop)>;

struct Request {
    char Letter = 0;
    std::vector<Panel> Panels{};
    PanelStack Stack{};
    MosaicOptions Options{};
};

struct Services {
    const NumberCulture& Culture;
    MosaicLayoutCache& Layouts;
    const PictureSolver* Solver = nullptr; // may be none: the stacks carry their reference's sky solution
    const OutsideTools* Tools = nullptr;   // may be none: no outside tool flattens the panels
};

// The mosaic; fails with "Fewer than 2 mosaic panels have enough frames for filter 'H'." when fewer than two panels
// give a stack, with the errors of the panel stacks, of loading and of stitching unchanged, or with Cancelled.
MosaicResult Stitch(const Request& request, const Services& services, const ProgressReceiver& progress,
                    const StatusReceiver& status, std::stop_token stop);

// The frame count every panel is stacked from so that their depths match: the smallest of the counts above 1 when
// at least two remain and they differ, else 0 (no cap).
int EqualisedCap(const std::vector<int>& counts);

} // namespace PanelMosaic
} // namespace halvorn
