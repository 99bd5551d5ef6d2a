/*
 * Checks the decoding of RICE_1 tile-compressed FITS images at three levels. RiceDecode is fed
 * hand-made bit streams, DecodeAll runs header parsing, keyword rewriting and tile decoding on
 * whole files, and FitsReader is compared on packed and plain copies of one image. The packed
 * files come from the fpack program, or from CompressedFile, which wraps tiles taken out of an
 * fpack file by TilesOf in a table whose fields can be bent. MakeStored supplies repeatable
 * samples, so expected values are known without decoding anything.
 */
#include "pictures/TileCompressedFits.h"

#include "common/InvariantNumber.h"
#include "common/ReaderErrors.h"
#include "pictures/FitsHeaderParser.h"
#include "pictures/FitsReader.h"
#include "pictures/ReadOnlyFile.h"
#include "support/FitsFixture.h"
#include "support/Process.h"
#include "support/SanitizedBuild.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace halvorn {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;
using namespace halvorn::testing;

// Copies into a vector, which has the comparison and printing that a span lacks. The comparison is
// by value, so a NaN would not equal itself.
std::vector<float> Floats(std::span<const float> values) {
    return {values.begin(), values.end()};
}

// Gives absent both for a missing card and for one whose text is not a number.
double HeaderNumber(const FitsHeader& header, const std::string& key, double absent) {
    const auto found = header.find(key);
    return found == header.end() ? absent : ParseInvariantDouble(found->second).value_or(absent);
}

// Decodes a tile-compressed file with the header parsing the FITS reader uses, giving every sample of every axis.
FloatBuffer DecodeAll(const std::filesystem::path& path) {
    const ReadOnlyFile file(path);
    // The header is a copy that can be changed, which the next step needs.
    auto [header, dataOffset] = FitsHeaderParser::ReadImageHeader(file);
    // This must come before the axes are read. Until then NAXIS, NAXIS1 and NAXIS2 describe the
    // binary table; afterwards they describe the image, while the table's own row size, row count
    // and heap size are kept in the result.
    const auto table = TileCompressedFits::DescribeImageFromZKeys(header);
    std::vector<int> axes;
    // The optional is dereferenced without a test, so the header must hold a whole number here and
    // in each NAXISn card below.
    const int naxis = *ParseInvariantInt(header.at("NAXIS"));
    for (int axis = 1; axis <= naxis; ++axis) {
        axes.push_back(*ParseInvariantInt(header.at("NAXIS" + std::to_string(axis))));
    }
    return TileCompressedFits::ReadTileCompressed(
        file, dataOffset, header, table, axes, HeaderNumber(header, "BZERO", 0.0), HeaderNumber(header, "BSCALE", 1.0));
}

// Stored samples that exercise all three kinds of RICE_1 block: runs of one value (low entropy), samples spread
// over the whole range (high entropy) and a noisy gradient (ordinary blocks).
std::vector<double> MakeStored(int bitpix, int64_t count, unsigned seed) {
    // The seed makes repeated runs give the same samples. Expected values come from the same
    // vector as the file, so it does not matter that standard libraries may draw different numbers
    // from these distributions.
    std::mt19937 random(seed);
    // The range of the FITS integer type: unsigned for 8 bits, signed for 16. Any other bitpix
    // gets the 32-bit range.
    const double low = bitpix == 8 ? 0.0 : bitpix == 16 ? -32768.0 : -2147483648.0;
    const double high = bitpix == 8 ? 255.0 : bitpix == 16 ? 32767.0 : 2147483647.0;
    std::uniform_real_distribution<double> anywhere(low, high);
    std::normal_distribution<double> noise(0.0, bitpix == 8 ? 3.0 : 40.0);
    std::vector<double> stored(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        // The kind of data changes every 45 samples. That is no multiple of the 32 used as block
        // size in this file, so where a tile is long enough, changes also fall inside blocks.
        const int64_t run = i / 45;
        double value = 0;
        // Runs repeat in groups of four: constant, spread out, then two of gradient. The constant
        // ones alternate between the ends of the range: sample 0 is in run 0 and gets low, sample
        // 200 is in run 4 and gets high.
        switch (run % 4) {
        case 0:
            value = run % 8 == 0 ? low : high;
            break;
        case 1:
            value = std::floor(anywhere(random));
            break;
        default:
            // A sawtooth around the middle of the range that climbs by half a step per sample and
            // starts again after 97, with noise on top. Neighbouring differences stay small
            // without being zero.
            value = std::round((low + high) / 2 + static_cast<double>(i % 97) * 0.5 + noise(random));
            break;
        }
        // The noise has no bounds, so values are held inside the type's range before they are
        // written.
        stored[static_cast<size_t>(i)] = std::clamp(value, low, high);
    }
    return stored;
}

// One image and one way of tiling it. The test computes everything else from these fields.
struct PackCase {
    // Becomes part of the test's name, so it must be unique and hold letters, digits and
    // underscores alone.
    const char* Name;
    int Bitpix;
    // In FITS order, with the axis that varies fastest first: {37, 23} is 37 columns by 23 rows.
    std::vector<int64_t> Axes;
    const char* Tiles; // fpack's -t argument; empty for its default of one row per tile
    bool Unsigned;     // BZERO 32768 for 16-bit samples
};

class FpackCrossCheck : public ::testing::TestWithParam<PackCase> {
protected:
    TempDir m_folder;
};

