#pragma once

#include "DeviceTypes.h"

#include "registration/SimilarityTransform.h"

namespace tarnwick {

// The library registers and warps with the registration area's transform; these give the warp kernels theirs.
using halvorn::SimilarityTransform;

// The record the warp kernels take.
kernels::SimilarityTransform ToDevice(const SimilarityTransform& transform);

// For a reference pixel, its position in the frame measured from (originX, originY): a colour plane's sub-pixel
// offset.
SimilarityTransform SourceOf(const SimilarityTransform& transform, double originX, double originY);

} // namespace tarnwick
