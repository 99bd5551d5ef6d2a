#pragma once

#include <string_view>

namespace tarnwick {

// The kinds of device the compute layer can run kernels on, named as the layer names them ("CPU", "Cuda",
// "OpenCL"). There is no CUDA back end on this platform: NVIDIA cards run through their OpenCL driver, and the
// kind stays so that a requested order naming it is still honoured.
enum class AcceleratorKind { Cpu, Cuda, OpenCl };

std::string_view AcceleratorKindName(AcceleratorKind kind);

} // namespace tarnwick
