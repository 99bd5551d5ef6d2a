#include "pictures/XisfReader.h"

#include "pictures/FitsReader.h"
#include "pictures/ReadOnlyFile.h"
#include "pictures/ReaderErrors.h"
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

// Luminance weights of linear sRGB (Rec. 709) primaries.
constexpr double RedWeight = 0.2126;
constexpr double GreenWeight = 0.7152;
constexpr double BlueWeight = 0.0722;

template <typename Unsigned> Unsigned LoadSample(const std::byte* place, bool bigEndian) {
    Unsigned value;
    std::memcpy(&value, place, sizeof value);
    if (bigEndian) {
        if constexpr (sizeof value == 2) {
            value = __builtin_bswap16(value);
        } else if constexpr (sizeof value == 4) {
            value = __builtin_bswap32(value);
        } else if constexpr (sizeof value == 8) {
            value = __builtin_bswap64(value);
        }
    }
    return value;
}

// One channel of the block as floats, in file order. The block has been checked to hold every sample read here.
template <typename Unsigned>
void ConvertPlane(const XisfBytes& bytes, const XisfImageInfo& info, int channel, FloatBuffer& plane) {
    const std::size_t pixels = plane.size();
    const auto stride = static_cast<std::size_t>(info.NormalStorage ? info.Channels : 1) * sizeof(Unsigned);
    const std::size_t start = info.NormalStorage ? static_cast<std::size_t>(channel) * sizeof(Unsigned)
                                                 : static_cast<std::size_t>(channel) * pixels * sizeof(Unsigned);
    const bool floating = info.SampleFormat == "Float32" || info.SampleFormat == "Float64";
    const double low = info.BoundsLow;
    const double scale = info.BoundsLow < info.BoundsHigh ? FullScale / (info.BoundsHigh - info.BoundsLow) : 1.0;
    const bool bigEndian = info.BigEndian;
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, pixels, 1 << 16), [&](const auto& range) {
        const std::byte* in = bytes.data() + start;
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
            const auto raw = LoadSample<Unsigned>(in + i * stride, bigEndian);
            if (!floating) {
                plane[i] = static_cast<float>(raw);
            } else if constexpr (sizeof(Unsigned) == 4) {
                plane[i] = static_cast<float>((static_cast<double>(std::bit_cast<float>(raw)) - low) * scale);
            } else if constexpr (sizeof(Unsigned) == 8) {
                plane[i] = static_cast<float>((std::bit_cast<double>(raw) - low) * scale);
            }
        }
    });
}

FloatBuffer Plane(const XisfBytes& bytes, const XisfImageInfo& info, int channel) {
    const auto pixels = static_cast<std::size_t>(info.Width) * static_cast<std::size_t>(info.Height);
    const auto sampleBytes = static_cast<std::size_t>(info.SampleBytes);
    const auto channels = static_cast<std::size_t>(info.Channels);
    // The block must reach the last sample of this channel: a decompressed block may be shorter than the image.
    const std::size_t needed = info.NormalStorage ? ((pixels - 1) * channels + static_cast<std::size_t>(channel) + 1)
                                                  : (static_cast<std::size_t>(channel) + 1) * pixels;
    if (needed * sampleBytes > bytes.size()) {
        throw InvalidDataException("Truncated XISF data");
    }
    FloatBuffer plane(pixels);
    switch (info.SampleBytes) {
    case 1:
        ConvertPlane<std::uint8_t>(bytes, info, channel, plane);
        break;
    case 2:
        ConvertPlane<std::uint16_t>(bytes, info, channel, plane);
        break;
    case 4:
        ConvertPlane<std::uint32_t>(bytes, info, channel, plane);
        break;
    default:
        ConvertPlane<std::uint64_t>(bytes, info, channel, plane);
        break;
    }
    return plane;
}

FloatBuffer Luminance(const std::vector<FloatBuffer>& planes) {
    FloatBuffer luminance(planes[0].size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, luminance.size(), 1 << 16), [&](const auto& range) {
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
    const auto bytes = XisfBlock::Read(file, info);

    FitsImage picture;
    picture.Width = info.Width;
    picture.Height = info.Height;
    if (info.Channels == ColourChannels) {
        for (int channel = 0; channel < ColourChannels; ++channel) {
            picture.Planes.push_back(Plane(bytes, info, channel));
        }
        picture.Data = Luminance(picture.Planes);
    } else if (info.IsBayer) {
        picture.Raw = Plane(bytes, info, 0);
        picture.RawWidth = info.Width;
        picture.Data = FitsReader::Bin2x2(picture.Raw, info.Width, info.Height);
        picture.Width = info.Width / 2;
        picture.Height = info.Height / 2;
    } else {
        picture.Data = Plane(bytes, info, 0);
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
