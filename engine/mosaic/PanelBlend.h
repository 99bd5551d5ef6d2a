#pragma once

#include "mosaic/WarpedPanel.h"
#include "process/StatusReceivers.h"

#include <memory>
#include <span>
#include <stop_token>
#include <vector>

namespace halvorn::MosaicStitcher {

// Brings panels stacked from frames of different lengths to the median exposure per frame (the upper one), each
// scaled by at most 20 times either way; panels without a known exposure, and mosaics whose exposures differ by
// under 5 %, stay as they are.
void NormalizeExposure(std::span<const std::shared_ptr<WarpedPanel>> warped, const StatusReceiver& status);

// One channel of the mosaic from the warped panels: a feather blend with weights squared and, with the multi-band
// flag and more than one panel, the star-free sky envelope blended with the wide weight √w while stars and detail
// keep the sharp weight w². Canvas pixels no panel covers are 0. A stop ends it with Cancelled.
std::vector<float> ComposeChannel(std::span<const std::shared_ptr<WarpedPanel>> warped, int channel, int width,
                                  int height, bool multiBand, std::stop_token stop);

// The sky under a plane with its stars left out: a dark quantile of 48-pixel cells, smoothed over their
// neighbours and interpolated back; 0 where the weight is 0.
std::vector<float> StarFreeBackgroundEnvelope(std::span<const float> plane, std::span<const float> weight, int width,
                                              int height);

} // namespace halvorn::MosaicStitcher
