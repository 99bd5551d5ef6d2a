#pragma once

#include "stores/MasterInfo.h"

#include <string>

namespace halvorn::app {

// One ranked candidate master for a set of lights: its score, what matched and whether its exposure and filter
// fit. The library ranks; the caller decides what to accept.
struct MasterMatch {
    MasterInfo Master{};
    int Score = 0;               // may be negative
    std::string Why{};           // the match details joined by ", "; empty when nothing matched
    bool ExposureMatches = true; // false when a dark (or dark flat) of another exposure
    bool FilterMatches = true;   // false when a flat of a known other filter

    // The last two folder names of the master's path (MasterLibrary::ShortFolder).
    std::string Folder() const;
    // What pick lists show: "<file name>  -  <Why>  ·  <Folder>".
    std::string Display() const;

    bool operator==(const MasterMatch&) const = default;
    std::string ToString() const;
};

} // namespace halvorn::app
