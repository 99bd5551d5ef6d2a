/*
 * Checks an XISF reader against files that an independent Python script writes, files laid out
 * byte by byte in C++, and sample files from a shared folder where that folder exists. For the
 * written files, one WrittenCase describes both sides: its JSON form drives the script before the
 * suite's first test, and its Expected method recomputes the samples afterwards, so the pattern
 * formula must stay the same in C++ and in Python. The refused files each pair a damaged or
 * unsupported input with an exact exception type and message. The remaining tests cover block
 * decompression, unshuffling, header building, float scaling and XML handling, with WriteXisf and
 * ImageXml building most of their inputs.
 */
#include "pictures/XisfReader.h"

#include "common/ReaderErrors.h"
#include "pictures/FitsReader.h"
#include "pictures/XisfBlock.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lz4.h>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>
#include <zlib.h>
#include <zstd.h>

namespace halvorn {
namespace {

using ::testing::StartsWith;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Writes a monolithic XISF file: signature, header length, the XML header and, from byte `dataOffset`, the data.
void WriteXisf(const std::filesystem::path& path, const std::string& xml, const std::string& data = {},
               std::size_t dataOffset = 4096, const std::string& signature = "XISF0100") {
    std::string file = signature;
    // The length counts only the XML, not the 16 bytes in front of it: 8 of signature, 4 of length
    // and 4 zero bytes. The loop below stores it lowest byte first, whatever the byte order of the
    // host, so a length of 300 (0x012C) becomes 2C 01 00 00.
    const auto length = static_cast<std::uint32_t>(xml.size());
    for (int i = 0; i < 4; ++i) {
        file += static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    file += std::string(4, '\0');
    file += xml;
    // Without data the file ends right after the XML, which lets a test state an attachment that
    // does not exist.
    if (!data.empty()) {
        // The max keeps resize from cutting off an XML header that is longer than the offset. In
        // that case the data starts later than `dataOffset`, so a location attribute naming 4096
        // holds only while the header and its 16 leading bytes fit below it.
        file.resize(std::max(file.size(), dataOffset), '\0');
        file += data;
    }
    std::ofstream(path, std::ios::binary) << file;
}

// An XISF header whose one image carries the given attributes and children.
std::string ImageXml(const std::string& attributes, const std::string& children = {},
                     const std::string& rootChildren = {}) {
    // The attributes are pasted in as they are, so callers must put a space between them. The root
    // children come after the image, as siblings of it, which the header test uses to set a root
    // property against an image one.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xisf version=\"1.0\" xmlns=\"http://www.pixinsight.com/xisf\">"
           "<Image " +
           attributes + ">" + children + "</Image>" + rootChildren + "</xisf>";
}

// Spells out the byte order by shifting, so the result does not depend on the host: 0x0102 becomes
// the bytes 02 01.
std::string LittleEndian16(const std::vector<std::uint16_t>& samples) {
    std::string bytes;
    for (const auto sample : samples) {
        bytes += static_cast<char>(sample & 0xFF);
        bytes += static_cast<char>(sample >> 8);
    }
    return bytes;
}

// The file writer the format's cross-checks use: Python with numpy and the codecs' own Python bindings, so that
// compression, shuffling and sub-blocks come from code independent of the reader.
constexpr const char* WriterScript = R"PY(
import base64, json, sys, zlib
import numpy as np
import lz4.block, zstandard

folder = sys.argv[1]
for image in json.loads(sys.argv[2]):
    w, h, c = image['width'], image['height'], image['channels']
    fmt = image['format']
    dtype = {'UInt8': 'u1', 'UInt16': 'u2', 'UInt32': 'u4', 'UInt64': 'u8', 'Float32': 'f4', 'Float64': 'f8'}[fmt]
    order = '>' if image['bigEndian'] else '<'
    i = np.arange(w * h, dtype=np.int64)
    planes = [(i * 7 + ch * 1000) % image['modulus'] for ch in range(c)]
    if fmt.startswith('Float'):
        planes = [p / image['floatDivisor'] for p in planes]
    array = np.stack(planes, axis=-1 if image['normal'] else 0).astype(order + dtype)
    data = array.tobytes()
    item = array.dtype.itemsize
    attributes = 'geometry="%d:%d:%d" sampleFormat="%s"' % (w, h, c, fmt)
    if image['bigEndian']:
        attributes += ' byteOrder="big"'
    if image['normal']:
        attributes += ' pixelStorage="Normal"'
    if image['bounds']:
        attributes += ' bounds="%s"' % image['bounds']
    compression = ''
    if image['codec']:
        if image['shuffle']:
            data = np.frombuffer(data, np.uint8).reshape(-1, item).T.tobytes()
        count = image['subblocks'] or 1
        step = -(-len(data) // count)
        pieces = [data[k:k + step] for k in range(0, len(data), step)]
        def pack(piece):
            if image['codec'] == 'zlib':
                return zlib.compress(piece)
            if image['codec'] == 'lz4':
                return lz4.block.compress(piece, store_size=False)
            if image['codec'] == 'lz4hc':
                return lz4.block.compress(piece, store_size=False, mode='high_compression')
            return zstandard.ZstdCompressor().compress(piece)
        packed = [pack(p) for p in pieces]
        compression = '%s%s:%d' % (image['codec'], '+sh' if image['shuffle'] else '', w * h * c * item)
        if image['shuffle']:
            compression += ':%d' % item
        if image['subblocks']:
            compression_blocks = ':'.join('%d,%d' % (len(q), len(p)) for q, p in zip(packed, pieces))
        data = b''.join(packed)
    location = image['location']
    body = ''
    if location == 'attachment':
        location = 'attachment:65536:%d' % len(data)
    elif location == 'embedded':
        extra = (' compression="%s"' % compression) if compression else ''
        if image['codec'] and image['subblocks']:
            extra += ' subblocks="%s"' % compression_blocks
        body = '<Data encoding="base64"%s>%s</Data>' % (extra, base64.b64encode(data).decode())
    elif location == 'inline:base64':
        body = base64.b64encode(data).decode()
    else:
        body = data.hex()
    if compression and location != 'embedded':
        attributes += ' compression="%s"' % compression
        if image['subblocks']:
            attributes += ' subblocks="%s"' % compression_blocks
    xml = ('<?xml version="1.0" encoding="UTF-8"?><xisf version="1.0" xmlns="http://www.pixinsight.com/xisf">'
           '<Image %s location="%s">%s%s</Image></xisf>') % (attributes, location, image['children'], body)
    header = xml.encode()
    assert len(header) + 16 <= 65536
    with open('%s/%s.xisf' % (folder, image['name']), 'wb') as f:
        f.write(b'XISF0100' + len(header).to_bytes(4, 'little') + bytes(4) + header)
        if image['location'] == 'attachment':
            f.write(bytes(65536 - 16 - len(header)))
            f.write(data)
)PY";

// One file for the Python writer and, at the same time, the source of the values expected back
// from it. The case list sets fields with designated initialisers, which C++ accepts only in
// declaration order, so moving a field here can break the list.
struct WrittenCase {
    // Serves both as the file name and as the gtest parameter name, so it has to be unique and
    // made of letters, digits and underscores.
    std::string Name{};
    std::string Format = "UInt16";
    // The default of 61 by 40 gives 2440 pixels, or 4880 bytes of UInt16. The odd width also means
    // that a filter pattern on this size leaves a column over when it is binned.
    int Width = 61;
    int Height = 40;
    int Channels = 1;
    // Empty means uncompressed; the script then ignores Shuffle and Subblocks too.
    std::string Codec{};
    bool Shuffle = false;
    // Zero writes one block and no subblocks attribute. Otherwise the script cuts the data into
    // pieces of the rounded-up share: 4880 bytes in 3 sub-blocks are 1627, 1627 and 1626 bytes, so
    // the cuts fall at places that are not multiples of the 2-byte sample.
    int Subblocks = 0;
    // The script knows attachment, embedded and inline:base64 by name and writes hexadecimal text
    // for anything else. Data that is not attached lies inside the XML, which the script requires
    // to end before byte 65536, so such cases have to stay small.
    std::string Location = "attachment";
    bool BigEndian = false;
    // True interleaves the channels pixel by pixel; false stores one whole plane after another.
    bool Normal = false;
    // Written as the image's bounds attribute when not empty. It also switches the divisor of the
    // stored floating-point samples, and Expected assumes the range 0:65535 for any text given
    // here.
    std::string Bounds{};
    std::string Children{};

    // The pattern wraps at this number, which lies below the largest value of the integer format,
    // so no sample overflows when the script narrows it. Sample 100 of a UInt8 plane, for example,
    // is 700 % 251 = 198. Floating-point formats share 65521 with UInt16, which keeps their
    // patterns within the 16-bit range they are scaled to.
    std::int64_t Modulus() const {
        if (Format == "UInt8") {
            return 251;
        }
        if (Format == "UInt32") {
            return 4294967291LL;
        }
        if (Format == "UInt64") {
            return 1099511627689LL;
        }
        return 65521;
    }
    // Floating-point samples are written as pattern / divisor; without bounds they read back x 65535.
    double FloatDivisor() const { return Bounds.empty() ? 65535.0 : 1.0; }

    // The keys are the ones the Python script looks up by name, so a renamed key must change in
    // both places. Modulus and divisor are computed here and sent along, so the script does not
    // keep its own copy of those rules.
    nlohmann::json ToJson() const {
        return {{"name", Name},           {"format", Format},       {"width", Width},
                {"height", Height},       {"channels", Channels},   {"codec", Codec},
                {"shuffle", Shuffle},     {"subblocks", Subblocks}, {"location", Location},
                {"bigEndian", BigEndian}, {"normal", Normal},       {"bounds", Bounds},
                {"children", Children},   {"modulus", Modulus()},   {"floatDivisor", FloatDivisor()}};
    }

    // What the reader must give for sample i of a channel.
    float Expected(std::int64_t i, int channel) const {
        // This is the script's formula for pixel i counted along the rows. The channel offset
        // makes planes differ, so a swapped plane shows: sample 0 of a UInt8 image is 0, 247 and
        // 243 in channels 0, 1 and 2.
        const std::int64_t pattern = (i * 7 + channel * 1000) % Modulus();
        if (Format == "Float32") {
            // The script divides in double precision and then narrows to 32 bits. The same
            // rounding has to happen here before scaling, because the comparison is exact and a
            // value computed straight from the pattern could differ in its last bits.
            const auto stored = static_cast<float>(static_cast<double>(pattern) / FloatDivisor());
            // Without bounds the stored value is taken as 0 to 1 and multiplied by 65535. With
            // bounds of 0:65535 the range divides that factor out again, so a stored 1234 is
            // expected back as 1234.
            return static_cast<float>(static_cast<double>(stored) * 65535.0 / (Bounds.empty() ? 1.0 : 65535.0));
        }
        if (Format == "Float64") {
            // No narrowing here: a 64-bit sample keeps the full quotient, and rounding to float
            // happens once, after scaling.
            const double stored = static_cast<double>(pattern) / FloatDivisor();
            return static_cast<float>(stored * 65535.0 / (Bounds.empty() ? 1.0 : 65535.0));
        }
        // Integer samples come back unscaled, whatever their width.
        return static_cast<float>(pattern);
    }
};

// Called twice, by the suite set-up to write the files and by the instantiation to name the tests.
// It has to return the same list both times, or a test would look for a file that was not written.
std::vector<WrittenCase> WrittenCases() {
    // Fields left out keep the defaults of WrittenCase, so the first entry is a plain 61 by 40
    // UInt16 attachment. The two filter-array cases have an odd height (41) and an odd width (61)
    // in turn, so each axis is once left with a line that has no partner in 2 by 2 binning. In the
    // two-channel case only the first channel is expected back.
    std::vector<WrittenCase> cases = {
        {.Name = "uint16_plain"},
        {.Name = "uint8_plain", .Format = "UInt8"},
        {.Name = "uint32_big_endian", .Format = "UInt32", .BigEndian = true},
        {.Name = "uint64_plain", .Format = "UInt64"},
        {.Name = "float32_no_bounds", .Format = "Float32"},
        {.Name = "float64_bounds", .Format = "Float64", .Bounds = "0:65535"},
        {.Name = "float32_big_endian_bounds", .Format = "Float32", .BigEndian = true, .Bounds = "0:65535"},
        {.Name = "rgb8_planar", .Format = "UInt8", .Channels = 3},
        {.Name = "rgb16_normal_zstd_shuffled", .Channels = 3, .Codec = "zstd", .Shuffle = true, .Normal = true},
        {.Name = "two_channels_first_only", .Channels = 2, .Normal = true},
        {.Name = "cfa_rggb",
         .Width = 62,
         .Height = 41,
         .Children = "<ColorFilterArray pattern=\"RGGB\" width=\"2\" height=\"2\"/>"},
        {.Name = "cfa_lz4hc_shuffled",
         .Codec = "lz4hc",
         .Shuffle = true,
         .Children = "<ColorFilterArray pattern=\"GBRG\" width=\"2\" height=\"2\"/>"},
        {.Name = "zstd_three_subblocks", .Codec = "zstd", .Shuffle = true, .Subblocks = 3},
        {.Name = "zlib_four_subblocks", .Format = "UInt32", .Codec = "zlib", .Subblocks = 4},
        {.Name = "inline_base64_zlib", .Width = 20, .Height = 10, .Codec = "zlib", .Location = "inline:base64"},
        {.Name = "inline_hex", .Width = 20, .Height = 10, .Location = "inline:hex"},
        {.Name = "embedded_plain", .Width = 20, .Height = 10, .Location = "embedded"},
        {.Name = "embedded_zstd_shuffled", .Codec = "zstd", .Shuffle = true, .Location = "embedded"},
        {.Name = "embedded_lz4_subblocks", .Codec = "lz4", .Subblocks = 2, .Location = "embedded"},
        {.Name = "uint32_big_endian_zlib_shuffled",
         .Format = "UInt32",
         .Codec = "zlib",
         .Shuffle = true,
         .BigEndian = true},
        {.Name = "float64_shuffled_zstd", .Format = "Float64", .Codec = "zstd", .Shuffle = true},
        // More pixels than one conversion task takes, so that plain samples are read in several stretches.
        {.Name = "rgb16_normal_large", .Width = 300, .Height = 250, .Channels = 3, .Normal = true},
        {.Name = "float64_planar_large", .Format = "Float64", .Width = 400, .Height = 250, .Channels = 3},
    };
    // Crosses each codec with and without shuffling on the default image, adding eight cases named
    // like uint16_lz4hc_shuffled.
    for (const char* codec : {"zlib", "lz4", "lz4hc", "zstd"}) {
        for (const bool shuffle : {false, true}) {
            cases.push_back({.Name = std::string("uint16_") + codec + (shuffle ? "_shuffled" : ""),
                             .Codec = codec,
                             .Shuffle = shuffle});
        }
    }
    return cases;
}

// Holds one folder for the whole suite, because starting Python once for the full list is much
// cheaper than once per test.
class XisfWrittenFiles : public ::testing::TestWithParam<WrittenCase> {
public:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<halvorn::testing::TempDir>();
        // The whole list travels as one JSON array in a command-line argument, which the script
        // reads as its second one.
        nlohmann::json specs = nlohmann::json::array();
        for (const auto& c : WrittenCases()) {
            specs.push_back(c.ToJson());
        }
        const auto result = halvorn::testing::RunPython(WriterScript, {s_folder->Path().string(), specs.dump()});
        // The error output of the script is attached, since a failed Python import or assertion
        // would otherwise appear only as missing files in the tests that follow.
        ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    }
    static void TearDownTestSuite() { s_folder.reset(); }

protected:
    // Static because gtest creates a new fixture object for each test while the files must outlast
    // them all; the tests only read from it.
    static inline std::unique_ptr<halvorn::testing::TempDir> s_folder;
};

void ExpectPlane(const FloatBuffer& plane, const WrittenCase& c, int channel) {
    // Checked first so that a plane of the wrong size is reported as such. A fatal failure leaves
    // only this helper, and the calling test goes on with its next check.
    ASSERT_EQ(plane.size(), static_cast<std::size_t>(c.Width) * static_cast<std::size_t>(c.Height));
    for (std::size_t i = 0; i < plane.size(); ++i) {
        // Compares exactly and stops at the first wrong sample, which avoids thousands of messages
        // for one misread plane.
        ASSERT_EQ(plane[i], c.Expected(static_cast<std::int64_t>(i), channel)) << "sample " << i << " of " << channel;
    }
}

TEST_P(XisfWrittenFiles, ReadsAsWritten) {
    const auto& c = GetParam();
    const auto path = *s_folder / (c.Name + ".xisf");
    const auto picture = XisfReader::Read(path);
    // Within the case list only filter arrays are given as children, so a single channel with
    // children stands for a mosaic. Adding a case with another kind of child would need a
    // different test here.
    const bool bayer = !c.Children.empty() && c.Channels == 1;
    if (c.Channels == 3) {
        ASSERT_EQ(picture.Planes.size(), 3u);
        for (int channel = 0; channel < 3; ++channel) {
            ExpectPlane(picture.Planes[channel], c, channel);
        }
        ASSERT_EQ(picture.Data.size(), picture.Planes[0].size());
        for (std::size_t i = 0; i < picture.Data.size(); ++i) {
            // Colour pictures carry a grey version in Data, weighted with the Rec. 709 luminance
            // factors. The sum is formed in double and narrowed once, in the same order of terms,
            // because the comparison is exact.
            const double luminance =
                0.2126 * picture.Planes[0][i] + 0.7152 * picture.Planes[1][i] + 0.0722 * picture.Planes[2][i];
            ASSERT_EQ(picture.Data[i], static_cast<float>(luminance));
        }
        EXPECT_EQ(picture.Header.at("NAXIS"), "3");
        EXPECT_EQ(picture.Header.at("NAXIS3"), "3");
    } else if (bayer) {
        EXPECT_TRUE(picture.Planes.empty());
        // A mosaic is kept in full in Raw, while Data is its 2 by 2 binned form. Width and Height
        // describe Data, hence the separate RawWidth.
        EXPECT_EQ(picture.RawWidth, c.Width);
        ExpectPlane(picture.Raw, c, 0);
        // Integer division drops an unpaired last row or column: 62 by 41 becomes 31 by 20.
        EXPECT_EQ(picture.Width, c.Width / 2);
        EXPECT_EQ(picture.Height, c.Height / 2);
        // Uses the FITS reader's own binning as the yardstick, so both formats must treat a mosaic
        // alike.
        const auto binned = FitsReader::Bin2x2(picture.Raw, c.Width, c.Height);
        EXPECT_EQ(std::vector<float>(picture.Data.begin(), picture.Data.end()),
                  std::vector<float>(binned.begin(), binned.end()));
    } else {
        EXPECT_TRUE(picture.Planes.empty());
        EXPECT_TRUE(picture.Raw.empty());
        ExpectPlane(picture.Data, c, 0);
        // Two channels still count as three axes in the header, even though only the first one is
        // read and no planes are given.
        EXPECT_EQ(picture.Header.at("NAXIS"), c.Channels == 1 ? "2" : "3");
    }
    if (!bayer) {
        EXPECT_EQ(picture.Width, c.Width);
        EXPECT_EQ(picture.Height, c.Height);
    }
    // The axis keywords keep the size stored in the file, also for a mosaic whose Width and Height
    // are halved.
    EXPECT_EQ(picture.Header.at("NAXIS1"), std::to_string(c.Width));
    EXPECT_EQ(picture.Header.at("NAXIS2"), std::to_string(c.Height));
    // Follows the FITS convention in which a negative BITPIX marks floating-point samples.
    const std::map<std::string, std::string> bitpix = {{"UInt8", "8"},   {"UInt16", "16"},   {"UInt32", "32"},
                                                       {"UInt64", "64"}, {"Float32", "-32"}, {"Float64", "-64"}};
    EXPECT_EQ(picture.Header.at("BITPIX"), bitpix.at(c.Format));
    // Unsigned samples state their white level, which BITPIX alone would read as that of signed ones.
    const std::map<std::string, std::string> whiteLevel = {
        {"UInt8", "255"}, {"UInt16", "65535"}, {"UInt32", "4294967295"}, {"UInt64", "18446744073709551615"}};
    if (whiteLevel.contains(c.Format)) {
        EXPECT_EQ(picture.Header.at("WHITELEV"), whiteLevel.at(c.Format));
    } else {
        EXPECT_FALSE(picture.Header.contains("WHITELEV"));
    }

    // The header-only path must agree with a full read on sizes and keywords, and differ only in
    // leaving the pixels out.
    const auto header = XisfReader::ReadHeaderOnly(path);
    EXPECT_TRUE(header.Data.empty());
    EXPECT_EQ(header.Width, picture.Width);
    EXPECT_EQ(header.Height, picture.Height);
    EXPECT_EQ(header.Header, picture.Header);
    // The count is that of the picture as delivered, so the 62 by 41 mosaic gives 31 * 20 = 620
    // and not 2542. Widening the first factor keeps the product from being computed in int.
    EXPECT_EQ(XisfReader::PeekPixelCount(path), std::int64_t{picture.Width} * picture.Height);
}

INSTANTIATE_TEST_SUITE_P(XisfReader, XisfWrittenFiles, ::testing::ValuesIn(WrittenCases()),
                         [](const auto& info) { return info.param.Name; });

// An input that must be refused, with the exact text of the refusal. Data is placed at byte 4096,
// and an empty string leaves the file at its XML header.
struct RefusedCase {
    std::string Name;
    std::string Xml;
    std::string Data;
    // Separates a well-formed file that uses something the reader does not handle from a damaged
    // or contradictory one; the test expects a different exception type for each.
    bool NotSupported = false; // else invalid data
    std::string Message;
};

// Any codec name other than zstd is packed as LZ4. The buffer first takes the worst-case size and
// is then cut to what was written. The LZ4 result is a bare block without its unpacked size, so a
// reader depends on the size declared beside it.
std::string Compressed(const std::string& codec, const std::string& data) {
    std::string out;
    if (codec == "zstd") {
        out.resize(ZSTD_compressBound(data.size()));
        out.resize(ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3));
    } else {
        out.resize(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(data.size()))));
        out.resize(static_cast<std::size_t>(LZ4_compress_default(data.data(), out.data(), static_cast<int>(data.size()),
                                                                 static_cast<int>(out.size()))));
    }
    return out;
}

