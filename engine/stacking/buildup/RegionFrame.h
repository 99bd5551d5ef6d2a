#pragma once

#include "registration/SimilarityTransform.h"

#include <memory>
#include <string>
#include <vector>

namespace halvorn {

// One frame of a finished stack as the build-up crops need it again: its file, its registration onto the
// reference, its sky per channel, normalisation scale, weight and noise. Equality compares Sky by reference.
struct RegionFrame {
    std::string Path;
    SimilarityTransform Transform;                    // the frame onto the reference
    std::shared_ptr<const std::vector<double>> Sky{}; // per channel, data units
    double Scale = 1;
    double Weight = 1;
    double Noise = 0; // data units

    bool operator==(const RegionFrame& other) const;
    std::string ToString() const;
};

} // namespace halvorn
