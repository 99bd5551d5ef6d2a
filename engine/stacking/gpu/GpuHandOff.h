#pragma once

#include "common/NumberCulture.h"
#include "stacking/CalibrationMasters.h"
#include "stackrecords/StackOptions.h"
#include "stackrecords/StackProgress.h"
#include "stackrecords/StackResult.h"

#include "gpu/GpuDeviceContext.h"
#include "gpu/GpuStackOptions.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

namespace halvorn {

// The library's per-frame callbacks of a GPU stack, for the live build-up.
struct GpuFrameCallbacks {
    tarnwick::GpuStackOptions::ReferenceReady OnReferenceReady{};
    tarnwick::GpuStackOptions::FrameWarped OnFrameWarped{};
};

// The engine's hand-off to the GPU library: one device (made once, on first use, and kept only when it is a graphics
// card, else the reason it was refused), one GPU stack at a time, and the translation of options, masters and the
// result between the engine's records and the library's. Its owner makes one for the process and passes it
// to the stacks (StackSetup::Gpu).
class GpuHandOff {
public:
    using ContextFactory = std::function<std::unique_ptr<tarnwick::GpuDeviceContext>()>;
    using Progress = std::function<void(const StackProgress&)>;

    // Without a factory the device is chosen as the library chooses it, with the layer's own device list.
    explicit GpuHandOff(ContextFactory factory = {});

    // A CUDA or OpenCL card that opened and passed verification; false also when making the context failed.
    bool HasHardwareGpu();
    // "<name> (<memory> MB)", none without a card.
    std::optional<std::string> GpuDeviceName();
    // Why there is no card to stack on (no device found, the device could not be opened, or it is the processor
    // back end); none when there is one.
    std::optional<std::string> Refusal();

    using FrameCallbacks = GpuFrameCallbacks;

    // Stacks the FITS frames on the card; waits for any other GPU stack of this hand-off first. Failures of the
    // library reach the caller unchanged; masters of another size than the frames fail as the processor's do.
    StackResult Stack(std::span<const std::string> paths, const CalibrationMasters* masters,
                      const StackOptions& options, const Progress& progress, std::stop_token stop,
                      const FrameCallbacks& callbacks = {}, const NumberCulture& culture = NumberCulture::Invariant());

    // Stack, and when the device fails during it (a build, an allocation, a launch, a lost device), everything it
    // made released and the processor stack run instead, its result noting "GPU stack failed (<why>); stacked on
    // the processor" and holding the failure as its GPU refusal. Other failures and a cancellation are not retried.
    using ProcessorStack = std::function<StackResult()>;
    StackResult StackOrFallBack(std::span<const std::string> paths, const CalibrationMasters* masters,
                                const StackOptions& options, const Progress& progress, std::stop_token stop,
                                const FrameCallbacks& callbacks, const ProcessorStack& processor,
                                const NumberCulture& culture = NumberCulture::Invariant());

    // The library's options for the engine's.
    static tarnwick::GpuStackOptions MapOptions(const StackOptions& options);

private:
    tarnwick::GpuDeviceContext* Context();

    ContextFactory m_factory;
    std::once_flag m_made;
    std::unique_ptr<tarnwick::GpuDeviceContext> m_context;
    std::optional<std::string> m_refusal;
    std::mutex m_gpuLock;
};

} // namespace halvorn
