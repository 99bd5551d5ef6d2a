#pragma once

#include "Commands.h"

#include "measure/FrameResult.h"
#include "workflow/FrameScan.h"

#include <string_view>
#include <vector>

namespace halvorn::hvtool {

// What the commands that measure and grade frames (analyze, grade) share: their words and their scan.

// The folders and files named, and the grading choices "--profile NAME" (a built-in screening profile) and
// "--reject-for KIND" (several times; every kind when none is given). Throws "hvtool COMMAND: ..." for a missing
// value, an unknown option or profile, the usage line when nothing is named, and the kind parser's message for an
// unknown kind.
FrameScan::Options ParseFrameOptions(Arguments args, std::string_view command, std::string_view usage);

// The record of every frame the options name, in the order listed, from a scan without a database (every frame is
// read); numbers in the grading texts are written invariantly, as the command line has no user culture.
std::vector<FrameResult> MeasureFrames(const FrameScan::Options& options);

} // namespace halvorn::hvtool
