#pragma once

#include "measure/FrameResult.h"
#include "workflow/FrameScan.h"

#include <vector>

namespace halvorn::hvtool {

// The record of every frame the options name, in the order listed, from a scan without a database (every frame is
// read); numbers in the grading texts are written invariantly, as the command line has no user culture.
std::vector<FrameResult> MeasureFrames(const FrameScan::Options& options);

} // namespace halvorn::hvtool