std::vector<RefusedCase> RefusedCases() {
    // These 32 bytes are exactly the 4 by 4 image of 2-byte samples that the next line describes,
    // so a case built on both fails only for the defect it adds.
    const std::string plain = std::string(2 * 4 * 4, '\1');
    const std::string sixteen = "geometry=\"4:4:1\" sampleFormat=\"UInt16\" ";
    // The byte count is whatever the caller claims and is not tied to the data written, which is
    // how a case can announce 64 bytes and supply 32.
    const auto attached = [&](const std::string& extra, std::size_t bytes) {
        return ImageXml(sixteen + extra + "location=\"attachment:4096:" + std::to_string(bytes) + "\"");
    };
    const std::string zstd = Compressed("zstd", plain);
    // A valid frame of 30 bytes, used in two ways. Declared as 32 bytes the frame itself is short
    // and counts as corrupt; declared as 30 it unpacks properly, but the image still lacks 2 bytes
    // and its data counts as truncated.
    const std::string shortZstd = Compressed("zstd", plain.substr(0, 30));
    std::string lz4 = Compressed("lz4", plain);
    // The first byte of an LZ4 block is a token whose upper four bits count literals. 0xFF claims
    // at least 15 of them, more than this very short block has left.
    lz4[0] = '\xFF';
    // The last number of a geometry is the channel count, so 100:100:100:1 has three dimensions.
    // The size cases reach their limit by declaration alone: 70000 * 70000 is 4.9 billion samples
    // and the two others claim 3 billion bytes, while the files stay tiny, so the refusal has to
    // come from the declared numbers. Of the sub-block cases, one sums to 30 bytes instead of 32
    // and the other claims one packed byte more than there is.
    return {
        {"no_root", "<?xml version=\"1.0\"?><!-- nothing -->", {}, false, "XISF header without a root element"},
        {"no_image", "<xisf><Metadata/></xisf>", {}, false, "XISF file without an image"},
        {"no_geometry", ImageXml("sampleFormat=\"UInt16\" location=\"attachment:4096:32\""), plain, false,
         "XISF image without a geometry"},
        {"four_axes", ImageXml("geometry=\"100:100:100:1\" sampleFormat=\"UInt16\" location=\"attachment:4096:1\""),
         plain, true, "XISF image of 3 dimensions"},
        {"complex_samples", ImageXml("geometry=\"4:4:1\" sampleFormat=\"Complex32\" location=\"attachment:4096:32\""),
         plain, true, "XISF sample format Complex32"},
        {"no_location", ImageXml(sixteen), plain, false, "XISF image without a location"},
        {"url_location",
         ImageXml(sixteen + "location=\"url(https://example.com/data)\""),
         {},
         true,
         "XISF data location url(https://example.com/data)"},
        {"embedded_without_data", ImageXml(sixteen + "location=\"embedded\""), {}, true, "XISF data location embedded"},
        {"base32_inline",
         ImageXml(sixteen + "location=\"inline:base32\"", "AAAA"),
         {},
         true,
         "XISF inline encoding base32"},
        {"short_attachment", attached("", 30), plain.substr(0, 30), false, "Truncated XISF data"},
        {"attachment_past_end", attached("", 64), plain, false, "Truncated XISF data"},
        {"bzip2", attached("compression=\"bzip2:32\" ", 32), plain, true, "XISF compression bzip2"},
        {"subblocks_short",
         attached("compression=\"zstd:32\" subblocks=\"" + std::to_string(zstd.size()) + ",30\" ", zstd.size()), zstd,
         false, "XISF sub-blocks do not add up to the data size"},
        {"subblock_past_end",
         attached("compression=\"zstd:32\" subblocks=\"" + std::to_string(zstd.size() + 1) + ",32\" ", zstd.size()),
         zstd, false, "XISF sub-block runs past the end of its data"},
        {"corrupt_lz4", attached("compression=\"lz4:32\" ", lz4.size()), lz4, false, "Corrupt LZ4 data in XISF file"},
        {"zstd_short_frame", attached("compression=\"zstd:32\" ", shortZstd.size()), shortZstd, false,
         "Corrupt zstd data in XISF file"},
        {"compressed_short_for_image", attached("compression=\"zstd:30\" ", shortZstd.size()), shortZstd, false,
         "Truncated XISF data"},
        {"huge_geometry", ImageXml("geometry=\"70000:70000:1\" sampleFormat=\"UInt8\" location=\"attachment:4096:1\""),
         plain, true, "Frame too large"},
        {"huge_attachment", attached("", 3000000000), plain, true, "Frame too large"},
        {"huge_uncompressed_size", attached("compression=\"zstd:3000000000\" ", zstd.size()), zstd, true,
         "Frame too large"},
        {"zero_width", ImageXml("geometry=\"0:4:1\" sampleFormat=\"UInt16\" location=\"attachment:4096:32\""), plain,
         false, "Invalid XISF image geometry 0:4:1"},
        {"negative_position", ImageXml(sixteen + "location=\"attachment:-5:32\""), plain, false,
         "Invalid XISF data location attachment:-5:32"},
        {"zero_item_size", attached("compression=\"zstd+sh:32:0\" ", zstd.size()), zstd, false,
         "Invalid XISF compression zstd+sh:32:0"},
        {"bad_base64",
         ImageXml(sixteen + "location=\"inline:base64\"", "AAA*"),
         {},
         false,
         "Malformed Base64 data in XISF file"},
        {"odd_hex",
         ImageXml(sixteen + "location=\"inline:hex\"", "ABC"),
         {},
         false,
         "Malformed hexadecimal data in XISF file"},
    };
}

