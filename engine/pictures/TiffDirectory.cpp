/*
 * Turns the first directory of a classic TIFF or BigTIFF file into the facts a decoder needs, and
 * those facts into a FITS-style header. Read checks the byte order and magic, loads the whole
 * entry table, and collects values tag by tag in whatever order they come. It then settles on the
 * strip or the tile lists and refuses sample formats, compressions and sizes that are not
 * supported. HeaderOf works later from the stored facts alone, without the file, and lets them
 * override what the description text claims.
 */
#include "pictures/TiffDirectory.h"

#include "common/AsciiCase.h"

#include "common/ReaderErrors.h"
#include "pictures/ReadOnlyFile.h"
#include "pictures/SampleWhiteLevel.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>

namespace halvorn {

namespace {

// The reader brings integer samples of every width onto 0 to 65535.
constexpr const char* IntegerFullScale = "65535";
// Held as 64 bits so that it compares directly with the 64-bit directory facts it limits.
constexpr int64_t MaxInt32 = std::numeric_limits<int32_t>::max();
constexpr int ClassicMagic = 42;
constexpr int BigTiffMagic = 43;
// An entry is a 2-byte tag, a 2-byte type, a count and a value field: 2 + 2 + 4 + 4 = 12 bytes
// here, and 2 + 2 + 8 + 8 = 20 in BigTIFF.
constexpr int ClassicEntryBytes = 12;
constexpr int BigTiffEntryBytes = 20;

// A tag number from a file may match none of these names. The fixed underlying type keeps the cast
// valid, and the switch in Read then passes over the entry.
enum class Tag : uint16_t {
    ImageWidth = 256,
    ImageLength = 257,
    BitsPerSample = 258,
    Compression = 259,
    Photometric = 262,
    ImageDescription = 270,
    StripOffsets = 273,
    SamplesPerPixel = 277,
    RowsPerStrip = 278,
    StripByteCounts = 279,
    PlanarConfiguration = 284,
    Software = 305,
    Predictor = 317,
    TileWidth = 322,
    TileLength = 323,
    TileOffsets = 324,
    TileByteCounts = 325,
    SampleFormat = 339,
};

[[noreturn]] void FailEndOfFile() {
    throw InvalidDataException("The TIFF file ends too early.");
}

// Positional reads in the file's byte order; every read is checked against the file's length first.
class TiffBytes {
public:
    TiffBytes(const ReadOnlyFile& file, bool bigEndian) : m_file(file), m_bigEndian(bigEndian) {}

    // Comparing count with size - offset, rather than offset + count with size, keeps huge 64-bit
    // values from wrapping past the check. The buffer is allocated after it, so its length never
    // exceeds the file's.
    std::vector<uint8_t> Read(uint64_t offset, uint64_t count) const {
        const auto size = static_cast<uint64_t>(m_file.Size());
        if (offset > size || count > size - offset) {
            FailEndOfFile();
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(count));
        if (m_file.ReadAt(static_cast<int64_t>(offset), std::as_writable_bytes(std::span(bytes))) != bytes.size()) {
            FailEndOfFile();
        }
        return bytes;
    }

