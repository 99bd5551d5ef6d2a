/*
 * Prints, for each filter name given, the role the program assigns to it, as a JSON array in the
 * order of the arguments. The names are gathered before any is looked up, so the camera option
 * applies to all of them wherever it stands.
 */
#include "Commands.h"

#include "colour/FilterRole.h"
#include "colour/StackFiles.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* FilterRoleUsage = "usage: hvtool filter-role NAME... [--colour-camera]";

} // namespace

int RunFilterRole(Arguments args) {
    std::vector<std::string> names;
    bool colourCamera = false;
    for (const std::string& arg : args) {
        if (arg == "--colour-camera") {
            colourCamera = true;
        } else if (arg.starts_with("--")) {
            throw std::invalid_argument(FilterRoleUsage);
        } else {
            names.push_back(arg);
        }
    }
    if (names.empty()) {
        throw std::invalid_argument(FilterRoleUsage);
    }
    Json list = Json::array();
    for (const std::string& name : names) {
        const std::optional<char> role = FilterRole::Of(name, colourCamera);
        // A role is a single character and is wrapped in a string, since a bare char would be
        // stored as a number. A name without a role gets null for both role fields, while the
        // dual-band answer is asked for separately.
        list.push_back(Json{{"Name", name},
                            {"Role", role ? Json(std::string(1, *role)) : Json(nullptr)},
                            {"DualBand", FilterRole::DualBandOf(name, colourCamera)},
                            {"RoleName", role ? Json(StackFiles::RoleName(*role)) : Json(nullptr)}});
    }
    fmt::print("{}\n", list.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
