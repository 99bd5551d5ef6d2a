#include "pictures/raw/RawReader.h"

#include "common/AsciiCase.h"
#include "common/EchoedText.h"
#include "common/ReaderErrors.h"

#include "pictures/FitsReader.h"
#include "pictures/ReadOnlyFile.h"
#include "pictures/raw/LibRawNative.h"
#include "pictures/raw/LibRawVersion.h"
#include "pictures/raw/RawDecoderProcess.h"
#include "pictures/raw/RawDecoderProgram.h"
#include "pictures/raw/RawFrameInfo.h"
#include "pictures/raw/RawHeader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <exception>
#include <filesystem>
#include <system_error>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace halvorn {

namespace {

// The mosaic as the picture's samples: each raw number as a float, which holds every 16-bit number exactly.
FloatBuffer ToFloats(std::span<const std::uint16_t> samples, int width) {
    FloatBuffer values(samples.size());
    const auto rowLength = static_cast<std::size_t>(width);
    const auto rows = static_cast<int>(samples.size() / rowLength);
    tbb::parallel_for(tbb::blocked_range<int>(0, rows), [&](const tbb::blocked_range<int>& band) {
        const auto first = static_cast<std::size_t>(band.begin()) * rowLength;
        const auto count = static_cast<std::size_t>(band.size()) * rowLength;
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(first), count,
                    values.begin() + static_cast<std::ptrdiff_t>(first));
    });
    return values;
}

// The time a decode is given on top of the base limit: a millisecond for every 10 kB, a second for every 10 MB.
constexpr std::int64_t BytesPerExtraMillisecond = 10'000;

} // namespace

bool RawReader::IsRaw(const std::filesystem::path& path) {
    const auto extension = ToAsciiLower(path.extension().string());
    return std::find(Extensions.begin(), Extensions.end(), extension) != Extensions.end();
}

FitsImage RawReader::Load(const std::filesystem::path& path, bool pixels, const RawReaderOptions& options) {
    if (const auto& reason = LibRawNative::Unavailable()) {
        throw NotSupportedException(LibRawVersion::Message(*reason));
    }
    // A FIFO or a device would block the open below (and the decoder) until someone wrote to it: only a regular
    // file is a RAW file. A missing or unreadable file is the file system's error, naming the path, not the
    // decoder's.
    std::error_code error;
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error)) {
        throw InvalidDataException(fmt::format("The RAW file {} is not a regular file.", EchoedPath(path)));
    }
    const auto fileBytes = ReadOnlyFile(path).Size();
    const auto decoder = options.Decoder.empty() ? RawDecoderProgram::Find() : options.Decoder;
    const auto timeLimit = options.TimeLimit + std::chrono::milliseconds(fileBytes / BytesPerExtraMillisecond);
    const RawDecoderProcess decoded(decoder, path, pixels, timeLimit, options.Stop);
    return FromMosaic(decoded.Info(), decoded.Mosaic(), path);
}

FitsImage RawReader::FromMosaic(const RawFrameInfo& info, std::span<const std::uint16_t> mosaic,
                                const std::filesystem::path& path) {
    assert(mosaic.empty() || mosaic.size() == static_cast<std::size_t>(info.Width) * info.Height);
    FitsImage picture;
    picture.Header = RawHeader::Describe(info, path);
    picture.Width = info.Width / 2;
    picture.Height = info.Height / 2;
    if (!mosaic.empty()) {
        picture.Raw = ToFloats(mosaic, info.Width);
        picture.Data = FitsReader::Bin2x2(picture.Raw, info.Width, info.Height);
        picture.RawWidth = info.Width;
    }
    return picture;
}

std::int64_t RawReader::PeekPixelCount(const std::filesystem::path& path, const RawReaderOptions& options) noexcept {
    try {
        const auto picture = Load(path, false, options);
        return std::int64_t{picture.Width} * std::int64_t{picture.Height};
    } catch (const std::exception&) {
        // A peek only plans work: a file that cannot be read counts no pixels, and the read proper reports why.
        return 0;
    }
}

} // namespace halvorn