// Every tiling fpack makes must decode to exactly the samples written, and to what funpack restores.
TEST_P(FpackCrossCheck, DecodesWhatFpackWrote) {
    const auto& c = GetParam();
    int64_t count = 1;
    for (const auto axis : c.Axes) {
        count *= axis;
    }
    // The seed depends on the sample type alone, so cases of equal type and size compress the same
    // samples and differ just in their tiling.
    const auto stored = MakeStored(c.Bitpix, count, 7u + static_cast<unsigned>(c.Bitpix));
    const double bzero = c.Unsigned ? 32768.0 : 0.0;
    std::vector<std::string> cards;
    // FITS has no unsigned 16-bit type, so such samples are stored shifted: with BZERO 32768 a
    // stored -32768 stands for 0 and 32767 for 65535.
    if (c.Unsigned) {
        cards = {ValueCard("BZERO", "32768"), ValueCard("BSCALE", "1")};
    }
    const auto plain = m_folder / "plain.fits";
    const auto packed = m_folder / "packed.fits.fz";
    const auto restored = m_folder / "restored.fits";
    WriteBytes(plain, FitsFile(c.Bitpix, c.Axes, stored, cards));
    // The option -r selects Rice compression and -O names the output file. Without -t, fpack makes
    // each row a tile.
    std::vector<std::string> arguments{"-r"};
    if (std::string(c.Tiles).size() > 0) {
        arguments.insert(arguments.end(), {"-t", c.Tiles});
    }
    arguments.insert(arguments.end(), {"-O", packed.string(), plain.string()});
    const auto fpack = RunProcess("fpack", arguments);
    ASSERT_EQ(fpack.ExitCode, 0) << fpack.Errors;
    // Restoring the file with funpack gives a second opinion that does not depend on the decoder
    // under test.
    const auto funpack = RunProcess("funpack", {"-O", restored.string(), packed.string()});
    ASSERT_EQ(funpack.ExitCode, 0) << funpack.Errors;

    const auto decoded = DecodeAll(packed);
    ASSERT_EQ(decoded.size(), stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        // The shift is applied in double and the sum rounded once to float. That matters for
        // 32-bit samples, since float cannot hold every integer above 2^24. The assertion stops at
        // the first wrong sample.
        ASSERT_EQ(decoded[i], static_cast<float>(stored[i] + bzero)) << "sample " << i;
    }
    // Just images of two axes are compared here, because the reader splits a cube into planes; a
    // later test covers that.
    if (c.Axes.size() == 2) {
        EXPECT_EQ(Floats(FitsReader::Read(restored).Data), Floats(decoded));
    }
}

// Most tile sizes do not divide the image, which leaves smaller tiles at the edges. With 4 x 3
// tiles, 37 x 23 gives 10 tiles across, the last one column wide, and 8 down, the last two rows
// high. A row of 5000 samples needs 157 blocks of 32, the last with 8 samples.
INSTANTIATE_TEST_SUITE_P(Tilings, FpackCrossCheck,
                         ::testing::Values(PackCase{"BytesByRow", 8, {37, 23}, "", false},
                                           PackCase{"BytesIn4x3Tiles", 8, {37, 23}, "4,3", false},
                                           PackCase{"ShortsByRow", 16, {37, 23}, "", false},
                                           PackCase{"ShortsWidth10In4x3Tiles", 16, {10, 7}, "4,3", false},
                                           PackCase{"UnsignedShortsIn5x7Tiles", 16, {37, 23}, "5,7", true},
                                           PackCase{"ShortsAsOneTile", 16, {37, 23}, "37,23", false},
                                           PackCase{"ShortsInColumnTiles", 16, {37, 23}, "1,23", false},
                                           PackCase{"ShortsLongRows", 16, {5000, 3}, "", true},
                                           PackCase{"IntsByRow", 32, {37, 23}, "", false},
                                           PackCase{"IntsIn13x2Tiles", 32, {37, 23}, "13,2", false},
                                           PackCase{"ShortCubeIn4x3x2Tiles", 16, {9, 7, 3}, "4,3,2", false}),
                         [](const ::testing::TestParamInfo<PackCase>& info) { return std::string(info.param.Name); });

// A BINTABLE holding given tiles, built byte by byte so that every table field can be bent.
struct TileTable {
    std::vector<std::string> Tiles;                       // compressed bytes of each tile, in table order
    std::string DescriptorForm = "1PB";                   // "1PB(n)" style: 8-byte descriptors; "1QB": 16 bytes
    int LeadingColumnBytes = 0;                           // a byte column before COMPRESSED_DATA
    std::vector<std::pair<int64_t, int64_t>> Descriptors; // (length, offset); empty: the tiles one after another
};

// Works on the two's complement bits, so -1 in four bytes is FF FF FF FF. Higher bytes are
// dropped: a length above 32 bits survives just in the 16-byte descriptors, which have 8 bytes per
// number.
void AppendBigEndian(std::string& bytes, int64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) {
        bytes += static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
    }
}

// Spares the tests from naming each field. By default the table has one column of 8-byte
// descriptors that point at the tiles one after another.
TileTable Table(std::vector<std::string> tiles, std::string descriptorForm = "1PB", int leadingColumnBytes = 0,
                std::vector<std::pair<int64_t, int64_t>> descriptors = {}) {
    TileTable table;
    table.Tiles = std::move(tiles);
    table.DescriptorForm = std::move(descriptorForm);
    table.LeadingColumnBytes = leadingColumnBytes;
    table.Descriptors = std::move(descriptors);
    return table;
}

