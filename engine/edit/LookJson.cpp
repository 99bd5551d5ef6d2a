/*
 * Converts a look to and from JSON and applies single NAME=VALUE edits to the JSON form. The
 * shared field list generates both directions, with FieldJson and ReadField overloads chosen by
 * field type. Reading starts from the default look of the layer kind and throws
 * std::invalid_argument on a wrong type or an unknown field. An edit checks the text against the
 * type of the value it replaces, but enum names are checked only when the JSON is read back into a
 * look.
 */
#include "edit/LookJson.h"

#include "common/EchoedText.h"
#include "common/InvariantNumber.h"
#include "common/JsonFile.h"
#include "common/JsonText.h"

#include <fmt/format.h>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace halvorn {

namespace {

using Json = nlohmann::ordered_json;

Json FieldJson(double value) {
    return value;
}
Json FieldJson(bool value) {
    return value;
}
// Enums are written by name, so renumbering the members leaves stored looks readable.
template <typename Enum> Json FieldJson(Enum value) {
    return std::string(ToString(value));
}
Json FieldJson(const ToneCurve& curve) {
    Json points = Json::array();
    for (const CurvePoint& point : curve.Points()) {
        points.push_back(Json{{"X", point.X}, {"Y", point.Y}});
    }
    return points;
}

[[noreturn]] void Refuse(std::string_view name, const Json& value) {
    throw std::invalid_argument(fmt::format("The look's {} cannot be {}.", EchoedText(name), EchoedJson(value)));
}

void ReadField(const Json& value, std::string_view name, double& field) {
    // Integers pass too, so 1 reads as 1.0; a number in quotes is refused.
    if (!value.is_number()) {
        Refuse(name, value);
    }
    field = value.get<double>();
}
void ReadField(const Json& value, std::string_view name, bool& field) {
    if (!value.is_boolean()) {
        Refuse(name, value);
    }
    field = value.get<bool>();
}
template <typename Enum>
void ParseInto(const Json& value, std::string_view name, Enum& field, std::optional<Enum> (*parse)(std::string_view)) {
    // A value that isn't a string skips the parser and is refused like an unknown name, so the
    // enum's number 1 isn't accepted for "Mtf". The field is written only after success.
    const std::optional<Enum> parsed = value.is_string() ? parse(value.get<std::string>()) : std::nullopt;
    if (!parsed) {
        Refuse(name, value);
    }
    field = *parsed;
}
void ReadField(const Json& value, std::string_view name, StretchMode& field) {
    ParseInto(value, name, field, ParseStretchMode);
}
void ReadField(const Json& value, std::string_view name, ScnrMethod& field) {
    ParseInto(value, name, field, ParseScnrMethod);
}
void ReadField(const Json& value, std::string_view name, StarReduceMethod& field) {
    ParseInto(value, name, field, ParseStarReduceMethod);
}
void ReadField(const Json& value, std::string_view name, ToneCurve& field) {
    if (!value.is_array()) {
        Refuse(name, value);
    }
    std::vector<CurvePoint> points;
    // One bad point refuses the whole curve. The points are gathered apart, so the field keeps its
    // old curve until all have passed.
    for (const Json& point : value) {
        if (!point.is_object() || !point.contains("X") || !point.contains("Y") || !point["X"].is_number() ||
            !point["Y"].is_number()) {
            Refuse(name, value);
        }
        points.push_back(CurvePoint{point["X"].get<double>(), point["Y"].get<double>()});
    }
    field = ToneCurve(points);
}

// The text after "Name=" as the JSON value of the field it replaces.
Json ParseFieldText(const Json& current, std::string_view name, std::string_view text) {
    // The type of the current value selects the syntax, so current must come from a JSON look with
    // correctly typed fields.
    if (current.is_number()) {
        const std::optional<double> number = ParseInvariantDouble(text);
        if (!number) {
            throw std::invalid_argument(fmt::format("The look's {} needs a number, not '{}'.", EchoedText(name), EchoedText(text)));
        }
        return *number;
    }
    if (current.is_boolean()) {
        if (text == "true" || text == "True") {
            return true;
        }
        if (text == "false" || text == "False") {
            return false;
        }
        throw std::invalid_argument(fmt::format("The look's {} is true or false, not '{}'.", EchoedText(name), EchoedText(text)));
    }
    if (current.is_array()) {
        Json points = Json::array();
        // Each pass cuts one point off the front: "0,0;1,1" yields "0,0", then "1,1", and then the
        // text is empty. A trailing semicolon is accepted, but "0,0;;1,1" is refused because the
        // empty point has no comma. Empty text gives an empty array.
        while (!text.empty()) {
            const std::size_t end = text.find(';');
            const std::string_view point = text.substr(0, end);
            const std::size_t comma = point.find(',');
            const std::optional<double> x =
                comma == std::string_view::npos ? std::nullopt : ParseInvariantDouble(point.substr(0, comma));
            const std::optional<double> y =
                comma == std::string_view::npos ? std::nullopt : ParseInvariantDouble(point.substr(comma + 1));
            if (!x || !y) {
                throw std::invalid_argument(
                    fmt::format("The look's {} is written as points x,y;x,y, not '{}'.", EchoedText(name),
                                EchoedText(text)));
            }
            points.push_back(Json{{"X", *x}, {"Y", *y}});
            text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        }
        return points;
    }
    // Enum fields take the text unchecked; ParseInto refuses a bad name when the look is read.
    return std::string(text);
}

} // namespace

