#pragma once

#include "measure/FrameResult.h"
#include "measure/RuleSettings.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>

namespace halvorn::hvtool {

// One frame as a scan handles it: read into pooled buffers, described, measured and given its frame verdict when
// it is a light frame, the picture given back. A frame that cannot be read or measured becomes a record holding
// its error; nothing is thrown.
FrameResult MeasureFile(const std::filesystem::path& path, const RuleSettings& settings);

// Calls `body` with the index of every file, several files at once: as many as the machine can hold (planned from
// the first file), each file's own loops running on every processor. `body` must be safe to call concurrently.
void ForEachFrame(std::span<const std::filesystem::path> files, const std::function<void(std::size_t)>& body);

} // namespace halvorn::hvtool
