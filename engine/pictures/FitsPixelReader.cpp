#include "pictures/FitsPixelReader.h"

#include "common/ReaderErrors.h"
#include "pictures/ReadOnlyFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fmt/format.h>
#include <string>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <vector>

namespace halvorn {

namespace {

constexpr std::int64_t ChunkBytes = 1 << 20;

// Integer samples whose scaled values are exact in a float (|value| < 2^24) can skip the double arithmetic: the
// result is bit for bit the one the double computation rounds to.
constexpr double ExactIntegerOffsetLimit = 1 << 23;

template <typename Unsigned> Unsigned LoadBigEndian(const std::byte* place) {
    Unsigned value;
    std::memcpy(&value, place, sizeof value);
    if constexpr (sizeof(Unsigned) == 2) {
        return __builtin_bswap16(value);
    } else if constexpr (sizeof(Unsigned) == 4) {
        return __builtin_bswap32(value);
    } else {
        return __builtin_bswap64(value);
    }
}

// Decodes `count` samples of one BITPIX type. Kept as one tight loop per type and scaling so that the compiler
// vectorises it.
template <int Bitpix> void Convert(const std::byte* in, float* out, std::size_t count, double bzero, double bscale) {
    if constexpr (Bitpix == 8 || Bitpix == 16) {
        const bool exact = bscale == 1.0 && bzero == std::floor(bzero) && std::abs(bzero) <= ExactIntegerOffsetLimit;
        if (exact) {
            const auto offset = static_cast<std::int32_t>(bzero);
            for (std::size_t i = 0; i < count; ++i) {
                std::int32_t sample;
                if constexpr (Bitpix == 8) {
                    sample = static_cast<std::uint8_t>(in[i]);
                } else {
                    sample = static_cast<std::int16_t>(LoadBigEndian<std::uint16_t>(in + 2 * i));
                }
                out[i] = static_cast<float>(sample + offset);
            }
            return;
        }
    }
    if constexpr (Bitpix == -32) {
        if (bscale == 1.0 && bzero == 0.0) {
            for (std::size_t i = 0; i < count; ++i) {
                out[i] = std::bit_cast<float>(LoadBigEndian<std::uint32_t>(in + 4 * i));
            }
            return;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        double sample;
        if constexpr (Bitpix == 8) {
            sample = static_cast<std::uint8_t>(in[i]);
        } else if constexpr (Bitpix == 16) {
            sample = static_cast<std::int16_t>(LoadBigEndian<std::uint16_t>(in + 2 * i));
        } else if constexpr (Bitpix == 32) {
            sample = static_cast<std::int32_t>(LoadBigEndian<std::uint32_t>(in + 4 * i));
        } else if constexpr (Bitpix == -32) {
            sample = std::bit_cast<float>(LoadBigEndian<std::uint32_t>(in + 4 * i));
        } else {
            sample = std::bit_cast<double>(LoadBigEndian<std::uint64_t>(in + 8 * i));
        }
        out[i] = static_cast<float>(sample * bscale + bzero);
    }
}

// The one sample format FITS defines that is not read: 64-bit integers, which no camera writes.
constexpr int UnreadBitpix = 64;

using Converter = void (*)(const std::byte*, float*, std::size_t, double, double);

Converter ConverterFor(int bitpix) {
    switch (bitpix) {
    case 8:
        return Convert<8>;
    case 16:
        return Convert<16>;
    case 32:
        return Convert<32>;
    case -32:
        return Convert<-32>;
    case -64:
        return Convert<-64>;
    case UnreadBitpix:
        throw NotSupportedException("FITS BITPIX 64 (64-bit integer samples) is not supported");
    default:
        throw InvalidDataException(fmt::format("FITS BITPIX {} is not a sample format FITS defines", bitpix));
    }
}

} // namespace

int FitsPixelReader::BytesPerSample(int bitpix) {
    ConverterFor(bitpix);
    return std::abs(bitpix) / 8;
}

void FitsPixelReader::Read(const ReadOnlyFile& file, std::int64_t offset, int bitpix, double bzero, double bscale,
                           std::span<float> output) {
    const Converter convert = ConverterFor(bitpix);
    const std::int64_t bytesPerSample = std::abs(bitpix) / 8;
    const auto count = static_cast<std::int64_t>(output.size());
    if (offset < 0 || offset > file.Size() || count > (file.Size() - offset) / bytesPerSample) {
        throw InvalidDataException("Truncated FITS data");
    }
    const std::int64_t chunkSamples = ChunkBytes / bytesPerSample;
    const std::int64_t chunks = (count + chunkSamples - 1) / chunkSamples;
    tbb::parallel_for(
        tbb::blocked_range<std::int64_t>(0, chunks, 1), [&](const tbb::blocked_range<std::int64_t>& range) {
            // One chunk of scratch per worker thread, kept for the thread's life so reads allocate nothing.
            thread_local std::vector<std::byte> bytes(ChunkBytes);
            for (std::int64_t chunk = range.begin(); chunk != range.end(); ++chunk) {
                const std::int64_t first = chunk * chunkSamples;
                const std::int64_t samples = std::min(chunkSamples, count - first);
                const auto length = static_cast<std::size_t>(samples * bytesPerSample);
                // The size was checked above; a file cut while it is read still ends here, not outside the buffer.
                if (file.ReadAt(offset + first * bytesPerSample, std::span(bytes.data(), length)) != length) {
                    throw InvalidDataException("Truncated FITS data");
                }
                convert(bytes.data(), output.data() + first, static_cast<std::size_t>(samples), bzero, bscale);
            }
        });
}

} // namespace halvorn