std::string CompressedFile(const std::vector<std::string>& imageCards, const TileTable& table) {
    // Any form without a Q, including the deliberately wrong 2J, gets 8 bytes, so the row size in
    // the header still matches the rows written.
    const bool longDescriptors = table.DescriptorForm.find('Q') != std::string::npos;
    const int descriptorBytes = longDescriptors ? 16 : 8;
    const int rowBytes = table.LeadingColumnBytes + descriptorBytes;
    std::string heap;
    std::vector<std::pair<int64_t, int64_t>> descriptors = table.Descriptors;
    for (const auto& tile : table.Tiles) {
        // Asks the caller's list, not the local copy, which stops being empty after the first
        // tile. Tiles of 10 and 7 bytes give the pairs (10, 0) and (7, 10). If the caller gave
        // descriptors, they are written as they are, whatever the tiles' real sizes.
        if (table.Descriptors.empty()) {
            descriptors.emplace_back(static_cast<int64_t>(tile.size()), static_cast<int64_t>(heap.size()));
        }
        heap += tile;
    }
    std::string rows;
    for (const auto& [length, offset] : descriptors) {
        // The filler is not zero, so a reader that ignored the leading column would take it for
        // part of a length.
        rows.append(static_cast<size_t>(table.LeadingColumnBytes), '\x5A');
        // The length comes first, then the offset, counted from the start of the heap.
        AppendBigEndian(rows, length, descriptorBytes / 2);
        AppendBigEndian(rows, offset, descriptorBytes / 2);
    }
    // The table's size follows from what was built: one row per descriptor, and PCOUNT for the
    // heap. As no THEAP card is written, the heap begins right behind the last row.
    std::vector<std::string> cards{ValueCard("XTENSION", "'BINTABLE'"),
                                   ValueCard("BITPIX", "8"),
                                   ValueCard("NAXIS", "2"),
                                   ValueCard("NAXIS1", std::to_string(rowBytes)),
                                   ValueCard("NAXIS2", std::to_string(descriptors.size())),
                                   ValueCard("PCOUNT", std::to_string(heap.size())),
                                   ValueCard("GCOUNT", "1")};
    // A leading column moves COMPRESSED_DATA to column 2, so the reader has to find it by its name
    // and add up the widths before it.
    if (table.LeadingColumnBytes > 0) {
        cards.push_back(ValueCard("TFIELDS", "2"));
        cards.push_back(ValueCard("TTYPE1", "'OTHER'"));
        cards.push_back(ValueCard("TFORM1", "'" + std::to_string(table.LeadingColumnBytes) + "B'"));
        cards.push_back(ValueCard("TTYPE2", "'COMPRESSED_DATA'"));
        cards.push_back(ValueCard("TFORM2", "'" + table.DescriptorForm + "'"));
    } else {
        cards.push_back(ValueCard("TFIELDS", "1"));
        cards.push_back(ValueCard("TTYPE1", "'COMPRESSED_DATA'"));
        cards.push_back(ValueCard("TFORM1", "'" + table.DescriptorForm + "'"));
    }
    cards.insert(cards.end(), imageCards.begin(), imageCards.end());
    std::string data = rows + heap;
    // Fills the last FITS block of 2880 bytes. The outer remainder turns a full 2880 into 0 when
    // the data already ends on a block.
    data.append((2880 - data.size() % 2880) % 2880, '\0');
    // A binary table cannot be the first unit of a FITS file, so a primary header without data
    // goes before it.
    return HeaderUnit({ValueCard("SIMPLE", "T"), ValueCard("BITPIX", "8"), ValueCard("NAXIS", "0"),
                       ValueCard("EXTEND", "T")}) +
           HeaderUnit(cards) + data;
}

// The Z cards of a 16-bit image.
std::vector<std::string> ShortImageCards(int width, int height, int tileWidth, int tileHeight,
                                         const std::string& compression = "'RICE_1'") {
    // The Rice parameters are pairs of a ZNAME and a ZVAL card: ZVAL1 is the block size and ZVAL2
    // the bytes per pixel. Refusal cases change them by those names, so the order of the pairs
    // must stay. The compression argument must bring its own quotes.
    return {ValueCard("ZIMAGE", "T"),
            ValueCard("ZCMPTYPE", compression),
            ValueCard("ZBITPIX", "16"),
            ValueCard("ZNAXIS", "2"),
            ValueCard("ZNAXIS1", std::to_string(width)),
            ValueCard("ZNAXIS2", std::to_string(height)),
            ValueCard("ZTILE1", std::to_string(tileWidth)),
            ValueCard("ZTILE2", std::to_string(tileHeight)),
            ValueCard("ZNAME1", "'BLOCKSIZE'"),
            ValueCard("ZVAL1", "32"),
            ValueCard("ZNAME2", "'BYTEPIX'"),
            ValueCard("ZVAL2", "2"),
            ValueCard("OBJECT", "'M 94'")};
}

// The compressed tiles of a file fpack made, in table order.
std::vector<std::string> TilesOf(const std::filesystem::path& path) {
    // Takes a simple layout for granted: the descriptor is the first column of the row, its
    // numbers have four bytes, and the heap follows the rows without a gap.
    const ReadOnlyFile file(path);
    const auto [header, dataOffset] = FitsHeaderParser::ReadImageHeader(file);
    // The header has not been rewritten here, so NAXIS1 is still the length of a table row and
    // NAXIS2 the number of rows, which is one per tile.
    const int rowBytes = *ParseInvariantInt(header.at("NAXIS1"));
    const int rows = *ParseInvariantInt(header.at("NAXIS2"));
    const std::string bytes = ReadBytes(path);
    // Reads four bytes, most significant first. The cast to uint8_t keeps a byte of 0x80 or more
    // from being extended with ones.
    const auto read = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i) {
            value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
        }
        return static_cast<size_t>(value);
    };
    std::vector<std::string> tiles;
    const auto heapStart = static_cast<size_t>(dataOffset + static_cast<int64_t>(rowBytes) * rows);
    for (int row = 0; row < rows; ++row) {
        const auto descriptor = static_cast<size_t>(dataOffset) + static_cast<size_t>(row * rowBytes);
        // The second number of the descriptor is the offset into the heap and the first is the
        // length, the opposite order to the arguments of substr.
        tiles.push_back(bytes.substr(heapStart + read(descriptor + 4), read(descriptor)));
    }
    return tiles;
}

