#pragma once

#include "Commands.h"
#include "StopOnSignals.h"

#include "pictures/FitsImage.h"

#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::hvtool {


// A picture for the processes: its planes (one, or red, green and blue) as the reader gave them.
struct ProcessPicture {
    FitsImage Image;
    std::vector<std::span<const float>> Planes;
};

// Reads a mono or colour picture; a colour-filter mosaic fails with `mosaicMessage`, a cube of other than one or
// three planes with a message that says so.
ProcessPicture ReadProcessPicture(const std::string& path, std::string_view mosaicMessage);

// Runs a command with SIGINT and SIGTERM turned into a stop: a stopped run prints why and ends with 130.
int RunStoppable(Arguments args, int (*command)(Arguments, std::stop_token));

} // namespace halvorn::hvtool
