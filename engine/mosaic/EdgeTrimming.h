#pragma once

#include "mosaic/MosaicPanel.h"
#include "mosaic/PanelWarp.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace halvorn::MosaicStitcher {

// Which sides of a panel another solved panel covers, in the order left, top, right, bottom ("top" is the side of
// row 0).
using SharedSides = std::array<bool, 4>;

// Inclusive rows and columns (left, top, right, bottom) where a panel's data stays clean.
struct StepBounds {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    bool operator==(const StepBounds&) const = default;
};

// A side is shared when another solved panel holds at least 4 of 15 points just inside it (the plates as they
// are, without refinement). Nothing is shared for an unsolved panel or a panel alone.
SharedSides SharedEdges(const MosaicPanel& panel, std::span<const std::shared_ptr<MosaicPanel>> all);

// The source rectangle a panel may give the mosaic: its valid rows and columns, tightened on free sides where a
// night's frames end in a step, by the stacker's covered rectangle and by the edge crop (at most 20 %), and always
// two pixels inside the picture so the resampler has its window.
SourceRect FindValidDataBounds(const MosaicPanel& panel, std::span<const std::span<const float>> planes, int width,
                               int height, double edgeCropFraction, const SharedSides& shared);

// Walks each side outward from the clean interior and stops before the first row or column whose sky level jumps
// and stays jumped over the next lines: the edge of frames that one night did not cover. The lines' roughness sets
// how large a jump is, but a noisier edge alone is no step (it is valid sky of fewer frames). Returns the bounds
// unchanged when the interior is too small or too featureless to judge.
StepBounds DetectMultiNightStepBounds(std::span<const float> plane, int width, int height, const StepBounds& bounds,
                                      int marginX, int marginY);

// Sets every pixel outside the rectangle to NaN in every plane.
void MaskOutsideBoundsInPlace(std::span<std::vector<float>> planes, int width, int height, const SourceRect& rect);

} // namespace halvorn::MosaicStitcher
