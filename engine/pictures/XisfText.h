#pragma once

#include "pictures/FloatBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

// Bytes of a decoded XISF data block. Left uninitialised on allocation: every byte is written before it is read.
using XisfBytes = std::vector<std::byte, DefaultInitAllocator<std::byte>>;

// The text handling of XISF headers: attribute lists, numbers, and the Base64 and hexadecimal encodings of inline
// and embedded data blocks.
class XisfText {
public:
    // Blanks (space, tab, line ends) removed at both ends.
    static std::string Trim(std::string_view text);

    // The parts between separators; an empty text is one empty part.
    static std::vector<std::string> Split(std::string_view text, char separator);

    // A whole text as a signed 64-bit integer (blanks around it and a leading sign allowed); `what` names the
    // attribute in the message when it is no such number.
    static std::int64_t ParseInt64(std::string_view text, std::string_view what);

    // Base64 (blanks and line breaks between characters ignored, "=" padding optional at the end).
    static XisfBytes DecodeBase64(std::string_view text);

    // Two hexadecimal digits per byte, either case (blanks and line breaks between digits ignored).
    static XisfBytes DecodeHex(std::string_view text);
};

} // namespace halvorn