// Gives each test the compressed tiles of one small image, so that a table can be built around
// real data. SetUp needs the fpack program.
class TileCompressedFitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A 10 x 7 16-bit image in 4 x 3 tiles: 3 tiles across (4, 4 and 2 columns), 3 down (3, 3 and 1 rows).
        m_stored = MakeStored(16, 70, 11);
        const auto plain = m_folder / "small.fits";
        const auto packed = m_folder / "small.fits.fz";
        WriteBytes(plain, FitsFile(16, {10, 7}, m_stored));
        const auto fpack = RunProcess("fpack", {"-r", "-t", "4,3", "-O", packed.string(), plain.string()});
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty m_tiles.
        ASSERT_EQ(fpack.ExitCode, 0) << fpack.Errors;
        m_tiles = TilesOf(packed);
        ASSERT_EQ(m_tiles.size(), 9u);
    }

    std::filesystem::path Write(const std::string& bytes, const std::string& name = "built.fits") const {
        const auto path = m_folder / name;
        WriteBytes(path, bytes);
        return path;
    }

    // Converting to float loses nothing for 16-bit values, and ShortImageCards has no BZERO, so
    // the stored samples are the expected pixels.
    std::vector<float> Expected() const { return {m_stored.begin(), m_stored.end()}; }

    TempDir m_folder;
    // With 70 samples just the first two runs of MakeStored appear: 45 times -32768, then 25
    // values spread over the range.
    std::vector<double> m_stored;
    // Row by row through the image: tile 2 is the narrow one at the end of the first row of tiles,
    // and tile 8 is the smallest, two columns by one row. Tests change copies of this list.
    std::vector<std::string> m_tiles;
};

TEST_F(TileCompressedFitsTest, DescribingRewritesTheImageKeywords) {
    const auto path = Write(CompressedFile(ShortImageCards(10, 7, 4, 3), Table(m_tiles)));
    const ReadOnlyFile file(path);
    auto [header, dataOffset] = FitsHeaderParser::ReadImageHeader(file);
    const auto table = TileCompressedFits::DescribeImageFromZKeys(header);
    int64_t heap = 0;
    for (const auto& tile : m_tiles) {
        heap += static_cast<int64_t>(tile.size());
    }
    // The row is one descriptor of 8 bytes. These numbers come from NAXIS1, NAXIS2 and PCOUNT,
    // whose first two the call replaces in the header, so the returned table is where they can
    // still be found.
    EXPECT_EQ(table, (CompressedTable{.RowBytes = 8, .Rows = 9, .HeapSize = heap}));
    EXPECT_EQ(header.at("BITPIX"), "16");
    EXPECT_EQ(header.at("NAXIS"), "2");
    EXPECT_EQ(header.at("NAXIS1"), "10");
    EXPECT_EQ(header.at("NAXIS2"), "7");
    // Cards that do not describe the table stay as they were, including the tile lengths, which
    // decoding still needs.
    EXPECT_EQ(header.at("ZTILE1"), "4");
    EXPECT_EQ(header.at("OBJECT"), "M 94");
}

// Descriptor forms and column positions the convention allows all lead to the same pixels.
TEST_F(TileCompressedFitsTest, ReadsEveryDescriptorForm) {
    // The number in brackets is the longest tile by convention; 1234 and 99 are made up here and
    // must not affect the result. The repeat count may be left out, as in PB. The leading columns
    // give rows of 5 + 8 = 13 and 3 + 16 = 19 bytes, so descriptors need not be aligned.
    const TileTable tables[] = {
        Table(m_tiles, "1PB(1234)"),
        Table(m_tiles, "1QB"),
        Table(m_tiles, "PB", 5),
        Table(m_tiles, "1QB(99)", 3),
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.DescriptorForm);
        EXPECT_EQ(Floats(DecodeAll(Write(CompressedFile(ShortImageCards(10, 7, 4, 3), table)))), Expected());
    }
}

