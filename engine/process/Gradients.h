#pragma once

#include "process/GradientFit.h"
#include "process/GradientOptions.h"
#include "process/StatusReceivers.h"

#include <span>
#include <stop_token>

namespace halvorn {

class OutsideTools;

// The one door to gradient removal: the options choose the built-in fit or GraXpert. Callable from any thread;
// failures pass through from the remover that ran; a stop ends in Cancelled with nothing partial.
namespace Gradients {

// Removes the gradient of one or three planes of width x height. The built-in fit reports "Fitting the sky…"
// first and runs cautiously (a plane when little of the picture is sky); its choices come back with the result
// (GraXpert's do not: its degrees and levels stay empty).
GradientFit::Removal RemoveWithLevels(std::span<const std::span<const float>> planes, int width, int height,
                                      const GradientOptions& options, const OutsideTools& tools,
                                      const StatusReceiver& status, std::stop_token stop);

// The same, the built-in fit working from the planes' tile samples (GradientFit::SamplePlanes) that the caller
// already has; GraXpert ignores them.
GradientFit::Removal RemoveWithLevels(std::span<const std::span<const float>> planes, int width, int height,
                                      const GradientOptions& options, const OutsideTools& tools,
                                      const StatusReceiver& status, std::stop_token stop,
                                      std::span<const GradientFit::TileLevels> samples);

// The same, the result alone.
GradientResult Remove(std::span<const std::span<const float>> planes, int width, int height,
                      const GradientOptions& options, const OutsideTools& tools, const StatusReceiver& status,
                      std::stop_token stop);

} // namespace Gradients
} // namespace halvorn
