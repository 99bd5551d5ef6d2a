#pragma once

#include "SimilarityTransform.h"

#include <string>
#include <vector>

namespace tarnwick {

// A frame the GPU stack has warped onto the reference and stored, as handed to the live build-up. The references
// hold only during the call that receives the record.
struct WarpedFrame {
    int Used = 0;  // frames used so far, this one included
    int Total = 0; // frames in the stack
    const std::string& Path;
    const std::vector<std::vector<float>>& Planes; // host copies of the warped planes
    double Weight = 0;
    double Scale = 0; // the frame's brightness onto the reference's
    double ReferenceNoise = 0;
    const SimilarityTransform& Transform; // from the frame onto the reference
    double ExposureSec = 0;               // 0 when the frame names none
};

} // namespace tarnwick
