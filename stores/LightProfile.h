#pragma once

#include "stores/UtcDate.h"

#include <optional>
#include <string>

namespace halvorn {
struct FrameResult;
}

namespace halvorn::app {

// The calibration facts of a set of light frames, taken from one light's measurement record; masters are ranked
// against it (MasterLibrary::Candidates).
struct LightProfile {
    std::optional<std::string> Camera{}; // INSTRUME, trimmed; none when blank
    int Width = 0;                       // sensor pixels
    int Height = 0;
    std::optional<int> Binning{}; // XBINNING
    std::optional<double> Gain{};
    std::optional<double> Offset{};
    std::optional<double> Temperature{}; // degrees C
    std::optional<double> Exposure{};    // seconds
    std::optional<std::string> Filter{}; // trimmed; none when blank
    std::optional<UtcTime> Date{};       // DATE-OBS as universal time

    // The profile of a light frame. A frame measured on its binned colour mosaic counts at full sensor size.
    static LightProfile From(const FrameResult& frame);

    bool operator==(const LightProfile&) const = default;
    std::string ToString() const;
};

} // namespace halvorn::app
