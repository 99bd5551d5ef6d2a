#include "Commands.h"

#include "gpu/DeviceChoice.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

Json DeviceJson(const tarnwick::DeviceVerdict& verdict) {
    const auto& device = verdict.Device;
    Json json{{"Kind", tarnwick::AcceleratorKindName(device.Kind)},
              {"Platform", device.Platform},
              {"Name", device.Name},
              {"Type", device.Type},
              {"MemoryBytes", device.MemoryBytes},
              {"MaxAllocationBytes", device.MaxAllocationBytes},
              {"Fp64", device.Fp64},
              {"MaxGroupSize", device.MaxGroupSize},
              {"LocalMemoryBytes", device.LocalMemoryBytes},
              {"Usable", verdict.Usable}};
    json["Reason"] = verdict.Usable ? Json(nullptr) : Json(verdict.Reason);
    return json;
}

} // namespace

// Every device the compute layer finds, whether each can be used and why not, and the accelerator a stack would
// run on. A machine without any OpenCL platform still lists the processor back end.
int RunGpuInfo(Arguments args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvtool gpu-info");
    }
    const tarnwick::ComputeContext context;
    const auto options = tarnwick::DeviceChoiceOptions::FromEnvironment();
    Json devices = Json::array();
    for (const auto& verdict : tarnwick::SurveyDevices(context.Devices(), context, options)) {
        devices.push_back(DeviceJson(verdict));
    }
    const auto accelerator = tarnwick::SelectWorkingAccelerator(context.Devices(), std::nullopt, context, options);
    const auto& chosen = accelerator->Info();
    const Json result{{"Devices", devices},
                      {"Accelerator", tarnwick::AcceleratorNote(chosen)},
                      {"AcceleratorKind", tarnwick::AcceleratorKindName(chosen.Kind)},
                      {"HardwareGpu", chosen.Kind != tarnwick::AcceleratorKind::Cpu}};
    fmt::print("{}\n", result.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
