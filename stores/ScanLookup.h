#pragma once

#include "workflow/FrameScan.h"

#include <filesystem>
#include <vector>

namespace halvorn::app {

class ScanCache;

// The scan database's answer to the frame scan for a frame file as it is now: its stored measurement (complete, no
// score needed), else how to store the frame's record under the file's state taken before its pixels are read.
// A file whose state cannot be taken is measured and not stored.
FrameScan::Lookup LookUpForScan(ScanCache& cache, const std::filesystem::path& path);

// LookUpForScan of every file, the answers in the order of the files: the stored ones are read together
// (ScanCache::TryGetMany), much sooner than one by one when most frames were scanned before.
std::vector<FrameScan::Lookup> LookUpAllForScan(ScanCache& cache, const std::vector<std::filesystem::path>& paths);

} // namespace halvorn::app
