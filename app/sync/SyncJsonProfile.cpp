/*
 * Checks the shape of a date and time text with a cursor that moves from left to right. Digits and
 * Literal advance the cursor only when they match, so a failed optional part leaves it in place
 * for the next test. Digits are counted but not compared with the calendar.
 */
#include "sync/SyncJsonProfile.h"

#include <cctype>

namespace halvorn::app::syncjson {

namespace {

// Consumes exactly `count` digits at `at`.
bool Digits(std::string_view text, std::size_t& at, std::size_t count) {
    if (text.size() < at + count) {
        return false;
    }
    for (std::size_t index = 0; index < count; ++index) {
        if (std::isdigit(static_cast<unsigned char>(text[at + index])) == 0) {
            return false;
        }
    }
    at += count;
    return true;
}

bool Literal(std::string_view text, std::size_t& at, char expected) {
    if (at < text.size() && text[at] == expected) {
        ++at;
        return true;
    }
    return false;
}

} // namespace

bool IsExtendedDateTime(std::string_view text) {
    std::size_t at = 0;
    if (!Digits(text, at, 4) || !Literal(text, at, '-') || !Digits(text, at, 2) || !Literal(text, at, '-') ||
        !Digits(text, at, 2)) {
        return false;
    }
    // A date alone is complete: "2024-05-01" leaves the cursor at 10, the length of the text.
    if (at == text.size()) {
        return true;
    }
    if (!Literal(text, at, 'T') || !Digits(text, at, 2) || !Literal(text, at, ':') || !Digits(text, at, 2)) {
        return false;
    }
    if (Literal(text, at, ':')) {
        if (!Digits(text, at, 2)) {
            return false;
        }
        if (Literal(text, at, '.')) {
            const std::size_t start = at;
            while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) {
                ++at;
            }
            // A point must be followed by at least one digit, with no upper limit on how many.
            if (at == start) {
                return false;
            }
        }
    }
    if (at == text.size() || (Literal(text, at, 'Z') && at == text.size())) {
        return at == text.size();
    }
    if (!Literal(text, at, '+') && !Literal(text, at, '-')) {
        return false;
    }
    // The offset needs its colon and must end the text, so "+02:00" passes and "+0200" does not.
    return Digits(text, at, 2) && Literal(text, at, ':') && Digits(text, at, 2) && at == text.size();
}

} // namespace halvorn::app::syncjson
