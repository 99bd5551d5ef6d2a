#pragma once

#include "settings/DateTimeStamp.h"

#include <string>

namespace halvorn::app {

// A folder the user scanned, remembered for the folder list (newest first, at most 12).
struct RecentFolder {
    std::string Path{};      // the folder; several folders scanned together are joined by "; "
    bool Subfolders = false; // the scan included subfolders
    DateTimeStamp Scanned{}; // local time of the scan
    int Frames = 0;          // frames the scan found

    bool operator==(const RecentFolder&) const = default;
    std::string ToString() const;
};

} // namespace halvorn::app