class XisfRefusedFiles : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(XisfRefusedFiles, FailWithTheirMessage) {
    const auto& c = GetParam();
    halvorn::testing::TempDir folder;
    const auto path = folder / "refused.xisf";
    WriteXisf(path, c.Xml, c.Data);
    if (c.NotSupported) {
        // Matches type and full text together, so a changed wording in the reader has to be
        // changed in the list as well.
        EXPECT_THAT([&] { XisfReader::Read(path); }, ThrowsMessage<NotSupportedException>(StrEq(c.Message)));
    } else {
        EXPECT_THAT([&] { XisfReader::Read(path); }, ThrowsMessage<InvalidDataException>(StrEq(c.Message)));
    }
}

INSTANTIATE_TEST_SUITE_P(XisfReader, XisfRefusedFiles, ::testing::ValuesIn(RefusedCases()),
                         [](const auto& info) { return info.param.Name; });

// A block that compresses thousands of times over grows its output many times before it is whole; a block short of
// its declared size is damaged whatever the codec.
TEST(XisfReader, DecompressesHighlyCompressedBlocksWhole) {
    // Almost all zeros, with a marker byte every 4096 positions. The markers count up and wrap at
    // 256, so a chunk that is lost, repeated or moved while the output grows is likely to show in
    // the comparison.
    std::string plain(3'000'000, '\0');
    for (std::size_t i = 0; i < plain.size(); i += 4096) {
        plain[i] = static_cast<char>(i / 4096);
    }
    std::string zlib(compressBound(static_cast<uLong>(plain.size())), '\0');
    // Goes in as the capacity of the buffer and comes back as the number of bytes written, which
    // the later resize needs to cut off the unused tail.
    uLongf zlibSize = zlib.size();
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(zlib.data()), &zlibSize, reinterpret_cast<const Bytef*>(plain.data()),
                        static_cast<uLong>(plain.size()), 9),
              Z_OK);
    zlib.resize(zlibSize);
    const std::vector<std::tuple<std::string, std::string, std::string>> codecs = {
        {"zlib", zlib, "Truncated zlib data in XISF file"},
        {"zstd", Compressed("zstd", plain), "Corrupt zstd data in XISF file"},
        {"lz4", Compressed("lz4", plain), "Corrupt LZ4 data in XISF file"}};
    for (const auto& [codec, packed, shortMessage] : codecs) {
        const auto source = std::as_bytes(std::span(packed.data(), packed.size()));
        const auto size = static_cast<std::int64_t>(plain.size());
        const XisfBytes bytes = XisfBlock::Decompress(codec, source, size);
        // The form of std::equal with two end iterators also compares lengths, so an output that
        // is too short or too long fails as well.
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), std::as_bytes(std::span(plain)).begin(),
                               std::as_bytes(std::span(plain)).end()))
            << codec;
        // Declares one byte more than the block holds. The codec finishes without an error of its
        // own, so the refusal has to come from comparing sizes.
        EXPECT_THAT([&] { XisfBlock::Decompress(codec, source, size + 1); },
                    ThrowsMessage<InvalidDataException>(StrEq(shortMessage)))
            << codec;
    }
}

