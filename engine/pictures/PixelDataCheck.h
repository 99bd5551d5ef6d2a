#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace halvorn {

// Whether a FITS or XISF file holds the pixel bytes its header announces, told from the header and the file's
// length alone (no pixel is read), so that a folder of masters is checked at the cost of reading headers: a file
// cut after its header (a header with no pixels) is found before it is remembered or offered.
class PixelDataCheck {
public:
    // Why the file lacks pixels ("it holds 0 of the 8294400 bytes of pixels its header announces"), or none when it
    // holds them all, is neither FITS nor XISF, or keeps its pixels inline in its header. A header that cannot be
    // read fails with the reader's error.
    static std::optional<std::string> Missing(const std::filesystem::path& path);
};

} // namespace halvorn
