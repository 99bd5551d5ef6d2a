/*
 * Turns the version record into a JSON object and back, with a missing version written as null and
 * read back as none.
 */
#include "install/InstalledInfo.h"

#include "common/AsciiCase.h"
#include "common/JsonText.h"
#include "common/ReaderErrors.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace halvorn {

using Json = nlohmann::ordered_json;

std::string InstalledInfo::ToJson() const {
    const Json json{{"version", Version ? Json(*Version) : Json(nullptr)}};
    // A version given on the command line may hold broken UTF-8; the file stays valid JSON.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<InstalledInfo> InstalledInfo::Parse(std::string_view text) {
    const Json json = ParseJsonText(text);
    if (json.is_null()) {
        // A JSON null yields no record at all, unlike an object without a version, which yields a
        // record whose Version is none.
        return std::nullopt;
    }
    if (!json.is_object()) {
        throw InvalidDataException("The star database's version file is not a JSON object.");
    }
    InstalledInfo info;
    for (const auto& [name, value] : json.items()) {
        if (!EqualsIgnoringCase(name, "version")) {
            continue;
        }
        if (value.is_string()) {
            info.Version = value.get<std::string>();
        } else if (value.is_null()) {
            // When several names match, the last one wins, so a null that follows a text must
            // clear the text already stored.
            info.Version.reset();
        } else {
            throw InvalidDataException("The star database's version is not a text.");
        }
    }
    return info;
}

std::string InstalledInfo::ToString() const {
    return fmt::format("InstalledInfo {{ Version = {} }}", Version ? fmt::format("\"{}\"", *Version) : "none");
}

} // namespace halvorn
