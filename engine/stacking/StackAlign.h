#pragma once

#include "measure/Star.h"
#include "pictures/FloatBuffer.h"
#include "registration/RegistrationResult.h"
#include "registration/SimilarityTransform.h"

#include <optional>
#include <span>
#include <vector>

namespace halvorn {

// Laying finished stacks (or any pictures of one size) on top of each other.
class StackAlign {
public:
    StackAlign() = delete;

    // True when the transform moves no pixel noticeably: scale within 1e-4 of 1, rotation under 0.02 degrees and
    // shift under 0.25 px.
    static bool IsIdentity(const SimilarityTransform& transform);

    // Each plane (width x height) drawn through the transform, which maps the picture's pixels onto the target's,
    // without the undershoot guard. A sample of exactly 0 counts as no data (the zero fill outside a stack's
    // coverage), so it spreads as NaN instead of pulling the kernel down; the caller's planes are left as they are.
    // Output pixels without a full 6 x 6 source support are NaN. A plane of the wrong length is an argument error.
    static std::vector<FloatBuffer> Resample(std::span<const FloatBuffer> planes, int width, int height,
                                             const SimilarityTransform& transform);

    // The picture's stars laid onto the reference's: pictures of one session at one scale (0.98 to 1.02), matched
    // from a first tolerance of 2 px; none with fewer than `minMatches` matched stars.
    static std::optional<RegistrationResult> Register(std::span<const Star> reference, std::span<const Star> picture,
                                                      int minMatches);
};

} // namespace halvorn
