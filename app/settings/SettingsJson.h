#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvorn::app {

struct AppSettings;
struct RecentFolder;
struct SavedFrame;
struct SavedTools;
struct ScreeningProfile;

// The settings file is not valid settings: malformed JSON, a value of the wrong kind, a null where a number or a
// true/false belongs, an integer with a fraction or out of range, nesting deeper than 64. The message says what is
// wrong (for malformed JSON, at which byte) and quotes no part of the file, whose content may be anything.
class SettingsFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The JSON form of the settings file, "app.json", and of the records nested in it.
//
// Written: every member in the record's order (null included), indented by two blanks per level, one member or
// element per line, lines ended by CR LF, "[]" and "{}" for empty lists and maps, no line end after the final
// "}". Numbers in the shortest text that reads back the same (1280, 0.6, 1E-07); a number that is not finite is
// written as that setting's default. Strings escape every character outside printable ASCII and " < > & ' + `
// as \uXXXX, so the file is plain ASCII. Enumerations are their numbers.
//
// Read: keys match exactly; unknown keys are skipped with their values; missing keys keep their defaults; the
// later of two equal keys wins. A null where the record never holds null (a text, a list, a map, a list element)
// counts as missing. Comments, trailing commas, numbers in quotes and names for enumerations are errors.
class SettingsJson {
public:
    static std::string Write(const AppSettings& settings);

    // The settings the text holds, or none when it is the literal null. Throws SettingsFormatError.
    static std::optional<AppSettings> Read(std::string_view text);

    // One-line text forms, "RecentFolder { Path = \"...\", Subfolders = false, ... }", for ToString.
    static std::string Text(const AppSettings& settings);
    static std::string Text(const RecentFolder& folder);
    static std::string Text(const SavedFrame& frame);
    static std::string Text(const SavedTools& tools);
    static std::string Text(const ScreeningProfile& profile);
};

} // namespace halvorn::app
