#include "pictures/XisfReader.h"

#include "common/ReaderErrors.h"
#include "pictures/FitsReader.h"
#include "pictures/FrameAllocation.h"
#include "pictures/ReadOnlyFile.h"
#include "pictures/XisfBlock.h"
#include "pictures/XisfImageInfo.h"

#include <bit>
#include <cstring>
#include <exception>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace halvorn {

namespace {

constexpr double FullScale = 65535.0;
constexpr int ColourChannels = 3;
// Samples converted per parallel task.
constexpr std::size_t ConversionGrain = 1 << 16;

// Luminance weights of linear sRGB (Rec. 709) primaries.
constexpr double RedWeight = 0.2126;
constexpr double GreenWeight = 0.7152;
constexpr double BlueWeight = 0.0722;

// Where the samples of one channel lie in the block and how they map to plane values. Sample s of the block (in
// storage order) starts at Data + s x the sample size in plain data; in byte-shuffled data its byte j lies at
// Data + s + j x ByteStep, ByteStep being the number of samples in the block.
struct SampleLayout {
    const std::byte* Data = nullptr;
    std::size_t ByteStep = 0;
    std::size_t FirstSample = 0;  // the channel's first sample
    std::size_t SampleStride = 0; // samples from one pixel of the channel to the next
    double Low = 0;               // floating-point samples: the value mapped to 0
    double Scale = 1;             // floating-point samples: plane units per sample unit
};

template <typename Unsigned, bool BigEndian, bool Shuffled>
Unsigned LoadSample(const SampleLayout& layout, std::size_t sample) {
    Unsigned value = 0;
    if constexpr (Shuffled) {
        for (std::size_t j = 0; j < sizeof value; ++j) {
            value |=
                static_cast<Unsigned>(std::to_integer<Unsigned>(layout.Data[sample + j * layout.ByteStep]) << (8 * j));
        }
    } else {
        std::memcpy(&value, layout.Data + sample * sizeof value, sizeof value);
    }
    if constexpr (BigEndian && sizeof value == 2) {
        value = __builtin_bswap16(value);
    } else if constexpr (BigEndian && sizeof value == 4) {
        value = __builtin_bswap32(value);
    } else if constexpr (BigEndian && sizeof value == 8) {
        value = __builtin_bswap64(value);
    }
    return value;
}

// One loop per sample type, byte order, shuffling and floating or not, with nothing decided per sample: the
// compiler vectorises the common cases.
template <typename Unsigned, bool BigEndian, bool Shuffled, bool Floating>
void ConvertRange(const SampleLayout& layout, float* out, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i != end; ++i) {
        const auto raw =
            LoadSample<Unsigned, BigEndian, Shuffled>(layout, layout.FirstSample + i * layout.SampleStride);
        if constexpr (!Floating) {
            out[i] = static_cast<float>(raw);
        } else if constexpr (sizeof(Unsigned) == 4) {
            out[i] = static_cast<float>((static_cast<double>(std::bit_cast<float>(raw)) - layout.Low) * layout.Scale);
        } else if constexpr (sizeof(Unsigned) == 8) {
            out[i] = static_cast<float>((std::bit_cast<double>(raw) - layout.Low) * layout.Scale);
        }
    }
}

using RangeConverter = void (*)(const SampleLayout&, float*, std::size_t, std::size_t);

template <typename Unsigned, bool BigEndian, bool Shuffled> RangeConverter SelectConverter(bool floating) {
    if constexpr (sizeof(Unsigned) >= 4) {
        if (floating) {
            return ConvertRange<Unsigned, BigEndian, Shuffled, true>;
        }
    }
    return ConvertRange<Unsigned, BigEndian, Shuffled, false>;
}

template <typename Unsigned> RangeConverter SelectConverter(bool bigEndian, bool shuffled, bool floating) {
    if (bigEndian) {
        return shuffled ? SelectConverter<Unsigned, true, true>(floating)
                        : SelectConverter<Unsigned, true, false>(floating);
    }
    return shuffled ? SelectConverter<Unsigned, false, true>(floating)
                    : SelectConverter<Unsigned, false, false>(floating);
}

// The conversion loop for the image's samples, chosen once per plane.
RangeConverter SelectConverter(const XisfImageInfo& info, bool shuffled) {
    const bool floating = info.SampleFormat == "Float32" || info.SampleFormat == "Float64";
    switch (info.SampleBytes) {
    case 1:
        return SelectConverter<std::uint8_t>(false, false, false);
    case 2:
        return SelectConverter<std::uint16_t>(info.BigEndian, shuffled, false);
    case 4:
        return SelectConverter<std::uint32_t>(info.BigEndian, shuffled, floating);
    default:
        return SelectConverter<std::uint64_t>(info.BigEndian, shuffled, floating);
    }
}

