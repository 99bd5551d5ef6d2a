/*
 * Feeds damaged FITS and XISF files to FitsReader::Read and checks how the error messages repeat
 * text taken from them. Small builder functions assemble each file in memory with one bad value in
 * an otherwise plausible header. Cases pairs those bytes with the exact message expected, and one
 * parameterised test writes each file to a temporary folder, reads it and inspects the exception.
 * Besides the exact text, that test checks two general rules, no control characters and a bounded
 * length, which hold whatever the wording.
 */
#include "common/ReaderErrors.h"
#include "pictures/FitsReader.h"
#include "support/FitsFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

// Text that a damaged file could use to steer a terminal or fill a status line.
const std::string Controls = "\f\x1b[2J\x7f";
// Far longer than the 80 characters a message may repeat, so any value that contains it must be
// cut.
const std::string Long(5000, 'x');
// Counted in characters, not bytes. The 80 repeated characters and the ellipsis take 81, which
// leaves 99 for the fixed sentence.
constexpr std::size_t MostMessageCharacters = 180; // the fixed sentence and at most 80 echoed characters and "…"

// One damaged file and the message it must produce. Name also becomes part of the test's name, so
// it has to be unique and made of letters and digits.
struct MessageCase {
    std::string Name;
    std::string FileName;
    std::string Bytes;
    std::string Message;
};

// GoogleTest finds this function by the argument's type and uses it to print a parameter. It shows
// the short name instead of a dump of the object.
void PrintTo(const MessageCase& c, std::ostream* out) {
    *out << c.Name;
}

std::string Fits(const std::vector<std::string>& cards) {
    // Adds one FITS block of 2880 zero bytes after the header, so that the file does not simply
    // end at its cards.
    return HeaderUnit(cards) + std::string(2880, '\0');
}

// A tile-compressed image whose table holds one empty row: readers fail on its cards before reading a tile.
std::string TileCompressed(const std::string& compression, const std::string& form, const std::string& width) {
    // The single column holds a 1PB descriptor of two 32-bit numbers, hence rows of 8 bytes. The
    // three parameters are inserted as they are, so a caller passes the quotes too and can put
    // text where a number belongs, as TileAxisValue does.
    const std::vector<std::string> table = {ValueCard("XTENSION", "'BINTABLE'"),
                                            ValueCard("BITPIX", "8"),
                                            ValueCard("NAXIS", "2"),
                                            ValueCard("NAXIS1", "8"),
                                            ValueCard("NAXIS2", "1"),
                                            ValueCard("PCOUNT", "0"),
                                            ValueCard("GCOUNT", "1"),
                                            ValueCard("TFIELDS", "1"),
                                            ValueCard("TTYPE1", "'COMPRESSED_DATA'"),
                                            ValueCard("TFORM1", form),
                                            ValueCard("ZIMAGE", "T"),
                                            ValueCard("ZCMPTYPE", compression),
                                            ValueCard("ZBITPIX", "16"),
                                            ValueCard("ZNAXIS", "2"),
                                            ValueCard("ZNAXIS1", width),
                                            ValueCard("ZNAXIS2", "1"),
                                            ValueCard("ZTILE1", "1"),
                                            ValueCard("ZTILE2", "1")};
    // A compressed image is stored as a table extension, so an empty primary header has to come
    // first.
    return HeaderUnit({ValueCard("SIMPLE", "T"), ValueCard("BITPIX", "8"), ValueCard("NAXIS", "0"),
                       ValueCard("EXTEND", "T")}) +
           HeaderUnit(table) + std::string(2880, '\0');
}

std::string Xisf(const std::string& attributes) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xisf version=\"1.0\"><Image " + attributes + "/></xisf>";
    // An XISF file starts with this signature, the length of the XML in four bytes with the lowest
    // first, and four reserved bytes. An XML of 300 bytes gives 2C 01 00 00.
    std::string file = "XISF0100";
    for (int i = 0; i < 4; ++i) {
        file += static_cast<char>((xml.size() >> (8 * i)) & 0xFF);
    }
    file += std::string(4, '\0') + xml;
    // Pads the header so that the data starts at byte 65536, where Attached points. Even with the
    // 5000 characters of Long the XML stays below that; the maximum keeps a longer one from being
    // cut.
    file.resize(std::max<std::size_t>(file.size(), 65536), '\0');
    return file + std::string(64, '\1');
}

std::string XisfImage(const std::string& geometry, const std::string& format, const std::string& more) {
    // Further attributes follow the two fixed ones, so each case can add its own location,
    // compression or bounds.
    return Xisf("geometry=\"" + geometry + "\" sampleFormat=\"" + format + "\" " + more);
}

// Must agree with Xisf, which places 64 bytes at offset 65536. That is exactly 4 x 4 Float32
// samples.
const std::string Attached = "location=\"attachment:65536:64\"";
const std::string CutLong = std::string(80, 'x') + "\u2026";

