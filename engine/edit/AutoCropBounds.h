#pragma once

#include <string>

namespace halvorn {

// The clean (fully covered) rectangle of a stacked picture, in top-down pixels: X, Y the top-left corner.
struct AutoCropBounds {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const AutoCropBounds&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
