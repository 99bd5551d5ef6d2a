#pragma once

#include "sky/PlateSolution.h"
#include "workflow/SessionFacts.h"

#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

// The frame that stands for sessions on the sky map before they are stacked: the solved light frame with the most
// stars (else the light frame with the most stars, its solution then read from its file's header), with the full
// frame's size in pixels.
struct RepresentativeFootprint {
    std::optional<PlateSolution> Plate{};
    std::optional<std::string> Path{};
    int Width = 0;
    int Height = 0;

    // Nothing (no plate, no path, 0 × 0) when the sessions hold no light frame without an error.
    static RepresentativeFootprint Of(const std::vector<const SessionFacts*>& sessions);
};

} // namespace halvorn::app
