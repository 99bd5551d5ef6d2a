#pragma once

#include "mosaic/MosaicLayout.h"
#include "mosaic/MosaicOptions.h"

#include <memory>
#include <string>
#include <vector>

namespace halvorn::MosaicStitcher {

// Plans the canvas for the panels: the tangent point in the middle of their projected extent, the median panel
// scale divided by the options' scale factor, the axial mean of their rotations, the parity most of them have (the
// first one's on a tie) and a size that holds them all (at most the options' largest side), then lines the panels
// up by their overlaps and sets their bounds. Panels without a solution are first placed from a solved neighbour
// where they can be; those that stay unsolved, and panels without data, are left out. Throws std::invalid_argument
// "At least one panel is required." for no panels and InvalidOperation "None of the panels could be plate-solved
// or aligned by stars." followed by the panels left out and why, when none can be placed.
MosaicLayout PlanLayout(const std::vector<std::shared_ptr<MosaicPanel>>& panels, const MosaicOptions& options);

// Gives panels without a sky solution one from a solved neighbour whose stars they share (registration, then a
// fit of the neighbour's sky at the matched stars), in passes until a pass solves none. A panel is never given a
// made-up place on the sky: when no panel is solved, none is placed.
void EnsurePanelCoordinates(const std::vector<std::shared_ptr<MosaicPanel>>& panels);

// "Left out: <name> (<reason>); ..." for the panels the mosaic cannot use, in list order; empty when it can use
// them all.
std::string LeftOutText(const std::vector<std::shared_ptr<MosaicPanel>>& panels);

} // namespace halvorn::MosaicStitcher
