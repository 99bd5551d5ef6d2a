#pragma once

#include "process/BlurOptions.h"
#include "process/GradientOptions.h"
#include "process/DenoiseOptions.h"
#include "process/StarRemovalOptions.h"

#include <string>
#include <string_view>

namespace halvorn::hvtool {

// The outside tools' settings from a JSON object with the records' field names (or the file holding one). Missing
// fields take the workflow's step defaults, so that one JSON serves the command line and the workflow steps:
// sharpening 0.5, 0.5, no halo change and the blur measured; noise reduction at 0.4 in one pass with both
// separations at 0.35, 0.55, 0.15 and 0.5 over 30 pixels. Unknown fields and values of the wrong kind fail with
// "hvtool COMMAND: ...".
BlurOptions BlurOptionsFromJson(std::string_view command, const std::string& given);
DenoiseOptions DenoiseOptionsFromJson(std::string_view command, const std::string& given);
StarRemovalOptions StarRemovalOptionsFromJson(std::string_view command, const std::string& given);

// The step defaults of noise reduction, for a run given no JSON.
DenoiseOptions DenoiseStepDefaults();

// GradientOptions from a JSON object (or the file of one) with its field names; missing fields keep the defaults.
GradientOptions ParseGradientOptions(const std::string& given);

} // namespace halvorn::hvtool