TEST_F(TileCompressedFitsTest, RefusesWhatItDoesNotDecode) {
    struct Refusal {
        const char* Name;
        std::vector<std::string> Cards;
        TileTable Table;
        std::string Message;
    };
    // Changes one card in a copy of the list, or appends it if missing. The keyword must be
    // followed by a space or an equals sign, so ZNAXIS would not match ZNAXIS1, while ZCMPTYPE,
    // which fills all eight places before the equals sign, is still found.
    auto withCard = [](std::vector<std::string> cards, const std::string& keyword, const std::string& value) {
        for (auto& card : cards) {
            if (card.starts_with(keyword + " ") || card.starts_with(keyword + "=")) {
                card = ValueCard(keyword, value);
                return cards;
            }
        }
        cards.push_back(ValueCard(keyword, value));
        return cards;
    };
    const auto cards = ShortImageCards(10, 7, 4, 3);
    // The same pairs CompressedFile would make by itself, written out so that a single one can be
    // bent.
    auto descriptors = [&] {
        std::vector<std::pair<int64_t, int64_t>> list;
        int64_t offset = 0;
        for (const auto& tile : m_tiles) {
            list.emplace_back(static_cast<int64_t>(tile.size()), offset);
            offset += static_cast<int64_t>(tile.size());
        }
        return list;
    };
    auto zeroLength = descriptors();
    zeroLength[4].first = 0;
    auto outside = descriptors();
    // Moves the last tile by one byte, so that it ends exactly one byte behind the heap: the
    // smallest overrun there can be.
    outside[8].second += 1;
    auto negative = descriptors();
    negative[2].second = -1;
    auto huge = descriptors();
    // Tile 3 has an offset above zero, so adding this length to it would overflow a signed 64-bit
    // number. The case uses 1QB because the shorter descriptors could not hold the value.
    huge[3].first = std::numeric_limits<int64_t>::max();
    // Each message must belong to the field that was bent. Tiles two rows high would make 3 x 4 =
    // 12 tiles for a table of 9 rows. The huge image of 65536 x 65536 does not match the table
    // either, yet it must be refused for its size.
    const Refusal refusals[] = {
        {"gzip", ShortImageCards(10, 7, 4, 3, "'GZIP_1'"), Table(m_tiles),
         "compressed FITS (GZIP_1) - only RICE_1 is supported; decompress it first"},
        {"no type", withCard(cards, "ZCMPTYPE", "''"), Table(m_tiles),
         "compressed FITS () - only RICE_1 is supported; decompress it first"},
        {"float", withCard(cards, "ZBITPIX", "-32"), Table(m_tiles),
         "compressed floating-point FITS - a processed file (e.g. Siril's pp_/r_ or a stack), not a camera frame"},
        {"eight-byte pixels", withCard(cards, "ZVAL2", "8"), Table(m_tiles), "RICE_1 with 8-byte pixels"},
        {"zero length", cards, Table(m_tiles, "1PB", 0, zeroLength), "compressed FITS with uncompressed tiles"},
        {"tile count", withCard(cards, "ZTILE2", "2"), Table(m_tiles),
         "compressed FITS: tile count does not match the table"},
        {"zero tile", withCard(cards, "ZTILE1", "0"), Table(m_tiles),
         "compressed FITS: the tile length ZTILE1 is below 1"},
        {"negative tile", withCard(cards, "ZTILE2", "-3"), Table(m_tiles),
         "compressed FITS: the tile length ZTILE2 is below 1"},
        {"zero block size", withCard(cards, "ZVAL1", "0"), Table(m_tiles),
         "compressed FITS: the RICE_1 block size is below 1"},
        {"past the heap", cards, Table(m_tiles, "1PB", 0, outside),
         "compressed FITS: a tile lies outside the table's heap"},
        {"negative offset", cards, Table(m_tiles, "1PB", 0, negative),
         "compressed FITS: a tile lies outside the table's heap"},
        {"huge length", cards, Table(m_tiles, "1QB", 0, huge), "compressed FITS: a tile lies outside the table's heap"},
        {"no descriptor column", cards, Table(m_tiles, "2J"),
         "compressed FITS: the COMPRESSED_DATA column holds no tile descriptors"},
        {"huge image", withCard(withCard(cards, "ZNAXIS1", "65536"), "ZNAXIS2", "65536"), Table(m_tiles),
         "Frame too large"},
    };
    // The refusal may come from describing the header or from decoding the tiles; DecodeAll runs
    // both, and the test does not ask which one spoke.
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.Name);
        const auto path = Write(CompressedFile(refusal.Cards, refusal.Table));
        try {
            DecodeAll(path);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), refusal.Message);
        }
    }
}

TEST_F(TileCompressedFitsTest, FailureKindsTellDamageFromUnsupportedFiles) {
    const auto cards = ShortImageCards(10, 7, 4, 3);
    const auto gzip = Write(CompressedFile(ShortImageCards(10, 7, 4, 3, "'GZIP_1'"), Table(m_tiles)));
    EXPECT_THROW(DecodeAll(gzip), NotSupportedException);
    auto shortTiles = m_tiles;
    // Tile 5 covers two columns by three rows. Three bytes leave its first value, which takes two,
    // and 8 bits for the coding of all six pixels. The descriptors are rebuilt from the shortened
    // tile, so the table stays consistent and the fault shows up in the Rice data itself.
    shortTiles[5].resize(3);
    EXPECT_THAT([&] { DecodeAll(Write(CompressedFile(cards, Table(shortTiles)))); },
                ThrowsMessage<InvalidDataException>(StrEq("compressed FITS: a tile's RICE_1 data is damaged")));
    // A table column of a kind no table has.
    auto unknown = CompressedFile(cards, Table(m_tiles, "1PB", 4));
    const auto form = unknown.find("'4B'");
    ASSERT_NE(form, std::string::npos);
    // The new text is as long as the old, which keeps the card, and with it the header, at its
    // proper size.
    unknown.replace(form, 4, "'4W'");
    EXPECT_THAT([&] { DecodeAll(Write(unknown)); },
                ThrowsMessage<NotSupportedException>(StrEq("FITS table field format 4W")));
    // The file ends inside the heap.
    auto cut = CompressedFile(cards, Table(m_tiles));
    // The two blocks of 2880 bytes are the two header units. Of the data, 40 bytes remain, the
    // first five of the nine 8-byte descriptor rows.
    cut.resize(2 * 2880 + 40);
    EXPECT_THAT([&] { DecodeAll(Write(cut)); }, ThrowsMessage<InvalidDataException>(StrEq("Truncated FITS data")));
}

