/*
 * Writes uncompressed TIFF files front to back: an 8-byte header, the pixels, the directory, then
 * any 3-value arrays. The data size is worked out and checked first, since the header already has
 * to name the directory's offset behind the pixels. Write sends 16-bit words out as they lie,
 * while WriteFloat turns, interleaves and scales its planes row by row. The offsets in the
 * directories are fixed sums of the sizes before them, so the order of the appends must match
 * them.
 */
#include "edit/TiffWriter.h"

#include "pictures/BufferedFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace halvorn {

namespace {

constexpr std::size_t BufferBytes = 1 << 20;
// The 4097 bytes left over hold the header, the directory and the arrays, at most 8 + 138 + 12 =
// 158 bytes, so offsets added to the data size cannot wrap in 32 bits.
constexpr std::uint64_t LargestData = 4'294'963'199; // 4 GiB less 4097 bytes
constexpr std::uint32_t HeaderBytes = 8;

// The field type codes of TIFF: SHORT is 2 bytes, LONG is 4.
enum class FieldType : std::uint16_t { Short = 3, Long = 4 };

// Unscoped, so that a name converts to an entry's 16-bit Tag without a cast. TIFF wants a
// directory's entries in ascending tag order, which is the order here and in both entry tables.
enum Tag : std::uint16_t {
    ImageWidth = 256,
    ImageLength = 257,
    BitsPerSample = 258,
    Compression = 259,
    PhotometricInterpretation = 262,
    StripOffsets = 273,
    SamplesPerPixel = 277,
    RowsPerStrip = 278,
    StripByteCounts = 279,
    PlanarConfiguration = 284,
    SampleFormat = 339,
};

constexpr std::uint16_t NoCompression = 1;
constexpr std::uint16_t BlackIsZero = 1;
constexpr std::uint16_t Rgb = 2;
constexpr std::uint16_t Interleaved = 1;
constexpr std::uint16_t IeeeFloat = 3;

// One directory entry: a single value sits in the value field (a SHORT in its first two bytes), a 3-value array
// elsewhere with its offset here.
struct Entry {
    std::uint16_t Tag;
    FieldType Type;
    std::uint32_t Count;
    // The value itself, or a file offset when the values need more than 4 bytes: three SHORTs take
    // 6.
    std::uint32_t Value;
};

template <typename T> void PutLittle(std::byte* to, T value) {
    static_assert(std::endian::native == std::endian::little, "the writers lay out little-endian files in place");
    // A copy rather than a cast pointer, because fields may sit at unaligned places: an entry's
    // 4-byte count starts 6 bytes into the directory.
    std::memcpy(to, &value, sizeof value);
}

void AppendHeader(BufferedFile& file, std::uint32_t directoryOffset) {
    // "II" marks little-endian byte order; 42 is TIFF's fixed number and the last four bytes lead
    // to the directory.
    std::array<std::byte, HeaderBytes> header{std::byte{'I'}, std::byte{'I'}};
    PutLittle<std::uint16_t>(header.data() + 2, 42);
    PutLittle<std::uint32_t>(header.data() + 4, directoryOffset);
    file.Append(header.data(), header.size());
}

void AppendDirectory(BufferedFile& file, std::span<const Entry> entries) {
    // A 2-byte entry count, 12 bytes per entry and the 4-byte offset of the next directory: 10
    // entries take 126 bytes, 11 take 138. The callers' array offsets rest on these sizes.
    std::vector<std::byte> bytes(2 + entries.size() * 12 + 4);
    PutLittle<std::uint16_t>(bytes.data(), static_cast<std::uint16_t>(entries.size()));
    std::byte* at = bytes.data() + 2;
    for (const Entry& entry : entries) {
        PutLittle<std::uint16_t>(at, entry.Tag);
        PutLittle<std::uint16_t>(at + 2, static_cast<std::uint16_t>(entry.Type));
        PutLittle<std::uint32_t>(at + 4, entry.Count);
        PutLittle<std::uint32_t>(at + 8, entry.Value); // a SHORT's value is its low two bytes, the rest 0
        at += 12;
    }
    PutLittle<std::uint32_t>(at, 0); // no next directory
    file.Append(bytes.data(), bytes.size());
}

void AppendThreeShorts(BufferedFile& file, std::uint16_t value) {
    std::array<std::byte, 6> bytes{};
    for (int i = 0; i < 3; ++i) {
        PutLittle<std::uint16_t>(bytes.data() + 2 * i, value);
    }
    file.Append(bytes.data(), bytes.size());
}

// The data size in bytes, refused before anything is created when 32-bit offsets cannot reach past it.
std::uint32_t DataBytes(int width, int height, int samples, int bytesPerSample) {
    if (width < 1 || height < 1) {
        throw std::invalid_argument("A TIFF picture needs at least one pixel.");
    }
    // The factors are widened before they are multiplied, since an int product would overflow for
    // large pictures. For example, 30000 x 30000 pixels of three 2-byte samples make 5,400,000,000
    // bytes, which is refused.
    const std::uint64_t bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
                                static_cast<std::uint64_t>(samples) * static_cast<std::uint64_t>(bytesPerSample);
    if (bytes > LargestData) {
        throw TiffTooBigException();
    }
    return static_cast<std::uint32_t>(bytes);
}

} // namespace

