#pragma once

#include <compare>
#include <string>

namespace halvorn {

// One camera behind one optical train: the frames' instrument text and the pixel scale that keys the run of
// scales the frames of that camera share (a second telescope or a reducer on the same camera is a second rig).
// A frame without a pixel scale has the scale 0.
struct Rig {
    std::string Instrument;
    double Scale = 0; // arcseconds per pixel

    auto operator<=>(const Rig&) const = default;
    bool operator==(const Rig&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
