/*
 * Turns the text of XISF headers and data blocks into strings, lists, numbers and bytes. Trim and
 * Split take any text as it comes, while ParseInt64 and the two decoders throw
 * InvalidDataException on malformed input instead of returning a partial result. The decoders run
 * one character at a time and hold their state in locals, so calls do not affect each other.
 */
#include "pictures/XisfText.h"

#include "common/EchoedText.h"
#include "common/ReaderErrors.h"

#include <array>
#include <charconv>
#include <fmt/format.h>

namespace halvorn {

namespace {

constexpr std::string_view Blanks = " \t\r\n\v\f";
constexpr int NotADigit = -1;

bool IsBlank(char c) {
    return Blanks.find(c) != std::string_view::npos;
}

// Built at compile time with an entry for every byte value, so decoding needs one lookup and no
// range check. Bytes outside the alphabet, "=" and blanks included, stay NotADigit.
constexpr std::array<int, 256> MakeBase64Table() {
    std::array<int, 256> table{};
    for (auto& entry : table) {
        entry = NotADigit;
    }
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    }
    return table;
}

constexpr auto Base64Table = MakeBase64Table();

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return NotADigit;
}

} // namespace

std::string XisfText::Trim(std::string_view text) {
    const auto first = text.find_first_not_of(Blanks);
    // An empty or all-blank text has no first character to cut from; past this point the search
    // for the last one must succeed.
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(Blanks);
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> XisfText::Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    while (true) {
        const auto at = text.find(separator);
        // With no separator left, `at` is npos and substr takes the whole rest, so "a,,b" gives
        // "a", "" and "b", and "a," ends with an empty part.
        parts.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

std::int64_t XisfText::ParseInt64(std::string_view text, std::string_view what) {
    auto digits = std::string_view(text);
    const auto first = digits.find_first_not_of(Blanks);
    const auto last = digits.find_last_not_of(Blanks);
    digits = first == std::string_view::npos ? std::string_view() : digits.substr(first, last - first + 1);
    // std::from_chars accepts a minus sign but not a plus, so the plus is dropped first.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops quietly at the first character it cannot use, so the end pointer is
    // compared too: "12x" is refused. An out-of-range value is caught through `ec`.
    if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
        throw InvalidDataException(fmt::format("Invalid number in XISF {}: {}", what, EchoedText(text)));
    }
    return value;
}

XisfBytes XisfText::DecodeBase64(std::string_view text) {
    XisfBytes bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int bitCount = 0;
    int padding = 0;
    for (const char c : text) {
        if (IsBlank(c)) {
            continue;
        }
        if (c == '=') {
            ++padding;
            continue;
        }
        // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
        const int digit = Base64Table[static_cast<unsigned char>(c)];
        // A digit after "=" is refused, so padding can only close the text.
        if (digit == NotADigit || padding > 0) {
            throw InvalidDataException("Malformed Base64 data in XISF file");
        }
        // Example "QQ==": Q is 16, so two digits give 16 * 64 + 16 = 1040 in 12 bits; shifting out
        // the 4 spare bits yields the byte 65. Older bits fall off the top of `bits` and the mask
        // hides those already written.
        bits = (bits << 6) | static_cast<std::uint32_t>(digit);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes.push_back(static_cast<std::byte>((bits >> bitCount) & 0xFF));
        }
    }
    // Six leftover bits cannot end a Base64 text, and padding completes the last group of four exactly.
    const int leftoverDigits = bitCount == 0 ? 0 : (bitCount == 4 ? 2 : (bitCount == 2 ? 3 : 1));
    if (leftoverDigits == 1 || padding > 2 || (padding > 0 && leftoverDigits + padding != 4)) {
        throw InvalidDataException("Malformed Base64 data in XISF file");
    }
    return bytes;
}

XisfBytes XisfText::DecodeHex(std::string_view text) {
    XisfBytes bytes;
    bytes.reserve(text.size() / 2);
    // Holds the first digit of a pair until its partner arrives; NotADigit means none is waiting.
    int high = NotADigit;
    for (const char c : text) {
        if (IsBlank(c)) {
            continue;
        }
        const int digit = HexDigit(c);
        if (digit == NotADigit) {
            throw InvalidDataException("Malformed hexadecimal data in XISF file");
        }
        if (high == NotADigit) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::byte>(high * 16 + digit));
            high = NotADigit;
        }
    }
    // A digit still waiting means an odd number of digits, half a byte.
    if (high != NotADigit) {
        throw InvalidDataException("Malformed hexadecimal data in XISF file");
    }
    return bytes;
}

} // namespace halvorn
