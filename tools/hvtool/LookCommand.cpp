/*
 * Prints a layer look after changing chosen fields of a starting one. RunLook gathers all options
 * first, turns the starting look into JSON, applies the assignments to that JSON and reads it back
 * as a LayerLook. Both printed forms come from the look read back, so they show what the reader
 * made of the assignments.
 */
#include "Commands.h"
#include "edit/LookJson.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage = "usage: hvtool look [--kind sky|stars] [--identity-merged] [--set NAME=VALUE...]";

} // namespace

// A layer look as JSON (the form --look files are read in) with its text form.
int RunLook(Arguments args) {
    LayerKind kind = LayerKind::Sky;
    bool identityMerged = false;
    std::vector<std::string> assignments;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--kind" && i + 1 < args.size()) {
            const std::string& value = args[++i];
            if (value != "sky" && value != "stars") {
                throw std::invalid_argument(fmt::format("hvtool look: --kind is sky or stars, not '{}'", value));
            }
            kind = value == "stars" ? LayerKind::Stars : LayerKind::Sky;
        } else if (args[i] == "--identity-merged") {
            identityMerged = true;
        } else if (args[i] == "--set") {
            // One --set takes every word up to the next one starting with "--", so --set A=1 B=2
            // stores two assignments.
            while (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
                assignments.push_back(args[++i]);
            }
        } else {
            throw std::invalid_argument(std::string(Usage));
        }
    }
    Json json = LookToJson(identityMerged ? LayerLook::IdentityMerged() : LayerLook::Default(kind));
    // Applied in the order given, after all options are read, so --kind may come after --set.
    for (const std::string& assignment : assignments) {
        SetLookField(json, assignment);
    }
    const LayerLook look = LookFromJson(json, kind);
    const Json output{{"Look", LookToJson(look)}, {"Text", look.ToString()}};
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
