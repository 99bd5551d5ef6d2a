#include "pictures/TiffCodecs.h"

#include "common/ReaderErrors.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace halvorn {

namespace {

constexpr int LzwClearCode = 256;
constexpr int LzwEndCode = 257;
constexpr int LzwFirstFreeCode = 258;
constexpr int LzwTableSize = 4096;
constexpr int LzwMinWidth = 9;
constexpr int LzwMaxWidth = 12;
// One control byte and one data byte give at most 128 bytes.
constexpr size_t MaxPackBitsExpansion = 64;
// The first guess of a decoder's output relative to its input; it grows from there up to the expected length.
constexpr size_t FirstOutputRatio = 4;
constexpr size_t FirstOutputMinimum = 65536;

// A decoder's output, grown as it is written rather than allocated at the expected length at once: a damaged
// chunk whose stated size is huge then costs only what its few bytes decode to.
class GrowingOutput {
public:
    GrowingOutput(size_t expectedLength, size_t inputLength)
        : m_expected(expectedLength),
          m_bytes(std::min(expectedLength, std::max(FirstOutputMinimum, inputLength * FirstOutputRatio))) {}

    // Makes room for at least `length` bytes (no more than the expected length) and returns the start.
    uint8_t* Reserve(size_t length) {
        length = std::min(length, m_expected);
        if (length > m_bytes.size()) {
            m_bytes.resize(std::min(m_expected, std::max(length, 2 * m_bytes.size())));
        }
        return m_bytes.data();
    }

    size_t Size() const { return m_bytes.size(); }

    std::vector<uint8_t> Take(size_t length) {
        m_bytes.resize(length);
        return std::move(m_bytes);
    }

private:
    size_t m_expected;
    std::vector<uint8_t> m_bytes;
};

// Reads LZW codes most significant bit first.
class CodeReader {
public:
    explicit CodeReader(std::span<const uint8_t> bytes) : m_bytes(bytes), m_bitsLeft(bytes.size() * 8) {}

    bool Has(int width) const { return m_bitsLeft >= static_cast<size_t>(width); }

