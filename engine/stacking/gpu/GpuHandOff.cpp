/*
 * Hands stacks to the GPU library and translates between its records and the engine's. Context
 * opens the device once and keeps either the card or the reason for refusing it, which the query
 * methods read. Stack takes the lock, converts masters through a cache that lives for that one
 * call, fills in the library's options and callbacks and runs the library's stacker.
 * StackOrFallBack wraps Stack and turns a compute failure into a run of the processor stack.
 */
#include "stacking/gpu/GpuHandOff.h"

#include "common/ReaderErrors.h"
#include "pictures/Debayer.h"
#include "pictures/FitsReader.h"
#include "stacking/processor/FramePhotometry.h"

#include "gpu/ComputeException.h"
#include "gpu/FitsFormat.h"
#include "gpu/GpuCalibrationMasters.h"
#include "gpu/GpuFrameStacker.h"

#include <fmt/format.h>

#include <map>
#include <span>
#include <vector>

namespace halvorn {

namespace {

constexpr std::uint64_t BytesPerMegabyte = 1024 * 1024;

std::unique_ptr<tarnwick::GpuDeviceContext> MakeLibraryContext() {
    return std::make_unique<tarnwick::GpuDeviceContext>();
}

// The engine's masters on the device, each object converted once per stack.
class MasterCache {
public:
    MasterCache(tarnwick::Accelerator& accelerator, int width, int height, bool mosaic)
        : m_accelerator(accelerator), m_width(width), m_height(height), m_mosaic(mosaic) {}