    // Gathers the bytes from the most significant down, whatever the host's order. The
    // little-endian pair 2A 00 is taken as 00, then 2A, which gives 42. It checks no bounds: the
    // caller must supply `size` readable bytes, at most 8.
    uint64_t Unsigned(const uint8_t* bytes, int size) const {
        uint64_t value = 0;
        for (int i = 0; i < size; ++i) {
            const int at = m_bigEndian ? i : size - 1 - i;
            value = (value << 8) | bytes[at];
        }
        return value;
    }

private:
    // A reference, not a copy: the file must outlive this reader.
    const ReadOnlyFile& m_file;
    bool m_bigEndian;
};

// Bytes per element of a TIFF field type. Types not listed count as one byte, so the result is
// never zero and Read can divide by it.
int ElementSize(uint16_t type) {
    switch (type) {
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
        return 4;
    case 5:
    case 10:
    case 12:
    case 16:
    case 17:
    case 18:
        return 8;
    default:
        return 1;
    }
}

// A plain cast would turn values above the signed maximum negative. Clamped, an absurd width stays
// large and meets the "too large" refusal in Read.
int64_t Saturate(uint64_t value) {
    return value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                              : static_cast<int64_t>(value);
}

// Drops the zero bytes that end TIFF text but keeps zeros inside it. Bytes from 0x80 up become two
// UTF-8 bytes: 0xE9 gives 0xC3 0xA9.
std::string Latin1ToUtf8(std::span<const uint8_t> bytes) {
    size_t length = bytes.size();
    while (length > 0 && bytes[length - 1] == 0) {
        --length;
    }
    std::string text;
    text.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = bytes[i];
        if (byte < 0x80) {
            text += static_cast<char>(byte);
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

// The result is a view into the argument's characters, so it must not outlive them. Text of blanks
// alone gives an empty view.
std::string_view Trim(std::string_view text) {
    constexpr std::string_view blanks = " \t";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Lower case passes because HeaderOf raises keys to upper case before storing them. An inner blank
// fails, which keeps ordinary prose containing an equals sign out of the header.
bool IsKeywordText(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// The value of a "KEY = value" description line. A quoted value is the text between its quotes, a doubled quote
// standing for one, so that a comment after the closing quote is not taken into the value; any other value ends
// before " /".
std::string DescriptionValue(std::string_view text) {
    const std::string_view value = Trim(text);
    // For example, 'a''b' / note gives a'b. If the closing quote is missing, the value runs to the
    // end of the line.
    if (value.starts_with('\'')) {
        std::string quoted;
        for (size_t at = 1; at < value.size(); ++at) {
            if (value[at] == '\'') {
                if (at + 1 < value.size() && value[at + 1] == '\'') {
                    quoted += '\'';
                    // Steps over the second quote of the pair, which would otherwise be taken as
                    // the closing one.
                    ++at;
                    continue;
                }
                break;
            }
            quoted += value[at];
        }
        return std::string(Trim(quoted));
    }
    // The blank before the slash is required, so m/s stays whole while 12.5 / seconds gives 12.5.
    // Without a comment, find returns npos and substr keeps the whole text.
    std::string_view cut = value.substr(0, value.find(" /"));
    cut = Trim(cut);
    if (cut.starts_with('\'') || cut.ends_with('\'')) {
        const auto first = cut.find_first_not_of('\'');
        cut = first == std::string_view::npos ? std::string_view()
                                              : cut.substr(first, cut.find_last_not_of('\'') - first + 1);
    }
    return std::string(Trim(cut));
}

// Keeps strip and tile lists apart until the last entry is read, since the choice between them
// depends on tags that may come in any order. The optionals tell an absent tag from an empty list.
struct RawDirectory {
    TiffDirectory Facts;
    std::optional<std::vector<uint64_t>> StripOffsets, StripByteCounts, TileOffsets, TileByteCounts;
};

} // namespace

std::string TiffDirectory::ToString() const {
    return fmt::format("TiffDirectory(Width={} Height={} SamplesPerPixel={} BitsPerSample={} SampleFormat={} "
                       "Compression={} Predictor={} PlanarConfiguration={} Photometric={} TileWidth={} "
                       "TileLength={} RowsPerStrip={} StripOffsets=[{}] StripByteCounts=[{}] Description={} "
                       "Software={} BigEndian={})",
                       Width, Height, SamplesPerPixel, BitsPerSample, SampleFormat, Compression, Predictor,
                       PlanarConfiguration, Photometric, TileWidth, TileLength, RowsPerStrip,
                       fmt::join(StripOffsets, ", "), fmt::join(StripByteCounts, ", "), Description, Software,
                       BigEndian);
}

// Reads one directory, the one the file head points to; the link to a next directory is not
// followed. Damaged structure is reported as invalid data, and a well-formed but unsupported
// picture as not supported.
TiffDirectory TiffDirectory::Read(const ReadOnlyFile& file) {
    std::vector<uint8_t> head(8);
    if (file.ReadAt(0, std::as_writable_bytes(std::span(head))) != head.size()) {
        FailEndOfFile();
    }
    const bool little = head[0] == 'I' && head[1] == 'I';
    const bool big = head[0] == 'M' && head[1] == 'M';
    if (!little && !big) {
        throw InvalidDataException("This is not a TIFF file.");
    }
    const TiffBytes bytes(file, big);
    const auto magic = bytes.Unsigned(&head[2], 2);
    if (magic != ClassicMagic && magic != BigTiffMagic) {
        throw InvalidDataException("This is not a TIFF file.");
    }
    const bool bigTiff = magic == BigTiffMagic;
    const int offsetSize = bigTiff ? 8 : 4;
    const int countSize = bigTiff ? 8 : 2;
    const int entryBytes = bigTiff ? BigTiffEntryBytes : ClassicEntryBytes;

    // Classic files hold the directory offset in bytes 4 to 7, already read; BigTIFF holds it in
    // bytes 8 to 15.
    const uint64_t directoryOffset = bigTiff ? bytes.Unsigned(bytes.Read(8, 8).data(), 8) : bytes.Unsigned(&head[4], 4);
    const uint64_t entries = bytes.Unsigned(bytes.Read(directoryOffset, countSize).data(), countSize);
    // Bounds the count before it is multiplied, so that a damaged 64-bit count cannot overflow the
    // table size. A file of 1200 bytes can hold at most 100 classic entries.
    if (entries > static_cast<uint64_t>(file.Size()) / entryBytes) {
        FailEndOfFile();
    }
    const auto table = bytes.Read(directoryOffset + countSize, entries * entryBytes);

    RawDirectory raw;
    raw.Facts.BigEndian = big;
    auto& facts = raw.Facts;
    for (uint64_t entry = 0; entry < entries; ++entry) {
        const uint8_t* field = table.data() + entry * entryBytes;
        const auto tag = static_cast<Tag>(bytes.Unsigned(field, 2));
        const auto type = static_cast<uint16_t>(bytes.Unsigned(field + 2, 2));
        const uint64_t count = bytes.Unsigned(field + 4, offsetSize);
        const uint8_t* valueField = field + 4 + offsetSize;
        const int elementSize = ElementSize(type);

        // The values of this entry, from the value field itself when they fit, else from the offset it holds.
        const auto values = [&]() -> std::vector<uint8_t> {
            // Dividing the file size avoids overflow in the product below, and refuses a count the
            // file could not hold before memory is set aside for it.
            if (count > static_cast<uint64_t>(file.Size()) / static_cast<uint64_t>(elementSize)) {
                FailEndOfFile();
            }
            const uint64_t total = count * static_cast<uint64_t>(elementSize);
            // In a classic file two 16-bit values fill the 4-byte field and are stored in place;
            // three need 6 bytes, so the field holds their offset. Values in place start at the
            // field's first byte in either byte order.
            if (total <= static_cast<uint64_t>(offsetSize)) {
                return std::vector<uint8_t>(valueField, valueField + total);
            }
            return bytes.Read(bytes.Unsigned(valueField, offsetSize), total);
        };
        // Widens elements of 1, 2, 4 or 8 bytes to 64 bits, so offset lists look the same
        // whichever type the file chose.
        const auto numbers = [&] {
            const auto data = values();
            std::vector<uint64_t> list(static_cast<size_t>(count));
            for (size_t i = 0; i < list.size(); ++i) {
                list[i] = bytes.Unsigned(data.data() + i * static_cast<size_t>(elementSize), elementSize);
            }
            return list;
        };
        // An entry with no values leaves the target as it was. Of several values the first is
        // taken: bits per sample of 16, 16, 16 gives 16.
        const auto first = [&](int64_t& target) {
            if (count > 0) {
                target = Saturate(bytes.Unsigned(values().data(), elementSize));
            }
        };

        switch (tag) {
        case Tag::ImageWidth:
            first(facts.Width);
            break;
        case Tag::ImageLength:
            first(facts.Height);
            break;
        case Tag::BitsPerSample:
            first(facts.BitsPerSample);
            break;
        case Tag::Compression:
            first(facts.Compression);
            break;
        case Tag::Photometric:
            first(facts.Photometric);
            break;
        case Tag::ImageDescription:
            facts.Description = Latin1ToUtf8(values());
            break;
        case Tag::StripOffsets:
            raw.StripOffsets = numbers();
            break;
        case Tag::SamplesPerPixel:
            first(facts.SamplesPerPixel);
            break;
        case Tag::RowsPerStrip:
            first(facts.RowsPerStrip);
            // 4294967295, TIFF's way of saying that one strip holds the whole image, becomes
            // 2147483647, which is still no less than any height accepted below.
            facts.RowsPerStrip = std::min(facts.RowsPerStrip, MaxInt32);
            break;
        case Tag::StripByteCounts:
            raw.StripByteCounts = numbers();
            break;
        case Tag::PlanarConfiguration:
            first(facts.PlanarConfiguration);
            break;
        case Tag::Software:
            facts.Software = Latin1ToUtf8(values());
            break;
        case Tag::Predictor:
            first(facts.Predictor);
            break;
        case Tag::TileWidth:
            first(facts.TileWidth);
            break;
        case Tag::TileLength:
            first(facts.TileLength);
            break;
        case Tag::TileOffsets:
            raw.TileOffsets = numbers();
            break;
        case Tag::TileByteCounts:
            raw.TileByteCounts = numbers();
            break;
        case Tag::SampleFormat:
            first(facts.SampleFormat);
            break;
        }
    }
    // A tiled image lists its chunks in the tile tags; a file that has only one kind of list uses that one.
    const bool tiled = facts.TileWidth > 0 && facts.TileLength > 0;
    const bool useTiles = raw.TileOffsets && (tiled || !raw.StripOffsets);
    // From here on the strip fields hold the tile lists of a tiled image. A missing list becomes
    // an empty one, which the next check refuses.
    facts.StripOffsets = std::move(useTiles ? raw.TileOffsets : raw.StripOffsets).value_or(std::vector<uint64_t>{});
    facts.StripByteCounts =
        std::move(useTiles ? raw.TileByteCounts : raw.StripByteCounts).value_or(std::vector<uint64_t>{});

    // Offsets and byte counts must pair up one to one, as the two lists describe the same chunks
    // by index.
    if (facts.Width < 1 || facts.Height < 1 || facts.SamplesPerPixel < 1 || facts.StripOffsets.empty() ||
        facts.StripOffsets.size() != facts.StripByteCounts.size()) {
        throw InvalidDataException("The TIFF file has no image Veldrin can read.");
    }
    // 0 and 1 are the two grey scales, white or black at zero, and 2 is RGB.
    if (facts.Photometric > 2) {
        throw NotSupportedException("Only grey and RGB TIFF files can be read (not palette, CMYK or YCbCr).");
    }
    // Formats 1 and 2 are unsigned and signed integers, 3 is floating point. So 16-bit floats and
    // 64-bit integers are refused.
    const bool integer = (facts.SampleFormat == 1 || facts.SampleFormat == 2) &&
                         (facts.BitsPerSample == 8 || facts.BitsPerSample == 16 || facts.BitsPerSample == 32);
    const bool floating = facts.SampleFormat == 3 && (facts.BitsPerSample == 32 || facts.BitsPerSample == 64);
    if (!integer && !floating) {
        throw NotSupportedException(fmt::format("TIFF samples of {} bits (format {}) cannot be read.",
                                                facts.BitsPerSample, facts.SampleFormat));
    }
    const int64_t compression = facts.Compression;
    // These are the codes TiffCodecs names. Its Decompress copies bytes unchanged for a code it
    // does not know, so an unknown compression has to be stopped here; a new codec needs adding in
    // both places.
    if (compression != 1 && compression != 5 && compression != 8 && compression != 32946 && compression != 32773) {
        throw NotSupportedException(
            fmt::format("TIFF compression {} cannot be read; save it uncompressed, LZW or ZIP.", compression));
    }
    if (facts.Width > MaxInt32 || facts.Height > MaxInt32) {
        throw NotSupportedException("Frame too large");
    }
    return facts;
}

// Takes keywords from the description first and writes the structural ones afterwards, so that a
// stale NAXIS1 or BITPIX in the text cannot contradict the directory.
FitsHeader TiffDirectory::HeaderOf() const {
    FitsHeader header = MakeCaseInsensitiveHeader();
    std::string_view text = Description;
    while (!text.empty()) {
        // A CR LF pair yields an empty line between its two characters, which is skipped for
        // having no equals sign.
        const auto end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const auto equals = line.find('=');
        // FITS keywords have at most 8 characters, so the equals sign may stand at index 8 at the
        // latest, as in DATE-OBS=.
        if (equals == std::string_view::npos || equals < 1 || equals > 8) {
            continue;
        }
        const std::string_view key = Trim(line.substr(0, equals));
        if (!IsKeywordText(key)) {
            continue;
        }
        // When a key appears twice in the description, the later line wins.
        header.insert_or_assign(ToAsciiUpper(key), DescriptionValue(line.substr(equals + 1)));
    }
    const bool colour = IsColour();
    header.insert_or_assign("NAXIS", colour ? "3" : "2");
    header.insert_or_assign("NAXIS1", std::to_string(Width));
    header.insert_or_assign("NAXIS2", std::to_string(Height));
    if (colour) {
        header.insert_or_assign("NAXIS3", "3");
    }
    // FITS marks floating-point samples with a negative BITPIX.
    header.insert_or_assign("BITPIX",
                            IsFloat() ? (BitsPerSample == 64 ? "-64" : "-32") : std::to_string(BitsPerSample));
    header.insert_or_assign("ROWORDER", "BOTTOM-UP");
    // Integer samples of every width are delivered on one scale, whose top BITPIX does not tell.
    if (IsFloat()) {
        // SampleWhiteLevel::Of prefers a stated level to BITPIX, so one left over from the
        // description would be believed. Without it, a negative BITPIX yields no level.
        header.erase(SampleWhiteLevel::Keyword);
    } else {
        // For 8-bit samples BITPIX alone would give 255, although they are delivered on a scale up
        // to 65535.
        header.insert_or_assign(SampleWhiteLevel::Keyword, IntegerFullScale);
    }
    // A SWCREATE from the description takes precedence over the Software tag.
    if (!Software.empty() && !header.contains("SWCREATE")) {
        header.insert_or_assign("SWCREATE", Software);
    }
    return header;
}

} // namespace halvorn
