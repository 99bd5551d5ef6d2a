#pragma once

#include <chrono>
#include <string>

namespace halvorn::app {

// The file name of a stored stack's cached thumbnail in "stack-previews": the first 20 upper-case hexadecimal
// digits of the SHA-1 of "<path>|<ticks>", ticks being the stack's creation time in 100-ns steps from 0001-01-01,
// then ".png". A stack made again under the same path gets a new name.
std::string StackPreviewName(const std::string& path, std::chrono::sys_seconds created);

} // namespace halvorn::app
