/*
 * Lists the devices once, at construction, and sends each request to open one to the back end of
 * its kind.
 */
#include "ComputeContext.h"

#include "ComputeException.h"
#include "OpenClBackEnd.h"
#include "ProcessorAccelerator.h"
#include "VerifyAccelerator.h"

#include <fmt/format.h>

namespace tarnwick {

ComputeContext::ComputeContext() : m_devices(ListOpenClDevices()) {
    // Added last and without a condition, so the list is never empty and the processor follows the
    // OpenCL devices.
    m_devices.push_back(ProcessorAccelerator::Device());
}

std::unique_ptr<Accelerator> ComputeContext::Open(const DeviceInfo& device) const {
    switch (device.Kind) {
    case AcceleratorKind::OpenCl:
        return OpenOpenClAccelerator(device);
    case AcceleratorKind::Cpu:
        return std::make_unique<ProcessorAccelerator>(device);
    case AcceleratorKind::Cuda:
        break;
    }
    throw ComputeException(fmt::format("{} is a CUDA device and this build has no CUDA back end", device.Name));
}

void ComputeContext::Verify(Accelerator& accelerator) const { VerifyAccelerator(accelerator); }

} // namespace tarnwick