TEST(XisfReader, UnshufflesItemsOfAnySize) {
    const std::string shuffled = "ACEGBDFHx"; // four 2-byte items (or three 3-byte ones), then the rest
    const auto bytes = std::as_bytes(std::span(shuffled.data(), shuffled.size()));
    // Two planes of four bytes, ACEG and BDFH, are woven together into AB, CD, EF and GH. The
    // ninth byte fills no item and is copied to the end as it is.
    const auto items = XisfBlock::Unshuffle(bytes, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(items.data()), items.size()), "ABCDEFGHx");
    // Nine bytes make three whole 3-byte items, with the planes ACE, GBD and FHx. Here x is the
    // last byte of the third item and not a remainder, although it ends up at the same place.
    const auto triples = XisfBlock::Unshuffle(bytes, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(triples.data()), triples.size()), "AGFCBHEDx");
}

// Shuffled in items of another size than the samples: the block is unshuffled whole before its samples are read.
TEST(XisfReader, ReadsBlocksShuffledInOtherItemSizes) {
    std::vector<std::uint16_t> samples(64);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::uint16_t>(1000 + 37 * i);
    }
    const std::string plain = LittleEndian16(samples);
    std::string shuffled(plain.size(), '\0');
    // 64 samples of 2 bytes are 128 bytes, or 32 items of 4 bytes, so each item spans two samples.
    const std::size_t items = plain.size() / 4;
    for (std::size_t k = 0; k < items; ++k) {
        for (std::size_t j = 0; j < 4; ++j) {
            // Byte j of item k goes to plane j, and a plane is `items` bytes long. For k = 1 and j
            // = 2, byte 6 of the plain data moves to position 2 * 32 + 1 = 65.
            shuffled[j * items + k] = plain[k * 4 + j];
        }
    }
    const auto packed = Compressed("zstd", shuffled);
    halvorn::testing::TempDir folder;
    const auto path = folder / "items.xisf";
    // The compression attribute gives the unpacked size of 128 and then the item size of 4, which
    // differs from the 2 bytes of a sample on purpose. Undoing the shuffle by sample size would
    // mix up the bytes.
    WriteXisf(
        path,
        ImageXml(
            "geometry=\"8:8:1\" sampleFormat=\"UInt16\" compression=\"zstd+sh:128:4\" location=\"attachment:4096:" +
            std::to_string(packed.size()) + "\""),
        packed);
    const auto picture = XisfReader::Read(path);
    ASSERT_EQ(picture.Data.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(picture.Data[i], static_cast<float>(samples[i])) << i;
    }
}

