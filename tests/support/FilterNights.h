#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::testing {

// Mono filter frames of one target over two nights, for colour pictures and workflows of several nights. There are
// no real mono filter sets in the shared data, so each filter's frames are made from the NGC 7023 colour frames
// (two nights a year apart: four of 10 s, two of 20 s): each Bayer plane interpolated back to full size, the
// filter's plane (or mix of planes) written as a 16-bit mono frame with a FILTER card and the colour frame's other
// cards (OBJECT, DATE-OBS, EXPTIME, the camera's). Every filter thus has four frames of one night and two of
// another, each filter in a folder of its own name inside the given folder.
struct FilterNights {
    // Filters made: "L", "R", "G", "B", "Ha", "OIII" or "SII".
    std::vector<std::string> Filters{"L", "R", "G", "B"};
};

// Writes the frames; false (and nothing written) when the shared NGC 7023 frames are not here.
bool WriteFilterNights(const std::filesystem::path& folder, const FilterNights& nights = {});

} // namespace halvorn::testing