void TiffWriter::Write(const std::filesystem::path& path, const StretchedImage& image) {
    const int channels = image.Channels;
    if (channels != 1 && channels != 3) {
        throw std::invalid_argument("A 16-bit TIFF picture has one or three channels.");
    }
    // This and the pixel count are checked before the file is opened, so a refused picture leaves
    // an existing file at the path untouched.
    const std::uint32_t dataBytes = DataBytes(image.Width, image.Height, channels, 2);
    if (image.Pixels.size() * 2 != dataBytes) {
        throw std::invalid_argument("The picture's pixels do not match its size.");
    }
    // Even, as TIFF asks of a directory's offset, because the data is made of 2-byte words.
    const std::uint32_t directoryOffset = HeaderBytes + dataBytes;
    // Just past the 10-entry directory of 2 + 10 * 12 + 4 = 126 bytes. It is used only for three
    // channels; with one, the 16 sits in the entry itself.
    const std::uint32_t arrayOffset = directoryOffset + 126;
    const std::array<Entry, 10> entries{{
        {ImageWidth, FieldType::Long, 1, static_cast<std::uint32_t>(image.Width)},
        {ImageLength, FieldType::Long, 1, static_cast<std::uint32_t>(image.Height)},
        {BitsPerSample, FieldType::Short, static_cast<std::uint32_t>(channels), channels == 1 ? 16u : arrayOffset},
        {Compression, FieldType::Short, 1, NoCompression},
        {PhotometricInterpretation, FieldType::Short, 1, channels == 1 ? BlackIsZero : Rgb},
        {StripOffsets, FieldType::Long, 1, HeaderBytes},
        {SamplesPerPixel, FieldType::Short, 1, static_cast<std::uint32_t>(channels)},
        {RowsPerStrip, FieldType::Long, 1, static_cast<std::uint32_t>(image.Height)},
        {StripByteCounts, FieldType::Long, 1, dataBytes},
        {PlanarConfiguration, FieldType::Short, 1, Interleaved},
    }};

    BufferedFile file(path, BufferBytes);
    AppendHeader(file, directoryOffset);
    // Words are little-endian in memory already, so the pixels go out as they lie, in one write.
    file.AppendInPlace(image.Pixels.data(), dataBytes);
    AppendDirectory(file, entries);
    // Must directly follow the directory, where arrayOffset points.
    if (channels == 3) {
        AppendThreeShorts(file, 16);
    }
    file.Close();
}