    // A code of 9 to 12 bits, after Has(width).
    int Take(int width) {
        const size_t bitPosition = m_bytes.size() * 8 - m_bitsLeft;
        const size_t byte = bitPosition / 8;
        uint32_t window = 0;
        for (size_t i = 0; i < 3; ++i) {
            window = (window << 8) | (byte + i < m_bytes.size() ? m_bytes[byte + i] : 0u);
        }
        const int shift = 24 - static_cast<int>(bitPosition % 8) - width;
        m_bitsLeft -= static_cast<size_t>(width);
        return static_cast<int>((window >> shift) & ((1u << width) - 1));
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_bitsLeft;
};

// Releases zlib's state however inflating ends.
class InflateStream {
public:
    InflateStream() {
        if (inflateInit(&m_stream) != Z_OK) {
            throw InvalidDataException("The TIFF file's Deflate data could not be decoded.");
        }
    }
    ~InflateStream() { inflateEnd(&m_stream); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    z_stream* operator->() { return &m_stream; }
    z_stream* get() { return &m_stream; }

private:
    z_stream m_stream{};
};

uint8_t SwapBytes(uint8_t value) {
    return value;
}
uint16_t SwapBytes(uint16_t value) {
    return __builtin_bswap16(value);
}
uint32_t SwapBytes(uint32_t value) {
    return __builtin_bswap32(value);
}
uint64_t SwapBytes(uint64_t value) {
    return __builtin_bswap64(value);
}

template <typename Word> Word LoadWord(const uint8_t* at, bool swap) {
    Word value;
    std::memcpy(&value, at, sizeof(Word));
    return swap ? SwapBytes(value) : value;
}

template <typename Word> void StoreWord(uint8_t* at, Word value, bool swap) {
    if (swap) {
        value = SwapBytes(value);
    }
    std::memcpy(at, &value, sizeof(Word));
}

// Horizontal differencing: each sample from the second pixel on is the sum of its stored value and the sample one
// pixel before it, wrapping at the sample's width.
template <typename Word>
void UndoHorizontal(std::span<uint8_t> bytes, const TiffCodecs::ChunkLayout& layout, bool swap) {
    const size_t samples = layout.RowBytes / sizeof(Word);
    const size_t stride = layout.SamplesPerPixel;
    for (size_t row = 0; row < layout.Rows; ++row) {
        uint8_t* line = bytes.data() + row * layout.RowBytes;
        for (size_t i = stride; i < samples; ++i) {
            const Word sum = static_cast<Word>(LoadWord<Word>(line + i * sizeof(Word), swap) +
                                               LoadWord<Word>(line + (i - stride) * sizeof(Word), swap));
            StoreWord<Word>(line + i * sizeof(Word), sum, swap);
        }
    }
}

// The floating-point predictor: bytes were differenced one pixel apart after each row's samples had been split
// into byte planes, most significant plane first.
void UndoFloatingPoint(std::span<uint8_t> bytes, const TiffCodecs::ChunkLayout& layout) {
    const size_t width = layout.RowBytes / layout.BytesPerSample; // samples in a row
    std::vector<uint8_t> planes(layout.RowBytes);
    for (size_t row = 0; row < layout.Rows; ++row) {
        uint8_t* line = bytes.data() + row * layout.RowBytes;
        for (size_t i = layout.SamplesPerPixel; i < layout.RowBytes; ++i) {
            line[i] = static_cast<uint8_t>(line[i] + line[i - layout.SamplesPerPixel]);
        }
        std::memcpy(planes.data(), line, layout.RowBytes);
        for (size_t sample = 0; sample < width; ++sample) {
            for (size_t k = 0; k < layout.BytesPerSample; ++k) {
                const size_t place = layout.BigEndian ? k : layout.BytesPerSample - 1 - k;
                line[sample * layout.BytesPerSample + place] = planes[k * width + sample];
            }
        }
    }
}

} // namespace

std::vector<uint8_t> TiffCodecs::Decompress(std::span<const uint8_t> bytes, int64_t compression,
                                            size_t expectedLength) {
    std::vector<uint8_t> result;
    switch (compression) {
    case Lzw:
        result = DecodeLzw(bytes, expectedLength);
        break;
    case Deflate:
    case AdobeDeflate:
        result = Inflate(bytes, expectedLength);
        break;
    case PackBits:
        result = DecodePackBits(bytes, expectedLength);
        break;
    default:
        result.assign(bytes.begin(),
                      bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), expectedLength)));
        break;
    }
    if (result.size() < expectedLength) {
        throw InvalidDataException("A TIFF strip or tile holds less data than the picture needs.");
    }
    return result;
}

std::vector<uint8_t> TiffCodecs::DecodeLzw(std::span<const uint8_t> bytes, size_t expectedLength) {
    // Every string in the table is a run of bytes already written to the output: a new entry is the previous
    // string followed by the first byte of the current one, which the output holds right after it. So an entry
    // is just where it starts and how long it is.
    std::array<size_t, LzwTableSize> entryStart{};
    std::array<size_t, LzwTableSize> entryLength{};
    GrowingOutput output(expectedLength, bytes.size());
    size_t position = 0;

    CodeReader reader(bytes);
    int width = LzwMinWidth;
    int nextCode = LzwFirstFreeCode;
    bool havePrevious = false;
    size_t previousStart = 0;
    size_t previousLength = 0;
    while (position < expectedLength && reader.Has(width)) {
        const int code = reader.Take(width);
        if (code == LzwClearCode) {
            width = LzwMinWidth;
            nextCode = LzwFirstFreeCode;
            havePrevious = false;
            continue;
        }
        if (code == LzwEndCode) {
            break;
        }
        const size_t start = position;
        size_t length = 0;
        if (code < LzwClearCode) {
            output.Reserve(position + 1)[position] = static_cast<uint8_t>(code);
            ++position;
            length = 1;
        } else if (code < nextCode) {
            length = entryLength[static_cast<size_t>(code)];
            uint8_t* out = output.Reserve(position + length);
            const size_t copied = std::min(length, expectedLength - position);
            std::memcpy(out + position, out + entryStart[static_cast<size_t>(code)], copied);
            position += copied;
        } else {
            // A code not yet in the table: the previous string followed by its own first byte.
            if (!havePrevious) {
                throw InvalidDataException("The TIFF file's LZW data is damaged.");
            }
            length = previousLength + 1;
            uint8_t* out = output.Reserve(position + length);
            const size_t copied = std::min(previousLength, expectedLength - position);
            std::memcpy(out + position, out + previousStart, copied);
            position += copied;
            if (position < expectedLength) {
                out[position++] = out[previousStart];
            }
        }
        if (havePrevious && nextCode < LzwTableSize) {
            entryStart[static_cast<size_t>(nextCode)] = previousStart;
            entryLength[static_cast<size_t>(nextCode)] = previousLength + 1;
            ++nextCode;
            // TIFF's early change: the width grows one code before the table would need it.
            if (nextCode + 1 >= (1 << width) && width < LzwMaxWidth) {
                ++width;
            }
        }
        havePrevious = true;
        previousStart = start;
        previousLength = length;
    }
    return output.Take(position);
}