// Damaged tile bytes give a result or our error, never a read outside the tile (the sanitizer build checks).
TEST_F(TileCompressedFitsTest, CorruptTilesNeverReadOutsideTheirBytes) {
    // A fixed seed, so a failing trial can be repeated.
    std::mt19937 random(5);
    for (int trial = 0; trial < 300; ++trial) {
        auto tiles = m_tiles;
        // Takes the nine tiles in turn. Truncation below happens when trial is a multiple of 3, so
        // it falls on tiles 0, 3 and 6.
        auto& tile = tiles[static_cast<size_t>(trial) % tiles.size()];
        const int flips = 1 + trial % 4;
        for (int flip = 0; flip < flips; ++flip) {
            tile[random() % tile.size()] ^= static_cast<char>(1 << (random() % 8));
        }
        if (trial % 3 == 0) {
            tile.resize(random() % tile.size());
            // The new length can be 0, and a descriptor of length 0 is refused with another
            // message, as a tile that is not compressed. One byte keeps the trial on the Rice
            // decoder.
            if (tile.empty()) {
                tile = "\x01";
            }
        }
        const auto path = Write(CompressedFile(ShortImageCards(10, 7, 4, 3), Table(tiles)));
        try {
            // Flipped bits can still form a valid stream with wrong pixels, so just the number of
            // samples is checked. An exception of any other type leaves the catch below untouched
            // and fails the test.
            EXPECT_EQ(DecodeAll(path).size(), 70u);
        } catch (const InvalidDataException& error) {
            EXPECT_EQ(std::string(error.what()), "compressed FITS: a tile's RICE_1 data is damaged");
        }
    }
}

TEST_F(TileCompressedFitsTest, ResultDoesNotDependOnTheThreadCount) {
    const auto plain = m_folder / "wide.fits";
    const auto packed = m_folder / "wide.fits.fz";
    const auto stored = MakeStored(16, 300 * 200, 3);
    WriteBytes(plain, FitsFile(16, {300, 200}, stored));
    // Tiles of 7 x 5 make 43 x 40 = 1720 tiles, the last column of them 6 samples wide, which
    // gives the threads plenty of pieces to share.
    ASSERT_EQ(RunProcess("fpack", {"-r", "-t", "7,5", "-O", packed.string(), plain.string()}).ExitCode, 0);
    FloatBuffer serial;
    // An arena with one slot runs the parallel work on this thread alone; the second decoding runs
    // in the default arena.
    tbb::task_arena(1).execute([&] { serial = DecodeAll(packed); });
    EXPECT_EQ(Floats(DecodeAll(packed)), Floats(serial));
    // Without this line, two equally wrong results would pass.
    EXPECT_EQ(Floats(serial), std::vector<float>(stored.begin(), stored.end()));
}

// Through the FITS reader: a compressed Bayer frame is binned like a plain one, keeps no pooled buffer, and its
// header describes the image; peeking uses ZNAXIS1 x ZNAXIS2 (binned for a Bayer frame, as for a plain one).
TEST_F(TileCompressedFitsTest, TheFitsReaderReadsCompressedFramesLikePlainOnes) {
    const auto stored = MakeStored(16, 40 * 30, 9);
    const std::vector<std::string> cards{ValueCard("BZERO", "32768"), ValueCard("BSCALE", "1"),
                                         ValueCard("BAYERPAT", "'GRBG'"), ValueCard("OBJECT", "'M 94'")};
    const auto plain = m_folder / "bayer.fits";
    const auto packed = m_folder / "bayer.fits.fz";
    WriteBytes(plain, FitsFile(16, {40, 30}, stored, cards));
    ASSERT_EQ(RunProcess("fpack", {"-r", "-O", packed.string(), plain.string()}).ExitCode, 0);

    // Pooling is requested on purpose: the missing ReleaseAction checked below shows that the
    // compressed path returns no pooled buffer even then.
    auto compressed = FitsReader::Read(packed, {.Pooled = true});
    const auto reference = FitsReader::Read(plain);
    // The frame of 40 x 30 is binned 2 x 2 to 20 x 15. RawWidth and the NAXIS1 card keep the
    // unbinned 40, so the header and the picture's Width differ for such a frame.
    EXPECT_EQ(compressed.Width, 20);
    EXPECT_EQ(compressed.Height, 15);
    EXPECT_EQ(compressed.RawWidth, 40);
    EXPECT_EQ(Floats(compressed.Raw), Floats(reference.Raw));
    EXPECT_EQ(Floats(compressed.Data), Floats(reference.Data));
    EXPECT_FALSE(compressed.ReleaseAction);
    EXPECT_EQ(compressed.Header.at("NAXIS1"), "40");
    EXPECT_EQ(compressed.Header.at("BITPIX"), "16");
    EXPECT_EQ(compressed.Header.at("OBJECT"), "M 94");
    EXPECT_EQ(FitsReader::AnalysisBin(compressed), 2);

    const auto headerOnly = FitsReader::ReadHeaderOnly(packed);
    EXPECT_EQ(headerOnly.Width, 20);
    EXPECT_EQ(headerOnly.Height, 15);
    EXPECT_EQ(headerOnly.Header.at("BITPIX"), "16");
    // The answer is 300, the binned size: neither the 1200 samples of the image nor anything taken
    // from the table's own NAXIS cards.
    EXPECT_EQ(FitsReader::PeekPixelCount(packed), 20 * 15);
}

