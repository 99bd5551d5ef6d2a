#pragma once

#include "Commands.h"

#include <cstddef>
#include <string_view>

namespace halvorn {
class OutsideTools;
}

namespace halvorn::hvtool {

// The flags every outside-tool command shares: "--rc-astro P", "--starnet P", "--deepsnr P" (the paths chosen for
// the programs), "--star-removal" and "--noise-reduction" ("auto", "rcastro" or "starnetastro") and
// "--reference-peak V" and "--time-limit S" (the seconds one run of a tool may take; 30 minutes when not given). Takes the flag at args[at] and its value into the settings, moving `at` onto the value;
// false when the word is none of them. A bad choice or number fails with "hvtool COMMAND: ...".
bool TakeOutsideFlag(std::string_view command, Arguments args, std::size_t& at, OutsideTools& tools,
                     double& referencePeak);

} // namespace halvorn::hvtool
