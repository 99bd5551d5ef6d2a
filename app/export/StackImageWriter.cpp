#include "export/StackImageWriter.h"

#include "common/AsciiCase.h"
#include "display/StretchedImage.h"
#include "export/ExportError.h"
#include "export/JxlNative.h"
#include "export/PictureShape.h"
#include "export/SampleByte.h"
#include "stores/AtomicFile.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <turbojpeg.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace halvorn::app {

namespace {

// The Butteraugli distance of a visually lossless JPEG XL.
constexpr float JxlDistance = 0.1F;
// The largest width and height a JPEG file can state.
constexpr int JpegMaximumSide = 65535;

struct CompressorDeleter {
    void operator()(void* compressor) const { tjDestroy(compressor); }
};
struct JpegBytesDeleter {
    void operator()(unsigned char* bytes) const { tjFree(bytes); }
};

} // namespace

bool StackImageWriter::IsJpeg(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    return EqualsIgnoringCase(extension, ".jpg") || EqualsIgnoringCase(extension, ".jpeg");
}

bool StackImageWriter::IsJxl(const std::filesystem::path& path) {
    return EqualsIgnoringCase(path.extension().string(), ".jxl");
}

void StackImageWriter::WriteJpeg(const StretchedImage& image, const std::filesystem::path& path, int quality) {
    const std::vector<std::uint8_t> encoded = EncodeJpeg(image, quality);
    AtomicFile::Write(path, std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()));
}

void StackImageWriter::WriteJxl(const StretchedImage& image, const std::filesystem::path& path) {
    const std::vector<std::uint8_t> encoded = EncodeJxl(image);
    AtomicFile::Write(path, std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()));
}

std::vector<std::uint8_t> StackImageWriter::EncodeJpeg(const StretchedImage& image, int quality) {
    CheckPictureShape(image.Pixels.size(), image.Width, image.Height, image.Channels);
    if (image.Width > JpegMaximumSide || image.Height > JpegMaximumSide) {
        throw std::invalid_argument(
            fmt::format("A JPEG picture is at most {} pixels wide and high; this one is {} x {}.", JpegMaximumSide,
                        image.Width, image.Height));
    }
    const std::size_t rowSamples = static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Channels);
    // Every byte is written below: the buffer is not cleared first.
    const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(image.Pixels.size());
    tbb::parallel_for(tbb::blocked_range<int>(0, image.Height), [&](const tbb::blocked_range<int>& rows) {
        // Plain pointers: a byte store may alias anything, which would reload every captured address per sample.
        const std::size_t start = static_cast<std::size_t>(rows.begin()) * rowSamples;
        const std::size_t end = static_cast<std::size_t>(rows.end()) * rowSamples;
        const std::uint16_t* source = image.Pixels.data();
        std::uint8_t* target = bytes.get();
        for (std::size_t at = start; at < end; ++at) {
            target[at] = ToByte(source[at]);
        }
    });

    const std::unique_ptr<void, CompressorDeleter> compressor(tjInitCompress());
    if (!compressor) {
        throw ExportError("The JPEG encoder could not start.");
    }
    const bool grey = image.Channels == 1;
    unsigned char* encoded = nullptr;
    unsigned long encodedSize = 0;
    // TurboJPEG compresses with the fast, less exact DCT unless asked otherwise; at quality 95 the exact one keeps
    // more of a smooth sky's gradations (as cjpeg does by default) at about the same speed.
    const int failed =
        tjCompress2(compressor.get(), bytes.get(), image.Width, 0, image.Height, grey ? TJPF_GRAY : TJPF_RGB, &encoded,
                    &encodedSize, grey ? TJSAMP_GRAY : TJSAMP_444, quality, TJFLAG_ACCURATEDCT);
    const std::unique_ptr<unsigned char, JpegBytesDeleter> owned(encoded);
    if (failed != 0) {
        throw ExportError(fmt::format("The JPEG encoder failed ({}).", tjGetErrorStr2(compressor.get())));
    }
    if (encoded == nullptr || encodedSize == 0) {
        throw ExportError("The JPEG encoder gave nothing back.");
    }
    return {encoded, encoded + encodedSize};
}

std::vector<std::uint8_t> StackImageWriter::EncodeJxl(const StretchedImage& image) {
    // A picture that is wrong in itself is reported as such even by a build without libjxl.
    CheckPictureShape(image.Pixels.size(), image.Width, image.Height, image.Channels);
    return JxlNative::Encode(image.Pixels, image.Width, image.Height, image.Channels, JxlDistance);
}

} // namespace halvorn::app
