#pragma once

#include "solve/StarDatabase.h"
#include "solve/StarRecord.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace halvorn {

// Writes the star database file from its tables, in the layout StarDatabase reads: the header, then the stars,
// the star lists, the cell offsets, the patterns and the hash slots, with the checksum of everything after the
// header. The file is written as "<path>.part" and renamed over `path` once complete.
class StarDatabaseWriter {
public:
    StarDatabaseWriter() = delete;

    struct Content {
        double Epoch = 0;                                  // epoch of the star positions, a year
        std::vector<StarRecord> Stars;                     // by star number
        std::vector<StarDatabase::Band> Bands;             // 1 to 8, their list and cell-offset positions included
        std::vector<std::uint32_t> StarLists;              // every band's list, at the band's ListOffset
        std::vector<std::uint32_t> CellOffsets;            // every band's cell offsets, at its CellOffsetsOffset
        std::vector<StarDatabase::PatternRecord> Patterns; // by pattern number
        std::vector<std::uint64_t> Slots;                  // as StarDatabase::SlotAt gives them; a power-of-two count
    };

    // Writes the content as format version 1 (wide records) or 2 (compact); returns the file's length in bytes.
    // Throws std::invalid_argument for content the format cannot hold (such as more than 2^24 stars in version 2)
    // and std::filesystem::filesystem_error when the file cannot be written, leaving no part file behind.
    static std::int64_t Write(const Content& content, int formatVersion, const std::filesystem::path& path);
};

} // namespace halvorn
