#pragma once

#include <filesystem>
#include <functional>

namespace halvorn {

// "<path>.part", the name a file is written under before it is renamed over its final name.
std::filesystem::path PartPathOf(const std::filesystem::path& path);

// Writes a file through "<path>.part" renamed over the path once `write` has finished: a reader never sees half a
// file, and a failed write (an exception from `write` or the rename) leaves no file of either name and rethrows.
void WriteThroughPart(const std::filesystem::path& path,
                      const std::function<void(const std::filesystem::path&)>& write);

} // namespace halvorn
