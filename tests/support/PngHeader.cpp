/*
 * Checks the fixed start of a PNG file and picks the picture's size and sample format out of it
 * without decoding any pixels.
 */
#include "support/PngHeader.h"

#include "support/FitsFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace halvorn::testing {

PngHeader ReadPngHeader(const std::filesystem::path& path) {
    const std::string bytes = ReadBytes(path);
    // 33 bytes are the 8 of the signature plus a whole IHDR chunk: length 4, type 4, data 13 and
    // checksum 4.
    const bool valid =
        bytes.size() >= 33 && bytes.substr(0, 8) == std::string("\x89PNG\r\n\x1a\n") && bytes.substr(12, 4) == "IHDR";
    EXPECT_TRUE(valid) << path;
    // EXPECT_TRUE does not leave the function, so this return guards the reads below.
    if (!valid) {
        return {};
    }
    const auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // PNG stores numbers big-endian: 00 00 04 00 gives 1024. The cast keeps bytes above
            // 127 from being sign-extended.
            value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
        }
        return value;
    };
    return {.Width = word(16),
            .Height = word(20),
            .BitDepth = static_cast<std::uint8_t>(bytes[24]),
            .ColourType = static_cast<std::uint8_t>(bytes[25])};
}

} // namespace halvorn::testing
