#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace halvorn::app {

// What tells one state of a frame file from another without reading it: its length and its last-write time.
struct FileIdentity {
    std::int64_t Size = 0;  // bytes
    std::int64_t MTime = 0; // last-write time in UTC, 100-nanosecond ticks since 0001-01-01 00:00 UTC

    // The identity of the regular file at the path now; none when there is no such file or it cannot be queried.
    static std::optional<FileIdentity> Of(const std::filesystem::path& path);
    // The current UTC time in the same ticks.
    static std::int64_t NowTicks();

    bool operator==(const FileIdentity&) const = default;
    std::string ToString() const;
};

} // namespace halvorn::app
