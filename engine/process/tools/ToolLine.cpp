/*
 * Reads one line as a JSON object and hands out its members by kind. A member of the wrong kind
 * sets a flag that stays set, so callers read what they need first and then ask Wrong().
 */
#include "process/tools/ToolLine.h"

#include "common/JsonText.h"
#include "common/ReaderErrors.h"

namespace halvorn {

std::optional<ToolLine> ToolLine::Parse(std::string_view line) {
    try {
        nlohmann::ordered_json object = ParseJsonText(line);
        if (!object.is_object()) {
            return std::nullopt;
        }
        return ToolLine(std::move(object));
    } catch (const InvalidDataException&) {
        return std::nullopt;
    }
}

std::optional<std::string> ToolLine::Text(const char* name) {
    const auto member = m_object.find(name);
    if (member == m_object.end()) {
        return std::nullopt;
    }
    // Null counts as an empty text here, whereas Number treats null as a wrong kind.
    if (member->is_null()) {
        return std::string();
    }
    if (!member->is_string()) {
        m_wrong = true;
        return std::nullopt;
    }
    return member->get<std::string>();
}

std::optional<double> ToolLine::Number(const char* name) {
    const auto member = m_object.find(name);
    if (member == m_object.end()) {
        return std::nullopt;
    }
    if (!member->is_number()) {
        m_wrong = true;
        return std::nullopt;
    }
    return member->get<double>();
}

} // namespace halvorn