TEST(XisfReader, RefusesFilesThatAreNotXisf) {
    halvorn::testing::TempDir folder;
    // No data is passed, so the offset of 0 has no effect; only the signature makes this file
    // unacceptable.
    WriteXisf(folder / "other.xisf", ImageXml("geometry=\"1:1:1\""), {}, 0, "XISF0200");
    EXPECT_THAT([&] { XisfReader::Read(folder / "other.xisf"); },
                ThrowsMessage<InvalidDataException>(StrEq("Not an XISF 1.0 file")));
    // Six bytes, fewer than the signature alone needs, so the length check has to come before any
    // comparison of its text.
    std::ofstream(folder / "short.xisf", std::ios::binary) << "XISF01";
    EXPECT_THAT([&] { XisfReader::Read(folder / "short.xisf"); },
                ThrowsMessage<InvalidDataException>(StrEq("Truncated XISF header")));
    WriteXisf(folder / "broken.xisf", "<xisf><Image geometry=\"1:1:1\"></xisf>");
    // Only the start is compared, because the rest of the message describes the XML error in
    // detail.
    EXPECT_THAT([&] { XisfReader::Read(folder / "broken.xisf"); },
                ThrowsMessage<InvalidDataException>(StartsWith("Malformed XISF header: ")));
    // The peek reports 0 where a read would throw, for a missing file too. The loop relies on the
    // three files written above it.
    for (const char* name : {"other.xisf", "short.xisf", "broken.xisf", "missing.xisf"}) {
        EXPECT_EQ(XisfReader::PeekPixelCount(folder / name), 0) << name;
    }
    EXPECT_THROW(XisfReader::Read(folder / "missing.xisf"), std::filesystem::filesystem_error);
}

