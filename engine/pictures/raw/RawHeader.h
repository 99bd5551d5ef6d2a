#pragma once

#include "pictures/FitsHeader.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn {

struct RawFrameInfo;

// The FITS-style header of a camera RAW frame, made from the file's metadata and its name so that the rest of the
// program reads a RAW frame like a 2-D Bayer FITS frame. Keys are upper case and compare exactly.
class RawHeader {
public:
    // The header of the frame: sizes, pattern, camera, exposure, capture time, temperature, pixel size and the
    // frame kind and target named by the file name. The capture time is the camera's clock as local time, or the
    // file's last-write time when the camera gave none.
    static FitsHeader Describe(const RawFrameInfo& info, const std::filesystem::path& path);

    struct FrameKind {
        std::string ImageType;             // "LIGHT", "DARK", "FLAT", "BIAS" or "DARKFLAT"
        std::optional<std::string> Target; // the name's target, for a light frame that names one

        bool operator==(const FrameKind&) const = default;
        std::string ToString() const;
    };

    // The frame kind and target a file name (without its extension) gives: "M31_light_001" is a light of M31,
    // "Flat-Dark_002" a dark flat, "IMG_0001" a light without a target.
    static FrameKind KindFromName(std::string_view name);

    // The sensor width in millimetres of a camera known by make and model; none for other makes.
    static std::optional<double> SensorWidthMm(std::string_view make, std::string_view model);

    // A number as header values write it: at most three decimals, without trailing zeros ("0.004", "100").
    static std::string FormatNumber(double value);
};

} // namespace halvorn
