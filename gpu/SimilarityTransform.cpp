/*
 * Packs a transform for the warp kernels, and inverts one to lead reference pixels back into the
 * frame.
 */
#include "SimilarityTransform.h"

namespace tarnwick {

kernels::SimilarityTransform ToDevice(const SimilarityTransform& transform) {
    return {transform.Ar, transform.Ai, transform.Br, transform.Bi, transform.Sx, transform.Sy};
}

SimilarityTransform SourceOf(const SimilarityTransform& transform, double originX, double originY) {
    auto source = transform.Inverse();
    // Subtracted after the inversion because the origin is given in frame coordinates, which the
    // inverse yields.
    source.Br -= originX;
    source.Bi -= originY;
    return source;
}

} // namespace tarnwick
