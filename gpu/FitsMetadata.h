#pragma once

#include "BayerLayout.h"

#include "pictures/FitsHeader.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwick {

// What the quick header scan learns of a light frame: where its pixels start, their kind and size, the exposure and
// saturation, and the colour-filter layout. Fields keep their defaults when a card is missing or unparsable.
struct FitsMetadata {
    std::string Path;
    std::optional<BayerLayout> Bayer;
    halvorn::FitsHeader Header = halvorn::MakeCaseInsensitiveHeader();
    std::int64_t DataOffset = 0;
    double Exposure = 1;
    int BitPix = 16;
    int Naxis = 2;
    int Width = 0;
    int Height = 0;
    int Planes = 1;
    float BScale = 1;
    float BZero = 0;
    bool HasSaturate = false;
    double Saturate = 0;

    std::int64_t TotalPixels() const {
        return static_cast<std::int64_t>(Width) * Height * (Planes >= 2 ? Planes : 1);
    }
    bool IsMosaic() const { return Bayer.has_value() && Planes == 1; }
};

} // namespace tarnwick
