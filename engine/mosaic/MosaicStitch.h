#pragma once

#include "mosaic/MosaicLayout.h"
#include "mosaic/MosaicOptions.h"
#include "mosaic/MosaicResult.h"
#include "process/ProgressReceiver.h"
#include "process/StatusReceivers.h"

#include <memory>
#include <stop_token>
#include <vector>

namespace halvorn {

class OutsideTools;

namespace MosaicStitcher {

// Builds a mosaic from panels: plans the canvas (or reuses `planned`, lining the panels up on its stars), then per
// used panel reads its planes, trims its edges, flattens it when asked, and warps it; brings the panels to one
// exposure scale, equalises them across their overlaps and blends them. Panels without a sky solution or without
// data are left out (LeftOutText names them); fewer than two placed panels fail with InvalidOperation naming the
// panels left out and why. Only the warped rectangles and one canvas are held, never a canvas per panel. Progress
// runs 0 to 1; a stop ends in Cancelled; a panel that cannot be read fails the stitch with the reader's error.
// `tools` (may be null) finds GraXpert for panel flattening. The panels' refinements, bounds and (from stored
// trims) trims are written.
MosaicResult Stitch(const std::vector<std::shared_ptr<MosaicPanel>>& panels, const MosaicOptions& options,
                    const ProgressReceiver& progress, const StatusReceiver& status, std::stop_token stop,
                    const MosaicLayout* planned, const OutsideTools* tools);

} // namespace MosaicStitcher
} // namespace halvorn
