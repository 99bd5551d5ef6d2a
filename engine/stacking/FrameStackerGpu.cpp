/*
 * Hands a whole stack to one graphics-card object shared by the process and brings the outcome
 * back in the stacker's own types. Frame events from the card reach a build-up object only when
 * the caller gave a build-up callback, and that object gets its closing step only if the processor
 * did not take over.
 */
#include "stacking/FrameStacker.h"

#include "stacking/GpuBuildUp.h"
#include "stacking/GpuHandOff.h"
#include "stacking/StackCancelled.h"
#include "stacking/StackOptions.h"
#include "stacking/StackResult.h"

#include "gpu/StackCancelledException.h"

namespace halvorn {

namespace {

// The process's one door to the graphics card: its device is made on first use, and GPU stacks take turns.
GpuHandOff& HandOff() {
    static GpuHandOff handOff;
    return handOff;
}

} // namespace

bool FrameStacker::HasHardwareGpu() {
    return HandOff().HasHardwareGpu();
}

std::optional<std::string> FrameStacker::GpuDeviceName() {
    return HandOff().GpuDeviceName();
}

StackResult FrameStacker::StackOnGpu(const std::vector<std::string>& paths, const CalibrationMasters* masters,
                                     const StackOptions& options, const ProgressCallback& progress,
                                     std::stop_token stop, const BuildUpCallback& buildUp,
                                     const std::function<StackResult()>& processor, const NumberCulture& culture) {
    // Declared outside the if because both callbacks hold it by reference and need it alive until
    // the hand-off returns. Without a build-up callback it stays empty and no frame callback is
    // assigned.
    std::optional<GpuBuildUp> steps;
    GpuFrameCallbacks callbacks;
    if (buildUp) {
        steps.emplace(options, buildUp);
        callbacks.OnReferenceReady = [&](const auto& planes, int width, int height, const auto& gains,
                                         const auto& sky) { steps->OnReference(planes, width, height, gains, sky); };
        callbacks.OnFrameWarped = [&](int added, int total, const std::string& path, const auto& planes, double weight,
                                      double scale, double noise, const SimilarityTransform& transform,
                                      double exposure) {
            steps->OnWarped(added, total, path, planes, weight, scale, noise, transform, exposure);
        };
    }
    // Set when the processor takes over, so that Final is skipped: the steps gathered from the
    // card do not describe the processor's result.
    bool fellBack = false;
    const auto onProcessor = [&] {
        fellBack = true;
        return processor();
    };
    try {
        StackResult result = HandOff().StackOrFallBack(paths, masters, options, progress, std::move(stop), callbacks,
                                                       onProcessor, culture);
        if (steps && !fellBack) {
            steps->Final(result, static_cast<int>(paths.size()));
        }
        return result;
    } catch (const tarnwick::StackCancelledException&) {
        // Only a cancellation is translated; any other exception passes through unchanged.
        throw StackCancelled();
    }
}

} // namespace halvorn
