/*
 * Parses the option groups that the colour commands share and formats a plate solution for their
 * output. ConeSettings collects Gaia hosts and the time per attempt while a command walks its
 * arguments, and QueryOptions later turns them into the query's settings. ParseSpccOptions reads a
 * JSON object strictly, so a misspelt name or value stops the command instead of quietly leaving a
 * default in place.
 */
#include "ColourOptions.h"
#include "FitsOutput.h"

#include "common/EchoedText.h"
#include "common/JsonText.h"
#include "process/GaiaCone.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

// Skips entries that are empty or blank, so "A,,B" gives two hosts. A list such as "," leaves none
// and throws.
std::vector<std::string> SplitHosts(const std::string& list) {
    std::vector<std::string> hosts;
    std::stringstream stream(list);
    for (std::string host; std::getline(stream, host, ',');) {
        if (host.find_first_not_of(" \t") != std::string::npos) {
            hosts.push_back(host);
        }
    }
    if (hosts.empty()) {
        throw std::invalid_argument("hvtool gaia-cone: --gaia-hosts needs at least one base address");
    }
    return hosts;
}

// Tries the values 0 to Count - 1, so the enum must be numbered from zero without gaps and Count
// must equal its number of members; a member added without raising Count would be refused. Names
// must match exactly, and a value that isn't a string gets the same error.
template <class Enum, int Count> Enum EnumFromName(const std::string& field, const Json& value) {
    if (value.is_string()) {
        for (int i = 0; i < Count; ++i) {
            if (MemberName(static_cast<Enum>(i)) == value.get<std::string>()) {
                return static_cast<Enum>(i);
            }
        }
    }
    throw std::invalid_argument(fmt::format("hvtool: option {} names no known value", field));
}

} // namespace

// Returns true with i on the value it used, or false with i unchanged. An option without a value
// after it also returns false, which leaves the error to the caller.
bool ConeSettings::Parse(Arguments args, std::size_t& i) {
    if (args[i] == "--gaia-hosts" && i + 1 < args.size()) {
        Tools.SetGaiaHosts(SplitHosts(args[++i]));
        return true;
    }
    if (args[i] == "--attempt-seconds" && i + 1 < args.size()) {
        const double seconds = NumberArgument("gaia-cone", "--attempt-seconds", args[++i]);
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        if (!(seconds >= 1 && seconds <= 600)) {
            throw std::invalid_argument("hvtool: --attempt-seconds must lie from 1 to 600");
        }
        // Rounds to whole seconds after the range check: 2.5 becomes 3, while 0.6 has already been
        // refused.
        AttemptTime = std::chrono::seconds(static_cast<long>(std::lround(seconds)));
        return true;
    }
    return false;
}

GaiaConeQuery::Options ConeSettings::QueryOptions() const {
    return {.Hosts = Tools.GaiaHosts(), .AttemptTime = AttemptTime, .DataFolder = GaiaCone::LocalDataFolder()};
}

SpccOptions ParseSpccOptions(const std::string& given) {
    const Json object = ParseJsonText(OptionsText(given), "The options text");
    if (!object.is_object()) {
        throw std::invalid_argument("hvtool: --options must be a JSON object");
    }
    SpccOptions options;
    // Members that are not named keep the defaults of SpccOptions, so an empty object {} is valid.
    for (const auto& [name, value] : object.items()) {
        if (name == "Mode") {
            options.Mode = EnumFromName<ColorCalibrationMode, 3>(name, value);
        } else if (name == "Sensor") {
            options.Sensor = EnumFromName<SpccSensorProfile, 6>(name, value);
        } else if (name == "Filters") {
            options.Filters = EnumFromName<SpccFilterProfile, 4>(name, value);
        } else if (name == "WhiteReference") {
            options.WhiteReference = EnumFromName<SpccWhiteReference, 4>(name, value);
        } else if (name == "NeutralizeBackground") {
            // The type is tested first so that 1 or "true" gives this message and not the JSON
            // library's own type error.
            if (!value.is_boolean()) {
                throw std::invalid_argument("hvtool: option NeutralizeBackground must be true or false");
            }
            options.NeutralizeBackground = value.get<bool>();
        } else {
            throw std::invalid_argument(fmt::format("hvtool: unknown option {}", name));
        }
    }
    return options;
}

// Gives null when there is no plate, which lets callers pass an optional result straight in.
nlohmann::ordered_json PlateJson(const std::optional<PlateSolution>& plate) {
    if (!plate) {
        return nullptr;
    }
    return Json{{"RaDeg", plate->RaDeg},
                {"DecDeg", plate->DecDeg},
                {"PixelScaleArcsec", plate->PixelScaleArcsec},
                {"RotationDeg", plate->RotationDeg}};
}

} // namespace halvorn::hvtool
