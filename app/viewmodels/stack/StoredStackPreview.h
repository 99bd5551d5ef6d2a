#pragma once

#include "pictures/FitsImage.h"
#include "registration/SimilarityTransform.h"
#include "workflow/FramePreview.h"

#include <optional>
#include <span>

namespace halvorn::app {

// A stack file drawn as the stack view draws a finished stack: its planes (red, green and blue of a colour stack,
// else its one plane) with the colour gains of its header (1 for a card missing or not above 0), each plane's sky
// its MedianOf, binned to at most `side` pixels along its width and stretched at the stack view's first level.
// Samples no frame covered (0 or NaN) draw as the sky. With a transform the planes are first drawn through it into
// another stack's grid (the skies measured before).
class StoredStackPreview {
public:
    static PreviewImage Render(const FitsImage& stack, int side,
                               const std::optional<SimilarityTransform>& align = std::nullopt);
    // The colour planes of a stack when it has three, else its data plane.
    static std::span<const FloatBuffer> PlanesOf(const FitsImage& stack);
    // The upper-middle value of every 997th sample from the first, NaN skipped; 0 when none is left.
    static double MedianOf(std::span<const float> plane);
};

} // namespace halvorn::app