TEST(XisfReader, BuildsTheHeaderFromPropertiesAndKeywords) {
    halvorn::testing::TempDir folder;
    const auto path = folder / "header.xisf";
    // Each entry tries one rule. The EXPTIME keyword beats the exposure property, names and text
    // are trimmed, and FITS quotes are removed with doubled ones merged, so 'O''Hara' becomes
    // O'Hara. BZERO, BSCALE and COMMENT do not reach the header, the false NAXIS1 loses against
    // the geometry, and the unknown property and the one with an empty value leave no entry.
    const std::string imageChildren =
        "<Property id=\"Instrument:ExposureTime\" type=\"Float32\" value=\"299\"/>"
        "<Property id=\"Instrument:Filter:Name\" type=\"String\">  Ha 7nm  </Property>"
        "<Property id=\"Observation:Object:Name\" type=\"String\" value=\"image level\"/>"
        "<Property id=\"Instrument:Camera:Gain\" type=\"Float32\" value=\"\">100</Property>"
        "<Property id=\"Unknown:Thing\" value=\"1\"/>"
        "<FITSKeyword name=\"EXPTIME\" value=\"300.\" comment=\"s\"/>"
        "<FITSKeyword name=\" TELESCOP \" value=\"'O''Hara'\"/>"
        "<FITSKeyword name=\"OBSERVER\" value=\"'M 31'\"/>"
        "<FITSKeyword name=\"BZERO\" value=\"32768\"/>"
        "<FITSKeyword name=\"BSCALE\" value=\"1\"/>"
        "<FITSKeyword name=\"COMMENT\" value=\"ignored\"/>"
        "<FITSKeyword name=\"NAXIS1\" value=\"999\"/>"
        "<ColorFilterArray pattern=\"RGGB\" width=\"2\" height=\"2\"/>";
    // The root property replaces the one of the same name on the image. The property nested inside
    // Metadata must not be picked up, since only direct children count.
    const std::string rootChildren = "<Property id=\"Observation:Object:Name\" type=\"String\" value=\"root level\"/>"
                                     "<Metadata><Property id=\"Instrument:Camera:Name\" value=\"nested\"/></Metadata>";
    // 6000 * 4000 samples of 2 bytes are 48,000,000 bytes. They are really written, because the
    // same file is read in full further down.
    WriteXisf(path,
              ImageXml("geometry=\"6000:4000:1\" sampleFormat=\"UInt16\" location=\"attachment:4096:48000000\"",
                       imageChildren, rootChildren),
              std::string(48000000, '\0'));

    const auto header = XisfReader::ReadHeaderOnly(path);
    EXPECT_EQ(header.Width, 3000);
    EXPECT_EQ(header.Height, 2000);
    const FitsHeader expected = {
        {"BAYERPAT", "RGGB"}, {"BITPIX", "16"},       {"EXPTIME", "300."}, {"FILTER", "Ha 7nm"},
        {"NAXIS", "2"},       {"NAXIS1", "6000"},     {"NAXIS2", "4000"},  {"OBJECT", "root level"},
        {"OBSERVER", "M 31"}, {"TELESCOP", "O'Hara"}, {"WHITELEV", "65535"},
    };
    // Compares the whole map, so an extra keyword fails the test just as a missing one does.
    EXPECT_EQ(header.Header, expected);
    // Keywords are found regardless of case.
    EXPECT_EQ(header.Header.at("exptime"), "300.");
    EXPECT_EQ(XisfReader::PeekPixelCount(path), 6000000);

    const auto picture = XisfReader::Read(path);
    EXPECT_EQ(picture.Width, 3000);
    EXPECT_EQ(picture.Height, 2000);
    EXPECT_EQ(picture.Data.size(), 6000000u);
    // Raw keeps all 24 million samples, while the binned Data above holds a quarter of them.
    EXPECT_EQ(picture.Raw.size(), 24000000u);
    EXPECT_EQ(picture.RawWidth, 6000);
    EXPECT_EQ(picture.Data[0], 0.0f);
}

