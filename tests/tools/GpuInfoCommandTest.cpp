/*
 * Checks the device list of `hvtool gpu-info` and the accelerator it picks, with and without the
 * variable that admits OpenCL on a processor. What the list holds depends on the machine, so some
 * checks apply only when the matching devices are present.
 */
#include "support/Process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>

namespace halvorn {
namespace {

using namespace halvorn::testing;

// Sets or clears the variable before the run, so a value from the surrounding environment has no
// influence, and clears it again for the tests that follow.
nlohmann::json GpuInfo(bool allowProcessorOpenCl) {
    if (allowProcessorOpenCl) {
        ::setenv("HALVORN_GPU_ALLOW_CPU_OPENCL", "1", 1);
    } else {
        ::unsetenv("HALVORN_GPU_ALLOW_CPU_OPENCL");
    }
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"gpu-info"});
    ::unsetenv("HALVORN_GPU_ALLOW_CPU_OPENCL");
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    return nlohmann::json::parse(result.Output);
}

TEST(GpuInfoCommand, ListsDevicesWithVerdictsAndTheChosenAccelerator) {
    const auto info = GpuInfo(false);
    const auto& devices = info["Devices"];
    ASSERT_FALSE(devices.empty());
    // The built-in processor back end comes last and is always usable, so the list is never empty.
    const auto& processor = devices.back();
    EXPECT_EQ(processor["Kind"], "CPU");
    EXPECT_EQ(processor["Usable"], true);
    EXPECT_TRUE(processor["Reason"].is_null());
    EXPECT_GT(processor["MemoryBytes"].get<double>(), 0);
    bool processorOpenCl = false;
    for (const auto& device : devices) {
        if (device["Kind"] == "OpenCL" && device["Type"] == "CPU") {
            processorOpenCl = true;
            EXPECT_EQ(device["Usable"], false);
            // A refused device must name the setting that would admit it.
            EXPECT_NE(device["Reason"].get<std::string>().find("HALVORN_GPU_ALLOW_CPU_OPENCL=1"), std::string::npos);
        }
    }
    // With exactly these two entries no other device can be chosen, so the outcome is known. On a
    // machine with a graphics card this part does not run.
    if (processorOpenCl && devices.size() == 2) {
        EXPECT_EQ(info["AcceleratorKind"], "CPU");
        EXPECT_EQ(info["HardwareGpu"], false);
        EXPECT_EQ(info["Accelerator"].get<std::string>().rfind("GPU accelerator: CPU - Processor back end (", 0), 0U);

        const auto allowed = GpuInfo(true);
        // The processor back end is last of two, so entry 0 is the OpenCL device.
        EXPECT_EQ(allowed["Devices"][0]["Usable"], true);
        EXPECT_EQ(allowed["AcceleratorKind"], "OpenCL");
        // HardwareGpu is true here although the device's type is CPU: once admitted, it is treated
        // like a card.
        EXPECT_EQ(allowed["HardwareGpu"], true);
    }
}

TEST(GpuInfoCommand, RefusesArguments) {
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"gpu-info", "extra"});
    EXPECT_EQ(result.ExitCode, 1);
    // The whole text is compared, including the line break at the end.
    EXPECT_EQ(result.Errors, "usage: hvtool gpu-info\n");
}

} // namespace
} // namespace halvorn
