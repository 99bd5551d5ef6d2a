#pragma once

#include "Accelerator.h"
#include "DeviceInfo.h"

#include <memory>
#include <vector>

namespace tarnwick {

// Opens and proves devices; the device choice works through this so that it can be tried on made-up devices.
class DeviceOpener {
public:
    virtual ~DeviceOpener() = default;
    virtual std::unique_ptr<Accelerator> Open(const DeviceInfo& device) const = 0;
    virtual void Verify(Accelerator& accelerator) const = 0;
};

// The compute layer's view of the machine: every OpenCL device in the ICD loader's order, then the processor
// back end, which is always there.
class ComputeContext final : public DeviceOpener {
public:
    ComputeContext();

    const std::vector<DeviceInfo>& Devices() const { return m_devices; }

    // Opens an accelerator on a listed device. A CUDA device fails: this build has no CUDA back end.
    std::unique_ptr<Accelerator> Open(const DeviceInfo& device) const override;
    void Verify(Accelerator& accelerator) const override;

private:
    std::vector<DeviceInfo> m_devices;
};

} // namespace tarnwick
