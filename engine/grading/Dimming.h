#pragma once

#include <optional>
#include <string>

namespace halvorn {

// How much a frame's stars are dimmed against its session: the outcome of the transparency measurement for one
// frame.
struct Dimming {
    bool Unmatched = false;               // too few stars matched the reference, or no offset to the reference frame
    std::optional<double> Transparency{}; // median matched star flux over the reference frame's (0.001)
    std::optional<double> Loss{};         // share of light lost against the clear-sky model; positive when dimmer

    // Field-wise, NaN equal to NaN.
    bool operator==(const Dimming& other) const;
    std::string ToString() const;
};

} // namespace halvorn
