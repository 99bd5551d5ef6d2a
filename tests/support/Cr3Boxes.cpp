/*
 * Assembles CR3 bytes in memory by nesting boxes as strings.
 */
#include "support/Cr3Boxes.h"

#include <cstdint>

namespace halvorn::testing {

// The big-endian size counts its own 8 header bytes: a 16-byte payload gives 24.
std::string Box(const std::string& type, const std::string& payload) {
    const auto size = static_cast<std::uint32_t>(8 + payload.size());
    return std::string{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                       static_cast<char>(size)} +
           type + payload;
}

std::string BoxSizedOne(const std::string& type, std::size_t payloadBytes) {
    // The explicit length keeps the leading zero bytes, which would otherwise end the string.
    return std::string("\0\0\0\1", 4) + type + std::string(payloadBytes, '\0');
}

std::string Cr3(const std::string& movie) {
    return Box("ftyp", std::string("crx \0\0\0\1crx isom", 16)) + Box("moov", movie);
}

} // namespace halvorn::testing
