#pragma once

#include "Accelerator.h"
#include "DeviceInfo.h"

#include <memory>
#include <vector>

namespace tarnwick {

// Every device of every OpenCL platform the ICD loader finds, in the loader's order; empty when there is no
// platform at all.
std::vector<DeviceInfo> ListOpenClDevices();

// Opens the listed device: a context, a queue and the kernel program built for it (the build log is in the
// error when the build fails).
std::unique_ptr<Accelerator> OpenOpenClAccelerator(const DeviceInfo& device);

} // namespace tarnwick