TEST_F(TileCompressedFitsTest, TheFitsReaderTakesColourPlanesFromACompressedCube) {
    const auto stored = MakeStored(16, 9 * 7 * 3, 4);
    const auto plain = m_folder / "cube.fits";
    const auto packed = m_folder / "cube.fits.fz";
    WriteBytes(plain, FitsFile(16, {9, 7, 3}, stored));
    // Tiles two planes deep: the first layer covers planes 0 and 1 and the second just plane 2.
    // One tile therefore feeds two planes, and the planes cannot be decoded one by one from tiles
    // of their own.
    ASSERT_EQ(RunProcess("fpack", {"-r", "-t", "4,3,2", "-O", packed.string(), plain.string()}).ExitCode, 0);
    const auto compressed = FitsReader::Read(packed);
    const auto reference = FitsReader::Read(plain);
    ASSERT_EQ(compressed.Planes.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(Floats(compressed.Planes[k]), Floats(reference.Planes[k])) << k;
    }
    EXPECT_EQ(Floats(compressed.Data), Floats(reference.Data));
}

// Real camera frames stored with fpack: funpack restores each camera file bit for bit, so both must read alike. The
// sanitizer build compares every fourth frame and the one with a plate.
TEST(TileCompressedFitsRealFrames, ReadLikeTheFilesFunpackRestores) {
    std::vector<std::filesystem::path> files;
    for (const auto* folderName : {"osc-m94", "mono-rice"}) {
        const auto folder = SharedDataFolder(folderName);
        // A folder that is not there is passed over, so either set of frames is enough for the
        // test to run.
        if (folder.empty()) {
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().ends_with(".fit.fz")) {
                files.push_back(entry.path());
            }
        }
    }
    if (files.empty()) {
        GTEST_SKIP() << "the shared frames are not here";
    }
    // A directory is listed in no fixed order, and the index decides below which frames a
    // sanitizer build skips. Sorting makes that choice the same in each run.
    std::sort(files.begin(), files.end());
    TempDir folder;
    for (int index = 0; index < static_cast<int>(files.size()); ++index) {
        const auto& file = files[static_cast<std::size_t>(index)];
        if (SanitizedBuildSkips(index) && file.filename() != "star_test1.fit.fz") {
            continue;
        }
        SCOPED_TRACE(file.filename().string());
        const auto restored = folder / "restored.fit";
        // All rounds share one output name, so the previous frame is removed before funpack writes
        // the next. In the first round there is nothing to remove, which is not an error.
        std::filesystem::remove(restored);
        const auto funpack = RunProcess("funpack", {"-O", restored.string(), file.string()});
        ASSERT_EQ(funpack.ExitCode, 0) << funpack.Errors;
        const auto compressed = FitsReader::Read(file);
        const auto reference = FitsReader::Read(restored);
        EXPECT_EQ(compressed.Width, reference.Width);
        EXPECT_EQ(compressed.Height, reference.Height);
        EXPECT_EQ(compressed.RawWidth, reference.RawWidth);
        // Comparing inside EXPECT_TRUE keeps samples of whole camera frames out of the failure
        // message.
        EXPECT_TRUE(Floats(compressed.Raw) == Floats(reference.Raw));
        EXPECT_TRUE(Floats(compressed.Data) == Floats(reference.Data));
        for (const auto* key : {"BAYERPAT", "CTYPE1", "EXPTIME", "DATE-OBS"}) {
            const auto found = reference.Header.find(key);
            // Not all frames carry all four cards, so a card is compared just where the restored
            // file has it.
            if (found != reference.Header.end()) {
                EXPECT_EQ(compressed.Header.at(key), found->second) << key;
            }
        }
        EXPECT_EQ(FitsReader::PeekPixelCount(file), FitsReader::PeekPixelCount(restored));
    }
    const auto star = std::find_if(files.begin(), files.end(),
                                   [](const auto& path) { return path.filename() == "star_test1.fit.fz"; });
    // The frame is read once more outside the loop, with its size and projection written out, so
    // these values do not rest on funpack or on the reader's handling of the restored file.
    if (star != files.end()) {
        const auto picture = FitsReader::Read(*star);
        EXPECT_EQ(picture.Width, 931);
        EXPECT_EQ(picture.Height, 568);
        EXPECT_EQ(picture.Header.at("CTYPE1"), "RA---TAN-SIP");
    }
}

TEST(RiceDecode, DecodesHandMadeBlocks) {
    // Filled with -1, a value none of the calls here produces, so an element that was not written
    // can be told apart.
    std::vector<int32_t> output(40, -1);
    // 2-byte pixels: first value 5, then a block code of 0 (four bits): the whole block repeats 5.
    const uint8_t lowEntropy[] = {0x00, 0x05, 0x00};
    // The arguments after the output are the number of pixels, the block size and the bytes per
    // pixel. The first value is a starting point, not a pixel: the differences begin with pixel 0.
    TileCompressedFits::RiceDecode(lowEntropy, output, 32, 32, 2);
    EXPECT_EQ(std::count(output.begin(), output.begin() + 32, 5), 32);
    // The buffer is longer than the tile, and nothing behind the requested pixels may be touched.
    EXPECT_EQ(output[32], -1);
    // 1-byte pixels: first value 16, code 7 (escape): raw mapped differences 2 (+1) and 3 (-2).
    const uint8_t escape[] = {0x10, 0xE0, 0x40, 0x60};
    // For 1-byte pixels the block code has three bits. E0 40 60 reads as 111, then 00000010 and
    // 00000011, with the last bits left over. An even number m means + m / 2 and an odd one - (m +
    // 1) / 2, so 16 becomes 17 and then 15.
    TileCompressedFits::RiceDecode(escape, output, 2, 32, 1);
    EXPECT_EQ(output[0], 17);
    EXPECT_EQ(output[1], 15);
    // 1-byte pixels wrap: 255 + 1 gives 0, and 2-byte pixels read the first value 0x8000 as -32768.
    const uint8_t wrap[] = {0xFF, 0xE0, 0x40};
    TileCompressedFits::RiceDecode(wrap, output, 1, 32, 1);
    EXPECT_EQ(output[0], 0);
    const uint8_t negative[] = {0x80, 0x00, 0x00};
    TileCompressedFits::RiceDecode(negative, output, 3, 32, 2);
    EXPECT_EQ(output[2], -32768);
}

