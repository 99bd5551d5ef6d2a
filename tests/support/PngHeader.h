#pragma once

#include <cstdint>
#include <filesystem>

namespace halvorn::testing {

// What a PNG file's header chunk says of its picture.
struct PngHeader {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    int BitDepth = -1;
    int ColourType = -1; // 0 grey, 2 RGB

    bool operator==(const PngHeader&) const = default;
};

// The header of a PNG file; records a test failure (and answers an empty header) when the file does not begin with
// the PNG signature and an IHDR chunk.
PngHeader ReadPngHeader(const std::filesystem::path& path);

} // namespace halvorn::testing