TEST(XisfReader, KeepsAKeywordPatternOverTheFilterArray) {
    halvorn::testing::TempDir folder;
    const auto path = folder / "pattern.xisf";
    // 4 * 2 pixels in 3 channels of one byte each give the 24 bytes of data.
    WriteXisf(path,
              ImageXml("geometry=\"4:2:3\" sampleFormat=\"UInt8\" location=\"attachment:4096:24\"",
                       "<FITSKeyword name=\"BAYERPAT\" value=\"'GBRG'\"/><ColorFilterArray pattern=\"RGGB\"/>"),
              std::string(24, '\3'));
    const auto picture = XisfReader::Read(path);
    EXPECT_EQ(picture.Header.at("BAYERPAT"), "GBRG");
    // Three channels are a colour picture whatever the header says of a filter pattern.
    EXPECT_EQ(picture.Planes.size(), 3u);
    EXPECT_TRUE(picture.Raw.empty());
    // The width stays at 4, which shows that no binning took place; a mosaic would report 2.
    EXPECT_EQ(picture.Width, 4);
}

TEST(XisfReader, ScalesFloatingPointSamplesFromTheirBounds) {
    halvorn::testing::TempDir folder;
    const float half = 0.5f;
    std::string bytes(4, '\0');
    // Copies the float in the byte order of the host. The file states no byte order and is
    // therefore read as little-endian, so this test assumes a little-endian machine.
    std::memcpy(bytes.data(), &half, 4);
    // The stored 0.5 is mapped as (value - low) / (high - low) * 65535, so bounds of 0.25:1.25
    // give 0.25 * 65535 = 16383.75. An empty range only subtracts the lower bound, giving 0.5 - 1
    // = -0.5 without a division by zero. The comma in 1,000 is taken as a thousands separator, and
    // a single number counts as no bounds at all.
    const struct {
        std::string Bounds{};
        float Expected;
    } cases[] = {{"", 32767.5f},
                 {"bounds=\"0:65535\" ", 0.5f},
                 {"bounds=\"0.25:1.25\" ", 16383.75f},
                 {"bounds=\"1:1\" ", -0.5f},
                 {"bounds=\"0:1,000\" ", 32.7675f},
                 {"bounds=\"2\" ", 32767.5f}};
    for (const auto& c : cases) {
        const auto path = folder / "float.xisf";
        // Overwrites the same file for each case, so the reader must not hold it open or remember
        // its content between calls.
        WriteXisf(
            path,
            ImageXml("geometry=\"1:1:1\" sampleFormat=\"Float32\" " + c.Bounds + "location=\"attachment:4096:4\""),
            bytes);
        EXPECT_FLOAT_EQ(XisfReader::Read(path).Data[0], c.Expected) << c.Bounds;
    }
}

