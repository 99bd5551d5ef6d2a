/*
 * Text goes through ValidUtf8 before it is walked, because the walk finds where a character ends
 * by its continuation bytes alone.
 */
#include "common/EchoedText.h"

#include "common/Utf8.h"

namespace halvorn {

namespace {

constexpr std::string_view Ellipsis = "\u2026";

bool IsContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// A character in valid UTF-8: its first byte and the continuation bytes after it.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
    // Starting one past the first byte makes the length at least 1, so the caller's loop moves on.
    std::size_t end = at + 1;
    while (end < text.size() && IsContinuationByte(static_cast<unsigned char>(text[end]))) {
        ++end;
    }
    return end - at;
}

// The character must not be empty. C2 85 is a control, while C2 A0, the no-break space, is not.
bool IsControl(std::string_view character) {
    const auto first = static_cast<unsigned char>(character[0]);
    if (character.size() == 1) {
        return first < 0x20 || first == 0x7F;
    }
    // U+0080 ... U+009F are encoded C2 80 ... C2 9F.
    return character.size() == 2 && first == 0xC2 && static_cast<unsigned char>(character[1]) <= 0x9F;
}

} // namespace

std::string EchoedText(std::string_view fromFile, std::size_t limit) {
    const std::string valid = ValidUtf8(fromFile);
    const std::string_view text = valid;
    std::string echoed;
    std::size_t kept = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::string_view character = text.substr(at, CharacterLength(text, at));
        at += character.size();
        if (IsControl(character)) {
            continue;
        }
        // Tested only once another printable character has turned up: with a limit of 3, "abc" and
        // "abc\n" both give "abc", and "abcd" gives "abc…", so the ellipsis comes on top of the
        // limit.
        if (kept == limit) {
            echoed += Ellipsis;
            break;
        }
        echoed += character;
        ++kept;
    }
    return echoed;
}

std::string EchoedPath(const std::filesystem::path& path) { return EchoedText(path.string(), PathEchoLimit); }

} // namespace halvorn
