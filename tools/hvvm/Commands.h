#pragma once

#include <nlohmann/json.hpp>

#include <span>
#include <string>
#include <string_view>

namespace halvorn::hvvm {

// The words after a command's name, up to the next lone ";".
using Arguments = std::span<const std::string>;

// One command of a group. Run prints its result with PrintResult, once; a failure is thrown as an exception whose
// message the driver prints on stderr.
struct Command {
    std::string_view Name;
    std::string_view Usage;
    void (*Run)(Arguments);
};

// Prints a command's result as one JSON object on stdout and flushes it at once, so that a caller can act on it
// while the command goes on (a copied picture is served until the command ends).
void PrintResult(const nlohmann::ordered_json& result);

// The groups, one file each.
std::span<const Command> PictureCommands();

} // namespace halvorn::hvvm
