/*
 * Decodes and encodes UTF-8 by hand and leaves character classes and lower case to the C library.
 * Next checks a sequence fully before moving past it, while IsLetterOrDigit and Lower share one
 * locale object that is created on first use.
 */
#include "catalog/CodePoints.h"

#include <clocale>
#include <cwctype>

#include <locale.h>

namespace halvorn {

namespace {

// The C library's Unicode character classes, independent of the process locale: C.UTF-8 carries the full
// Unicode tables and is built into the C library.
locale_t UnicodeClasses() {
    // Created once and kept for the life of the process; it is null if the locale cannot be made,
    // and both users test for that.
    static const locale_t classes = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return classes;
}

} // namespace

std::optional<char32_t> CodePoints::Next(std::string_view text, std::size_t& at) {
    // The position must lie inside the text. It moves past the lead byte at once, and past the
    // rest only when the whole sequence is valid, so after a failure the next call starts at the
    // byte behind the lead.
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) {
        return lead;
    }
    int length = 0;
    char32_t code = 0;
    // The least value that needs this length, used to refuse overlong forms: C1 81 decodes to
    // 0x41, below 0x80.
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 1, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3, code = lead & 0x07, smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (at + length > text.size()) {
        return std::nullopt;
    }
    for (int k = 0; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        code = (code << 6) | (next & 0x3F);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    at += length;
    return code;
}

// Expects a valid code point, as Next returns; U+00B0 is written as C2 B0.
void CodePoints::AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool CodePoints::IsLetterOrDigit(char32_t code) {
    const locale_t classes = UnicodeClasses();
    // Without the locale no code point counts as a letter or digit, while Lower returns its input
    // unchanged.
    return classes != static_cast<locale_t>(nullptr) && iswalnum_l(static_cast<wint_t>(code), classes) != 0;
}

char32_t CodePoints::Lower(char32_t code) {
    const locale_t classes = UnicodeClasses();
    return classes == static_cast<locale_t>(nullptr)
               ? code
               : static_cast<char32_t>(towlower_l(static_cast<wint_t>(code), classes));
}

} // namespace halvorn
