#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn {

// The listing that announces a star database for download: a small JSON object with the members "version", "url",
// "compressedBytes", "sha256" and "bytes" (names matched without regard to letter case; other members ignored; a
// missing member is none or 0). The listing is read as it stands; SolverDatabaseStore::FetchManifest checks it.
struct SolverDatabaseManifest {
    std::optional<std::string> Version; // version text of the database, recorded when it is installed
    std::optional<std::string> Url;     // the compressed database, absolute or relative to the listing's address
    std::int64_t CompressedBytes = 0;   // exact size of the compressed download, bytes
    std::optional<std::string> Sha256;  // SHA-256 of the compressed download, hexadecimal in any letter case
    std::int64_t Bytes = 0;             // exact size of the unpacked database, bytes

    // Reads a listing's JSON text; the JSON null gives none. Text that is not JSON, or members of the wrong type
    // (sizes must be whole JSON numbers, texts strings or null), throw InvalidDataException.
    static std::optional<SolverDatabaseManifest> Parse(std::string_view text);

    bool operator==(const SolverDatabaseManifest&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
