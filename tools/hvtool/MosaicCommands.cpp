#include "Commands.h"
#include "MosaicOptionsJson.h"

#include "common/NumberCulture.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view MosaicOptionsUsage = "usage: hvtool mosaic-options [JSON] [--decimal-comma]";

// The user's culture as far as hvtool knows it: English, or English with a decimal comma.
NumberCulture UserCulture(bool decimalComma) {
    NumberCulture culture;
    culture.PercentPattern = "n%";
    if (decimalComma) {
        culture.DecimalSeparator = ",";
    }
    return culture;
}

} // namespace

int RunMosaicOptions(Arguments args) {
    std::optional<std::string> optionsText;
    bool decimalComma = false;
    for (const std::string& word : args) {
        if (word == "--decimal-comma") {
            decimalComma = true;
        } else if (!word.starts_with("--") && !optionsText) {
            optionsText = word;
        } else {
            throw std::invalid_argument(std::string(MosaicOptionsUsage));
        }
    }
    const MosaicOptions options = optionsText ? ParseMosaicOptions(*optionsText) : MosaicOptions{};
    const NumberCulture culture = UserCulture(decimalComma);
    const Json output{{"Key", options.ToString(culture)}, {"Description", options.Describe(culture)}};
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