// One channel of the block as floats, in file order.
FloatBuffer Plane(const ReadOnlyFile& file, const XisfBlock& block, const XisfImageInfo& info, int channel) {
    const auto pixels = static_cast<std::size_t>(info.Width) * static_cast<std::size_t>(info.Height);
    const auto sampleBytes = static_cast<std::size_t>(info.SampleBytes);
    SampleLayout layout;
    layout.FirstSample =
        info.NormalStorage ? static_cast<std::size_t>(channel) : static_cast<std::size_t>(channel) * pixels;
    layout.SampleStride = info.NormalStorage ? static_cast<std::size_t>(info.Channels) : 1;
    layout.Low = info.BoundsLow;
    layout.Scale = info.BoundsLow < info.BoundsHigh ? FullScale / (info.BoundsHigh - info.BoundsLow) : 1.0;
    // The block must hold the last sample of this channel: a decompressed block may be shorter than the image.
    const std::size_t lastSample = layout.FirstSample + (pixels - 1) * layout.SampleStride;
    const std::size_t samplesHeld = static_cast<std::size_t>(block.Size) / sampleBytes;
    if (lastSample >= samplesHeld) {
        throw InvalidDataException("Truncated XISF data");
    }
    const auto convert = SelectConverter(info, block.ShuffledSamples);
    FloatBuffer plane = AllocateFrame(pixels);

    if (!block.FilePosition) {
        layout.Data = block.Bytes.data();
        layout.ByteStep = samplesHeld;
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, pixels, ConversionGrain),
                          [&](const auto& range) { convert(layout, plane.data(), range.begin(), range.end()); });
        return plane;
    }
    // Plain attached samples: each task reads the stretch of the block its pixels lie in and converts it.
    const std::int64_t position = *block.FilePosition;
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, pixels, ConversionGrain),
        [&](const auto& range) {
            const std::size_t firstSample = layout.FirstSample + range.begin() * layout.SampleStride;
            const std::size_t endSample = layout.FirstSample + (range.end() - 1) * layout.SampleStride + 1;
            thread_local XisfBytes stretch;
            stretch.resize((endSample - firstSample) * sampleBytes);
            const auto offset = position + static_cast<std::int64_t>(firstSample * sampleBytes);
            if (file.ReadAt(offset, stretch) < stretch.size()) {
                throw InvalidDataException("Truncated XISF data");
            }
            SampleLayout local = layout;
            local.Data = stretch.data();
            local.FirstSample = 0;
            convert(local, plane.data() + range.begin(), 0, range.size());
        },
        tbb::simple_partitioner());
    return plane;
}

FloatBuffer Luminance(const std::vector<FloatBuffer>& planes) {
    FloatBuffer luminance = AllocateFrame(planes[0].size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, luminance.size(), ConversionGrain), [&](const auto& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
            luminance[i] =
                static_cast<float>(RedWeight * planes[0][i] + GreenWeight * planes[1][i] + BlueWeight * planes[2][i]);
        }
    });
    return luminance;
}

} // namespace

FitsImage XisfReader::Read(const std::filesystem::path& path) {
    const ReadOnlyFile file(path);
    auto info = XisfImageInfo::Read(file);
    const auto block = XisfBlock::Read(file, info);

    FitsImage picture;
    picture.Width = info.Width;
    picture.Height = info.Height;
    if (info.Channels == ColourChannels) {
        for (int channel = 0; channel < ColourChannels; ++channel) {
            picture.Planes.push_back(Plane(file, block, info, channel));
        }
        picture.Data = Luminance(picture.Planes);
    } else if (info.IsBayer) {
        picture.Raw = Plane(file, block, info, 0);
        picture.RawWidth = info.Width;
        picture.Data = FitsReader::Bin2x2(picture.Raw, info.Width, info.Height);
        picture.Width = info.Width / 2;
        picture.Height = info.Height / 2;
    } else {
        picture.Data = Plane(file, block, info, 0);
    }
    picture.Header = std::move(info.Header);
    return picture;
}

FitsImage XisfReader::ReadHeaderOnly(const std::filesystem::path& path) {
    const ReadOnlyFile file(path);
    auto info = XisfImageInfo::Read(file);
    FitsImage picture;
    picture.Width = info.IsBayer ? info.Width / 2 : info.Width;
    picture.Height = info.IsBayer ? info.Height / 2 : info.Height;
    picture.Header = std::move(info.Header);
    return picture;
}

std::int64_t XisfReader::PeekPixelCount(const std::filesystem::path& path) noexcept {
    try {
        const auto picture = ReadHeaderOnly(path);
        return std::int64_t{picture.Width} * std::int64_t{picture.Height};
    } catch (const std::exception&) {
        // A peek only plans work: a file that cannot be read counts no pixels, and the read proper reports why.
        return 0;
    }
}

} // namespace halvorn
