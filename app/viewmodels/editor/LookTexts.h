#pragma once

#include "common/NumberCulture.h"
#include "edit/LayerLook.h"

#include <string>

namespace halvorn::app {

// The history text of a look change: every difference between two looks of one layer (0 the picture, 1 the stars)
// in a fixed order, joined by ", "; empty when nothing shown differs. Numbers are written in the invariant
// culture, except the star reduction and SCNR amounts, which are written in the user's.
std::string DescribeLookChange(const LayerLook& before, const LayerLook& after, int layer,
                               const NumberCulture& userCulture);

} // namespace halvorn::app
