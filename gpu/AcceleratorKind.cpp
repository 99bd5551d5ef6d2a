/*
 * Turns a device kind into its fixed display name, with "CPU" for a value outside the enumeration.
 */
#include "AcceleratorKind.h"

namespace tarnwick {

std::string_view AcceleratorKindName(AcceleratorKind kind) {
    switch (kind) {
    case AcceleratorKind::Cpu:
        return "CPU";
    case AcceleratorKind::Cuda:
        return "Cuda";
    case AcceleratorKind::OpenCl:
        return "OpenCL";
    }
    return "CPU";
}

} // namespace tarnwick
