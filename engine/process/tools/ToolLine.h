#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace halvorn {

// One JSON line of an outside program's progress protocol, read leniently: a line that is not an object, or whose
// members have the wrong kinds, counts as no message at all, so that one odd line never throws away a run that
// otherwise finishes.
class ToolLine {
public:
    // The line as an object, or none when it does not parse as one.
    static std::optional<ToolLine> Parse(std::string_view line);

    // A text member: none when absent; "" for null. Sets the line wrong when the member is of another kind.
    std::optional<std::string> Text(const char* name);
    // A number member: none when absent. Sets the line wrong when it is present and not a number.
    std::optional<double> Number(const char* name);
    // A member had the wrong kind: the line is to be read as if it did not parse.
    bool Wrong() const { return m_wrong; }

private:
    explicit ToolLine(nlohmann::ordered_json object) : m_object(std::move(object)) {}

    nlohmann::ordered_json m_object;
    bool m_wrong = false;
};

} // namespace halvorn
