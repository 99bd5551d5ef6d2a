/*
 * Reads the listing's JSON into a plain record, checking the type of each known member but not
 * whether its value makes sense. Parse walks the members once and hands their values to TextMember
 * or SizeMember, which throw InvalidDataException on a wrong type. Negative sizes, empty texts and
 * absent members pass through here.
 */
#include "install/SolverDatabaseManifest.h"

#include "common/AsciiCase.h"
#include "common/JsonText.h"
#include "common/ReaderErrors.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace halvorn {

namespace {

using Json = nlohmann::ordered_json;

std::optional<std::string> TextMember(const Json& value, std::string_view name) {
    // A null counts as an absent text; SizeMember has no such case, so a null size throws.
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_string()) {
        throw InvalidDataException(fmt::format("The listing's \"{}\" is not a text.", name));
    }
    return value.get<std::string>();
}

std::int64_t SizeMember(const Json& value, std::string_view name) {
    if (value.is_number_integer()) {
        // The JSON library holds non-negative integers as unsigned 64-bit numbers, so
        // 9223372036854775808 would turn negative in the conversion below.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw InvalidDataException(fmt::format("The listing's \"{}\" is out of range.", name));
        }
        return value.get<std::int64_t>();
    }
    // Numbers such as 1.0 or 1e3 end here too, since the library parses them as floating point.
    throw InvalidDataException(fmt::format("The listing's \"{}\" is not a whole number.", name));
}

std::string Shown(const std::optional<std::string>& text) {
    return text ? fmt::format("\"{}\"", *text) : "none";
}

} // namespace

std::optional<SolverDatabaseManifest> SolverDatabaseManifest::Parse(std::string_view text) {
    const Json json = ParseJsonText(text);
    if (json.is_null()) {
        return std::nullopt;
    }
    if (!json.is_object()) {
        throw InvalidDataException("The listing is not a JSON object.");
    }
    SolverDatabaseManifest manifest;
    // When several names match the same member, the value read last stays.
    for (const auto& [name, value] : json.items()) {
        if (EqualsIgnoringCase(name, "version")) {
            manifest.Version = TextMember(value, "version");
        } else if (EqualsIgnoringCase(name, "url")) {
            manifest.Url = TextMember(value, "url");
        } else if (EqualsIgnoringCase(name, "compressedBytes")) {
            manifest.CompressedBytes = SizeMember(value, "compressedBytes");
        } else if (EqualsIgnoringCase(name, "sha256")) {
            manifest.Sha256 = TextMember(value, "sha256");
        } else if (EqualsIgnoringCase(name, "bytes")) {
            manifest.Bytes = SizeMember(value, "bytes");
        }
    }
    return manifest;
}

std::string SolverDatabaseManifest::ToString() const {
    return fmt::format("SolverDatabaseManifest {{ Version = {}, Url = {}, CompressedBytes = {}, Sha256 = {}, "
                       "Bytes = {} }}",
                       Shown(Version), Shown(Url), CompressedBytes, Shown(Sha256), Bytes);
}

} // namespace halvorn
