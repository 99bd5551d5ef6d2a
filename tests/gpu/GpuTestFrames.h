#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::testing {

// Writes a single-plane 16-bit FITS frame of raw (stored) values with the given extra cards (key, value text).
void WriteFits16(const std::filesystem::path& path, int width, int height, const std::vector<std::int16_t>& raw,
                 const std::vector<std::pair<std::string, std::string>>& cards);

// Writes a file of header cards only (each already 80 characters or shorter), padded to whole blocks.
void WriteHeaderBlocks(const std::filesystem::path& path, const std::vector<std::string>& cards, bool withEnd);

} // namespace tarnwick::testing