Json LookToJson(const LayerLook& look) {
    // The ordered JSON type keeps insertion order, so the fields appear in the order of the list.
    Json json = Json::object();
#define HALVORN_LOOK_TO_JSON(type, name, initial) json[#name] = FieldJson(look.name);
    HALVORN_LAYER_LOOK_FIELDS(HALVORN_LOOK_TO_JSON)
#undef HALVORN_LOOK_TO_JSON
    return json;
}

LayerLook LookFromJson(const Json& json, LayerKind kind) {
    if (!json.is_object()) {
        throw std::invalid_argument("A look is a JSON object of its fields.");
    }
    // Fields absent from the JSON keep these defaults, so a partial look is valid and its result
    // depends on kind.
    LayerLook look = LayerLook::Default(kind);
    // Counts the listed fields found. Keys are unique, so a total below json.size() means some key
    // is unknown: three keys with one misspelt give 2 against 3.
    std::size_t known = 0;
#define HALVORN_LOOK_FROM_JSON(type, name, initial)                                                                    \
    if (json.contains(#name)) {                                                                                        \
        ReadField(json[#name], #name, look.name);                                                                      \
        ++known;                                                                                                       \
    }
    HALVORN_LAYER_LOOK_FIELDS(HALVORN_LOOK_FROM_JSON)
#undef HALVORN_LOOK_FROM_JSON
    if (known != json.size()) {
        // The full set of names is built only to find which key to report.
        const Json names = LookToJson(look);
        for (const auto& [name, value] : json.items()) {
            if (!names.contains(name)) {
                throw std::invalid_argument(fmt::format("A look has no field '{}'.", EchoedText(name)));
            }
        }
    }
    return look;
}

LayerLook ReadLookFile(const std::string& path, LayerKind kind) {
    return LookFromJson(ReadJsonFile(path, "look file"), kind);
}

void SetLookField(Json& json, const std::string& assignment) {
    const std::size_t equals = assignment.find('=');
    // Without an equals sign substr takes the whole text, which the message then quotes.
    const std::string name = assignment.substr(0, equals);
    if (equals == std::string::npos || !json.contains(name)) {
        throw std::invalid_argument(fmt::format("A look has no field '{}' (write --set NAME=VALUE).", EchoedText(name)));
    }
    // Only the first equals sign splits, so later ones belong to the value. If parsing throws,
    // json is unchanged.
    json[name] = ParseFieldText(json[name], name, std::string_view(assignment).substr(equals + 1));
}

} // namespace halvorn
