#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace halvorn {

// The text form of the program's stored JSON records (the scan database keeps records in this form, and a
// database written by one run is read by every later one, so the form is fixed):
// - one line with no blanks between tokens, members in the value's own order;
// - every floating-point number as the shortest decimal text that reads back as the same double ("2", "0.15",
//   "1E-05"); a value that is not finite as the text "NaN", "Infinity" or "-Infinity" (JsonNumbers.h);
// - texts in printable ASCII only: backslash doubled; backspace, tab, line feed, form feed and carriage return as
//   their short escapes; every other control character, every character from U+007F up and each of
//   " & ' + < > ` as \uXXXX (upper-case hex, a UTF-16 surrogate pair above the basic plane).
// Writing never fails and gives the same bytes for the same value; a byte sequence that is not valid UTF-8 is
// written as U+FFFD.
std::string WriteJsonText(const nlohmann::ordered_json& value);

// Appends one text as a JSON string in the escaped, printable-ASCII form described above.
void AppendJsonString(std::string& out, std::string_view text);

// The deepest nesting of arrays and objects any reader of stored JSON follows: no record nests more than a few
// levels, and text nested deeper (a damaged row, a crafted file) is refused before it is walked, since the walks
// that print and read values recurse.
inline constexpr int MostJsonDepth = 64;

// Parses stored JSON text, keeping member order (a repeated name keeps its later value). Text that is not exactly
// one JSON value (comments and trailing commas included), or that nests deeper than MostJsonDepth, throws
// InvalidDataException, whose message begins with `subject` ("The stored record is not valid JSON ...").
nlohmann::ordered_json ParseJsonText(std::string_view text, std::string_view subject = "The stored record");

// A refused value as a message quotes it: a number, flag, null or text as its JSON text cut as EchoedText cuts it;
// a list or an object by its kind alone, never walked or printed whole.
std::string EchoedJson(const nlohmann::ordered_json& value);

} // namespace halvorn
