#pragma once

#include "process/tools/RcTool.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {

class OutsideTools;

// The RC-Astro command-line program ("rc-astro"), which runs the sharpening, noise-reduction and star-removal tools:
// finding it and asking it which tools it offers.
namespace RcAstro {

// The program: the path the user chose when it names a runnable file, then "rc-astro" (or "rc-astro.exe") in
// /opt/RC-Astro and /opt/RC-Astro/CLI, then in the folders of PATH; none when it is nowhere. Every call looks again.
std::optional<std::filesystem::path> Find(const OutsideTools& tools);

// The tools the program lists for "--json --no-banner", in its order; empty when it is not found, cannot start,
// does not answer within ProgramQuery::TimeLimit (it is then killed with its group) or
// answers with anything but an object whose "products" is an array of objects with string (or null) "key" and
// "displayName". A stop passes on as Cancelled.
std::vector<RcTool> Tools(const OutsideTools& tools, std::stop_token stop);

// The tool listing read from the program's answer, by the rules of Tools.
std::vector<RcTool> ToolsOf(const std::string& listing);

// Runs a program to its end and gives back its standard output; its exit code is not looked at. Fails with the
// input/output error "RC-Astro did not start." when the system refuses to start it.
std::string RunToEnd(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     std::stop_token stop);

} // namespace RcAstro
} // namespace halvorn
