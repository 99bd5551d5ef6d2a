#pragma once

#include <string>

namespace halvorn {

struct NumberCulture;

// One panel's manual trim as stored with the mosaic's options: the key names the panel ("#index:label", the
// label, the path, or "#index"), the eight values say how its pixels change when the mosaic is recomposed.
// Neutral is 0 for every value except Saturation, which is 1.
struct MosaicPanelTrim {
    std::string Key{};
    double Brightness = 0;
    double Contrast = 0;
    double Background = 0;
    double TiltY = 0;
    double TiltX = 0;
    double RedCyan = 0;
    double BlueYellow = 0;
    double Saturation = 1;

    // Keys compare ordinally; numbers exactly, NaN equal to NaN.
    bool operator==(const MosaicPanelTrim& other) const;
    // "MosaicPanelTrim { Key = ..., Brightness = ..., ... }", numbers in the culture.
    std::string ToString(const NumberCulture& culture) const;
};

} // namespace halvorn
