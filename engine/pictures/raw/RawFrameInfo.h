#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace halvorn {

// What a camera RAW file says about its frame, as the raw decoder reports it: the source of the frame's header.
struct RawFrameInfo {
    std::string Make;                   // normalised maker name, trimmed ("Canon")
    std::string Model;                  // normalised model name, trimmed ("EOS R6")
    int Width = 0;                      // kept mosaic columns (even)
    int Height = 0;                     // kept mosaic rows (even)
    std::string Pattern;                // colour-filter pattern of the mosaic as stored, bottom row first ("RGGB")
    float ShutterSec = 0;               // exposure; 0 or less when unknown
    float IsoSpeed = 0;                 // 0 or less when unknown
    float FocalLengthMm = 0;            // 0 or less when unknown
    std::int64_t Timestamp = 0;         // capture time, seconds since 1970 as the camera's clock read; 0 when unknown
    float CameraTemperatureC = -1000;   // outside -100 ... 100 when unknown
    float SensorTemperatureC = -1000;   // outside -100 ... 100 when unknown
    std::optional<double> BlackLevel;   // mean black level in raw units; only known once pixels are decoded
    std::optional<unsigned> WhiteLevel; // saturation level in raw units; only known once pixels are decoded

    bool operator==(const RawFrameInfo&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
