/*
 * Checks TiffReader and TiffCodecs::DecodeLzw from two directions. An embedded Python script
 * writes real TIFF files with the floats expected from them, and the first test compares the two
 * bit for bit through a JSON manifest. The other reader tests assemble small files in memory:
 * GreyEntries gives a valid directory, With and Without bend single fields, Samples16,
 * StoredDeflate and LzwCodes make the chunk bytes, and TiffFile lays all of it out as one file.
 * The fixture saves those bytes in a temporary folder, because the reader is given paths, and the
 * tests check the pixels, the exact error text or the exception type.
 */
#include "pictures/TiffReader.h"

#include "common/ReaderErrors.h"
#include "pictures/TiffCodecs.h"
#include "support/FitsFixture.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <cstring>
#include <map>

namespace halvorn {
namespace {

using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using namespace halvorn::testing;

// Writes TIFF files with tifffile (and recompresses some with libtiff's tiffcp, for the codecs tifffile cannot
// write without imagecodecs), and beside each the floats the reader must give: the samples on the 0-65535 scale,
// rows turned over, unit-range floating point scaled, and for colour the luminance then the three planes.
constexpr const char* WriteTiffCases = R"PY(
import json, os, subprocess, sys
import numpy as np
import tifffile

folder = sys.argv[1]
rng = np.random.default_rng(1234)
manifest = []


def field(dtype, shape):
    dtype = np.dtype(dtype)
    count = int(np.prod(shape))
    if dtype.kind == 'f':
        values = rng.random(count)
    else:
        info = np.iinfo(dtype)
        values = rng.integers(info.min, info.max, count, endpoint=True, dtype=np.int64)
        values[: count // 3] = np.linspace(info.min, info.max, count // 3).astype(np.int64)
        values[0], values[1] = info.min, info.max
    return values.reshape(shape).astype(dtype)


def expected_plane(plane):
    kind = plane.dtype
    if kind.kind == 'f':
        return plane.astype(np.float32)
    value = plane.astype(np.float64)
    if kind.kind == 'i':
        value = value - float(np.iinfo(kind).min)
    scale = {1: 257.0, 2: 1.0, 4: 1.0 / 65537.0}[kind.itemsize]
    return (value * scale).astype(np.float32)


def add(name, array, colour=False, tiffcp=None, header=None, **options):
    path = os.path.join(folder, name + '.tif')
    source = path if tiffcp is None else path + '.source.tif'
    data = np.moveaxis(array, -1, 0) if options.get('planarconfig') == 'separate' else array
    options.setdefault('metadata', None)
    tifffile.imwrite(source, data, **options)
    if tiffcp is not None:
        subprocess.run(['tiffcp'] + tiffcp + [source, path], check=True)
        os.remove(source)
    planes = [array] if array.ndim == 2 else [array[..., k] for k in range(3 if colour else 1)]
    planes = [np.flipud(expected_plane(p)) for p in planes]
    if array.dtype.kind == 'f':
        largest = max([0.0] + [float(np.max(p[np.isfinite(p)], initial=0.0)) for p in planes])
        if largest <= 1.0001:
            planes = [np.where(np.isfinite(p), p * np.float32(65535), np.float32(0)).astype(np.float32)
                      for p in planes]
    if colour:
        wide = [p.astype(np.float64) for p in planes]
        data_plane = (0.2126 * wide[0] + 0.7152 * wide[1] + 0.0722 * wide[2]).astype(np.float32)
    else:
        data_plane = planes[0]
    with open(os.path.join(folder, name + '.expected'), 'wb') as out:
        for p in [data_plane] + (planes if colour else []):
            out.write(np.ascontiguousarray(p, dtype='<f4').tobytes())
    manifest.append({'name': name, 'width': int(array.shape[1]), 'height': int(array.shape[0]),
                     'colour': colour, 'header': header or {}})


small = (23, 37)
add('u16-plain', field('uint16', small),
    header={'BITPIX': '16', 'NAXIS': '2', 'NAXIS1': '37', 'NAXIS2': '23', 'ROWORDER': 'BOTTOM-UP', 'WHITELEV': '65535'})
add('u16-big-endian', field('uint16', small), byteorder='>')
add('u8-deflate-predictor', field('uint8', small), compression='zlib', predictor=2, rowsperstrip=5,
    header={'BITPIX': '8', 'WHITELEV': '65535'})
add('u16-adobe-deflate-big-endian', field('uint16', small), compression='deflate', predictor=2, byteorder='>')
add('u16-lzw', field('uint16', (200, 300)), tiffcp=['-c', 'lzw'])
add('u16-lzw-predictor-big-endian', field('uint16', (200, 300)), tiffcp=['-B', '-c', 'lzw:2', '-r', '7'])
add('i16-packbits', field('int16', small), tiffcp=['-c', 'packbits'])
add('u8-packbits-runs', np.repeat(field('uint8', (23, 5)), 8, axis=1)[:, :37], tiffcp=['-c', 'packbits'])
add('i8-plain', field('int8', small))
add('u32-deflate-predictor', field('uint32', small), tiffcp=['-c', 'zip:2'])
add('i32-tiles-deflate', field('int32', (40, 50)), tile=(16, 16), compression='zlib', header={'WHITELEV': '65535'})
add('u16-bigtiff-tiles-lzw-big-endian', field('uint16', small),
    tiffcp=['-8', '-B', '-t', '-w', '16', '-l', '16', '-c', 'lzw:2'])
add('u16-bigtiff', field('uint16', small), bigtiff=True)

unit = field('float32', small)
unit[3, 4] = np.nan
unit[5, 6] = np.inf
add('f32-unit-range-lzw-float-predictor', unit, tiffcp=['-c', 'lzw:3'], header={'BITPIX': '-32'})
wide = field('float32', small) * 3
wide[1, 1] = 2.0
wide[2, 2] = np.nan
add('f32-wide-range-float-predictor', wide, tiffcp=['-c', 'zip:3'])
add('f32-big-endian', field('float32', small), byteorder='>')
add('f64-bigtiff', field('float64', small), bigtiff=True, header={'BITPIX': '-64'})
add('f64-float-predictor', field('float64', small) * 100, tiffcp=['-c', 'zip:3'])
add('f64-horizontal-predictor', field('float64', small), tiffcp=['-c', 'zip:2'])

add('rgb8-lzw', field('uint8', small + (3,)), colour=True, photometric='rgb', tiffcp=['-c', 'lzw:2'],
    header={'NAXIS': '3', 'NAXIS3': '3'})
add('rgb16-planar-tiles-big-endian', field('uint16', (40, 50, 3)), colour=True, photometric='rgb',
    planarconfig='separate', tile=(16, 16), byteorder='>', compression='zlib')
add('rgba16-chunky', field('uint16', small + (4,)), colour=True, photometric='rgb', extrasamples=['unassalpha'])
add('rgba8-planar-packbits', field('uint8', small + (4,)), colour=True, photometric='rgb',
    extrasamples=['unassalpha'], tiffcp=['-p', 'separate', '-c', 'packbits'])
add('rgbf32-planar-float-predictor', field('float32', small + (3,)), colour=True, photometric='rgb',
    planarconfig='separate', tiffcp=['-c', 'zip:3'])
add('grey-alpha-u16', field('uint16', small + (2,)), photometric='minisblack', extrasamples=['unassalpha'])
add('described', field('uint16', (4, 5)), software='Veldrin test suite',
    description="EXPTIME = 120 / seconds\r\nOBJECT  = 'M 42'\nFILTER = 'Ha' / narrow band\n"
                "TOOLONGKEYWORD = 5\nNAXIS1 = 99\nbad key = 3\nGAIN=100\nQUOTE = 'O''Hara'",
    header={'EXPTIME': '120', 'OBJECT': 'M 42', 'FILTER': 'Ha', 'NAXIS1': '5', 'GAIN': '100',
            'QUOTE': "O'Hara", 'SWCREATE': 'Veldrin test suite'})

with open(os.path.join(folder, 'manifest.json'), 'w') as out:
    json.dump(manifest, out)
)PY";

// Floats compared bit for bit, so that NaN must meet NaN.
std::vector<uint32_t> Bits(std::span<const float> values) {
    // Comparing the integer patterns also tells 0.0 from -0.0, which a float comparison would
    // treat as equal.
    std::vector<uint32_t> bits;
    bits.reserve(values.size());
    for (const float value : values) {
        bits.push_back(std::bit_cast<uint32_t>(value));
    }
    return bits;
}

// Both first and count are in floats, not bytes, so plane k of a file starts at first = k * plane.
// The bytes are copied with memcpy because a string gives no alignment for float. There is no
// bounds check: the caller must have compared the size of bytes beforehand. The script writes
// '<f4', so the values come out right on a little-endian host.
std::vector<float> FloatsFrom(const std::string& bytes, size_t first, size_t count) {
    std::vector<float> values(count);
    std::memcpy(values.data(), bytes.data() + first * sizeof(float), count * sizeof(float));
    return values;
}

// The script does the writing and works out the answers, so a new case needs just another add call
// there and a higher count below. A failed assertion ends the whole loop, while a failed
// expectation lets the remaining files run; SCOPED_TRACE puts the case name into either message.
TEST(TiffReader, ReadsWhatTifffileAndLibtiffWrote) {
    TempDir folder;
    const auto written = RunPython(WriteTiffCases, {folder.Path().string()});
    ASSERT_EQ(written.ExitCode, 0) << written.Errors;
    const auto manifest = nlohmann::json::parse(ReadBytes(folder / "manifest.json"));
    // The script has one add call for each of these 26 entries. Without the fixed number, a
    // manifest that came out short or empty would pass the loop unnoticed.
    ASSERT_EQ(manifest.size(), 26u);
    for (const auto& entry : manifest) {
        const std::string name = entry["name"];
        SCOPED_TRACE(name);
        const auto picture = TiffReader::Read(folder / (name + ".tif"));
        const int width = entry["width"];
        const int height = entry["height"];
        const bool colour = entry["colour"];
        ASSERT_EQ(picture.Width, width);
        ASSERT_EQ(picture.Height, height);
        const auto plane = static_cast<size_t>(width) * static_cast<size_t>(height);
        const auto expected = ReadBytes(folder / (name + ".expected"));
        // A colour case holds four planes, luminance first and then the three colours, and a grey
        // case holds one. For a 37 x 23 picture that is 851 * 4 * 4 = 13616 bytes or 851 * 4 =
        // 3404 bytes. FloatsFrom relies on this check.
        ASSERT_EQ(expected.size(), plane * sizeof(float) * (colour ? 4 : 1));
        EXPECT_EQ(Bits(picture.Data), Bits(FloatsFrom(expected, 0, plane)));
        ASSERT_EQ(picture.Planes.size(), colour ? 3u : 0u);
        for (size_t k = 0; k < picture.Planes.size(); ++k) {
            // The + 1 steps over the luminance plane at the front of the expected file.
            EXPECT_EQ(Bits(picture.Planes[k]), Bits(FloatsFrom(expected, plane * (k + 1), plane))) << "plane " << k;
        }
        EXPECT_TRUE(picture.Raw.empty());
        EXPECT_FALSE(picture.ReleaseAction);
        // The case lists just the cards it cares about, and further cards in the picture's header
        // are not compared. In the case named described, the text holds NAXIS1 = 99 while the
        // expected value is 5, so a card from the description must not replace one taken from the
        // image itself.
        for (const auto& [key, value] : entry["header"].items()) {
            ASSERT_TRUE(picture.Header.contains(key)) << key;
            EXPECT_EQ(picture.Header.at(key), value.get<std::string>()) << key;
        }
        // Reading the header alone must give the same cards and size as a full read, with no
        // samples. The peeked count is in pixels, not samples: a colour file of 37 x 23 still
        // counts 851.
        const auto headerOnly = TiffReader::ReadHeaderOnly(folder / (name + ".tif"));
        EXPECT_TRUE(headerOnly.Data.empty());
        EXPECT_EQ(headerOnly.Width, width);
        EXPECT_EQ(headerOnly.Header, picture.Header);
        EXPECT_EQ(TiffReader::PeekPixelCount(folder / (name + ".tif")), static_cast<int64_t>(plane));
    }
}

// A TIFF built entry by entry, so that every field can be bent.
struct TiffEntry {
    // Entries may be listed in any order, since TiffFile sorts them by this number before writing.
    uint16_t Tag = 0;
    uint16_t Type = 3; // SHORT
    // One number per element, cut to the width that TypeSize gives for Type when written. An empty
    // list makes an entry with a count of zero. The list is ignored for type 2, which takes Text
    // instead.
    std::vector<uint64_t> Values;
    std::string Text; // for ASCII entries (type 2), written with a closing NUL
};

// Bytes per element for SHORT (3), LONG (4) and the BigTIFF type LONG8 (16). Any other type counts
// as one byte, so an entry of a wider type such as RATIONAL would need its own case here. ASCII
// entries do not pass through this function.
int TypeSize(uint16_t type) {
    switch (type) {
    case 3:
        return 2;
    case 4:
        return 4;
    case 16:
        return 8;
    default:
        return 1;
    }
}

// Appends the lowest size bytes of value; anything above them is dropped without notice.
void Put(std::string& bytes, uint64_t value, int size, bool bigEndian) {
    for (int i = 0; i < size; ++i) {
        // For 0x0102 in two bytes, big-endian shifts by 8 and then 0 and writes 01 02, while
        // little-endian shifts by 0 and then 8 and writes 02 01.
        const int shift = 8 * (bigEndian ? size - 1 - i : i);
        bytes += static_cast<char>((value >> shift) & 0xFF);
    }
}

// Overwrites a field that was reserved earlier. The field must lie wholly inside bytes, or the
// string would grow and the offsets already noted would no longer be the only thing that moved.
void PutAt(std::string& bytes, size_t at, uint64_t value, int size, bool bigEndian) {
    std::string field;
    Put(field, value, size, bigEndian);
    bytes.replace(at, field.size(), field);
}

// Tiled just selects which tags point at the chunks. It cuts nothing into tiles: the caller passes
// finished chunks and adds the tile width and length entries, 322 and 323. The order of the
// members matters, because one test fills this struct by position.
struct TiffLayout {
    bool BigEndian = false;
    bool BigTiff = false;
    bool Tiled = false;
};

// The header, the chunks, then the directory with its out-of-line values. The chunk offset and byte count
// entries are added for the chunks unless the entries already hold them.
std::string TiffFile(std::vector<TiffEntry> entries, const std::vector<std::string>& chunks, TiffLayout layout = {}) {
    const bool big = layout.BigEndian;
    const int offsetSize = layout.BigTiff ? 8 : 4;
    std::string bytes = big ? "MM" : "II";
    // Classic TIFF is marked by 42 and BigTIFF by 43. BigTIFF then states its offset size, 8, and
    // a zero word, so the directory pointer sits at byte 4 in the classic form and at byte 8 in
    // the other.
    Put(bytes, layout.BigTiff ? 43 : 42, 2, big);
    if (layout.BigTiff) {
        Put(bytes, 8, 2, big);
        Put(bytes, 0, 2, big);
    }
    const size_t directoryPointer = bytes.size();
    // A placeholder: the chunks come before the directory, so its position is not known until they
    // have been written.
    Put(bytes, 0, offsetSize, big);
    std::vector<uint64_t> offsets;
    std::vector<uint64_t> counts;
    for (const auto& chunk : chunks) {
        offsets.push_back(bytes.size());
        counts.push_back(chunk.size());
        bytes += chunk;
    }
    // Looks at entries by reference, so it also sees an entry pushed after the lambda was made.
    const auto has = [&](uint16_t tag) {
        return std::any_of(entries.begin(), entries.end(), [&](const TiffEntry& e) { return e.Tag == tag; });
    };
    const uint16_t offsetTag = layout.Tiled ? 324 : 273;
    const uint16_t countTag = layout.Tiled ? 325 : 279;
    // A strip or tile offset entry supplied by the caller suppresses the real one, and the same
    // holds for byte counts below. That is how a test gets an empty offset list, an offset of 4000
    // in a tiny file, or two counts for one strip.
    if (!has(offsetTag) && !has(273) && !has(324)) {
        entries.push_back({.Tag = offsetTag, .Type = 4, .Values = offsets, .Text = {}});
    }
    if (!has(countTag) && !has(279) && !has(325)) {
        entries.push_back({.Tag = countTag, .Type = 4, .Values = counts, .Text = {}});
    }
    // TIFF requires the directory entries in ascending tag order, and With may have appended one
    // at the end.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.Tag < b.Tag; });

    // The directory has to begin on an even byte. The chunk sizes were noted before this, so the
    // padding byte belongs to no chunk.
    if (bytes.size() % 2 != 0) {
        bytes += '\0';
    }
    PutAt(bytes, directoryPointer, bytes.size(), offsetSize, big);
    // An entry is tag, type, count and value: 2 + 2 + 4 + 4 = 12 bytes, or 2 + 2 + 8 + 8 = 20 in
    // BigTIFF.
    const size_t entryBytes = layout.BigTiff ? 20 : 12;
    const size_t countBytes = layout.BigTiff ? 8 : 2;
    // Where the first out-of-line value will land: after the entry count, the entries and the
    // pointer to the next directory. It must be computed before any of these is appended, as
    // bytes.size() grows from here on. For GreyEntries(3, 2) with 12 bytes of samples the
    // directory starts at 20 and has 8 entries, so extra is 20 + 2 + 96 + 4 = 122.
    size_t extra = bytes.size() + countBytes + entries.size() * entryBytes + offsetSize;
    std::string values;
    Put(bytes, entries.size(), static_cast<int>(countBytes), big);
    for (const auto& entry : entries) {
        std::string data;
        uint64_t count = entry.Values.size();
        if (entry.Type == 2) {
            data = entry.Text + '\0';
            // For text the count is in bytes and includes the closing NUL.
            count = data.size();
        } else {
            for (const auto value : entry.Values) {
                Put(data, value, TypeSize(entry.Type), big);
            }
        }
        Put(bytes, entry.Tag, 2, big);
        Put(bytes, entry.Type, 2, big);
        Put(bytes, count, offsetSize, big);
        // A value that fits in the offset field is stored there itself, left-aligned and padded
        // with zeros. A big-endian SHORT of 16 in a classic file therefore becomes 00 10 00 00.
        // Two LONG counts take 8 bytes, so a classic file holds an offset to them while BigTIFF
        // keeps them inline.
        if (data.size() <= static_cast<size_t>(offsetSize)) {
            data.resize(static_cast<size_t>(offsetSize), '\0');
            bytes += data;
        } else {
            Put(bytes, extra + values.size(), offsetSize, big);
            values += data;
        }
    }
    // A next-directory offset of zero ends the chain, so the file has one image. The values must
    // follow directly, since extra was counted up to this point.
    Put(bytes, 0, offsetSize, big);
    return bytes + values;
}

// The entries of a grey image of unsigned 16-bit samples in one strip.
std::vector<TiffEntry> GreyEntries(uint64_t width, uint64_t height, uint64_t compression = 1) {
    // Width, height, bits per sample, compression, photometric interpretation (1: zero is black)
    // and rows per strip. Setting rows per strip to the height is what makes one strip enough.
    // There is no sample format entry; the 12-bit refusal below shows that the reader then takes
    // format 1, unsigned integers.
    return {{.Tag = 256, .Type = 4, .Values = {width}, .Text = {}},
            {.Tag = 257, .Type = 4, .Values = {height}, .Text = {}},
            {.Tag = 258, .Type = 3, .Values = {16}, .Text = {}},
            {.Tag = 259, .Type = 3, .Values = {compression}, .Text = {}},
            {.Tag = 262, .Type = 3, .Values = {1}, .Text = {}},
            {.Tag = 278, .Type = 4, .Values = {height}, .Text = {}}};
}

// Replaces the first entry with the same tag, or appends the new one if there is none. The list is
// taken by value, so one base list can serve many cases without one change leaking into the next.
std::vector<TiffEntry> With(std::vector<TiffEntry> entries, TiffEntry changed) {
    for (auto& entry : entries) {
        if (entry.Tag == changed.Tag) {
            entry = changed;
            return entries;
        }
    }
    entries.push_back(changed);
    return entries;
}

// Also works on its own copy. Removing a tag that is not there changes nothing.
std::vector<TiffEntry> Without(std::vector<TiffEntry> entries, uint16_t tag) {
    std::erase_if(entries, [&](const TiffEntry& entry) { return entry.Tag == tag; });
    return entries;
}

// The byte order has to match the layout given to TiffFile, which copies chunks as they are and
// swaps nothing.
std::string Samples16(std::initializer_list<uint16_t> values, bool bigEndian) {
    std::string bytes;
    for (const auto value : values) {
        Put(bytes, value, 2, bigEndian);
    }
    return bytes;
}

// A zlib stream holding the bytes in one stored (uncompressed) block.
std::string StoredDeflate(const std::string& data) {
    // The two bytes 78 01 are the zlib header, and the 01 after them marks the last block, of the
    // stored kind. The length and its complement follow in little-endian order: 12 bytes of data
    // give 0C 00 F3 FF. A stored block has a 16-bit length, so data may hold at most 65535 bytes.
    std::string stream = "\x78\x01";
    stream += '\x01';
    Put(stream, data.size(), 2, false);
    Put(stream, ~data.size() & 0xFFFF, 2, false);
    stream += data;
    // The Adler-32 checksum: a starts at 1 and sums the bytes, b sums the successive values of a,
    // both modulo 65521. A single byte 01 gives a = 2 and b = 2.
    uint32_t a = 1;
    uint32_t b = 0;
    for (const char c : data) {
        a = (a + static_cast<uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    // Unlike the block length, zlib stores the checksum most significant byte first.
    Put(stream, (b << 16) | a, 4, true);
    return stream;
}

// Nine-bit LZW codes packed most significant bit first.
std::string LzwCodes(std::initializer_list<int> codes) {
    // Codes stay nine bits wide throughout, which is right just for short streams whose table
    // never grows far enough to need ten.
    std::string bytes;
    uint32_t window = 0;
    int bits = 0;
    for (const int code : codes) {
        // At most 7 bits are left over from the previous code, so no more than 16 bits of the
        // window matter at a time. Older bits simply move out at the top.
        window = (window << 9) | static_cast<uint32_t>(code);
        bits += 9;
        while (bits >= 8) {
            bytes += static_cast<char>((window >> (bits - 8)) & 0xFF);
            bits -= 8;
        }
    }
    // The last bits are moved to the top of a final byte and padded with zeros. The codes 256,
    // 300, 257 make 27 bits and become 80 4B 20 20.
    if (bits > 0) {
        bytes += static_cast<char>((window << (8 - bits)) & 0xFF);
    }
    return bytes;
}

// GoogleTest makes a new fixture object for each test, so each test starts with its own temporary
// folder.
class TiffReaderTest : public ::testing::Test {
protected:
    // With the default name, a second call replaces the file of the first; a test that needs two
    // files at once must name them.
    std::filesystem::path Write(const std::string& bytes, const std::string& name = "built.tif") const {
        const auto path = m_folder / name;
        WriteBytes(path, bytes);
        return path;
    }

    TempDir m_folder;
};

// The rows 1 2 3 and 4 5 6 come back as 4 5 6 1 2 3, the bottom row first. Samples of 16 bits are
// already on the 0-65535 scale, so the small numbers come through unchanged.
TEST_F(TiffReaderTest, TurnsRowsOverInEveryLayout) {
    const TiffLayout layouts[] = {
        {false, false, false}, {true, false, false}, {false, true, false}, {true, true, false}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(::testing::Message() << "big-endian " << layout.BigEndian << ", BigTIFF " << layout.BigTiff);
        const auto path = Write(TiffFile(GreyEntries(3, 2), {Samples16({1, 2, 3, 4, 5, 6}, layout.BigEndian)}, layout));
        const auto picture = TiffReader::Read(path);
        EXPECT_EQ(std::vector<float>(picture.Data.begin(), picture.Data.end()), (std::vector<float>{4, 5, 6, 1, 2, 3}));
        EXPECT_EQ(TiffReader::PeekPixelCount(path), 6);
    }
}

TEST_F(TiffReaderTest, RefusesWhatItCannotRead) {
    // Each case pairs the bytes of one file with the whole message that must result.
    struct Refusal {
        const char* Name;
        std::string Bytes;
        std::string Message;
    };
    const auto grey = GreyEntries(3, 2);
    const std::string samples = Samples16({1, 2, 3, 4, 5, 6}, false);
    auto notTiff = TiffFile(grey, {samples});
    // Byte 2 is the low half of the little-endian magic number, which turns 42 into 41 and leaves
    // the rest of the file valid.
    notTiff[2] = 41;
    // Most cases start from the valid 3 x 2 grey file, which needs 12 bytes of samples, and change
    // one thing. One row per strip asks for two strips where there is one. The cut Deflate stream
    // keeps 9 bytes: 2 of zlib header, 5 of block header and 2 of data. The PackBits strip starts
    // with 3, meaning four literal bytes follow, so it ends after two samples. In the damaged LZW
    // stream, code 300 comes right after a clear, when the table has no such entry.
    const Refusal refusals[] = {
        {"png", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", "This is not a TIFF file."},
        {"wrong magic", notTiff, "This is not a TIFF file."},
        {"short header", "II*", "The TIFF file ends too early."},
        {"palette", TiffFile(With(grey, {.Tag = 262, .Type = 3, .Values = {3}, .Text = {}}), {samples}),
         "Only grey and RGB TIFF files can be read (not palette, CMYK or YCbCr)."},
        {"cmyk", TiffFile(With(grey, {.Tag = 262, .Type = 3, .Values = {5}, .Text = {}}), {samples}),
         "Only grey and RGB TIFF files can be read (not palette, CMYK or YCbCr)."},
        {"jpeg", TiffFile(GreyEntries(3, 2, 7), {samples}),
         "TIFF compression 7 cannot be read; save it uncompressed, LZW or ZIP."},
        {"12-bit", TiffFile(With(grey, {.Tag = 258, .Type = 3, .Values = {12}, .Text = {}}), {samples}),
         "TIFF samples of 12 bits (format 1) cannot be read."},
        {"half float", TiffFile(With(grey, {.Tag = 339, .Type = 3, .Values = {3}, .Text = {}}), {samples}),
         "TIFF samples of 16 bits (format 3) cannot be read."},
        {"no width", TiffFile(Without(grey, 256), {samples}), "The TIFF file has no image Veldrin can read."},
        {"no strips", TiffFile(With(grey, {.Tag = 273, .Type = 4, .Values = {}, .Text = {}}), {}),
         "The TIFF file has no image Veldrin can read."},
        {"counts differ", TiffFile(With(grey, {.Tag = 279, .Type = 4, .Values = {6, 6}, .Text = {}}), {samples}),
         "The TIFF file has no image Veldrin can read."},
        {"no samples", TiffFile(With(grey, {.Tag = 277, .Type = 3, .Values = {0}, .Text = {}}), {samples}),
         "The TIFF file has no image Veldrin can read."},
        {"missing strip", TiffFile(With(grey, {.Tag = 278, .Type = 3, .Values = {1}, .Text = {}}), {samples}),
         "The TIFF file's strips or tiles are not all there."},
        {"short strip", TiffFile(grey, {samples.substr(0, 10)}),
         "A TIFF strip or tile holds less data than the picture needs."},
        {"short deflate", TiffFile(GreyEntries(3, 2, 8), {StoredDeflate(samples.substr(0, 4))}),
         "A TIFF strip or tile holds less data than the picture needs."},
        {"cut deflate", TiffFile(GreyEntries(3, 2, 8), {StoredDeflate(samples).substr(0, 9)}),
         "A TIFF strip or tile holds less data than the picture needs."},
        {"short lzw", TiffFile(GreyEntries(3, 2, 5), {LzwCodes({256, 1, 0, 2, 257})}),
         "A TIFF strip or tile holds less data than the picture needs."},
        {"short packbits", TiffFile(GreyEntries(3, 2, 32773), {std::string("\x03\x01\x00\x02\x00", 5)}),
         "A TIFF strip or tile holds less data than the picture needs."},
        {"damaged lzw", TiffFile(GreyEntries(3, 2, 5), {LzwCodes({256, 300, 257})}),
         "The TIFF file's LZW data is damaged."},
        {"strip past the end", TiffFile(With(grey, {.Tag = 273, .Type = 4, .Values = {4000}, .Text = {}}), {samples}),
         "The TIFF file ends too early."},
        {"huge frame", TiffFile(GreyEntries(65536, 65536), {samples}), "Frame too large"},
        // Found by fuzzing: a few bytes of Deflate stated to hold 675 MB of samples used to be decoded into a buffer
        // of the stated size. No codec reaches such a ratio, so the strip is short before anything is allocated.
        {"tiny strip for a huge frame", TiffFile(GreyEntries(14671839, 23, 8), {StoredDeflate(samples)}),
         "A TIFF strip or tile holds less data than the picture needs."},
        {"huge tile",
         TiffFile(With(With(grey, {.Tag = 322, .Type = 4, .Values = {1u << 30}, .Text = {}}),
                       {.Tag = 323, .Type = 4, .Values = {1u << 30}, .Text = {}}),
                  {samples}, {.BigEndian = false, .BigTiff = false, .Tiled = true}),
         "Frame too large"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.Name);
        const auto path = Write(refusal.Bytes);
        // A try block is used so that the whole text can be compared. ADD_FAILURE does not leave
        // the loop, so the remaining cases still run.
        try {
            TiffReader::Read(path);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& error) {
            // Equality, not a substring: a change to the reader's wording has to be repeated in
            // the table above.
            EXPECT_EQ(std::string(error.what()), refusal.Message);
        }
    }
}

// The count comes from the directory, so a strip holding 2 of its 12 bytes still gives 6. A
// compression the reader does not take, a file cut inside its header and an absent file all give 0
// instead of an exception.
TEST_F(TiffReaderTest, PeekingNeedsOnlyASoundDirectory) {
    const std::string samples = Samples16({1, 2, 3, 4, 5, 6}, false);
    EXPECT_EQ(TiffReader::PeekPixelCount(Write(TiffFile(GreyEntries(3, 2), {samples.substr(0, 2)}))), 6);
    EXPECT_EQ(TiffReader::PeekPixelCount(Write(TiffFile(GreyEntries(3, 2, 7), {samples}))), 0);
    EXPECT_EQ(TiffReader::PeekPixelCount(Write("II*")), 0);
    EXPECT_EQ(TiffReader::PeekPixelCount(m_folder / "absent.tif"), 0);
}

TEST_F(TiffReaderTest, FailureKindsTellDamageFromUnsupportedFiles) {
    const std::string samples = Samples16({1, 2, 3, 4, 5, 6}, false);
    EXPECT_THROW(TiffReader::Read(Write(TiffFile(GreyEntries(3, 2, 7), {samples}))), NotSupportedException);
    EXPECT_THROW(TiffReader::Read(Write(TiffFile(GreyEntries(3, 2), {samples.substr(0, 4)}))), InvalidDataException);
    // After a valid zlib header comes the letter g, 0x67, whose low three bits are 111: a last
    // block of type 3, which Deflate reserves. The message is matched in part, leaving room for
    // further detail after it.
    EXPECT_THAT([&] { TiffReader::Read(Write(TiffFile(GreyEntries(3, 2, 8), {"\x78\x01garbage"}))); },
                ThrowsMessage<InvalidDataException>(HasSubstr("The TIFF file's Deflate data is damaged")));
    // An absent file is reported as a file system error, apart from both kinds of content error.
    EXPECT_THROW(TiffReader::Read(m_folder / "absent.tif"), std::filesystem::filesystem_error);
}

// The floating-point predictor stores each row's byte planes most significant first whatever the file's byte
// order, so the same strip gives the same samples in both orders. (libtiff 4.5's tiffcp cannot write this
// predictor into a big-endian file correctly, so this strip is made here.)
TEST_F(TiffReaderTest, FloatingPointPredictorIsTheSameInBothByteOrders) {
    // 1.5 is 3F C0 00 00 and -2.25 is C0 10 00 00: planes 3F C0 | C0 10 | 00 00 | 00 00, each byte then stored
    // as its difference from the byte before it.
    const std::string strip = StoredDeflate(std::string("\x3F\x81\x00\x50\xF0\x00\x00\x00", 8));
    // Undoing the differences modulo 256 gives 3F, 3F + 81 = C0, C0 + 00 = C0, C0 + 50 = 10, 10 +
    // F0 = 00 and then zeros. Each sample takes one byte from each of the four planes. The entries
    // added below ask for 32 bits, floating point samples and predictor 3.
    auto entries = GreyEntries(2, 1, 8);
    entries = With(entries, {.Tag = 258, .Type = 3, .Values = {32}, .Text = {}});
    entries = With(entries, {.Tag = 339, .Type = 3, .Values = {3}, .Text = {}});
    entries = With(entries, {.Tag = 317, .Type = 3, .Values = {3}, .Text = {}});
    // The strip is the same in both rounds; just the header and directory change their byte order.
    // As 1.5 lies above the unit range, the samples come back without being scaled to 65535.
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const TiffLayout layout{.BigEndian = bigEndian, .BigTiff = false, .Tiled = false};
        const auto picture = TiffReader::Read(Write(TiffFile(entries, {strip}, layout)));
        EXPECT_EQ(std::vector<float>(picture.Data.begin(), picture.Data.end()), (std::vector<float>{1.5f, -2.25f}));
    }
}

// No such files exist, so the answer must come from the name. Case does not matter, the last
// extension decides, and a bare tif without a dot has no extension at all.
TEST(TiffReaderNames, AreRecognisedByExtensionAlone) {
    EXPECT_TRUE(TiffReader::IsTiff("frame.tif"));
    EXPECT_TRUE(TiffReader::IsTiff("/data/Stack.TIFF"));
    EXPECT_TRUE(TiffReader::IsTiff("a.b.Tif"));
    EXPECT_FALSE(TiffReader::IsTiff("frame.tiff.fits"));
    EXPECT_FALSE(TiffReader::IsTiff("frame.tf"));
    EXPECT_FALSE(TiffReader::IsTiff("tif"));
}

TEST(TiffCodecs, LzwFollowsTheEarlyChangeAndClearCodes) {
    // 254 literal codes raise the next code to 511: the width grows to 10 bits before code 511 would be needed.
    std::string bytes;
    uint64_t window = 0;
    int bits = 0;
    // Packs like LzwCodes but takes the width of each code, which this test has to change midway.
    auto put = [&](int code, int width) {
        window = (window << width) | static_cast<uint64_t>(code);
        bits += width;
        while (bits >= 8) {
            bytes += static_cast<char>((window >> (bits - 8)) & 0xFF);
            bits -= 8;
        }
    };
    // The stream opens with a clear code, after which the first free entry is 258. The first
    // literal adds no entry and each later one adds one, so 254 literals leave the next code at
    // 258 + 253 = 511.
    put(256, 9);
    std::string expected;
    for (int i = 0; i < 254; ++i) {
        put(i, 9);
        expected += static_cast<char>(i);
    }
    // Entry 258 is bytes 0 and 1; after 253 additions the next code is 511 and codes are 10 bits wide.
    put(258, 10);
    // The length is given because the string starts with a NUL, which would otherwise end it at
    // once.
    expected += std::string("\x00\x01", 2);
    // The clear code is itself still written in 10 bits; the width falls back to 9 with the code
    // after it.
    put(256, 10);
    put(7, 9);
    put(258, 9); // not in the cleared table and the previous string is 7: gives 7 7
    // One 7 from the literal and two from code 258.
    expected += "\x07\x07\x07";
    put(257, 9);
    if (bits > 0) {
        bytes += static_cast<char>((window << (8 - bits)) & 0xFF);
    }
    // The limit is 10 bytes above the real length, so the decoder has to stop at the end code 257
    // and return just what it decoded, without filling up to the limit.
    const auto decoded = TiffCodecs::DecodeLzw(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                                               expected.size() + 10);
    EXPECT_EQ(std::string(decoded.begin(), decoded.end()), expected);
}

} // namespace
} // namespace halvorn
