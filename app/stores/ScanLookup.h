#pragma once

#include "workflow/FrameScan.h"

#include <filesystem>

namespace halvorn::app {

class ScanCache;

// The scan database's answer to the frame scan for a frame file as it is now: its stored measurement (complete, no
// score needed), else how to store the frame's record under the file's state taken before its pixels are read.
// A file whose state cannot be taken is measured and not stored.
FrameScan::Lookup LookUpForScan(ScanCache& cache, const std::filesystem::path& path);

} // namespace halvorn::app