// Cleaning comes before cutting. Controls loses its three control characters but keeps the
// printable [2J, and the 80 characters are counted on what is left: "4:4:" and "[2J" are 7, so 73
// of the x follow before the ellipsis. Were the text cut first, fewer would remain.
std::vector<MessageCase> Cases() {
    const std::string bitpix = "FITS header value of BITPIX is not an integer: ";
    return {
        {"FitsValue", "damaged.fits",
         Fits({ValueCard("SIMPLE", "T"), ValueCard("BITPIX", "'1" + Controls + "6'"), ValueCard("NAXIS", "0")}),
         bitpix + "1[2J6"},
        {"FitsBitpixUndefined", "damaged.fits",
         Fits({ValueCard("SIMPLE", "T"), ValueCard("BITPIX", "46341"), ValueCard("NAXIS", "2"),
               ValueCard("NAXIS1", "1"), ValueCard("NAXIS2", "1")}),
         "FITS BITPIX 46341 is not a sample format FITS defines"},
        {"TileCompressionName", "damaged.fits", TileCompressed("'GZIP" + Controls + "_1'", "'1PB'", "1"),
         "compressed FITS (GZIP[2J_1) - only RICE_1 is supported; decompress it first"},
        {"TileFieldFormat", "damaged.fits", TileCompressed("'RICE_1'", "'1" + Controls + "Z'", "1"),
         "FITS table field format 1[2JZ"},
        {"TileAxisValue", "damaged.fits", TileCompressed("'RICE_1'", "'1PB'", "'4" + Controls + "'"),
         "FITS header value of ZNAXIS1 is not an integer: 4[2J"},
        {"XisfGeometry", "damaged.xisf", XisfImage("4:4:" + Controls + Long, "UInt16", Attached),
         "Invalid XISF image geometry 4:4:[2J" + std::string(73, 'x') + "\u2026"},
        {"XisfSampleFormat", "damaged.xisf", XisfImage("4:4:1", "UInt" + Controls + Long, Attached),
         "XISF sample format UInt[2J" + std::string(73, 'x') + "\u2026"},
        {"XisfLocation", "damaged.xisf", XisfImage("4:4:1", "UInt16", "location=\"attachment:" + Long + ":64\""),
         "Invalid number in XISF data location: " + CutLong},
        {"XisfLocationKind", "damaged.xisf", XisfImage("4:4:1", "UInt16", "location=\"url" + Controls + Long + "\""),
         "XISF data location url[2J" + std::string(74, 'x') + "\u2026"},
        {"XisfCompression", "damaged.xisf",
         XisfImage("4:4:1", "UInt16", Attached + " compression=\"zlib:32:1:" + Long + "\""),
         "Invalid XISF compression zlib:32:1:" + std::string(70, 'x') + "\u2026"},
        {"XisfCodec", "damaged.xisf", XisfImage("4:4:1", "UInt16", Attached + " compression=\"" + Long + ":32\""),
         "XISF compression " + CutLong},
        {"XisfSubblocks", "damaged.xisf",
         XisfImage("4:4:1", "UInt16", Attached + " compression=\"zlib:32\" subblocks=\"" + Controls + Long + "\""),
         "Invalid XISF sub-blocks [2J" + std::string(77, 'x') + "\u2026"},
        {"XisfBounds", "damaged.xisf", XisfImage("4:4:1", "Float32", Attached + " bounds=\"0:" + Long + "\""),
         "Invalid XISF image bounds 0:" + std::string(78, 'x') + "\u2026"},
    };
}

bool HoldsControlCharacter(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A plain char may be signed, and bytes from 0x80 up would then be negative and pass for
        // control characters below 0x20.
        const auto byte = static_cast<unsigned char>(text[i]);
        // In UTF-8 the control characters U+0080 to U+009F are 0xC2 followed by 0x80 to 0x9F. The
        // no-break space, 0xC2 0xA0, lies just beyond and is allowed; the length check keeps a
        // final 0xC2 from reading past the end.
        const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            return true;
        }
    }
    return false;
}

std::size_t Characters(const std::string& text) {
    // Skips UTF-8 continuation bytes, whose top two bits are 10, and so counts each character
    // once. The ellipsis has three bytes, so CutLong is 83 bytes long but 81 characters.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Holds no state of its own; it ties the test to its parameter type.
class ReaderMessages : public ::testing::TestWithParam<MessageCase> {};

// Text taken from a damaged file reaches the message without control characters and cut to a bounded length.
TEST_P(ReaderMessages, EchoFileTextCleanAndBounded) {
    const MessageCase& c = GetParam();
    TempDir folder;
    const auto path = folder / c.FileName;
    std::ofstream(path, std::ios::binary) << c.Bytes;
    try {
        // XISF files go through the same entry point as FITS files.
        FitsReader::Read(path);
        // Reached only if nothing was thrown: a file that reads without complaint is a failure
        // too. An exception not derived from std::runtime_error is not caught below and also fails
        // the test.
        FAIL() << "read a damaged file";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        // These checks do not stop at the first failure, so one run shows whether the wording, the
        // cleaning or the length is wrong.
        EXPECT_EQ(message, c.Message);
        EXPECT_FALSE(HoldsControlCharacter(message)) << message;
        EXPECT_LE(Characters(message), MostMessageCharacters) << message;
    }
}

// The last argument names each test after its case, for example FitsValue, where GoogleTest would
// otherwise use a running number.
INSTANTIATE_TEST_SUITE_P(DamagedFiles, ReaderMessages, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace halvorn