std::vector<uint8_t> TiffCodecs::Inflate(std::span<const uint8_t> bytes, size_t expectedLength) {
    GrowingOutput output(expectedLength, bytes.size());
    InflateStream stream;
    size_t consumed = 0;
    size_t produced = 0;
    while (produced < expectedLength) {
        uint8_t* out = output.Reserve(std::min(expectedLength, 2 * produced + 1));
        const size_t inputChunk = std::min<size_t>(bytes.size() - consumed, UINT_MAX);
        const size_t outputChunk = std::min<size_t>(output.Size() - produced, UINT_MAX);
        stream->next_in = const_cast<Bytef*>(bytes.data() + consumed);
        stream->avail_in = static_cast<uInt>(inputChunk);
        stream->next_out = out + produced;
        stream->avail_out = static_cast<uInt>(outputChunk);
        const int status = inflate(stream.get(), Z_NO_FLUSH);
        consumed += inputChunk - stream->avail_in;
        produced += outputChunk - stream->avail_out;
        if (status == Z_STREAM_END) {
            break;
        }
        if (status == Z_BUF_ERROR && consumed == bytes.size()) {
            break; // the stream ends early; the caller finds the chunk short
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            throw InvalidDataException(fmt::format("The TIFF file's Deflate data is damaged ({}).",
                                                   stream->msg != nullptr ? stream->msg : "no detail"));
        }
    }
    return output.Take(produced);
}

std::vector<uint8_t> TiffCodecs::DecodePackBits(std::span<const uint8_t> bytes, size_t expectedLength) {
    std::vector<uint8_t> output;
    output.reserve(std::min(expectedLength, bytes.size() * MaxPackBitsExpansion));
    size_t at = 0;
    while (at < bytes.size() && output.size() < expectedLength) {
        const auto control = static_cast<int8_t>(bytes[at++]);
        const size_t room = expectedLength - output.size();
        if (control >= 0) {
            const size_t count = std::min({static_cast<size_t>(control) + 1, bytes.size() - at, room});
            output.insert(output.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
            at += static_cast<size_t>(control) + 1;
        } else if (control != -128) {
            if (at >= bytes.size()) {
                break;
            }
            const size_t count = std::min(static_cast<size_t>(1 - control), room);
            output.insert(output.end(), count, bytes[at++]);
        }
    }
    return output;
}

void TiffCodecs::Unpredict(std::span<uint8_t> bytes, int64_t predictor, const ChunkLayout& layout) {
    if (bytes.size() < layout.Rows * layout.RowBytes || layout.SamplesPerPixel == 0 || layout.BytesPerSample == 0) {
        throw std::invalid_argument("Unpredict: the chunk holds fewer bytes than its layout");
    }
    constexpr bool hostBigEndian = std::endian::native == std::endian::big;
    const bool swap = layout.BigEndian != hostBigEndian;
    if (predictor == 2) {
        switch (layout.BytesPerSample) {
        case 1:
            UndoHorizontal<uint8_t>(bytes, layout, false);
            break;
        case 2:
            UndoHorizontal<uint16_t>(bytes, layout, swap);
            break;
        case 4:
            UndoHorizontal<uint32_t>(bytes, layout, swap);
            break;
        default:
            UndoHorizontal<uint64_t>(bytes, layout, swap);
            break;
        }
    } else if (predictor == 3) {
        UndoFloatingPoint(bytes, layout);
    }
}

} // namespace halvorn
