#pragma once

#include "pictures/FloatBuffer.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvorn {

// Writes every FITS file the program produces: one primary image of 32-bit IEEE floats, one to three planes
// (colour as red, green, blue), with the caller's extra cards. Writes to the path it is given; callers write to
// "<name>.part" and rename it over the final name.
class FitsWriter {
public:
    // Extra header cards as (keyword, value text) in the order they are written (FitsExtraCards::Arrange says
    // which are left out or moved). Keywords are upper-cased; values that read as numbers and the logicals T and F
    // are written bare, everything else (and every value of a keyword the standard makes a string) as a string.
    using Cards = std::vector<std::pair<std::string, std::string>>;

    // Writes the planes, each width x height samples in stored row order (bottom row first). A NaN sample is
    // written as 0. The file conforms to the FITS standard whatever the extra cards hold. `extra` may be null. A
    // plane of the wrong length fails with std::invalid_argument before anything is written; failures of the file
    // system are raised as std::filesystem::filesystem_error and leave a partial file behind.
    static void WritePlanes(const std::filesystem::path& path, std::span<const std::span<const float>> planes,
                            int width, int height, const Cards* extra = nullptr);
    static void WritePlanes(const std::filesystem::path& path, const std::vector<FloatBuffer>& planes, int width,
                            int height, const Cards* extra = nullptr);

    // One 80-character card: the keyword padded to 8 columns, "= ", the value right-aligned in 20 columns (a
    // string in quotes with its quotes doubled, shortened inside its quotes when it would not fit; a number with
    // an upper-case exponent letter), and " / comment" when there is one. Control characters are dropped;
    // characters outside ASCII become '?'.
    static std::string Card(std::string_view keyword, std::string_view value, std::string_view comment = {});
};

} // namespace halvorn
