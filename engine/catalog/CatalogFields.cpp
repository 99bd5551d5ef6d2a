/*
 * Turns raw catalogue table fields into numbers, angles and index names. Trimming and character
 * tests come from the ASCII helpers of CatalogText, while the patterns are matched by Cursor, a
 * small reader that moves forward over a view and stores nothing of its own. Designation,
 * Dimensions, Hms and Dms each drive a Cursor, and the two angle parsers share MinutesAndSeconds
 * for what follows the hours or degrees sign. Normalise works on code points instead, so it can
 * keep letters beyond ASCII. No state is held between calls; numeric failures come back as NaN.
 */
#include "catalog/CatalogFields.h"

#include "catalog/CatalogText.h"
#include "catalog/CodePoints.h"
#include "common/AsciiCase.h"
#include "common/InvariantNumber.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace halvorn {

namespace {

using Chars = CatalogText;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Absent seconds of a sexagesimal table value: the middle of the minute the table rounds to.
constexpr double MissingSeconds = 30;
// This sign and the degree sign take several bytes in UTF-8, so they are matched as whole byte
// strings; comparing a single char with them could not work.
constexpr std::string_view UnicodeMinus = "\xE2\x88\x92";
constexpr std::string_view DegreeSign = "\xC2\xB0";

// A forward reader over a text, for the small patterns of the table fields.
struct Cursor {
    std::string_view Text;
    size_t At = 0;

