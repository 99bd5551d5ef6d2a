/*
 * Adapts a PlateSolving service to the PictureSolver interface, so that callers can use it through
 * the base class.
 */
#pragma once

#include "process/PictureSolver.h"

namespace halvorn {

class PlateSolving;

// The plate-solving service as the picture processes take it.
class PictureSolving : public PictureSolver {
public:
    explicit PictureSolving(const PlateSolving& solving) : m_solving(solving) {}

    bool IsAvailable() const override;
    std::optional<PlateSolution> SolvePicture(const std::vector<std::span<const float>>& planes, int width,
                                              int height) const override;
    std::vector<Star> ExtractIsolatedStars(const std::vector<std::span<const float>>& planes, int width, int height,
                                           int largestCount) const override;

private:
    // Held by reference and not owned: the service has to outlive this object, and the class
    // cannot be assigned.
    const PlateSolving& m_solving;
};

} // namespace halvorn
