/*
 * Folds one byte at a time with a plain range test; the string copies and the comparisons are
 * built on that, and the comparisons fold each pair as they go, without copying.
 */
#include "common/AsciiCase.h"

#include <algorithm>

namespace halvorn {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ToAsciiUpper(std::string_view text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), AsciiUpper);
    return folded;
}

std::string ToAsciiLower(std::string_view text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), AsciiLower);
    return folded;
}

bool EqualsIgnoringCase(std::string_view left, std::string_view right) {
    // Passing both ends makes texts of different length unequal instead of reading past the
    // shorter one.
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); });
}

bool LessIgnoringCase(std::string_view left, std::string_view right) {
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
        // Where char is signed, the UTF-8 byte 0xC3 would count as -61 and sort before 'A'; the
        // casts keep it after ASCII.
        return static_cast<unsigned char>(AsciiUpper(a)) < static_cast<unsigned char>(AsciiUpper(b));
    });
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    // An empty part matches at the start of a non-empty text.
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); }) != text.end();
}

} // namespace halvorn
