/*
 * Turns the text of --options into settings for the sharpening, denoising and star-removal tools.
 * Each public reader makes an object holding the defaults, builds a table from field name to
 * setter, and lets ReadFields walk the JSON and call the setter of every name it meets. A field
 * the JSON leaves out is never touched and so keeps its default. The setters check the kind of a
 * value, and Count also that it fits 32 bits, but not whether it makes sense for the tool.
 */
#include "ToolOptionsJson.h"

#include "OptionsText.h"

#include "common/JsonText.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

// Sets one field from its JSON value; false when the value is of the wrong kind.
using FieldSetter = std::function<bool(const Json&)>;

// The setter keeps a reference to the field, so it may be used only while the options object
// lives. Whole numbers pass too: 1 is stored as 1.0.
FieldSetter Number(double& field) {
    return [&field](const Json& value) {
        if (!value.is_number()) {
            return false;
        }
        field = value.get<double>();
        return true;
    };
}

FieldSetter Flag(bool& field) {
    return [&field](const Json& value) {
        if (!value.is_boolean()) {
            return false;
        }
        field = value.get<bool>();
        return true;
    };
}

FieldSetter Count(std::int32_t& field) {
    return [&field](const Json& value) {
        // A number written with a fraction is refused even when it is whole, so 3 passes and 3.0
        // does not. The range is tested on 64 bits before the cast: 3000000000 is refused and not
        // wrapped.
        if (!value.is_number_integer() || value.get<std::int64_t>() < INT32_MIN || value.get<std::int64_t>() > INT32_MAX) {
            return false;
        }
        field = static_cast<std::int32_t>(value.get<std::int64_t>());
        return true;
    };
}

void ReadFields(std::string_view command, const std::string& given, const std::map<std::string, FieldSetter>& fields) {
    const Json object = ParseJsonText(OptionsText(given), "The options text");
    if (!object.is_object()) {
        throw std::invalid_argument(fmt::format("hvtool {}: --options must be a JSON object", command));
    }
    // Stops at the first bad field. Fields set before it stay changed, but the exception leaves
    // the reader before its options object is returned, so no caller sees a half-filled one.
    for (const auto& [name, value] : object.items()) {
        const auto field = fields.find(name);
        if (field == fields.end()) {
            throw std::invalid_argument(fmt::format("hvtool {}: unknown option {}", command, name));
        }
        // A null is of the wrong kind for each of the setters; leaving the field out is the way to
        // ask for its default.
        if (!field->second(value)) {
            throw std::invalid_argument(fmt::format("hvtool {}: option {} has a value of the wrong kind", command, name));
        }
    }
}

} // namespace

DenoiseOptions DenoiseStepDefaults() {
    return DenoiseOptions::PanelDefaults();
}

BlurOptions BlurOptionsFromJson(std::string_view command, const std::string& given) {
    BlurOptions options;
    ReadFields(command, given,
               {{"SharpenStars", Number(options.SharpenStars)},
                {"SharpenNonstellar", Number(options.SharpenNonstellar)},
                {"StarHalos", Number(options.StarHalos)},
                {"AutoPsf", Flag(options.AutoPsf)},
                {"PsfDiameter", Number(options.PsfDiameter)},
                {"CorrectOnly", Flag(options.CorrectOnly)}});
    return options;
}

DenoiseOptions DenoiseOptionsFromJson(std::string_view command, const std::string& given) {
    DenoiseOptions options = DenoiseStepDefaults();
    ReadFields(command, given,
               {{"Strength", Number(options.Strength)},
                {"Iterations", Count(options.Iterations)},
                {"SeparateColor", Flag(options.SeparateColor)},
                {"SeparateFrequency", Flag(options.SeparateFrequency)},
                {"HfIntensity", Number(options.HfIntensity)},
                {"HfColor", Number(options.HfColor)},
                {"LfIntensity", Number(options.LfIntensity)},
                {"LfColor", Number(options.LfColor)},
                {"Scale", Number(options.Scale)}});
    return options;
}

StarRemovalOptions StarRemovalOptionsFromJson(std::string_view command, const std::string& given) {
    StarRemovalOptions options;
    // RemoveStars replaces the KeepStars read here and keeps only Unscreen.
    ReadFields(command, given, {{"KeepStars", Flag(options.KeepStars)}, {"Unscreen", Flag(options.Unscreen)}});
    return options;
}

} // namespace halvorn::hvtool
