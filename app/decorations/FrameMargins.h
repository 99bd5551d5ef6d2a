#pragma once

#include <fmt/format.h>

#include <string>

namespace halvorn::app {

// The width in pixels a frame adds on each side of the picture; always whole numbers.
struct FrameMargins {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;

    bool operator==(const FrameMargins&) const = default;
    std::string ToString() const {
        return fmt::format("FrameMargins {{ Left = {}, Top = {}, Right = {}, Bottom = {} }}", Left, Top, Right, Bottom);
    }
};

} // namespace halvorn::app
