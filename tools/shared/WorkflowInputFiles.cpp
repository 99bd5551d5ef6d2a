/*
 * Reads a JSON inputs file into the stack paths of a workflow, checking each value's type before
 * storing it. ReadWorkflowInputFiles looks up the known top-level keys, FilterRoleOf vets the role
 * letters and PathOf makes the paths. A top-level entry that is missing or null is skipped, while
 * one of the wrong type throws std::invalid_argument. Other top-level keys are ignored, and
 * whether the named pictures exist is not checked here.
 */
#include "shared/WorkflowInputFiles.h"

#include "common/EchoedText.h"
#include "common/JsonFile.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string_view>
#include <utility>

namespace halvorn::tools {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Roles = "LRGBHOS";

// A path of the inputs file, relative ones taken from the file's folder.
std::filesystem::path PathOf(const Json& value, const std::filesystem::path& folder, const std::string& what,
                             const std::string& program) {
    // The type is tested first, since get<std::string> on another type would throw the JSON
    // library's own error without the program's name.
    if (!value.is_string() || value.get<std::string>().empty()) {
        throw std::invalid_argument(program + ": " + what + " in the inputs is not a file name.");
    }
    const std::filesystem::path path = value.get<std::string>();
    // With the inputs file in /data/run, "r.fits" becomes /data/run/r.fits. An inputs file given
    // by bare name has an empty folder, which leaves the path relative to the working directory.
    return path.is_absolute() ? path : folder / path;
}

} // namespace

char FilterRoleOf(const std::string& key, std::string_view where, const std::string& program) {
    // The size test comes first so that key[0] is a real character. Case matters: "R" passes, "r"
    // and "Ha" throw.
    if (key.size() != 1 || Roles.find(key[0]) == std::string_view::npos) {
        throw std::invalid_argument(program + ": '" + EchoedText(key) + "' in " + std::string(where) +
                                    " is no filter role (one of L, R, G, B, H, O, S).");
    }
    return key[0];
}

FileWorkflowInputs::Files ReadWorkflowInputFiles(const std::string& file, const std::string& program) {
    const Json json = ReadJsonFile(file, "inputs file");
    if (!json.is_object()) {
        throw std::invalid_argument(program + ": the inputs file " + EchoedPath(file) + " is not a JSON object.");
    }
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    FileWorkflowInputs::Files files;
    if (const auto stacks = json.find("Stacks"); stacks != json.end() && !stacks->is_null()) {
        if (!stacks->is_object()) throw std::invalid_argument(program + ": Stacks in the inputs is not an object.");
        for (const auto& [key, value] : stacks->items()) {
            // Unlike a null Stacks, a null under a role is refused by PathOf.
            files.Stacks[FilterRoleOf(key, "the inputs", program)] = PathOf(value, folder, "Stacks." + key, program);
        }
    }
    // Each key is paired with the address of its field in files, so writing through slot fills the
    // result directly.
    for (const auto& [key, slot] : {std::pair{"Camera", &files.Camera}, std::pair{"DualBand", &files.DualBand},
                                    std::pair{"DualBandSii", &files.DualBandSii}}) {
        if (const auto found = json.find(key); found != json.end() && !found->is_null()) {
            *slot = PathOf(*found, folder, key, program);
        }
    }
    if (const auto panels = json.find("Panels"); panels != json.end() && !panels->is_null()) {
        if (!panels->is_object()) throw std::invalid_argument(program + ": Panels in the inputs is not an object.");
        for (const auto& [key, list] : panels->items()) {
            if (!list.is_array()) {
                throw std::invalid_argument(program + ": Panels." + EchoedText(key) + " in the inputs is not a list.");
            }
            // The role is checked even when its list is empty. Paths are appended in list order.
            std::vector<std::filesystem::path>& paths = files.Panels[FilterRoleOf(key, "the inputs", program)];
            for (const Json& value : list) {
                paths.push_back(PathOf(value, folder, "Panels." + key, program));
            }
        }
    }
    return files;
}

} // namespace halvorn::tools
