#pragma once

#include <string_view>

namespace tarnwick {

// The text of every kernel file, built into the OpenCL program of each context.
std::string_view EmbeddedKernelSource();

} // namespace tarnwick
