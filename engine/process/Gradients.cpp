/*
 * Sends a gradient removal to GraXpert or to the built-in fit and returns either answer in one
 * Removal. Both shorter entry points end in the overload that takes tile samples, so the choice,
 * the stop check and the status text are settled there once.
 */
#include "process/Gradients.h"

#include "common/StopBoundContext.h"
#include "process/tools/GraXpert.h"

namespace halvorn::Gradients {

GradientFit::Removal RemoveWithLevels(std::span<const std::span<const float>> planes, int width, int height,
                                      const GradientOptions& options, const OutsideTools& tools,
                                      const StatusReceiver& status, std::stop_token stop) {
    // The empty span means no samples, which leaves the built-in fit to work from the planes
    // alone.
    return RemoveWithLevels(planes, width, height, options, tools, status, std::move(stop), {});
}

GradientFit::Removal RemoveWithLevels(std::span<const std::span<const float>> planes, int width, int height,
                                      const GradientOptions& options, const OutsideTools& tools,
                                      const StatusReceiver& status, std::stop_token stop,
                                      std::span<const GradientFit::TileLevels> samples) {
    if (options.UsesGraXpert()) {
        return {.Result = GraXpert::RemoveGradient(planes, width, height, options, tools, status, std::move(stop)),
                .Degrees = {},
                .Levels = {},
                .CommonLevel = std::nullopt};
    }
    // A call stopped beforehand ends here, before the status is shown; the GraXpert branch has
    // already returned, handing on the stop token and the status receiver.
    ThrowIfStopped(stop);
    if (status) {
        status("Fitting the sky\u2026");
    }
    if (samples.empty()) {
        return GradientFit::RemoveWithLevels(planes, width, height, options.Degree, options.Local, options.Divide,
                                             std::move(stop), true);
    }
    return GradientFit::RemoveWithLevels(planes, width, height, samples, options.Degree, options.Local, options.Divide,
                                         std::move(stop), true);
}

GradientResult Remove(std::span<const std::span<const float>> planes, int width, int height,
                      const GradientOptions& options, const OutsideTools& tools, const StatusReceiver& status,
                      std::stop_token stop) {
    // The degrees, levels and common level are dropped here; a caller that needs them uses
    // RemoveWithLevels.
    return RemoveWithLevels(planes, width, height, options, tools, status, std::move(stop)).Result;
}

} // namespace halvorn::Gradients
