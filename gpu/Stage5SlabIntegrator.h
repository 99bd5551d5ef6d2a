#pragma once

#include "Accelerator.h"
#include "OutlierRejectionMode.h"
#include "SlabScratchStore.h"

#include "pictures/FloatBuffer.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tarnwick {

// Stage 5: the slab store's frames combined into the stack, plane by plane and slab by slab, one launch per slab
// covering all frames: a weighted mean after optional winsorised or leave-one-out clipping, plus the plane's offset
// (the reference's sky). Slabs of the host and file tiers are uploaded one frame's block at a time through one pinned
// block; device slabs are read in place.
class Stage5SlabIntegrator {
public:
    explicit Stage5SlabIntegrator(Accelerator& accelerator) : m_accelerator(accelerator) {}

    struct Result {
        std::vector<halvorn::FloatBuffer> Planes;
        std::vector<std::uint8_t> Coverage; // frames with data per pixel of plane 0, at most 255
        std::vector<std::int64_t> Rejected; // per frame slot, over every plane and slab
    };

    // How values are clipped before the mean: the kind of rejection, its lower and upper factors in sigmas and the
    // winsorising passes.
    struct Clipping {
        OutlierRejectionMode Mode;
        float KappaLow;
        float KappaHigh;
        int Iterations;
    };

    // frameWeights holds at least the store's active frame count; planes past planeOffsets get no offset. The sigma
    // floor is max(0.0001, noise / 2). Throws std::overflow_error for a plane of more than 2^31 - 1 pixels.
    Result IntegrateAllSlabs(Stream& stream, const SlabScratchStore& store, std::span<const float> frameWeights,
                             std::span<const double> planeOffsets, double noise, const Clipping& clipping) const;

private:
    Accelerator& m_accelerator;
};

} // namespace tarnwick
