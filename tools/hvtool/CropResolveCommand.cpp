/*
 * Works out which pixels a crop setting selects in a picture of a given size, without needing the
 * picture. The command line gives the size, a JSON file of settings and, if wanted, automatic
 * bounds. The settings are read strictly into an options object, which then does the resolving,
 * and the result is printed as JSON.
 */
#include "Commands.h"
#include "NumberArguments.h"

#include "common/EchoedText.h"
#include "common/JsonFile.h"

#include "edit/CropOptions.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage = "usage: hvtool crop-resolve WIDTH HEIGHT --options FILE [--bounds X Y W H]";

// The options by their field names; a missing field keeps the workflow's default.
CropOptions ReadOptions(const std::string& path) {
    // The file must hold an object, since settings are matched by key; an array or a bare number
    // is refused before any field is looked at.
    const Json json = ReadJsonFile(path, "crop options file");
    if (!json.is_object()) {
        throw std::invalid_argument(fmt::format("{} does not hold a JSON object of crop options.", EchoedPath(path)));
    }
    CropOptions options;
    for (const auto& [name, value] : json.items()) {
        // Whole numbers are accepted as well and converted, so both 10 and 10.5 will do, but a
        // quoted "10" is refused.
        const auto number = [&](double& field) {
            if (!value.is_number()) {
                throw std::invalid_argument(fmt::format("The crop option {} must be a number.", EchoedText(name)));
            }
            field = value.get<double>();
        };
        // Only JSON true and false count; 0 and 1 are refused.
        const auto flag = [&](bool& field) {
            if (!value.is_boolean()) {
                throw std::invalid_argument(fmt::format("The crop option {} must be true or false.", EchoedText(name)));
            }
            field = value.get<bool>();
        };
        if (name == "X") {
            number(options.X);
        } else if (name == "Y") {
            number(options.Y);
        } else if (name == "Width") {
            number(options.Width);
        } else if (name == "Height") {
            number(options.Height);
        } else if (name == "RotationDegrees") {
            number(options.RotationDegrees);
        } else if (name == "AspectIndex") {
            // The test looks at how the number is written: 2 is accepted, while 2.0 is parsed as a
            // floating-point value and refused.
            if (!value.is_number_integer()) {
                throw std::invalid_argument("The crop option AspectIndex must be a whole number.");
            }
            options.AspectIndex = value.get<int>();
        } else if (name == "AutoTrim") {
            flag(options.AutoTrim);
        } else if (name == "Transposed90") {
            flag(options.Transposed90);
        } else {
            // Unknown names are an error, so a misspelled setting cannot pass unnoticed and leave
            // its default in force. Case counts: "x" is not "X".
            throw std::invalid_argument(fmt::format("There is no crop option {}.", EchoedText(name)));
        }
    }
    return options;
}

} // namespace

// A crop's settings resolved to the pixel crop of a picture of the given size.
int RunCropResolve(Arguments args) {
    std::optional<std::string> optionsFile;
    std::optional<AutoCropBounds> bounds;
    std::vector<int> size;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--options" && i + 1 < args.size()) {
            optionsFile = args[++i];
        } else if (args[i] == "--bounds" && i + 4 < args.size()) {
            // All four values must be present: with --bounds at index 4, the list needs at least
            // nine words. Adding 4 to i skips the values, and the loop's own step moves past the
            // last one.
            bounds = AutoCropBounds{WholeArgument(args[i + 1], Usage), WholeArgument(args[i + 2], Usage),
                                    WholeArgument(args[i + 3], Usage), WholeArgument(args[i + 4], Usage)};
            i += 4;
        } else if (!args[i].starts_with("--") && size.size() < 2) {
            // The first plain word is the width and the second the height, wherever they stand
            // among the options. A third one falls through to the usage error.
            size.push_back(WholeArgument(args[i], Usage));
        } else {
            throw std::invalid_argument(std::string(Usage));
        }
    }
    if (!optionsFile || size.size() != 2) {
        throw std::invalid_argument(std::string(Usage));
    }
    // The options file is opened only once the command line has proved complete.
    const CropOptions options = ReadOptions(*optionsFile);
    // Without --bounds an empty optional is passed on. The last two output fields, HasRotation and
    // IsFullFrame, are asked of the settings themselves, not of the resolved crop.
    const ResolvedCrop crop = options.Resolve(size[0], size[1], bounds);
    const Json output{{"CenterX", crop.CenterX},
                      {"CenterY", crop.CenterY},
                      {"Angle", crop.Angle},
                      {"X", crop.X},
                      {"Y", crop.Y},
                      {"Width", crop.Width},
                      {"Height", crop.Height},
                      {"HasRotation", options.HasRotation()},
                      {"IsFullFrame", options.IsFullFrame()}};
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
