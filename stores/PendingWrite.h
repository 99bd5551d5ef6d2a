#pragma once

#include "stores/FileIdentity.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

// A measurement queued for the scan database's writer, already in its stored form. Identity is the file's state
// taken before its pixels were read: the writer stores the row only while the file still has it, so a frame that
// a capture program was still writing is never kept as measured.
struct PendingWrite {
    std::string Path;                                       // the frame's full path
    bool Complete = false;                                  // measured, or not a light frame
    bool Cnn = false;                                       // scored by the network, or not a light frame
    std::string Result;                                     // the record's stored JSON text
    std::string Header;                                     // the header's stored JSON text
    std::optional<std::vector<std::uint8_t>> Stars;         // the star blob; none without stars
    std::optional<std::vector<std::uint8_t>> BackgroundMap; // the grid blob; none without a grid
    FileIdentity Identity;

    bool operator==(const PendingWrite&) const = default;
    std::string ToString() const;
};

} // namespace halvorn::app
