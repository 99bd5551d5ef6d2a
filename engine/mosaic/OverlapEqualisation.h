#pragma once

#include "mosaic/WarpedPanel.h"

#include <memory>
#include <span>
#include <vector>

namespace halvorn::MosaicStitcher {

// Makes warped panels agree where they overlap, one channel at a time: first a contrast gain per panel that matches
// the spread of the overlaps' sky tiles (panel 0 anchors the scale), then a sky plane per panel (offset and two
// slopes over the canvas, summing to zero over the panels) that matches their darker tiles' levels. Each is one
// small least-squares system over all overlaps. Nothing happens for fewer than two panels.
void EqualizeOverlapBackgrounds(std::span<const std::shared_ptr<WarpedPanel>> warped, int channel, int width,
                                int height);

// For colour panels: a saturation factor per panel that matches the spread of chroma (distance from grey) across
// the overlaps.
void EqualizeOverlapChromaAndSaturation(std::span<const std::shared_ptr<WarpedPanel>> warped);

// For a colour mosaic: moves the red and blue black levels onto the green one, in the mosaic and in every warped
// panel (with its sky levels), so later trims recompose consistent pictures.
void AlignGlobalColourPedestal(std::span<const std::shared_ptr<WarpedPanel>> warped,
                               std::vector<std::vector<float>>& planes, int width, int height);

} // namespace halvorn::MosaicStitcher
