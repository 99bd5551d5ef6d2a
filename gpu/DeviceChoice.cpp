/*
 * Survey and selection share one trial, TryDevice, which opens a device, verifies it and turns a
 * failure into a reason. The survey keeps the verdicts and drops the accelerators, while selection
 * keeps the first accelerator that passes and drops the verdicts. Selection walks the kinds in the
 * outer loop and the devices in the inner one, so kind outranks list position.
 */
#include "DeviceChoice.h"

#include "ComputeException.h"

#include <algorithm>
#include <cstdlib>
#include <fmt/format.h>
#include <string_view>

namespace tarnwick {

namespace {

constexpr std::string_view AllowProcessorOpenClVariable = "HALVORN_GPU_ALLOW_CPU_OPENCL";
constexpr std::uint64_t BytesPerMegabyte = 1024 * 1024;

// Opened is set only when the verdict is usable; otherwise it is null and Reason says why.
struct Attempt {
    DeviceVerdict Verdict;
    std::unique_ptr<Accelerator> Opened;
};

Attempt TryDevice(const DeviceInfo& device, const DeviceOpener& opener, const DeviceChoiceOptions& options) {
    Attempt attempt{{device, false, {}}, nullptr};
    // Refused before opening, so a barred driver costs no kernel build or verification.
    if (device.IsProcessorOpenCl() && !options.AllowProcessorOpenCl) {
        attempt.Verdict.Reason = fmt::format("an OpenCL driver on the processor is slower than the processor path "
                                             "and is not used as a graphics card unless {}=1 is set",
                                             AllowProcessorOpenClVariable);
        return attempt;
    }
    try {
        auto accelerator = opener.Open(device);
        // The accelerator stays in a local until it has passed; if Verify throws, unwinding closes
        // it and Opened remains null.
        opener.Verify(*accelerator);
        attempt.Opened = std::move(accelerator);
        attempt.Verdict.Usable = true;
    } catch (const std::exception& error) {
        attempt.Verdict.Reason = error.what();
    }
    return attempt;
}

} // namespace

DeviceChoiceOptions DeviceChoiceOptions::FromEnvironment() {
    const char* allow = std::getenv(AllowProcessorOpenClVariable.data());
    // Only the exact text "1" allows it; unset, empty or "true" does not.
    return {.AllowProcessorOpenCl = allow != nullptr && std::string_view(allow) == "1"};
}

std::vector<AcceleratorKind> AcceleratorKindOrder(std::optional<AcceleratorKind> requested) {
    std::vector<AcceleratorKind> order;
    if (requested) {
        order.push_back(*requested);
    }
    for (const auto kind : {AcceleratorKind::Cuda, AcceleratorKind::OpenCl, AcceleratorKind::Cpu}) {
        // Skips the requested kind when its turn comes again: a request for OpenCl gives OpenCl,
        // Cuda, Cpu.
        if (std::find(order.begin(), order.end(), kind) == order.end()) {
            order.push_back(kind);
        }
    }
    return order;
}

std::vector<DeviceVerdict> SurveyDevices(std::span<const DeviceInfo> devices, const DeviceOpener& opener,
                                         const DeviceChoiceOptions& options) {
    std::vector<DeviceVerdict> verdicts;
    for (const auto& device : devices) {
        // The temporary attempt dies at the end of this statement, so one device is closed before
        // the next is opened.
        verdicts.push_back(TryDevice(device, opener, options).Verdict);
    }
    return verdicts;
}

std::unique_ptr<Accelerator> SelectWorkingAccelerator(std::span<const DeviceInfo> devices,
                                                      std::optional<AcceleratorKind> requested,
                                                      const DeviceOpener& opener,
                                                      const DeviceChoiceOptions& options) {
    for (const auto kind : AcceleratorKindOrder(requested)) {
        for (const auto& device : devices) {
            if (device.Kind != kind) {
                continue;
            }
            if (auto attempt = TryDevice(device, opener, options); attempt.Opened) {
                return std::move(attempt.Opened);
            }
        }
    }
    // Must precede the fallback below, which reads devices.front().
    if (devices.empty()) {
        throw ComputeException("No compute device is available, not even the processor");
    }
    const auto processor = std::find_if(devices.begin(), devices.end(),
                                        [](const DeviceInfo& device) { return device.Kind == AcceleratorKind::Cpu; });
    // Not wrapped in a try, so a failure to open here reaches the caller as the back end's own
    // exception.
    return opener.Open(processor != devices.end() ? *processor : devices.front());
}

std::string AcceleratorNote(const DeviceInfo& device) {
    return fmt::format("GPU accelerator: {} - {} ({} MB)", AcceleratorKindName(device.Kind), device.Name,
                       device.MemoryBytes / BytesPerMegabyte);
}

} // namespace tarnwick
