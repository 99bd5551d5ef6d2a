#pragma once

#include "KernelBinding.h"

#include <string_view>

namespace tarnwick {

// The processor back end's build of the named kernel; null when there is none of that name.
KernelBinder FindProcessorKernel(std::string_view name);

} // namespace tarnwick
