#pragma once

#include "Accelerator.h"
#include "DeviceTypes.h"
#include "SimilarityTransform.h"

#include "registration/RegistrationResult.h"
#include "registration/StarRegistration.h"

#include <memory>
#include <optional>
#include <span>

namespace tarnwick {

// Stage 3's registration: the engine's star registration (the same quads, grid, search and refinement as the
// processor stacker) with one difference: after the first 64 proposals, which are counted on the host, up to 4,096
// are scored together on the device against the 256 brightest frame and reference stars. Made once per reference;
// its device buffers and kernel serve every frame. One host thread at a time.
class Stage3StarRegistrar {
public:
    // The staged run keeps quads of the brightest 60 stars and at most 1,000 stars.
    Stage3StarRegistrar(Accelerator& accelerator, std::span<const kernels::GpuStar> referenceStars, int quadStars,
                        int maxStars);
    ~Stage3StarRegistrar();
    Stage3StarRegistrar(const Stage3StarRegistrar&) = delete;
    Stage3StarRegistrar& operator=(const Stage3StarRegistrar&) = delete;

    // Unsaturated reference stars kept.
    int ReferenceStarCount() const { return m_registration.ReferenceStars(); }

    // The frame's transform onto the reference, or none; device work runs on stream.
    std::optional<halvorn::RegistrationResult> Register(Stream& stream, std::span<const kernels::GpuStar> frameStars,
                                                        double minScale, double maxScale, int minMatches,
                                                        double tolerancePx);
    // The refinement alone, from a frame-to-reference guess.
    std::optional<halvorn::RegistrationResult> RegisterFrom(std::span<const kernels::GpuStar> frameStars,
                                                            const SimilarityTransform& guess, int minMatches,
                                                            double tolerancePx) const;

    // The engine's stars for a device star list (position, flux and saturation are what registration reads).
    static std::vector<halvorn::Star> ToEngineStars(std::span<const kernels::GpuStar> stars);

private:
    class DeviceScorer;

    halvorn::StarRegistration m_registration;
    std::unique_ptr<DeviceScorer> m_scorer;
};

} // namespace tarnwick