double TiffWriter::WriteFloat(const std::filesystem::path& path, std::span<const std::vector<float>> planes, int width,
                              int height) {
    // Two planes, or four and more, give a grey file of the first plane.
    const int samples = planes.size() == 3 ? 3 : 1;
    if (planes.empty()) {
        throw std::invalid_argument("A float TIFF picture needs a plane.");
    }
    const std::uint32_t dataBytes = DataBytes(width, height, samples, 4);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (int p = 0; p < samples; ++p) {
        // A plane may be longer than the picture; the surplus is not read.
        if (planes[p].size() < pixels) {
            throw std::invalid_argument("A plane is smaller than the picture.");
        }
    }

    // One peak is taken over all the planes written, so scaling keeps the ratios between the
    // colours. It starts at 0, so negative samples never raise it; they are written with their
    // sign. The finite test matters, as one infinity would otherwise make the factor 0.
    float peak = 0;
    for (int p = 0; p < samples; ++p) {
        for (std::size_t i = 0; i < pixels; ++i) {
            if (std::isfinite(planes[p][i])) {
                peak = std::max(peak, planes[p][i]);
            }
        }
    }
    const bool rescale = peak > 1;
    // With a peak of 4 the factor is 0.25: a sample of 2 is written as 0.5 and the call returns 4,
    // by which a reader multiplies to get the old values back.
    const float factor = rescale ? 1.0f / peak : 1.0f;

    BufferedFile file(path, BufferBytes);
    AppendHeader(file, HeaderBytes + dataBytes);
    std::vector<float> row(static_cast<std::size_t>(width) * samples);
    for (int t = 0; t < height; ++t) {
        // The first row written is the last one stored: with a height of 3 and a width of 4, t = 0
        // starts at index 8 and t = 2 at index 0.
        const std::size_t stored = static_cast<std::size_t>(height - 1 - t) * width;
        for (int x = 0; x < width; ++x) {
            for (int p = 0; p < samples; ++p) {
                const float v = planes[p][stored + x];
                row[static_cast<std::size_t>(x) * samples + p] = !std::isfinite(v) ? 0.0f : rescale ? v * factor : v;
            }
        }
        file.Append(row.data(), row.size() * sizeof(float));
    }
    WriteDirectory(file, HeaderBytes + dataBytes, width, height, samples, 32, IeeeFloat, dataBytes);
    file.Close();
    return rescale ? peak : 1.0;
}

// directoryOffset must be the file's current position, because the array offsets are counted from
// it and nothing here checks it.
void TiffWriter::WriteDirectory(BufferedFile& file, std::uint32_t directoryOffset, int width, int height,
                                int samplesPerPixel, int bitsPerSample, int sampleFormat, std::uint32_t dataBytes) {
    const bool three = samplesPerPixel == 3;
    // 138 is the size of the 11-entry directory, 2 + 11 * 12 + 4. The bits array of 6 bytes comes
    // first and the format array directly after it.
    const std::uint32_t bitsOffset = directoryOffset + 138;
    const std::uint32_t formatOffset = bitsOffset + 6;
    const auto samples = static_cast<std::uint32_t>(samplesPerPixel);
    const std::array<Entry, 11> entries{{
        {ImageWidth, FieldType::Long, 1, static_cast<std::uint32_t>(width)},
        {ImageLength, FieldType::Long, 1, static_cast<std::uint32_t>(height)},
        {BitsPerSample, FieldType::Short, samples, three ? bitsOffset : static_cast<std::uint32_t>(bitsPerSample)},
        {Compression, FieldType::Short, 1, NoCompression},
        {PhotometricInterpretation, FieldType::Short, 1, three ? Rgb : BlackIsZero},
        {StripOffsets, FieldType::Long, 1, HeaderBytes},
        {SamplesPerPixel, FieldType::Short, 1, samples},
        {RowsPerStrip, FieldType::Long, 1, static_cast<std::uint32_t>(height)},
        {StripByteCounts, FieldType::Long, 1, dataBytes},
        {PlanarConfiguration, FieldType::Short, 1, Interleaved},
        {SampleFormat, FieldType::Short, samples, three ? formatOffset : static_cast<std::uint32_t>(sampleFormat)},
    }};
    AppendDirectory(file, entries);
    // Same order as bitsOffset and formatOffset; swapped, readers would take the format code for
    // the bit depth.
    if (three) {
        AppendThreeShorts(file, static_cast<std::uint16_t>(bitsPerSample));
        AppendThreeShorts(file, static_cast<std::uint16_t>(sampleFormat));
    }
}

} // namespace halvorn
