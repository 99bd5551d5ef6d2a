#pragma once

#include "registration/SimilarityTransform.h"

#include <span>
#include <vector>

namespace halvorn {

// The reference's sky tile medians (rows x cols, row-major, tiles of tileSize pixels over width x height) as a
// frame's own tiles see them: each frame tile's centre (held inside the picture) mapped through the frame's
// transform onto the reference and interpolated between the reference's tile centres; NaN where the centre falls
// outside the reference. A frame's sky gradient is fitted against these in its own pixels, before it is warped,
// by the processor stacker and the GPU library alike.
std::vector<float> ReferenceSkyTilesOnFrame(std::span<const float> medians, int rows, int cols, int tileSize, int width,
                                            int height, const SimilarityTransform& transform);

} // namespace halvorn
