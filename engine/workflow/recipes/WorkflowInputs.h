#pragma once

#include "mosaic/MosaicOptions.h"
#include "process/ProgressReceiver.h"
#include "process/StatusReceivers.h"
#include "workflow/graph/WorkPicture.h"
#include "workflow/recipes/ColourInputOptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

namespace halvorn {

// The pictures a target's workflows start from, as providers the caller fills: each is called by an input step's
// body on the runner's thread, reports short status texts, stops on the token (Cancelled), and makes its picture
// when it does not exist yet. An empty function means this kind of input is not available; the recipes offer no
// workflow that needs it. The recipes copy the functions they use into their steps.
struct WorkflowInputs {
    using Picture = std::shared_ptr<WorkPicture>;
    // A dual-band stack split into its line picture (Ha or SII) and its OIII picture.
    using LinePair = std::pair<Picture, Picture>;

    // The target's colour picture from its mono stacks by the palette and options given; always set.
    std::function<Picture(const ColourInputOptions& options, const StatusReceiver& status, std::stop_token stop)>
        ColourPicture;
    // The stack of one filter role ('L', 'R', 'G', 'B', 'H', 'O', 'S'); always set.
    std::function<Picture(char role, const StatusReceiver& status, std::stop_token stop)> Stack;
    // The debayered, balanced stack of the colour camera's broadband frames.
    std::function<Picture(const StatusReceiver& status, std::stop_token stop)> CameraStack;
    // The colour camera's Ha + OIII dual-band stack, split.
    std::function<LinePair(const StatusReceiver& status, std::stop_token stop)> DualBand;
    // The colour camera's SII + OIII dual-band stack, split (the line picture is SII).
    std::function<LinePair(const StatusReceiver& status, std::stop_token stop)> DualBandSii;
    // One filter role's mosaic, every panel stacked and stitched with the options given; set only for a target of
    // more than one panel.
    std::function<Picture(char role, const MosaicOptions& options, const ProgressReceiver& progress,
                          const StatusReceiver& status, std::stop_token stop)>
        MosaicFilter;
    // The target's mosaic panels: 0 or 1 for no mosaic.
    std::int32_t PanelCount = 0;
};

} // namespace halvorn
