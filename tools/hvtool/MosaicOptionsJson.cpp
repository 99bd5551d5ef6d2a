/*
 * Turns JSON text into the mosaic options record and its list of panel trims. The text is parsed
 * first, then walked field by field over a record that starts from its defaults, so absent fields
 * need no handling of their own. Small checkers refuse a value of the wrong kind before it is
 * converted, and the refusals made here are thrown as std::invalid_argument. Both public functions
 * go through the same trim parser, so a trim list reads the same on its own as inside the options
 * object.
 */
#include "MosaicOptionsJson.h"

#include "ColourOptions.h"

#include "common/JsonText.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

// Builds the exception and leaves the throw to the caller. Wrong("Contrast", "a number") reads
// "hvtool: option Contrast must be a number".
std::invalid_argument Wrong(const std::string& name, std::string_view kind) {
    return std::invalid_argument(fmt::format("hvtool: option {} must be {}", name, kind));
}

bool Flag(const std::string& name, const Json& value) {
    if (!value.is_boolean()) {
        throw Wrong(name, "true or false");
    }
    return value.get<bool>();
}

// Integers count as numbers, so 1 arrives as 1.0, while the quoted text "1" is refused.
double Number(const std::string& name, const Json& value) {
    if (!value.is_number()) {
        throw Wrong(name, "a number");
    }
    return value.get<double>();
}

int WholeNumber(const std::string& name, const Json& value) {
    // is_number_integer goes by how the number was written: 3 passes, 3.0 is refused as floating
    // point. It has to stand first, because get on a string would throw the JSON library's own
    // error, which doesn't name the option.
    if (!value.is_number_integer() || value.get<std::int64_t>() < std::numeric_limits<int>::min() ||
        value.get<std::int64_t>() > std::numeric_limits<int>::max()) {
        throw Wrong(name, "a whole number");
    }
    return static_cast<int>(value.get<std::int64_t>());
}

MosaicPanelTrim ParseTrim(const Json& object) {
    if (!object.is_object()) {
        throw Wrong("PanelTrims", "a list of objects");
    }
    MosaicPanelTrim trim;
    // Ties each JSON name to the double it fills, so one loop can look up, check and store. A
    // further double field needs a row here, or its name is refused as unknown.
    const std::pair<const char*, double MosaicPanelTrim::*> numbers[] = {
        {"Brightness", &MosaicPanelTrim::Brightness}, {"Contrast", &MosaicPanelTrim::Contrast},
        {"Background", &MosaicPanelTrim::Background}, {"TiltY", &MosaicPanelTrim::TiltY},
        {"TiltX", &MosaicPanelTrim::TiltX},           {"RedCyan", &MosaicPanelTrim::RedCyan},
        {"BlueYellow", &MosaicPanelTrim::BlueYellow}, {"Saturation", &MosaicPanelTrim::Saturation}};
    for (const auto& [name, value] : object.items()) {
        // The one text field can't sit in the table of doubles; continue also skips the
        // unknown-field test, which would otherwise refuse it.
        if (name == "Key") {
            if (!value.is_string()) {
                throw Wrong("PanelTrims.Key", "a text");
            }
            trim.Key = value.get<std::string>();
            continue;
        }
        bool known = false;
        for (const auto& [field, member] : numbers) {
            if (name == field) {
                // The prefix shows where the bad value sits, as in "PanelTrims.TiltX must be a
                // number".
                trim.*member = Number("PanelTrims." + name, value);
                known = true;
            }
        }
        if (!known) {
            throw std::invalid_argument(fmt::format("hvtool: unknown trim field {}", name));
        }
    }
    return trim;
}

// Trims keep the order of the JSON array, and an empty array gives an empty vector. One refused
// trim throws away the whole list.
std::vector<MosaicPanelTrim> ParseTrimList(const Json& value) {
    if (!value.is_array()) {
        throw Wrong("PanelTrims", "a list of trims or null");
    }
    std::vector<MosaicPanelTrim> trims;
    for (const Json& trim : value) {
        trims.push_back(ParseTrim(trim));
    }
    return trims;
}

} // namespace

std::vector<MosaicPanelTrim> ParseMosaicTrims(const std::string& given) {
    // Text whose first character past the whitespace is '[' is parsed as it stands; other text
    // goes through OptionsText first. For blank text the search gives npos, which is tested before
    // given is indexed.
    const std::size_t first = given.find_first_not_of(" \t\r\n");
    return ParseTrimList(ParseJsonText(first != std::string::npos && given[first] == '[' ? given : OptionsText(given)));
}

MosaicOptions ParseMosaicOptions(const std::string& given) {
    const Json object = ParseJsonText(OptionsText(given), "The options text");
    if (!object.is_object()) {
        throw std::invalid_argument("hvtool: the mosaic options must be a JSON object");
    }
    // Filled in place and returned only after the last field is accepted, so a throw midway never
    // hands out a half-read record.
    MosaicOptions options;
    for (const auto& [name, value] : object.items()) {
        if (name == "Projection") {
            // A value that isn't a string and a name that isn't recognised both end as nullopt and
            // share one message.
            const auto projection =
                value.is_string() ? MosaicProjectionFromName(value.get<std::string>()) : std::nullopt;
            if (!projection) {
                throw Wrong(name, "\"GnomonicTan\" or \"Stereographic\"");
            }
            options.Projection = *projection;
        } else if (name == "PanelGradientMethod") {
            const auto method = value.is_string() ? GradientMethodFromName(value.get<std::string>()) : std::nullopt;
            if (!method) {
                throw Wrong(name, "\"BuiltIn\", \"Ai\" or \"SampleFree\"");
            }
            options.PanelGradientMethod = *method;
        } else if (name == "ScaleFactor") {
            options.ScaleFactor = Number(name, value);
        } else if (name == "FeatherFraction") {
            options.FeatherFraction = Number(name, value);
        } else if (name == "PanelGradientSmoothing") {
            options.PanelGradientSmoothing = Number(name, value);
        } else if (name == "EdgeCropFraction") {
            options.EdgeCropFraction = Number(name, value);
        } else if (name == "EqualizeBackground") {
            options.EqualizeBackground = Flag(name, value);
        } else if (name == "MultiBandBlend") {
            options.MultiBandBlend = Flag(name, value);
        } else if (name == "FlattenPanelsFirst") {
            options.FlattenPanelsFirst = Flag(name, value);
        } else if (name == "EqualizePanelFrameCounts") {
            options.EqualizePanelFrameCounts = Flag(name, value);
        } else if (name == "PanelGradientDivide") {
            options.PanelGradientDivide = Flag(name, value);
        } else if (name == "PanelGradientLocal") {
            options.PanelGradientLocal = Flag(name, value);
        } else if (name == "MaxOutputDimension") {
            options.MaxOutputDimension = WholeNumber(name, value);
        } else if (name == "PanelGradientDegree") {
            options.PanelGradientDegree = WholeNumber(name, value);
        } else if (name == "PanelTrims") {
            // null and [] differ: null empties the optional, [] stores a list with no trims. null
            // must be caught here because ParseTrimList accepts arrays only.
            if (value.is_null()) {
                options.PanelTrims.reset();
                continue;
            }
            options.PanelTrims = ParseTrimList(value);
        } else {
            // Names are compared exactly, case included, so "scaleFactor" lands here.
            throw std::invalid_argument(fmt::format("hvtool: unknown option {}", name));
        }
    }
    return options;
}

} // namespace halvorn::hvtool
