#pragma once

#include "AcceleratorKind.h"
#include "ComputeContext.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnwick {

struct DeviceChoiceOptions {
    // Whether an OpenCL driver running on the processor may serve as the graphics card. It is slower than the
    // processor path and users expect a card, so only tests (HALVORN_GPU_ALLOW_CPU_OPENCL=1) allow it.
    bool AllowProcessorOpenCl = false;

    static DeviceChoiceOptions FromEnvironment();
};

// Whether one device can be used, and why not when it cannot.
struct DeviceVerdict {
    DeviceInfo Device;
    bool Usable = false;
    std::string Reason;
};

// The order device kinds are tried in: the requested kind first, then CUDA, OpenCL and the processor.
std::vector<AcceleratorKind> AcceleratorKindOrder(std::optional<AcceleratorKind> requested);

// Opens and verifies every device, in list order, and says which can be used; each accelerator is closed again.
std::vector<DeviceVerdict> SurveyDevices(std::span<const DeviceInfo> devices, const DeviceOpener& opener,
                                         const DeviceChoiceOptions& options);

// The first device, kind by kind in AcceleratorKindOrder and in list order within a kind, that opens and passes
// verification. When none does, the preferred device (the processor back end first) is opened unverified; an empty
// list fails.
std::unique_ptr<Accelerator> SelectWorkingAccelerator(std::span<const DeviceInfo> devices,
                                                      std::optional<AcceleratorKind> requested,
                                                      const DeviceOpener& opener,
                                                      const DeviceChoiceOptions& options);

// "GPU accelerator: OpenCL - <name> (<memory> MB)", the note a stack records of its device.
std::string AcceleratorNote(const DeviceInfo& device);

} // namespace tarnwick
