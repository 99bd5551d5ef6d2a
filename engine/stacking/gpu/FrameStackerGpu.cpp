/*
 * Runs a stack on the graphics card and ties the live build-up to it. The library's callbacks feed
 * a GpuBuildUp while frames arrive, and the finished result gives it the last step. If the
 * hand-off falls back to the processor, that last step is left out.
 */
#include "stacking/FrameStacker.h"

#include "stacking/StackCancelled.h"
#include "stacking/gpu/GpuBuildUp.h"
#include "stacking/gpu/GpuHandOff.h"
#include "stackrecords/StackOptions.h"
#include "stackrecords/StackResult.h"

#include "gpu/StackCancelledException.h"

namespace halvorn {

StackResult FrameStacker::StackOnGpu(const std::vector<std::string>& paths, const StackSetup& setup,
                                     std::stop_token stop, const std::function<StackResult()>& processor) {
    // The callbacks capture this object by reference, so it must stay alive until the stack call
    // has returned.
    std::optional<GpuBuildUp> steps;
    GpuFrameCallbacks callbacks;
    if (setup.BuildUp) {
        steps.emplace(setup.Options, setup.BuildUp);
        callbacks.OnReferenceReady = [&](const auto& planes, int width, int height, const auto& gains,
                                         const auto& sky) { steps->OnReference(planes, width, height, gains, sky); };
        callbacks.OnFrameWarped = [&](const tarnwick::WarpedFrame& frame) { steps->OnWarped(frame); };
    }
    bool fellBack = false;
    const auto onProcessor = [&] {
        fellBack = true;
        return processor();
    };
    try {
        StackResult result = setup.Gpu->StackOrFallBack(paths, setup.Masters, setup.Options, setup.Progress,
                                                        std::move(stop), callbacks, onProcessor, setup.Culture);
        // After a fallback the result does not come from the sums gathered here, so Final must not
        // report it.
        if (steps && !fellBack) {
            steps->Final(result, static_cast<int>(paths.size()));
        }
        return result;
    } catch (const tarnwick::StackCancelledException&) {
        // Callers of the engine see its own cancellation type, not the library's.
        throw StackCancelled();
    }
}

} // namespace halvorn
