#pragma once

#include "mosaic/MosaicOptions.h"

#include <string>
#include <vector>

namespace halvorn::hvtool {

// MosaicOptions from a JSON object (or the file of one) with the record's field names: Projection "GnomonicTan"
// or "Stereographic", PanelGradientMethod by gradient method name, PanelTrims a list of {Key, Brightness, ...,
// Saturation}. Missing fields keep their defaults, missing trim numbers their neutral values; an unknown field or a
// value of the wrong kind is refused with a message naming it.
MosaicOptions ParseMosaicOptions(const std::string& given);

// A JSON list of trims (or the file of one) as PanelTrims holds them.
std::vector<MosaicPanelTrim> ParseMosaicTrims(const std::string& given);

} // namespace halvorn::hvtool
