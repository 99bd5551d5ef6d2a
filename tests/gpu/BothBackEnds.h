#pragma once

#include "gpu/ComputeContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tarnwick {

// The processor back end and PoCL (null without an OpenCL driver), opened once per test program: a PoCL build of
// the kernels takes about a second.
class BothBackEnds : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (s_context) {
            return;
        }
        s_context = std::make_unique<ComputeContext>();
        for (const auto& device : s_context->Devices()) {
            if (device.Kind == AcceleratorKind::OpenCl && !s_openCl) {
                s_openCl = s_context->Open(device);
            } else if (device.Kind == AcceleratorKind::Cpu && !s_processor) {
                s_processor = s_context->Open(device);
            }
        }
    }

    static Accelerator& Processor() { return *s_processor; }
    static Accelerator* OpenCl() { return s_openCl.get(); }

    static inline std::unique_ptr<ComputeContext> s_context;
    static inline std::unique_ptr<Accelerator> s_openCl;
    static inline std::unique_ptr<Accelerator> s_processor;
};

} // namespace tarnwick
