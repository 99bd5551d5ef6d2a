/*
 * Turns a header map into JSON text and back, keeping a missing header (null) apart from an empty
 * one ({}), and refuses stored text of another shape when reading.
 */
#include "stores/StoredHeader.h"

#include "common/JsonText.h"
#include "common/ReaderErrors.h"

#include <nlohmann/json.hpp>

namespace halvorn::app {

std::string StoredHeader::Write(const std::optional<FitsHeader>& header) {
    nlohmann::ordered_json json = nullptr;
    if (header) {
        // Without this step a header with no keywords would stay null and read back as no header
        // at all.
        json = nlohmann::ordered_json::object();
        for (const auto& [key, value] : *header)
            json[key] = value;
    }
    return WriteJsonText(json);
}

std::optional<FitsHeader> StoredHeader::Read(std::string_view text) {
    const auto json = ParseJsonText(text);
    if (json.is_null())
        return std::nullopt;
    if (!json.is_object())
        throw InvalidDataException("The stored header is not a JSON object");
    auto header = MakeExactHeader();
    for (const auto& [key, value] : json.items()) {
        if (value.is_string())
            header.insert_or_assign(key, value.get<std::string>());
        else if (value.is_null())
            header.insert_or_assign(key, std::string());
        else
            throw InvalidDataException("The stored header value of " + key + " is not a text");
    }
    return header;
}

} // namespace halvorn::app
