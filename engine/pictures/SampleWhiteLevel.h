#pragma once

#include "pictures/FitsHeader.h"

#include <optional>

namespace halvorn {

// The white level of a picture's samples as its reader delivers them: the largest value the sample format can
// hold, in the plane's units. A FITS image of integers reaches the top of its BITPIX range after BZERO and BSCALE;
// a reader that decodes or rescales integer samples (camera RAW, TIFF, XISF) states the level of what it delivers
// with WHITELEV. Floating-point samples, and a header that says neither, have none.
struct SampleWhiteLevel {
    static constexpr const char* Keyword = "WHITELEV";

    static std::optional<double> Of(const FitsHeader& header);
};

} // namespace halvorn
