#pragma once

#include "mosaic/MosaicOptions.h"
#include "mosaic/MosaicPanel.h"
#include "process/StatusReceivers.h"

#include <stop_token>

namespace halvorn {

class OutsideTools;

namespace MosaicStitcher {

// Removes a panel's sky gradient before it is warped, so panels meet without seams of light pollution. The model
// comes from GraXpert when the options ask for it and it is installed (`tools` may be null), else from the
// built-in fit (skipped for a nebula-filled panel in subtract mode). It is applied here with protection: the
// model's excess above its mean is softly capped so a nebula that leaked into it is not cut out, and the result
// is softly floored near the dark sky so over-subtraction cannot reach zero. A failure other than a stop returns
// the planes unflattened; a stop ends in Cancelled.
PanelPlanes PreFlattenSourcePanel(PanelPlanes planes, int width, int height, const MosaicOptions& options,
                                  const OutsideTools* tools, const StatusReceiver& status, std::stop_token stop);

// Applies a gradient model to one plane as described above (subtracting, or dividing), in place.
std::vector<float> ApplyProtectedModel(std::vector<float> source, std::span<const float> model, bool divide, int width,
                                       std::stop_token stop);

} // namespace MosaicStitcher
} // namespace halvorn
