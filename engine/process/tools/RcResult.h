#pragma once

#include "process/GradientResult.h"

#include <optional>
#include <string>
#include <vector>

namespace halvorn {

// The result of one run of an outside sharpening, noise-reduction or star-removal program: as many planes as were
// given, each width x height in the input's row order, the stars picture when one was asked for, and the device
// the program said it ran on. Equality compares the planes by identity.
struct RcResult {
    std::vector<SharedPlane> Planes;
    std::optional<std::vector<SharedPlane>> Stars;
    std::string Device;

    bool operator==(const RcResult&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