    bool Done() const { return At >= Text.size(); }
    void SkipSpace() {
        while (!Done() && Chars::IsSpace(Text[At])) {
            ++At;
        }
    }
    // Moves past the word only on a full match, so a failed Take leaves the position as it was and
    // another word can be tried. At the end of the text substr gives an empty view, which matches
    // no non-empty word.
    bool Take(std::string_view word) {
        if (Text.substr(At, word.size()) != word) {
            return false;
        }
        At += word.size();
        return true;
    }
    // A run of digits, or an empty text when none starts here.
    std::string_view Digits() {
        const size_t from = At;
        while (!Done() && Chars::IsDigit(Text[At])) {
            ++At;
        }
        return Text.substr(from, At - from);
    }
    // Digits with an optional fraction (a point followed by digits); none when no digit starts here.
    std::optional<double> Decimal() {
        const size_t from = At;
        if (Digits().empty()) {
            return std::nullopt;
        }
        // The point is taken only when a digit follows it: "6.8" is read whole, while "7." gives 7
        // and leaves the point for the caller.
        if (!Done() && Text[At] == '.' && At + 1 < Text.size() && Chars::IsDigit(Text[At + 1])) {
            ++At;
            Digits();
        }
        return ParseInvariantDouble(Text.substr(from, At - from));
    }
};

double DigitsValue(std::string_view digits) {
    return digits.empty() ? NaN : *ParseInvariantDouble(digits);
}

// The digits without their leading zeros, keeping at least one digit ("0070" gives "70", "000" gives "0").
std::string_view WithoutLeadingZeros(std::string_view digits) {
    // Stopping at one remaining digit keeps a number of zeros from becoming an empty text.
    while (digits.size() > 1 && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    return digits;
}

// Minutes and seconds after the hours or degrees sign: optional minutes, an optional minute mark, and optional
// seconds that count only when their closing mark follows.
double MinutesAndSeconds(Cursor& cursor, char minuteMark, char secondMark) {
    cursor.SkipSpace();
    const std::string_view minuteDigits = cursor.Digits();
    const double minutes = minuteDigits.empty() ? 0 : DigitsValue(minuteDigits);
    if (!cursor.Done() && cursor.Text[cursor.At] == minuteMark) {
        ++cursor.At;
    }
    cursor.SkipSpace();
    double seconds = MissingSeconds;
    // The seconds are read on a copy, and a number without its closing mark is ignored, so the
    // default of 30 stays. After "16m" the text "40.5s" gives 40.5, but a bare "40" still gives
    // 30.
    Cursor probe = cursor;
    const auto value = probe.Decimal();
    if (value && !probe.Done() && probe.Text[probe.At] == secondMark) {
        seconds = *value;
    }
    return minutes / 60 + seconds / 3600;
}

// The searched text must not be empty: an empty match would not advance the position and the loop
// would not end.
std::string Replaced(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    size_t at = 0;
    while (true) {
        const size_t found = text.find(from, at);
        // When nothing more is found, the count wraps to a huge value that substr cuts to the end
        // of the text, so the tail is appended before returning.
        result.append(text.substr(at, found - at));
        if (found == std::string_view::npos) {
            return result;
        }
        result.append(to);
        at = found + from.size();
    }
}

} // namespace

double CatalogFields::Num(std::string_view text) {
    const auto value = ParseInvariantDouble(text);
    return value ? *value : NaN;
}

std::optional<std::string> CatalogFields::Clean(std::string_view text) {
    const std::string_view trimmed = Chars::Trim(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

std::string CatalogFields::Designation(std::string_view text) {
    const std::string_view trimmed = Chars::Trim(text);
    for (const std::string_view word : {std::string_view("NGC"), std::string_view("IC")}) {
        if (trimmed.size() < word.size() || !EqualsIgnoringCase(trimmed.substr(0, word.size()), word)) {
            continue;
        }
        Cursor cursor{.Text = trimmed, .At = word.size()};
        cursor.SkipSpace();
        const std::string_view digits = cursor.Digits();
        if (!digits.empty()) {
            std::string result(word);
            result += ' ';
            result += WithoutLeadingZeros(digits);
            // Whatever follows the number is kept as written, so "ngc0224A" becomes "NGC 224A".
            result += trimmed.substr(cursor.At);
            return result;
        }
    }
    if (!trimmed.empty() && (trimmed.front() == 'M' || trimmed.front() == 'm')) {
        Cursor cursor{.Text = trimmed, .At = 1};
        cursor.SkipSpace();
        const std::string_view digits = cursor.Digits();
        // Unlike NGC and IC, a Messier number must end the text; "M31 core" is returned trimmed
        // but otherwise unchanged, as is a name such as "Mrk 421", where no digit follows the M.
        if (!digits.empty() && cursor.Done()) {
            return "M" + std::string(WithoutLeadingZeros(digits));
        }
    }
    return std::string(trimmed);
}

std::pair<double, double> CatalogFields::Dimensions(std::string_view text) {
    std::vector<double> numbers;
    Cursor cursor{.Text = text};
    while (!cursor.Done() && numbers.size() < 2) {
        if (const auto value = cursor.Decimal()) {
            numbers.push_back(*value);
        } else {
            // Units, signs and the "x" between the numbers are stepped over one byte at a time;
            // Decimal does not move when no digit starts here, so without this step the loop would
            // stand still.
            ++cursor.At;
        }
    }
    if (numbers.empty()) {
        return {NaN, NaN};
    }
    if (numbers.size() == 1) {
        return {numbers[0], numbers[0]};
    }
    return {std::max(numbers[0], numbers[1]), std::min(numbers[0], numbers[1])};
}

double CatalogFields::Hms(std::string_view text) {
    Cursor cursor{.Text = text};
    while (!cursor.Done()) {
        const std::string_view hours = cursor.Digits();
        if (hours.empty()) {
            ++cursor.At;
            continue;
        }
        // A run of digits counts as hours only with "h" directly after it. Otherwise the search
        // goes on with the next run, so "31 05h16m" skips 31 and gives (5 + 0.275) * 15 = 79.125
        // degrees, an hour being 15 degrees.
        if (cursor.Take("h")) {
            return (DigitsValue(hours) + MinutesAndSeconds(cursor, 'm', 's')) * 15;
        }
    }
    return NaN;
}

double CatalogFields::Dms(std::string_view text) {
    const std::string normalised = Replaced(text, UnicodeMinus, "-");
    // The pattern is tried afresh from each byte, so text before the declination is passed over.
    for (size_t start = 0; start < normalised.size(); ++start) {
        Cursor cursor{.Text = normalised, .At = start};
        const bool negative = cursor.Take("-");
        if (negative || cursor.Take("+")) {
            cursor.SkipSpace();
        }
        const std::string_view degrees = cursor.Digits();
        if (degrees.empty() || !cursor.Take(DegreeSign)) {
            continue;
        }
        const double value = DigitsValue(degrees) + MinutesAndSeconds(cursor, '\'', '"');
        // The sign is applied to the whole sum. Applied to the degrees alone it would be lost at
        // zero degrees and would pull the minutes the wrong way: "-07°43'" is -(7 + 0.725) =
        // -7.725.
        return negative ? -value : value;
    }
    return NaN;
}

std::string CatalogFields::Normalise(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        // Next moves on by at least one byte even when it returns none, so skipping an invalid
        // byte cannot loop forever.
        const auto code = CodePoints::Next(text, at);
        if (!code) {
            continue;
        }
        if (*code < 0x80) {
            const char c = static_cast<char>(*code);
            if (Chars::IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                result += AsciiLower(c);
            }
        } else if (CodePoints::IsLetterOrDigit(*code)) {
            CodePoints::AppendUtf8(result, CodePoints::Lower(*code));
        }
    }
    return result;
}

} // namespace halvorn