TEST(XisfReader, NeverResolvesEntitiesFromADocumentType) {
    halvorn::testing::TempDir folder;
    const auto path = folder / "entity.xisf";
    // Declares one entity that points to a file on the machine and one with plain replacement
    // text, so loading and expanding are both tried.
    const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE xisf [<!ENTITY secret SYSTEM \"file:///etc/hostname\">"
                            "<!ENTITY word \"expanded\">]><xisf><Image geometry=\"2:1:1\" sampleFormat=\"UInt16\" "
                            "location=\"attachment:4096:4\"><FITSKeyword name=\"OBJECT\" value=\"&secret;&word;\"/>"
                            "</Image></xisf>";
    WriteXisf(path, xml, LittleEndian16({1, 2}));
    const auto picture = XisfReader::Read(path);
    // Both references stay as literal text: neither the file's content nor the word appears in the
    // header. The picture itself is still read, as the sample check below shows.
    EXPECT_EQ(picture.Header.at("OBJECT"), "&secret;&word;");
    EXPECT_EQ(picture.Data[1], 2.0f);
}

TEST(XisfReader, ReplacesBytesThatAreNotUtf8) {
    halvorn::testing::TempDir folder;
    const auto path = folder / "latin1.xisf";
    // The byte E9 is an accented e in Latin-1 but starts an unfinished sequence in UTF-8. The
    // three zero bytes after the XML are counted in the header length, so the reader also has to
    // accept padding behind the root element.
    WriteXisf(path,
              ImageXml("geometry=\"1:1:1\" sampleFormat=\"UInt8\" location=\"attachment:4096:1\"",
                       "<FITSKeyword name=\"OBSERVER\" value=\"Jos\xE9\"/>") +
                  std::string(3, '\0'),
              "\x07");
    const auto picture = XisfReader::Read(path);
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character, put in place of the one bad
    // byte while the rest of the name is kept.
    EXPECT_EQ(picture.Header.at("OBSERVER"), "Jos\xEF\xBF\xBD");
    EXPECT_EQ(picture.Data[0], 7.0f);
}

// The folders hold files written by the format's reference application; their pixels are described in the data
// folder's README: constant planes, and a real M57 crop in the two zlib grey files.
TEST(XisfReader, ReadsFilesOfTheReferenceApplication) {
    const auto folder = halvorn::testing::SharedDataFolder("xisf");
    // A missing folder skips the test and does not fail it, so the suite can run without the
    // sample files.
    if (folder.empty()) {
        GTEST_SKIP() << "shared XISF files absent";
    }
    const std::filesystem::path sharp = std::filesystem::path(folder) / "xisfsharp";
    const auto reference = XisfReader::Read(sharp / "400x300-u16.xisf");
    ASSERT_EQ(reference.Width, 400);
    ASSERT_EQ(reference.Height, 300);
    // The same flat picture of 42 under every codec and checksum.
    for (const char* name : {"400x300-u16-zlib.xisf", "400x300-u16-zlib-shuffle.xisf", "400x300-u16-lz4.xisf",
                             "400x300-u16-lz4-shuffle.xisf", "400x300-u16-lz4hc.xisf", "400x300-u16-lz4hc-shuffle.xisf",
                             "400x300-u16-zstd.xisf", "400x300-u16-zstd-shuffle.xisf", "400x300-u16-sha1.xisf",
                             "400x300-u16-sha256.xisf", "400x300-u16-sha512.xisf"}) {
        const auto picture = XisfReader::Read(sharp / name);
        EXPECT_EQ(picture.Width, 400) << name;
        EXPECT_EQ(picture.Height, 300) << name;
        EXPECT_EQ(picture.Header.at("BITPIX"), "16") << name;
        ASSERT_EQ(picture.Data.size(), 120000u) << name;
        EXPECT_TRUE(std::all_of(picture.Data.begin(), picture.Data.end(), [](float v) { return v == 42.0f; })) << name;
        EXPECT_EQ(XisfReader::PeekPixelCount(sharp / name), 120000) << name;
    }
    // Flat pictures: every sample of one file holds one value, the same scaled value whatever the sample format.
    const auto flatValue = [](const FitsImage& picture) {
        // Needs at least one sample. A picture that is not flat gives -1, which equals none of the
        // values expected below and therefore fails the comparison.
        const float first = picture.Data[0];
        const bool flat = std::all_of(picture.Data.begin(), picture.Data.end(), [&](float v) { return v == first; });
        return flat ? first : -1.0f;
    };
    // Integer samples keep their stored scale, so mid-grey is 32768, 128 and 2147483648 for 16, 8
    // and 32 bits, all exact in a float. Floating-point samples are scaled to 65535, whose half is
    // 32767.5.
    EXPECT_EQ(flatValue(reference), 32768.0f);
    EXPECT_EQ(flatValue(XisfReader::Read(sharp / "400x300-u8.xisf")), 128.0f);
    EXPECT_EQ(flatValue(XisfReader::Read(sharp / "400x300-u32.xisf")), 2147483648.0f);
    EXPECT_EQ(flatValue(XisfReader::Read(sharp / "400x300-f32.xisf")), 32767.5f);
    EXPECT_EQ(flatValue(XisfReader::Read(sharp / "400x300-f64.xisf")), 32767.5f);
    const auto embedded = XisfReader::Read(sharp / "40x30-u16-embedded.xisf");
    EXPECT_EQ(embedded.Width, 40);
    EXPECT_EQ(flatValue(embedded), 32768.0f);
    const auto history =
        XisfReader::Read(sharp / "200x150-u16-zstd-shuffle-process-history-display-function-icc-sha1.xisf");
    EXPECT_EQ(history.Width, 200);
    EXPECT_EQ(history.Height, 150);
    // Only the size is compared for this file: 200 * 150 samples.
    EXPECT_EQ(history.Data.size(), 30000u);

    const std::filesystem::path fits = std::filesystem::path(folder) / "xisfits";
    // The two zlib grey files hold real sky, stored differently scaled.
    const auto zlib = XisfReader::Read(fits / "xisf-image-gray-256x256-16bits-zlib.xisf");
    const auto zlibShuffled = XisfReader::Read(fits / "xisf-image-gray-256x256-16bits-zlib_sh.xisf");
    ASSERT_EQ(zlib.Data.size(), 65536u);
    ASSERT_EQ(zlibShuffled.Data.size(), 65536u);
    // The first samples would reveal swapped bytes or a wrong order, and the extremes below cover
    // the rest of the image without listing it.
    EXPECT_EQ(std::vector<float>(zlib.Data.begin(), zlib.Data.begin() + 4), (std::vector<float>{74, 72, 77, 75}));
    EXPECT_EQ(*std::min_element(zlib.Data.begin(), zlib.Data.end()), 63.0f);
    EXPECT_EQ(*std::max_element(zlib.Data.begin(), zlib.Data.end()), 86.0f);
    EXPECT_EQ(std::vector<float>(zlibShuffled.Data.begin(), zlibShuffled.Data.begin() + 4),
              (std::vector<float>{1520, 1568, 1392, 1696}));
    EXPECT_EQ(*std::min_element(zlibShuffled.Data.begin(), zlibShuffled.Data.end()), 1040.0f);
    EXPECT_EQ(*std::max_element(zlibShuffled.Data.begin(), zlibShuffled.Data.end()), 50624.0f);
    const std::pair<const char*, float> grey[] = {{"xisf-image-gray-256x256-8bits.xisf", 255.0f},
                                                  {"xisf-image-gray-256x256-float-32bits.xisf", 65535.0f},
                                                  {"xisf-image-gray-256x256-float-64bits.xisf", 65535.0f},
                                                  {"xisf-image-rgb-256x256-8bits-compressed.xisf", 255.0f}};
    // The last file is expected as a flat grey picture without planes, although its name says rgb.
    for (const auto& [name, value] : grey) {
        const auto picture = XisfReader::Read(fits / name);
        EXPECT_TRUE(picture.Planes.empty()) << name;
        EXPECT_EQ(flatValue(picture), value) << name;
    }
    // Each plane is constant with a value of its own, so reading one sample per plane is enough to
    // notice exchanged channels. The 32-bit maximum 4294967295 has no exact float and rounds to
    // 4294967296, as the converted sample does, so the exact comparison still holds.
    const std::tuple<const char*, float, float, float> colour[] = {
        {"xisf-image-rgb-256x256-8bits.xisf", 255.0f, 128.0f, 64.0f},
        {"xisf-image-rgb-256x256-16bits.xisf", 65535.0f, 32768.0f, 16384.0f},
        {"xisf-image-rgb-256x256-32bits.xisf", 4294967295.0f, 2147483648.0f, 1073741824.0f}};
    for (const auto& [name, red, green, blue] : colour) {
        const auto picture = XisfReader::Read(fits / name);
        ASSERT_EQ(picture.Planes.size(), 3u) << name;
        EXPECT_EQ(picture.Width, 256) << name;
        EXPECT_EQ(picture.Header.at("NAXIS3"), "3") << name;
        EXPECT_EQ(picture.Planes[0][1000], red) << name;
        EXPECT_EQ(picture.Planes[1][1000], green) << name;
        EXPECT_EQ(picture.Planes[2][1000], blue) << name;
    }
}

} // namespace
} // namespace halvorn
