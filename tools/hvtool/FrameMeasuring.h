#pragma once

#include "grading/RuleSettings.h"
#include "measure/FrameResult.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace halvorn::hvtool {

// The frame files directly in the folders (FITS and XISF frames and camera RAW files, by their names), as full
// paths: each folder's in name order, folders in the order given, a file named twice listed once. Throws, naming
// it, for a path that is not a folder.
std::vector<std::filesystem::path> ListFrames(const std::vector<std::filesystem::path>& folders);

// One frame as a scan handles it: read into pooled buffers, described, measured and given its frame verdict when
// it is a light frame, the picture given back. A frame that cannot be read or measured becomes a record holding
// its error; nothing is thrown.
FrameResult MeasureFile(const std::filesystem::path& path, const RuleSettings& settings);

// Calls `body` with the index of every file, several files at once: as many as the machine can hold (planned from
// the first file), each file's own loops running on every processor. `body` must be safe to call concurrently.
void ForEachFrame(std::span<const std::filesystem::path> files, const std::function<void(std::size_t)>& body);

} // namespace halvorn::hvtool