    // Returns null when there are no masters, which includes a record of size 0 x 0. Otherwise the
    // pointer belongs to the cache and is valid only as long as the cache lives.
    const tarnwick::GpuCalibrationMasters* Convert(const CalibrationMasters* masters) {
        if (masters == nullptr || (masters->Width == 0 && masters->Height == 0)) {
            return nullptr;
        }
        // The key is the object's address, not its contents: ten frames sharing one masters object
        // cause one conversion, while equal masters in two objects cause two. The objects must
        // therefore outlive the cache.
        if (const auto found = m_converted.find(masters); found != m_converted.end()) {
            return found->second.get();
        }
        // All masters are held to the size of the reference frame, from whose header the cache was
        // built.
        if (masters->Width != m_width || masters->Height != m_height) {
            throw InvalidDataException(fmt::format("The frame is {}x{} but the masters are {}x{}.", m_width, m_height,
                                                   masters->Width, masters->Height));
        }
        const auto span = [](const std::shared_ptr<const FloatBuffer>& plane) {
            return plane ? std::span<const float>(*plane) : std::span<const float>();
        };
        // The library takes a span of bool, so the defect flags are copied into a plain bool
        // array, any nonzero value becoming true. The array lives only until this method returns.
        std::unique_ptr<bool[]> defects;
        std::size_t defectCount = 0;
        if (masters->Defects) {
            defectCount = masters->Defects->size();
            defects = std::make_unique<bool[]>(defectCount);
            for (std::size_t i = 0; i < defectCount; ++i) {
                defects[i] = (*masters->Defects)[i] != 0;
            }
        }
        auto converted =
            std::make_unique<tarnwick::GpuCalibrationMasters>(tarnwick::GpuCalibrationMasters::FromPreNormalized(
                m_accelerator, m_width, m_height, m_mosaic,
                {.Dark = span(masters->Dark),
                 .Flat = span(masters->Flat),
                 .Defects = std::span<const bool>(defects.get(), defectCount),
                 .HasOffset = masters->BiasUsed,
                 .HasDark = masters->HasDark,
                 .HasDarkFlat = masters->DarkFlatUsed},
                masters->Notes));
        return m_converted.emplace(masters, std::move(converted)).first->second.get();
    }

private:
    tarnwick::Accelerator& m_accelerator;
    int m_width;
    int m_height;
    bool m_mosaic;
    // Holding the masters by unique_ptr keeps the returned pointers valid while further entries
    // are added.
    std::map<const CalibrationMasters*, std::unique_ptr<tarnwick::GpuCalibrationMasters>> m_converted;
};

} // namespace

GpuHandOff::GpuHandOff(ContextFactory factory)
    : m_factory(factory ? std::move(factory) : ContextFactory(MakeLibraryContext)) {}

// Gives the card or null. After the first call exactly one of m_context and m_refusal is set, and
// concurrent first callers wait for the one that opens the device.
tarnwick::GpuDeviceContext* GpuHandOff::Context() {
    // Standard exceptions are caught inside the lambda, because one that escaped would leave the
    // flag unset and the next call would open the device again.
    std::call_once(m_made, [this] {
        try {
            auto context = m_factory();
            if (!context) {
                m_refusal = "no graphics card was found";
            } else if (context->Accelerator().Info().Kind == tarnwick::AcceleratorKind::Cpu) {
                // The processor back end is slower than the processor stack: it is no graphics card.
                m_refusal = fmt::format("the device {} is the processor back end", context->Accelerator().Info().Name);
            } else {
                m_context = std::move(context);
            }
        } catch (const std::exception& error) {
            // A machine whose devices cannot be opened stacks on the processor.
            m_refusal = fmt::format("no graphics card could be opened ({})", error.what());
        }
    });
    return m_context.get();
}

bool GpuHandOff::HasHardwareGpu() {
    return Context() != nullptr;
}

std::optional<std::string> GpuHandOff::Refusal() {
    // Called for its effect: m_refusal means nothing until the device has been tried.
    Context();
    return m_refusal;
}

std::optional<std::string> GpuHandOff::GpuDeviceName() {
    const auto* context = Context();
    if (context == nullptr) {
        return std::nullopt;
    }
    const auto& info = context->Accelerator().Info();
    // Memory is shown in units of 1024 x 1024 bytes, so 8589934592 bytes read as 8192 MB.
    return fmt::format("{} ({} MB)", info.Name, info.MemoryBytes / BytesPerMegabyte);
}

tarnwick::GpuStackOptions GpuHandOff::MapOptions(const StackOptions& options) {
    return tarnwick::GpuStackOptions{.Stack = options,
                                     .DebayerMode = options.BilinearDebayer ? tarnwick::OscDebayerMode::Bilinear
                                                                            : tarnwick::OscDebayerMode::SuperPixel};
}

// Only ComputeException leads to the processor; whatever else Stack throws passes through.
StackResult GpuHandOff::StackOrFallBack(std::span<const std::string> paths, const CalibrationMasters* masters,
                                        const StackOptions& options, const Progress& progress, std::stop_token stop,
                                        const FrameCallbacks& callbacks, const ProcessorStack& processor,
                                        const NumberCulture& culture) {
    std::string failure;
    try {
        // The stop token is passed as a copy. When Stack throws, unwinding frees its masters cache
        // and its lock before the processor stack starts, so a long processor run does not hold up
        // other GPU stacks.
        return Stack(paths, masters, options, progress, stop, callbacks, culture);
    } catch (const tarnwick::ComputeException& error) {
        failure = error.what();
    }
    // Runs after the handler has ended, with the message already copied, so an exception from the
    // processor stack reaches the caller as it is.
    StackResult result = processor();
    // The note goes to the front, ahead of the processor stack's own notes.
    result.Notes.insert(result.Notes.begin(), fmt::format("GPU stack failed ({}); stacked on the processor", failure));
    result.GpuRefusal = "the graphics card failed: " + failure;
    return result;
}

StackResult GpuHandOff::Stack(std::span<const std::string> paths, const CalibrationMasters* masters,
                              const StackOptions& options, const Progress& progress, std::stop_token stop,
                              const FrameCallbacks& callbacks, const NumberCulture& culture) {
    // Held until the method returns, so the callbacks run under it; one that started another stack
    // on this hand-off would deadlock.
    const std::lock_guard gpu(m_gpuLock);
    tarnwick::GpuDeviceContext* context = Context();
    if (context == nullptr) {
        // StackOrFallBack does not catch this, so a caller must ask HasHardwareGpu or Refusal
        // first.
        throw std::logic_error("There is no graphics card to stack on.");
    }
    if (paths.empty()) {
        throw std::invalid_argument("No FITS frames provided to stack.");
    }
    // Needs the check for empty paths above, since clamp requires an upper bound not below the
    // lower one. With 5 frames an index of 9 becomes 4 and -1 becomes 0.
    const int reference = std::clamp(options.ReferenceIndex, 0, static_cast<int>(paths.size()) - 1);
    const auto header = tarnwick::FitsFormat::ParseHeaderFast(paths[reference]);
    // The cache owns the device masters that the options point to, so it has to outlive the
    // library's Stack call below.
    MasterCache cache(context->Accelerator(), header.Width, header.Height, header.IsMosaic());
    tarnwick::GpuStackOptions gpuOptions = MapOptions(options);
    gpuOptions.OnReferenceReady = callbacks.OnReferenceReady;
    // The processor's star colour gains, on its own stars of the reference: the library's sums of a few pixels over
    // a plane's sky give other gains.
    const double radius = options.ApertureRadius / (options.BilinearDebayer ? 1 : 2);
    // The span of paths is captured by reference and the radius by value, so this callback may be
    // called only while Stack is running. The radius is halved without bilinear debayering, where
    // a super pixel plane has half the width and height: 8 pixels become 4.
    gpuOptions.MeasureColourGains = [&paths, radius](const std::vector<std::vector<float>>& planes, int width,
                                                     int height, int index) {
        // The planes are copied into the engine's buffer type for Luminance; the views below point
        // into these copies.
        std::vector<FloatBuffer> copies;
        for (const auto& plane : planes) {
            copies.emplace_back(plane.begin(), plane.end());
        }
        const FloatBuffer luminance = Debayer::Luminance(copies);
        const std::vector<std::span<const float>> views(copies.begin(), copies.end());
        return processor::MeasureColourGains(views, luminance, width, height,
                                             FitsReader::ReadHeaderOnly(paths[static_cast<std::size_t>(index)]),
                                             radius);
    };
    gpuOptions.OnFrameWarped = callbacks.OnFrameWarped;
    gpuOptions.Culture = culture;
    if (options.FrameMasters) {
        for (const auto& frameMasters : *options.FrameMasters) {
            // A frame without masters still adds a null entry, which keeps the list in step with
            // the engine's.
            gpuOptions.FrameMasters.push_back(cache.Convert(frameMasters.get()));
        }
    }
    // Goes through the same cache, so masters that also serve single frames are not converted
    // twice.
    const auto* shared = cache.Convert(masters);
    auto result = tarnwick::GpuFrameStacker(*context).Stack(paths, shared, &gpuOptions, progress, std::move(stop));
    // The option alone is not enough: only a result of three planes is colour, so a mono stack
    // stays false.
    result.BilinearColour = options.BilinearDebayer && result.Planes && result.Planes->size() == 3;
    result.StackedOn = StackResult::Device::Gpu;
    return result;
}

} // namespace halvorn
