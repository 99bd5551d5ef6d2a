#pragma once

#include "pictures/FitsImage.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace halvorn {

// Camera RAW files as frames. The undemosaiced 2x2 Bayer mosaic of the visible sensor area is returned shaped like
// a 2-D Bayer FITS frame: the full mosaic in Raw (raw sensor numbers, bottom row first), its 2x2 binning in Data,
// and a FITS-style header made from the file's metadata and its name (keys compared exactly). The library that
// decodes RAW files may be missing from a build; every load then fails as not supported, saying so.
class RawReader {
public:
    // The file extensions read as camera RAW, lower case.
    static constexpr std::array<std::string_view, 6> Extensions{".cr2", ".cr3", ".nef", ".nrw", ".pef", ".dng"};

    // True when the path's extension, ignoring case, is a camera RAW extension.
    static bool IsRaw(const std::filesystem::path& path);

    // The frame; with `pixels` false only its header and sizes (empty Data, no Raw), without decoding pixels.
    static FitsImage Load(const std::filesystem::path& path, bool pixels);

    // The binned pixel count of a header-only load; 0 when the file cannot be read. Never fails.
    static std::int64_t PeekPixelCount(const std::filesystem::path& path) noexcept;
};

} // namespace halvorn
