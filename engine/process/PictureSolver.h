#pragma once

#include "measure/Star.h"
#include "sky/PlateSolution.h"

#include <optional>
#include <span>
#include <vector>

namespace halvorn {

// The plate solving the picture processes need, given to them by the program (the solving service lives in a
// higher area): whether the star database is loaded, a blind solve of float planes, and their isolated stars.
class PictureSolver {
public:
    virtual ~PictureSolver() = default;

    virtual bool IsAvailable() const = 0;
    // The solution of planes of width x height (SensorWidth and SensorHeight that size), or none.
    virtual std::optional<PlateSolution> SolvePicture(const std::vector<std::span<const float>>& planes, int width,
                                                      int height) const = 0;
    // At most largestCount isolated stars of the planes, possibly none.
    virtual std::vector<Star> ExtractIsolatedStars(const std::vector<std::span<const float>>& planes, int width,
                                                   int height, int largestCount) const = 0;
};

} // namespace halvorn