// Found by fuzzing: a refill near the end of a tile could leave 64 bits in the reader's window, and a zero run then
// shifted a 64-bit value by 64. These runs leave exactly that window before the last pixel's run of 63 zeros.
TEST(RiceDecode, ReadsALongZeroRunNearTheEndOfATile) {
    // The number of zeros before the 1 bit of each pixel, which is the upper part of its mapped
    // difference. Their total is 87; with three more bits per pixel and the block code, the stream
    // has 87 + 24 + 3 = 114 bits.
    const int zeroRuns[] = {4, 4, 2, 4, 5, 4, 1, 63};
    std::string bits = "011"; // block code 3: fs = 2
    std::vector<int32_t> expected;
    int32_t running = 0x10;
    for (const int zeros : zeroRuns) {
        bits += std::string(static_cast<size_t>(zeros), '0') + "1" + "01";
        // The two bits 01 after the run are the lower part. Four zeros give 4 * 4 + 1 = 17, which
        // stands for -9, so the first pixel is 16 - 9 = 7. The second would be -2, and the mask
        // wraps it to 254 as a 1-byte pixel does.
        const uint32_t mapped = (static_cast<uint32_t>(zeros) << 2) | 1u; // odd: a negative difference
        running = (running - static_cast<int32_t>(mapped >> 1) - 1) & 0xFF;
        expected.push_back(running);
    }
    std::vector<uint8_t> bytes{0x10};
    // Packs the text of ones and zeros into bytes behind the first value. The last piece has 2
    // bits, as 114 = 14 * 8 + 2, and is filled up with zeros.
    for (size_t at = 0; at < bits.size(); at += 8) {
        auto byte = bits.substr(at, 8);
        byte.resize(8, '0');
        bytes.push_back(static_cast<uint8_t>(std::stoi(byte, nullptr, 2)));
    }
    // One byte of first value and 15 of bits. Another length would move the end of the tile away
    // from the long run, and the case would no longer test the refill there.
    ASSERT_EQ(bytes.size(), 16u);
    std::vector<int32_t> output(8);
    TileCompressedFits::RiceDecode(bytes, output, 8, 32, 1);
    EXPECT_EQ(output, expected);
}

TEST(RiceDecode, RefusesBytesThatEndEarlyAndOutputsTooSmall) {
    std::vector<int32_t> output(4);
    const uint8_t firstValueOnly[] = {0x00, 0x05};
    // The first value is complete, but there is no byte left for the block code.
    EXPECT_THAT([&] { TileCompressedFits::RiceDecode(firstValueOnly, output, 1, 32, 2); },
                ThrowsMessage<InvalidDataException>(StrEq("compressed FITS: a tile's RICE_1 data is damaged")));
    const uint8_t halfFirstValue[] = {0x00};
    EXPECT_THROW(TileCompressedFits::RiceDecode(halfFirstValue, output, 1, 32, 2), InvalidDataException);
    // An ordinary block (code 1, fs 0) whose zero run never ends.
    const uint8_t endlessRun[] = {0x00, 0x05, 0x10, 0x00, 0x00};
    // The byte 10 holds code 0001 and four zeros, and two zero bytes follow. The search for the
    // closing 1 bit has to stop at the end of the input.
    EXPECT_THROW(TileCompressedFits::RiceDecode(endlessRun, output, 4, 32, 2), InvalidDataException);
    const uint8_t lowEntropy[] = {0x00, 0x05, 0x00};
    // The input is good for any number of equal pixels, but the output has room for four and five
    // are requested.
    EXPECT_THROW(TileCompressedFits::RiceDecode(lowEntropy, output, 5, 32, 2), InvalidDataException);
    // A pixel size the decoder does not know counts as unsupported, not as damage, although the
    // bytes are the same.
    EXPECT_THAT([&] { TileCompressedFits::RiceDecode(lowEntropy, output, 1, 32, 8); },
                ThrowsMessage<NotSupportedException>(StrEq("RICE_1 with 8-byte pixels")));
}

// Both functions must cut a 32-bit number to the pixel type alike: 1 byte is unsigned, 2 bytes are
// signed, 4 bytes pass unchanged. So 300 becomes 300 - 256 = 44, -1 becomes 255 in one byte, and
// 65535 becomes -1 in two.
TEST(RiceDecode, WrapAndNarrowKeepThePixelType) {
    const struct {
        int32_t Value;
        int Bytes;
        int32_t Expected;
    } cases[] = {{256, 1, 0},    {-1, 1, 255},
                 {300, 1, 44},   {32768, 2, -32768},
                 {65535, 2, -1}, {-32769, 2, 32767},
                 {-5, 4, -5},    {std::numeric_limits<int32_t>::min(), 4, std::numeric_limits<int32_t>::min()}};
    for (const auto& c : cases) {
        EXPECT_EQ(TileCompressedFits::Wrap(c.Value, c.Bytes), c.Expected) << c.Value << " in " << c.Bytes;
        EXPECT_EQ(TileCompressedFits::Narrow(c.Value, c.Bytes), c.Expected) << c.Value << " in " << c.Bytes;
    }
}

} // namespace
} // namespace halvorn
