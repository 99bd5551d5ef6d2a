#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvorn {

// The version file of an installed star database: the JSON object {"version": text}.
struct InstalledInfo {
    std::optional<std::string> Version; // the installed database's version text; none is written as null

    // The compact UTF-8 JSON text of the file, without a byte-order mark.
    std::string ToJson() const;
    // Reads the file's text; the JSON null gives none. Text that is not JSON, not an object, or whose "version"
    // (matched without regard to letter case) is neither a text nor null throws InvalidDataException.
    static std::optional<InstalledInfo> Parse(std::string_view text);

    bool operator==(const InstalledInfo&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
