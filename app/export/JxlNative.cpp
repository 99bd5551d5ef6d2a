/*
 * Turns 16-bit samples into a complete JPEG XL file in memory through one libjxl encoder per call.
 * Encode validates the shape, describes the image and its colour, adds the single frame, closes
 * the input and then drains the compressed bytes into a growing vector. The setup steps run in
 * that order because libjxl needs the description and colour before pixels arrive. Failures
 * surface as ExportError, and the deleters release the libjxl handles on those paths too.
 */
#include "export/JxlNative.h"

#include "export/ExportError.h"
#include "export/PictureShape.h"

#include <fmt/format.h>
#include <jxl/encode.h>
#include <jxl/thread_parallel_runner.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace halvorn::app {

namespace {

// The output buffer starts at a quarter of the sample count, at least this many bytes, and doubles when the
// encoder asks for more: a large picture needs few reallocations.
constexpr std::size_t MinimumOutputBytes = 65536;

struct EncoderDeleter {
    void operator()(JxlEncoder* encoder) const { JxlEncoderDestroy(encoder); }
};
struct RunnerDeleter {
    void operator()(void* runner) const { JxlThreadParallelRunnerDestroy(runner); }
};

void Check(JxlEncoderStatus status, std::string_view what) {
    if (status != JXL_ENC_SUCCESS) {
        throw ExportError(fmt::format("libjxl refused the {}.", what));
    }
}

} // namespace

std::optional<std::string> JxlNative::Version() {
    // The library packs its version in one decimal number, three digits each for minor and patch:
    // 1002003 gives "1.2.3".
    const std::uint32_t version = JxlEncoderVersion();
    return fmt::format("{}.{}.{}", version / 1000000, version / 1000 % 1000, version % 1000);
}

std::vector<std::uint8_t> JxlNative::Encode(std::span<const std::uint16_t> samples, int width, int height, int channels,
                                            float distance) {
    // Runs before any narrowing cast below, so width, height and channels are known to be positive
    // and to match the span.
    CheckPictureShape(samples.size(), width, height, channels);
    const std::unique_ptr<JxlEncoder, EncoderDeleter> encoder(JxlEncoderCreate(nullptr));
    if (!encoder) {
        throw ExportError("libjxl could not start an encoder.");
    }
    // Without a runner the encoder still works, on the calling thread alone.
    const std::unique_ptr<void, RunnerDeleter> runner(
        JxlThreadParallelRunnerCreate(nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads()));
    if (runner) {
        Check(JxlEncoderSetParallelRunner(encoder.get(), JxlThreadParallelRunner, runner.get()), "threads");
    }

    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(width);
    info.ysize = static_cast<std::uint32_t>(height);
    info.bits_per_sample = 16;
    info.exponent_bits_per_sample = 0;
    info.num_color_channels = static_cast<std::uint32_t>(channels);
    // False lets libjxl convert to its own XYB colour space, which lossy coding at a distance
    // relies on.
    info.uses_original_profile = JXL_FALSE;
    Check(JxlEncoderSetBasicInfo(encoder.get(), &info), "image description");

    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, channels == 1 ? JXL_TRUE : JXL_FALSE);
    Check(JxlEncoderSetColorEncoding(encoder.get(), &colour), "color space");

    // The encoder owns these settings and frees them with itself, so they get no deleter.
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    if (settings == nullptr) {
        throw ExportError("libjxl could not make the frame settings.");
    }
    Check(JxlEncoderSetFrameDistance(settings, distance), "quality");

    // The final 0 means rows are packed without padding, matching the exact sample count checked
    // above.
    const JxlPixelFormat format{static_cast<std::uint32_t>(channels), JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN, 0};
    Check(JxlEncoderAddImageFrame(settings, &format, samples.data(), samples.size_bytes()), "image");
    // Marks the frame as the last; without it the loop below could not finish the file.
    JxlEncoderCloseInput(encoder.get());

    // 36,000,000 samples start with 9,000,000 bytes; 30,000 samples would give 7,500, so the
    // minimum applies.
    std::vector<std::uint8_t> output(std::max(MinimumOutputBytes, samples.size() / 4));
    std::size_t produced = 0;
    for (;;) {
        // Recomputed on each pass because resize may move the buffer; only the offset in produced
        // stays valid.
        std::uint8_t* next = output.data() + produced;
        std::size_t room = output.size() - produced;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder.get(), &next, &room);
        produced = static_cast<std::size_t>(next - output.data());
        if (status == JXL_ENC_SUCCESS) {
            break;
        }
        if (status != JXL_ENC_NEED_MORE_OUTPUT) {
            throw ExportError("libjxl could not encode the picture.");
        }
        output.resize(output.size() * 2);
    }
    // Cuts off the unused tail, so the vector's size is the file's size.
    output.resize(produced);
    return output;
}

} // namespace halvorn::app
