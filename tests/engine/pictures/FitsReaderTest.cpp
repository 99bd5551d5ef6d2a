/*
 * Builds FITS files in memory from cards and samples, writes them to a temporary folder and checks
 * what FitsReader makes of them. The same file often goes through Read, ReadHeaderOnly, ReadCards
 * and PeekPixelCount, because the four have to agree on size and header or differ in a known way.
 * Tables cover sample formats, broken files and files that are not FITS, and a loop with a fixed
 * seed damages a good file in many ways. Pooled reads share the static FrameBuffers pool, which
 * the fixture clears around each test so that counts and addresses can be compared. The last test
 * checks a real frame against astropy and is skipped where the shared frames are absent.
 */
#include "pictures/FitsReader.h"

#include "common/ReaderErrors.h"
#include "pictures/FrameBuffers.h"
#include "pictures/raw/LibRawNative.h"
#include "support/FitsFixture.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <cmath>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <numeric>
#include <random>

namespace halvorn {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using namespace halvorn::testing;

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

// Copies a span into a vector, because std::span has no equality operator and a vector prints well
// when a matcher fails.
std::vector<float> Floats(std::span<const float> values) {
    return {values.begin(), values.end()};
}

// Base of the tests that need files or the pool. GoogleTest builds a new fixture object for each
// test, so each gets its own m_folder.
class FitsReaderTest : public ::testing::Test {
protected:
    // The pool outlives a single test. Without clearing it, a buffer left by an earlier test would
    // spoil the HeldCount checks and could be handed out in place of the expected one.
    void SetUp() override { FrameBuffers::Clear(); }
    void TearDown() override { FrameBuffers::Clear(); }

    // The name matters as much as the bytes, since the reader picks the file format from the
    // extension. The returned path lies inside m_folder, so it is of use only while the fixture
    // lives.
    std::filesystem::path Write(const std::string& name, std::string_view bytes) const {
        const auto path = m_folder / name;
        WriteBytes(path, bytes);
        return path;
    }

    // A 2 x 1 16-bit image with the given extra cards.
    std::filesystem::path WithCards(const std::vector<std::string>& cards) const {
        // Two samples match the 2 x 1 axes, so the data is complete and a failure can only come
        // from the extra cards.
        const double samples[] = {1, 2};
        return Write("cards.fits", FitsFile(16, {2, 1}, samples, cards));
    }

    TempDir m_folder;
};

// Header rules: each row is one card's value field and what the dictionary and the card list make of it.
struct HeaderRow {
    const char* Keyword;
    const char* ValueField;
    // Differs from CardValue only in leading blanks: the dictionary trims them and the card list
    // keeps them, as the TELESCOP row shows with "lead" against "  lead".
    const char* DictionaryValue;
    const char* CardValue;
    const char* CardComment;
};

// The rows hold the awkward value fields: a doubled quote stands for one quote, a slash inside
// quotes does not start a comment, and a string without its closing quote runs to the end of the
// card. The accented letter in INSTRUME is two bytes in UTF-8, and each byte outside ASCII turns
// into its own question mark.
TEST_F(FitsReaderTest, ReadsHeaderValuesAsCardsHoldThem) {
    const HeaderRow rows[] = {
        {"OBJECT", "'M 31    '  / target", "M 31", "M 31", "target"},
        {"OBSERVER", "'O''Hara'", "O'Hara", "O'Hara", ""},
        {"EXPTIME", "                30.0 / s", "30.0", "30.0", "s"},
        {"FILENAME", "'a/b.fits' / path", "a/b.fits", "a/b.fits", "path"},
        {"TELESCOP", "'  lead'", "lead", "  lead", ""},
        {"NOTE", "'unterminated", "unterminated", "unterminated", ""},
        {"SWCREATE", "'x' trailing words", "x", "x", "trailing words"},
        {"EMPTY", "", "", "", ""},
        {"INSTRUME", "'Caf\xc3\xa9'", "Caf??", "Caf??", ""},
        {"gain", "120", "120", "120", ""},
    };
    // All rows go into one file, so a field that is read wrongly must not disturb the cards after
    // it either.
    std::vector<std::string> cards;
    for (const auto& row : rows) {
        cards.push_back(ValueCard(row.Keyword, row.ValueField));
    }
    const auto path = WithCards(cards);

    const FitsImage picture = FitsReader::Read(path);
    const std::vector<HeaderCard> listed = FitsReader::ReadCards(path);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Keyword);
        // Stops here when the keyword is absent, because at() on the next line would throw and
        // hide which row failed.
        ASSERT_TRUE(picture.Header.contains(row.Keyword));
        EXPECT_EQ(picture.Header.at(row.Keyword), row.DictionaryValue);
        const HeaderCard expected{.Keyword = row.Keyword, .Value = row.CardValue, .Comment = row.CardComment};
        // Searches the list instead of using an index, since the cards that describe the image
        // come before the ones under test.
        EXPECT_NE(std::find(listed.begin(), listed.end(), expected), listed.end());
    }
    EXPECT_EQ(picture.Get({"GAIN"}), "120"); // a lower-case keyword is found by its upper-case name
    // EMPTY is in the header but has no value, so Get passes over it and answers with the next
    // name in the list.
    EXPECT_EQ(picture.Get({"EMPTY", "EXPTIME"}), "30.0");
}

// FILTER appears twice: the dictionary keeps the last value, Ha, while the card list shows both in
// file order. A string continued with CONTINUE is not joined, so LONGSTR keeps its trailing
// ampersand.
TEST_F(FitsReaderTest, LaterCardWinsAndCommentaryCardsStayOutOfTheHeader) {
    const auto path = WithCards({
        ValueCard("FILTER", "'L'"),
        TextCard("COMMENT   written by a test"),
        TextCard("HISTORY   calibrated"),
        ValueCard("LONGSTR", "'first part&'"),
        TextCard("CONTINUE  'second part'"),
        TextCard("HIERARCH ESO DET GAIN = 5"),
        TextCard("        blank keyword text"),
        TextCard(""),
        ValueCard("FILTER", "'Ha'"),
    });
    const FitsImage picture = FitsReader::Read(path);
    EXPECT_EQ(picture.Header.at("FILTER"), "Ha");
    for (const char* absent : {"COMMENT", "HISTORY", "CONTINUE", "HIERARCH", ""}) {
        EXPECT_FALSE(picture.Header.contains(absent)) << absent;
    }

    const std::vector<HeaderCard> cards = FitsReader::ReadCards(path);
    // Skips the five cards FitsFile writes for a two-axis image: SIMPLE, BITPIX, NAXIS, NAXIS1 and
    // NAXIS2.
    const std::vector<HeaderCard> tail(cards.begin() + 5, cards.end());
    // Cards without a value carry their text in Comment. The wholly blank card leaves no entry,
    // whereas the one with a blank keyword and some text does. END is not listed.
    EXPECT_THAT(tail,
                ElementsAre(HeaderCard{"FILTER", "L", ""}, HeaderCard{"COMMENT", "", "written by a test"},
                            HeaderCard{"HISTORY", "", "calibrated"}, HeaderCard{"LONGSTR", "first part&", ""},
                            HeaderCard{"CONTINUE", "", "'second part'"}, HeaderCard{"HIERARCH", "", "ESO DET GAIN = 5"},
                            HeaderCard{"", "", "blank keyword text"}, HeaderCard{"FILTER", "Ha", ""}));
}

// Checks the text rules without a file. Both calls unquote and drop the blanks at the end, but
// only CleanValue trims blanks at the start of a quoted string. Four quotes in a row are an
// opening quote, one doubled quote and a closing quote, hence a single quote as the value. Text
// after the closing quote counts as comment even without a slash, and a later slash then stays
// part of it.
TEST(FitsReaderValues, CleanValueAndSplitValue) {
    struct Row {
        const char* Text;
        const char* Clean;
        FitsReader::ValueAndComment Split;
    };
    const Row rows[] = {
        {"  'M 31    '  / target", "M 31", {"M 31", "target"}},
        {"'O''Hara' / name", "O'Hara", {"O'Hara", "name"}},
        {"''''", "'", {"'", ""}},
        {"''", "", {"", ""}},
        {"   1.5E3 / scaled", "1.5E3", {"1.5E3", "scaled"}},
        {"T", "T", {"T", ""}},
        {"/ only a comment", "", {"", "only a comment"}},
        {"'  both  '", "both", {"  both", ""}},
        {"'a' b / c", "a", {"a", "b / c"}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FitsReader::CleanValue(row.Text), row.Clean) << row.Text;
        EXPECT_EQ(FitsReader::SplitValue(row.Text), row.Split) << row.Text;
    }
}

// Stored holds the numbers as they lie in the file, before scaling. Double is wide enough for each
// sample type used here, 32-bit integers included. Expected holds the floats that Read should
// return.
struct SampleCase {
    const char* Name;
    int Bitpix;
    std::vector<std::string> Scaling;
    std::vector<double> Stored;
    std::vector<float> Expected;
};

// Takes its parameter through WithParamInterface because FitsReaderTest is already a Test;
// deriving from TestWithParam as well would bring in a second Test base.
class FitsReaderSamples : public FitsReaderTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(FitsReaderSamples, DecodesAndScales) {
    const SampleCase& c = GetParam();
    // The samples form a single axis, and the result has to be an image of that width and height
    // 1.
    const auto path =
        Write("samples.fits", FitsFile(c.Bitpix, {static_cast<std::int64_t>(c.Stored.size())}, c.Stored, c.Scaling));
    const FitsImage picture = FitsReader::Read(path);
    EXPECT_EQ(picture.Width, static_cast<int>(c.Stored.size()));
    EXPECT_EQ(picture.Height, 1);
    // An assertion, because the loop below indexes Data by the length of Expected.
    ASSERT_EQ(picture.Data.size(), c.Expected.size());
    for (std::size_t i = 0; i < c.Expected.size(); ++i) {
        // NaN is unequal to itself, so a blank sample needs its own check. Other values are
        // compared exactly, without a tolerance.
        if (std::isnan(c.Expected[i])) {
            EXPECT_TRUE(std::isnan(picture.Data[i])) << i;
        } else {
            EXPECT_EQ(picture.Data[i], c.Expected[i]) << i;
        }
    }
}

// The usual way to keep unsigned 16-bit data in a signed format: the physical value is BZERO +
// BSCALE x stored, so -32768 becomes 0 and 32767 becomes 65535.
const std::vector<std::string> Unsigned16 = {ValueCard("BZERO", "32768"), ValueCard("BSCALE", "1")};
// Both numbers have exact binary forms, so exact comparison works: 10.5 + 0.25 x 255 = 74.25 for
// the largest 8-bit sample.
const std::vector<std::string> Scaled = {ValueCard("BZERO", "10.5"), ValueCard("BSCALE", "0.25")};

// Some expected values show the rounding to float: 16777217 is 2^24 + 1, which float cannot hold,
// so it becomes 16777216, and 2147483647 becomes 2147483648. The double -1e300 is beyond the range
// of float and turns into minus infinity. NaN stays NaN through scaling. When BZERO and BSCALE are
// not numbers they count as absent, so the stored 5 comes out as 5.
INSTANTIATE_TEST_SUITE_P(
    AllBitpix, FitsReaderSamples,
    ::testing::Values(
        SampleCase{"Unsigned8", 8, {}, {0, 1, 127, 128, 255}, {0, 1, 127, 128, 255}},
        SampleCase{"Scaled8", 8, Scaled, {0, 255}, {10.5f, 74.25f}},
        SampleCase{"Signed16", 16, {}, {-32768, -1, 0, 32767}, {-32768, -1, 0, 32767}},
        SampleCase{"Unsigned16", 16, Unsigned16, {-32768, -1, 0, 32767}, {0, 32767, 32768, 65535}},
        SampleCase{"Scaled16", 16, Scaled, {-4, 4}, {9.5f, 11.5f}},
        SampleCase{
            "Signed32", 32, {}, {-2147483648.0, 16777217, 2147483647}, {-2147483648.0f, 16777216.0f, 2147483648.0f}},
        SampleCase{"Unsigned32", 32, {ValueCard("BZERO", "2147483648")}, {-2147483648.0, 0}, {0.0f, 2147483648.0f}},
        SampleCase{"Float32", -32, {}, {1.5, -0.25, Nan, 3.0e38}, {1.5f, -0.25f, NAN, 3.0e38f}},
        SampleCase{"ScaledFloat32", -32, Scaled, {2, Nan}, {11.0f, NAN}},
        SampleCase{"Float64", -64, {}, {0.1, -1e300, Nan}, {0.1f, -INFINITY, NAN}},
        SampleCase{
            "UnparsableScalingIsIgnored", 16, {ValueCard("BZERO", "'abc'"), ValueCard("BSCALE", "x")}, {5}, {5}}),
    [](const auto& info) { return info.param.Name; });

TEST_F(FitsReaderTest, ReadsLargeFramesAcrossChunks) {
    // More than 1 MiB of data, not a whole number of chunks, so the chunked parallel read meets every edge.
    constexpr int width = 1031;
    constexpr int height = 1017;
    std::vector<double> stored(static_cast<std::size_t>(width) * height);
    // Makes neighbouring samples differ, so data put down at a wrong offset shows up. Sample 0 is
    // stored as -32768 and read as 0; sample 65535 is stored as 32767 and read as 65535, after
    // which the ramp starts again.
    for (std::size_t i = 0; i < stored.size(); ++i) {
        stored[i] = static_cast<double>(static_cast<int>(i % 65536) - 32768);
    }
    const auto path = Write("large.fits", FitsFile(16, {width, height}, stored, Unsigned16));
    // Both ways of getting memory must give the same pixels.
    for (const bool pooled : {false, true}) {
        FitsImage picture = FitsReader::Read(path, {.Pooled = pooled});
        ASSERT_EQ(picture.Data.size(), stored.size());
        // Counts the mismatches and checks once, since one expectation per sample could print
        // about a million failures.
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < stored.size(); ++i) {
            wrong += picture.Data[i] != static_cast<float>(stored[i] + 32768);
        }
        EXPECT_EQ(wrong, 0u);
        picture.Release();
    }
}

// The planes lie one after another in the file, six samples each, so the three colours of pixel i
// are at i, i + 6 and i + 12.
TEST_F(FitsReaderTest, ColourCubeGivesPlanesAndLuminance) {
    const std::vector<double> stored = {1, 2, 3, 4, 5, 6, 10, 20, 30, 40, 50, 60, 100, 200, 300, 400, 500, 600};
    const FitsImage colour = FitsReader::Read(Write("rgb.fits", FitsFile(-32, {3, 2, 3}, stored)));
    EXPECT_EQ(colour.Width, 3);
    EXPECT_EQ(colour.Height, 2);
    ASSERT_EQ(colour.Planes.size(), 3u);
    EXPECT_THAT(Floats(colour.Planes[0]), ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_THAT(Floats(colour.Planes[1]), ElementsAre(10, 20, 30, 40, 50, 60));
    EXPECT_THAT(Floats(colour.Planes[2]), ElementsAre(100, 200, 300, 400, 500, 600));
    ASSERT_EQ(colour.Data.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        // For the first pixel this is 0.2126 x 1 + 0.7152 x 10 + 0.0722 x 100 = 14.5846. The sum
        // is formed in double and rounded to float once; the reader has to round in the same way,
        // because the comparison is exact.
        EXPECT_EQ(colour.Data[i],
                  static_cast<float>(0.2126 * stored[i] + 0.7152 * stored[i + 6] + 0.0722 * stored[i + 12]));
    }
    EXPECT_TRUE(colour.Raw.empty());

    // Only exactly three planes mean colour. With two or four, Data is the first plane and Planes
    // stays empty.
    for (const std::int64_t planes : {2, 4}) {
        std::vector<double> many(static_cast<std::size_t>(6 * planes));
        std::iota(many.begin(), many.end(), 1.0);
        const FitsImage cube = FitsReader::Read(Write("cube.fits", FitsFile(-32, {3, 2, planes}, many)));
        EXPECT_TRUE(cube.Planes.empty()) << planes;
        EXPECT_THAT(Floats(cube.Data), ElementsAre(1, 2, 3, 4, 5, 6)) << planes;
    }
}

// The 100s fill the last column and row, so a binning that touched them would give a visibly wrong
// mean. The first cell takes 1 and 2 from the first row and 5 and 6 from the second, which gives
// 3.5.
TEST_F(FitsReaderTest, BayerFrameIsBinnedAndKeepsItsMosaic) {
    // 5 x 3: the odd last column and row are dropped by the binning.
    const std::vector<double> stored = {1, 2, 3, 4, 100, 5, 6, 7, 8, 100, 100, 100, 100, 100, 100};
    const auto path = Write("bayer.fits", FitsFile(-32, {5, 3}, stored, {ValueCard("BAYERPAT", "'RGGB'")}));
    const FitsImage picture = FitsReader::Read(path);
    EXPECT_EQ(picture.Width, 2);
    EXPECT_EQ(picture.Height, 1);
    EXPECT_THAT(Floats(picture.Data), ElementsAre((1 + 2 + 5 + 6) * 0.25f, (3 + 4 + 7 + 8) * 0.25f));
    // Raw keeps the whole mosaic, odd edges included, so its width is 5 and not twice the binned
    // width.
    EXPECT_EQ(picture.RawWidth, 5);
    EXPECT_THAT(Floats(picture.Raw), ElementsAreArray(std::vector<float>(stored.begin(), stored.end())));
    EXPECT_EQ(FitsReader::AnalysisBin(picture), 2);

    // The header-only read halves the size in the same way, 5 / 2 = 2 and 3 / 2 = 1, so its size
    // matches the Data of a full read although no pixels are loaded.
    const FitsImage header = FitsReader::ReadHeaderOnly(path);
    EXPECT_EQ(header.Width, 2);
    EXPECT_EQ(header.Height, 1);
    EXPECT_TRUE(header.Data.empty());
    EXPECT_EQ(header.Header.at("BAYERPAT"), "RGGB");
    EXPECT_EQ(FitsReader::PeekPixelCount(path), 2);
}

// With NAXIS = 3 the calls differ: Read still bins 4 x 2 to 2 x 1, but ReadHeaderOnly and
// PeekPixelCount give the full 4 x 2, and AnalysisBin answers 1. Code that compares a header size
// with the size of Data has to allow for this.
TEST_F(FitsReaderTest, BayerFrameWithThreeAxesBinsButReportsItsFullSizeFromTheHeader) {
    const std::vector<double> stored(4 * 2, 8.0);
    const auto path = Write("bayer3.fits", FitsFile(16, {4, 2, 1}, stored, {ValueCard("COLORTYP", "''")}));
    const FitsImage picture = FitsReader::Read(path);
    EXPECT_EQ(picture.Width, 2);
    EXPECT_EQ(picture.Height, 1);
    EXPECT_EQ(picture.RawWidth, 4);
    EXPECT_EQ(FitsReader::AnalysisBin(picture), 1);
    const FitsImage header = FitsReader::ReadHeaderOnly(path);
    EXPECT_EQ(header.Width, 4);
    EXPECT_EQ(header.Height, 2);
    EXPECT_EQ(FitsReader::PeekPixelCount(path), 8);
}

// A read for the planes alone gives a colour cube's planes as they are, without the luminance; the one plane of
// other images is their Data and stays.
TEST_F(FitsReaderTest, AReadForThePlanesAloneLeavesOnlyAColourCubesLuminanceOut) {
    const std::vector<double> stored = {1, 2, 3, 4, 5, 6, 10, 20, 30, 40, 50, 60, 100, 200, 300, 400, 500, 600};
    const auto colourPath = Write("rgb.fits", FitsFile(-32, {3, 2, 3}, stored));
    // The full read serves as the reference: the planes and the header must be the same, and only
    // Data may differ.
    const FitsImage whole = FitsReader::Read(colourPath);
    const FitsImage planes = FitsReader::Read(colourPath, {.PlanesOnly = true});
    EXPECT_EQ(planes.Width, 3);
    EXPECT_EQ(planes.Height, 2);
    ASSERT_EQ(planes.Planes.size(), 3u);
    for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(Floats(planes.Planes[p]), Floats(whole.Planes[p])) << p;
    }
    EXPECT_TRUE(planes.Data.empty());
    EXPECT_EQ(planes.Header, whole.Header);

    const std::vector<double> mono = {1, 2, 3, 4, 5, 6};
    // Leaving out Data here would lose the picture, because a mono frame has no separate planes.
    const FitsImage frame = FitsReader::Read(Write("mono.fits", FitsFile(-32, {3, 2}, mono)), {.PlanesOnly = true});
    EXPECT_TRUE(frame.Planes.empty());
    EXPECT_THAT(Floats(frame.Data), ElementsAre(1, 2, 3, 4, 5, 6));
}

// The counterpart of the Bayer tests: without a pattern card the full size is the picture size,
// and no mosaic is kept. Pooled was not asked for, so there is nothing to give back.
TEST_F(FitsReaderTest, MonoFrameReportsItsSize) {
    const std::vector<double> stored(6, 1.0);
    const auto path = Write("mono.fit", FitsFile(16, {3, 2}, stored));
    EXPECT_EQ(FitsReader::PeekPixelCount(path), 6);
    const FitsImage header = FitsReader::ReadHeaderOnly(path);
    EXPECT_EQ(header.Width, 3);
    EXPECT_EQ(header.Height, 2);
    const FitsImage picture = FitsReader::Read(path);
    EXPECT_EQ(FitsReader::AnalysisBin(picture), 1);
    EXPECT_TRUE(picture.Raw.empty());
    EXPECT_FALSE(picture.ReleaseAction);
}

// NAXIS = 0 in the primary header means that no data follows it, so the extension header starts at
// the very next block. The image comes from there, and the header is a merge of both units.
TEST_F(FitsReaderTest, EmptyPrimaryLeadsToTheImageExtension) {
    std::string bytes =
        HeaderUnit({ValueCard("SIMPLE", "T"), ValueCard("BITPIX", "8"), ValueCard("NAXIS", "0"),
                    ValueCard("EXTEND", "T"), ValueCard("OBJECT", "'M 94'"), ValueCard("EXPTIME", "5")});
    auto extension = ImageCards(16, {2, 2});
    // ImageCards starts with SIMPLE, which belongs to a primary header. An extension has to open
    // with XTENSION, so the first card is replaced and the others keep their order.
    extension[0] = ValueCard("XTENSION", "'IMAGE   '");
    extension.push_back(ValueCard("EXPTIME", "10"));
    const double samples[] = {1, 2, 3, 4};
    bytes += HeaderUnit(extension) + DataUnit(16, samples);
    const auto path = Write("extension.fits", bytes);

    const FitsImage picture = FitsReader::Read(path);
    EXPECT_EQ(picture.Width, 2);
    EXPECT_EQ(picture.Height, 2);
    EXPECT_THAT(Floats(picture.Data), ElementsAre(1, 2, 3, 4));
    // OBJECT is only in the primary header and survives the merge. EXPTIME and NAXIS are in both,
    // and there the extension wins: 10 over 5 and 2 over 0.
    EXPECT_EQ(picture.Header.at("OBJECT"), "M 94");
    EXPECT_EQ(picture.Header.at("EXPTIME"), "10");
    EXPECT_EQ(picture.Header.at("NAXIS"), "2");
    EXPECT_EQ(FitsReader::PeekPixelCount(path), 4);
    EXPECT_EQ(FitsReader::ReadHeaderOnly(path).Width, 2);

    const std::vector<HeaderCard> cards = FitsReader::ReadCards(path);
    // Six primary cards, one separator, and six extension cards: the five from ImageCards and the
    // added EXPTIME. The list does not merge, so both EXPTIME cards appear in it.
    ASSERT_EQ(cards.size(), 6u + 1u + 6u);
    // The separator has no keyword or value, only a comment, and marks where the extension begins.
    EXPECT_EQ(cards[6], (HeaderCard{"", "", "image extension"}));
    EXPECT_EQ(cards[7], (HeaderCard{"XTENSION", "IMAGE", ""}));
    EXPECT_EQ(cards.back(), (HeaderCard{"EXPTIME", "10", ""}));
}

TEST_F(FitsReaderTest, ReadCardsStopsQuietlyAtAShortBlock) {
    std::string bytes = HeaderUnit({ValueCard("SIMPLE", "T"), ValueCard("NAXIS", "0"), ValueCard("EXTEND", "T")});
    // A header block is 2880 bytes, so 1000 bytes are not a whole one. The separator is still
    // listed, but no card of the cut block is: three primary cards and the separator make four.
    bytes += HeaderUnit({ValueCard("XTENSION", "'IMAGE'")}).substr(0, 1000);
    const auto path = Write("short.fits", bytes);
    const auto cards = FitsReader::ReadCards(path);
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards.back(), (HeaderCard{"", "", "image extension"}));

    // Here the first block itself is short, and END is left out too. The listing comes back empty
    // instead of throwing, although Read refuses such a file.
    const auto noEnd = Write("noend.fits", HeaderUnit({ValueCard("SIMPLE", "T")}, false).substr(0, 2000));
    EXPECT_TRUE(FitsReader::ReadCards(noEnd).empty());
}

// Compares addresses to show that the same memory travels from the picture to the pool and back
// into the next picture.
TEST_F(FitsReaderTest, PooledFrameGoesBackToThePoolOnce) {
    constexpr std::int64_t width = 1024;
    constexpr std::int64_t height = 1024;
    const std::vector<double> stored(width * height, 3.0);
    const auto path = Write("pooled.fits", FitsFile(16, {width, height}, stored));

    FitsImage picture = FitsReader::Read(path, {.Pooled = true});
    ASSERT_TRUE(picture.ReleaseAction);
    const float* memory = picture.Data.data();
    picture.Release();
    EXPECT_TRUE(picture.Data.empty()); // no longer reachable through the picture
    EXPECT_EQ(FrameBuffers::HeldCount(), 1);
    // A second Release must do nothing. If the buffer went into the pool twice, two later renters
    // could be writing to the same memory.
    picture.Release();
    EXPECT_EQ(FrameBuffers::HeldCount(), 1);

    FitsImage again = FitsReader::Read(path, {.Pooled = true});
    // The pool holds a single buffer and the size is the same, so the second read has to reuse it,
    // and the count falls back to 0.
    EXPECT_EQ(again.Data.data(), memory);
    EXPECT_EQ(FrameBuffers::HeldCount(), 0);
    EXPECT_EQ(again.Data[12345], 3.0f);
    again.Release();
    EXPECT_EQ(FrameBuffers::Rent(width * height).data(), memory);
}

// For a Bayer frame the rented buffer is the mosaic, not Data. The binned plane has its own
// memory, so it stays readable after Release.
TEST_F(FitsReaderTest, PooledBayerFrameGivesBackItsMosaicAndKeepsTheBinnedPlane) {
    constexpr std::int64_t width = 1024;
    constexpr std::int64_t height = 1024;
    const std::vector<double> stored(width * height, 6.0);
    const auto path =
        Write("pooled-bayer.fits", FitsFile(16, {width, height}, stored, {ValueCard("BAYERPAT", "'GRBG'")}));
    FitsImage picture = FitsReader::Read(path, {.Pooled = true});
    const float* mosaic = picture.Raw.data();
    picture.Release();
    EXPECT_TRUE(picture.Raw.empty());
    EXPECT_EQ(picture.RawWidth, 0);
    // Binning leaves a quarter of the samples, 1024 x 1024 / 4 = 262144, and the mean of four
    // sixes is still 6.
    ASSERT_EQ(picture.Data.size(), static_cast<std::size_t>(width * height / 4));
    EXPECT_EQ(picture.Data.back(), 6.0f);
    // Renting the mosaic's size and getting its address back shows which of the two buffers went
    // to the pool.
    EXPECT_EQ(FrameBuffers::Rent(width * height).data(), mosaic);
}

// Asking for Pooled is only a request: a colour cube comes back without a release action, and
// Release then leaves its planes alone.
TEST_F(FitsReaderTest, UnpooledAndColourFramesHaveNoReleaseAction) {
    const std::vector<double> stored(12, 1.0);
    FitsImage colour = FitsReader::Read(Write("rgb.fits", FitsFile(8, {2, 2, 3}, stored)), {.Pooled = true});
    EXPECT_FALSE(colour.ReleaseAction);
    colour.Release();
    EXPECT_EQ(colour.Planes.size(), 3u);
}

// Bytes is the complete content of the file, and Message must match the error text in full, so
// rewording an error in the reader means changing the table too.
struct FailureCase {
    const char* Name;
    std::string Bytes;
    bool NotSupported; // else invalid data
    const char* Message;
};

class FitsReaderFailures : public FitsReaderTest, public ::testing::WithParamInterface<FailureCase> {};

// Reads with Pooled set, so that a failure after the buffer was rented is covered as well.
// PeekPixelCount and ReadCards get the same file and must not throw, whatever Read thinks of it.
TEST_P(FitsReaderFailures, FailWithAClearMessage) {
    const FailureCase& c = GetParam();
    const auto path = Write("broken.fits", c.Bytes);
    if (c.NotSupported) {
        EXPECT_THAT([&] { FitsReader::Read(path, {.Pooled = true}); },
                    ThrowsMessage<NotSupportedException>(StrEq(c.Message)));
    } else {
        EXPECT_THAT([&] { FitsReader::Read(path, {.Pooled = true}); },
                    ThrowsMessage<InvalidDataException>(StrEq(c.Message)));
    }
    EXPECT_NO_THROW(FitsReader::PeekPixelCount(path));
    EXPECT_NO_THROW(FitsReader::ReadCards(path));
    EXPECT_EQ(FrameBuffers::HeldCount(), 0); // a failed pooled read does not give its buffer to the pool
}

// The sample count is separate from the axes, so a header can announce more data than the file
// holds. That keeps the cases with huge axes small on disk.
std::string Image(int bitpix, const std::vector<std::int64_t>& axes, std::size_t samples,
                  const std::vector<std::string>& extra = {}) {
    const std::vector<double> stored(samples, 1.0);
    return FitsFile(bitpix, axes, stored, extra);
}

// The keyword is padded to the eight characters it takes up on a card, so removing NAXIS leaves
// NAXIS1 in place. A keyword longer than eight would make the subtraction wrap around.
std::string WithoutCard(const std::string& keyword, const std::vector<std::int64_t>& axes) {
    auto cards = ImageCards(16, axes);
    std::erase_if(cards, [&](const std::string& card) {
        return card.starts_with(keyword + std::string(8 - keyword.size(), ' '));
    });
    // One block of zeros follows as data, so that the header is the only reason to fail.
    return HeaderUnit(cards) + std::string(2880, '\0');
}

// Replaces the card where it stands, which keeps the order of the header. A keyword that
// ImageCards does not write leaves the header unchanged.
std::string WithCard(const std::string& keyword, const std::string& value) {
    auto cards = ImageCards(16, {2, 2});
    for (auto& card : cards) {
        if (card.starts_with(keyword + std::string(8 - keyword.size(), ' '))) {
            card = ValueCard(keyword, value);
        }
    }
    return HeaderUnit(cards) + std::string(2880, '\0');
}

// DataCut needs 100 x 100 x 2 = 20000 bytes and gets 19999. LaterPlaneCut lacks the last byte of a
// second plane that would not be shown, and still fails. 40000 x 40000 fits in 32 bits, but three
// such planes do not. The three frames that are too large have no data at all, so their size has
// to be checked before the length of the file. An axis beyond the range of int is reported as not
// an integer.
INSTANTIATE_TEST_SUITE_P(
    BrokenFiles, FitsReaderFailures,
    ::testing::Values(
        FailureCase{"HeaderCut", Image(16, {2, 2}, 4).substr(0, 1500), false, "Truncated FITS header"},
        FailureCase{"Empty", "", false, "Truncated FITS header"},
        FailureCase{"CutInTheFirstKeyword", "SIMP", false, "Truncated FITS header"},
        FailureCase{"HeaderWithoutEnd", HeaderUnit(ImageCards(16, {2, 2}), false) + std::string(2880 * 2, ' '), false,
                    "Truncated FITS header"},
        FailureCase{"DataCut", Image(16, {100, 100}, 10000).substr(0, 2880 + 19999), false, "Truncated FITS data"},
        FailureCase{"DataMissing", HeaderUnit(ImageCards(-32, {4, 4})), false, "Truncated FITS data"},
        FailureCase{"LaterPlaneCut", Image(8, {40, 40, 2}, 3200).substr(0, 2880 + 3199), false, "Truncated FITS data"},
        FailureCase{"Bitpix64", Image(64, {2, 2}, 4), true, "FITS BITPIX 64 (64-bit integer samples) is not supported"},
        FailureCase{"Bitpix12", WithCard("BITPIX", "12"), false, "FITS BITPIX 12 is not a sample format FITS defines"},
        FailureCase{"Bitpix0", WithCard("BITPIX", "0"), false, "FITS BITPIX 0 is not a sample format FITS defines"},
        FailureCase{"NoBitpix", WithoutCard("BITPIX", {2, 2}), false, "FITS header has no BITPIX"},
        FailureCase{"NoNaxis", WithoutCard("NAXIS", {}), false, "FITS header has no NAXIS"},
        FailureCase{"NoNaxis2", WithoutCard("NAXIS2", {2, 2}), false, "FITS header has no NAXIS2"},
        FailureCase{"NaxisNotInteger", WithCard("NAXIS", "abc"), false,
                    "FITS header value of NAXIS is not an integer: abc"},
        FailureCase{"Naxis1NotInteger", WithCard("NAXIS1", "2.5"), false,
                    "FITS header value of NAXIS1 is not an integer: 2.5"},
        FailureCase{"NaxisNegative", WithCard("NAXIS", "-1"), false, "FITS header value of NAXIS is out of range: -1"},
        FailureCase{"NaxisHuge", WithCard("NAXIS", "2000000000"), false,
                    "FITS header value of NAXIS is out of range: 2000000000"},
        FailureCase{"Naxis1Negative", WithCard("NAXIS1", "-5"), false, "FITS header value of NAXIS1 is negative: -5"},
        FailureCase{"Naxis1BeyondInt", WithCard("NAXIS1", "99999999999"), false,
                    "FITS header value of NAXIS1 is not an integer: 99999999999"},
        FailureCase{"NoImage", HeaderUnit(ImageCards(8, {})), false,
                    "FITS file holds no image (NAXIS = 0 and no image extension)"},
        FailureCase{"NoPlanes", Image(8, {2, 2, 0}, 0), false, "FITS image has no planes (NAXIS3 = 0)"},
        FailureCase{"TooLarge", Image(16, {50000, 50000}, 0), true, "Frame too large"},
        FailureCase{"TooLargeWithPlanes", Image(16, {40000, 40000, 3}, 0), true, "Frame too large"},
        FailureCase{"AxesNearInt32Limit", Image(16, {2147483647, 2147483647, 2147483647}, 0), true, "Frame too large"},
        FailureCase{"CompressedWithoutZKeys", Image(16, {2, 2}, 4, {ValueCard("ZIMAGE", "T")}), false,
                    "FITS header has no ZNAXIS"}),
    [](const auto& info) { return info.param.Name; });

// A file whose name promises FITS and whose content does not. Message is compared in full.
struct NotFitsCase {
    const char* Name;
    std::string Bytes;
    const char* Message;
};

class FitsReaderNotFits : public FitsReaderTest, public ::testing::WithParamInterface<NotFitsCase> {};

// A file named like a FITS file that does not start with the SIMPLE card is refused as such by every reading
// call, the card listing included.
TEST_P(FitsReaderNotFits, IsRefusedByEveryRead) {
    const NotFitsCase& c = GetParam();
    const auto path = Write("frame.fits", c.Bytes);
    // One matcher serves the three calls below, so they must fail with the same type and the same
    // text.
    const auto refused = ThrowsMessage<InvalidDataException>(StrEq(c.Message));
    EXPECT_THAT([&] { FitsReader::Read(path); }, refused);
    EXPECT_THAT([&] { FitsReader::ReadHeaderOnly(path); }, refused);
    EXPECT_THAT([&] { FitsReader::ReadCards(path); }, refused);
    // The count does not throw for such a file; zero stands for unknown.
    EXPECT_EQ(FitsReader::PeekPixelCount(path), 0);
}

// A small generator with a fixed start value, so the bytes are the same in each run. The unsigned
// arithmetic wraps at 32 bits by definition. The top byte is taken because the low bits of such a
// generator repeat after a short period.
std::string RandomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// In OtherFirstCard a SIMPLE card exists but comes second, so finding it somewhere in the header
// is not enough. The JPEG marker is given its length explicitly, and only its first bytes matter
// to the check.
INSTANTIATE_TEST_SUITE_P(
    Files, FitsReaderNotFits,
    ::testing::Values(NotFitsCase{"Text", "observing log\nM 94, 32 frames\n", "Not a FITS file"},
                      NotFitsCase{"LongText", std::string(6000, 'a'), "Not a FITS file"},
                      NotFitsCase{"RandomBytes", RandomBytes(10000), "Not a FITS file"},
                      NotFitsCase{"Jpeg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(500, 'x'), "Not a FITS file"},
                      NotFitsCase{"OtherFirstCard", HeaderUnit({ValueCard("BITPIX", "16"), ValueCard("SIMPLE", "T")}),
                                  "Not a FITS file"}),
    [](const auto& info) { return info.param.Name; });

// Damages a valid file 400 times and accepts just two outcomes from Read: a consistent picture or
// one of the two error types caught below. The base file has an empty primary header, an extension
// and a Bayer pattern, so the damage reaches the code for each of them.
TEST_F(FitsReaderTest, DamagedFilesGiveAPictureOrOurErrorNeverACrash) {
    std::string bytes = HeaderUnit({ValueCard("SIMPLE", "T"), ValueCard("BITPIX", "8"), ValueCard("NAXIS", "0"),
                                    ValueCard("EXTEND", "T"), ValueCard("OBJECT", "'O''Hara'")});
    std::vector<double> stored(30 * 20);
    std::iota(stored.begin(), stored.end(), 0.0);
    auto extension = ImageCards(16, {30, 20});
    extension[0] = ValueCard("XTENSION", "'IMAGE'");
    extension.push_back(ValueCard("BAYERPAT", "'RGGB'"));
    bytes += HeaderUnit(extension) + DataUnit(16, stored);

    // The seed is fixed and the standard defines the sequence of mt19937, so a round that fails
    // can be repeated.
    std::mt19937 random(7);
    // Digits and the minus sign change sizes, the quote and the equals sign break the value
    // syntax, and the last two are bytes that do not belong in a header at all.
    const char replacements[] = {'0', '9', '-', '\'', '=', ' ', 'T', 'Z', '\0', '\xff'};
    for (int round = 0; round < 400; ++round) {
        std::string damaged = bytes;
        if (round % 4 == 0) {
            // The remainder is below the old size, so the file always gets shorter, down to empty
            // at times.
            damaged.resize(random() % bytes.size());
        } else {
            for (int change = 0; change < 1 + round % 6; ++change) {
                // Mostly inside the headers, where the numbers that size everything are.
                const std::size_t at = random() % (round % 3 == 0 ? bytes.size() : 2 * 2880);
                // Makes between one and six changes in a round. The limit of 2 x 2880 covers the
                // primary header and the extension header, one block each.
                damaged[at] = replacements[random() % std::size(replacements)];
            }
        }
        const auto path = Write("damaged.fits", damaged);
        // Any other exception type leaves the handlers and fails the test, so a stray library
        // exception is noticed.
        try {
            FitsImage picture = FitsReader::Read(path, {.Pooled = round % 2 == 0});
            // Holds for binned frames too: Width and Height always describe Data, not the mosaic.
            EXPECT_EQ(picture.Data.size(), static_cast<std::size_t>(picture.Width) * picture.Height) << round;
            picture.Release();
        } catch (const InvalidDataException&) {
        } catch (const NotSupportedException&) {
        }
        // Stands outside a try block on purpose, because this call must not throw for any damage.
        EXPECT_GE(FitsReader::PeekPixelCount(path), 0);
        // The card listing may refuse a file for one reason only; cut or senseless headers have to
        // end the list quietly.
        try {
            FitsReader::ReadCards(path);
        } catch (const InvalidDataException& error) {
            EXPECT_STREQ(error.what(), "Not a FITS file") << round; // the SIMPLE card was hit
        }
        try {
            FitsReader::ReadHeaderOnly(path);
        } catch (const InvalidDataException&) {
        } catch (const NotSupportedException&) {
        }
    }
}

// Zero covers a missing file, an image with a single axis, a negative axis and a cut header. The
// last case, 50000 x 50000, is more than a 32-bit integer can hold, so the count has to be 64-bit;
// Read refuses that same frame as too large.
TEST_F(FitsReaderTest, PeekAnswersZeroWhenItCannotTell) {
    EXPECT_EQ(FitsReader::PeekPixelCount(m_folder / "missing.fits"), 0);
    EXPECT_EQ(FitsReader::PeekPixelCount(Write("one-axis.fits", Image(16, {7}, 7))), 0);
    EXPECT_EQ(FitsReader::PeekPixelCount(Write("negative.fits", WithCard("NAXIS1", "-5"))), 0);
    EXPECT_EQ(FitsReader::PeekPixelCount(Write("cut.fits", Image(16, {2, 2}, 4).substr(0, 100))), 0);
    // Data need not be present: the header alone answers.
    EXPECT_EQ(FitsReader::PeekPixelCount(Write("huge.fits", Image(16, {50000, 50000}, 0))), 2'500'000'000LL);
}

// NAXIS1 and NAXIS2 describe the table that holds the compressed tiles, 8 bytes by 50 rows. The
// picture itself is described by the ZNAXIS cards, so the answer is 100 x 50 = 5000 and not 400.
TEST_F(FitsReaderTest, PeekOfTileCompressedImageUsesTheImageSize) {
    std::string bytes = HeaderUnit(
        {ValueCard("SIMPLE", "T"), ValueCard("BITPIX", "8"), ValueCard("NAXIS", "0"), ValueCard("EXTEND", "T")});
    bytes += HeaderUnit({ValueCard("XTENSION", "'BINTABLE'"), ValueCard("BITPIX", "8"), ValueCard("NAXIS", "2"),
                         ValueCard("NAXIS1", "8"), ValueCard("NAXIS2", "50"), ValueCard("ZIMAGE", "T"),
                         ValueCard("ZBITPIX", "16"), ValueCard("ZNAXIS", "2"), ValueCard("ZNAXIS1", "100"),
                         ValueCard("ZNAXIS2", "50")});
    const auto path = Write("compressed.fits", bytes);
    EXPECT_EQ(FitsReader::PeekPixelCount(path), 5000);
    const auto headerOnly = FitsReader::ReadHeaderOnly(path);
    EXPECT_EQ(headerOnly.Width, 100);
    EXPECT_EQ(headerOnly.Height, 50);
    // The header shows the ZBITPIX of the picture, not the 8 of the table around it. The file has
    // no table data, so these calls must manage with the headers alone.
    EXPECT_EQ(headerOnly.Header.at("BITPIX"), "16");
}

// The same valid FITS bytes are written under different names. An unknown extension is read as
// FITS, and upper or lower case makes no difference; a name of another format sends the file to
// that reader, which refuses it.
TEST_F(FitsReaderTest, KindOfFileComesFromItsNameAlone) {
    const std::string fits = Image(16, {2, 2}, 4);
    EXPECT_EQ(FitsReader::Read(Write("frame.FITS", fits)).Width, 2);
    EXPECT_EQ(FitsReader::Read(Write("frame.anything", fits)).Width, 2);
    // The XISF and camera RAW readers find no file of their kind inside (a build without LibRaw refuses RAW files
    // outright).
    const auto rawRefusal = [](const std::string& name) {
        // The expected text is worked out at run time, because it depends on whether LibRaw can be
        // used on this machine.
        const auto& missing = LibRawNative::Unavailable();
        return missing ? "RAW files need LibRaw: " + *missing + "."
                       : name + ": Unsupported file format or not RAW file";
    };
    const std::pair<const char*, std::string> others[] = {
        {"frame.XISF", "Not an XISF 1.0 file"},
        {"frame.CR2", rawRefusal("frame.CR2")},
        {"frame.dng", rawRefusal("frame.dng")},
    };
    // ThrowsMessage accepts types derived from std::runtime_error, so each reader may throw its
    // own error class as long as the text is right.
    for (const auto& [name, message] : others) {
        const auto path = Write(name, fits);
        EXPECT_THAT([&] { FitsReader::Read(path); }, ThrowsMessage<std::runtime_error>(StrEq(message))) << name;
        EXPECT_THAT([&] { FitsReader::ReadHeaderOnly(path); }, ThrowsMessage<std::runtime_error>(StrEq(message)));
        EXPECT_THAT([&] { FitsReader::ReadCards(path); }, ThrowsMessage<std::runtime_error>(StrEq(message)));
        EXPECT_EQ(FitsReader::PeekPixelCount(path), 0) << name;
    }
    // Both spellings of the extension must reach the TIFF reader, and here the exact error class
    // is demanded as well.
    for (const char* name : {"frame.TIFF", "frame.tif"}) {
        const auto path = Write(name, fits);
        const auto notTiff = ThrowsMessage<InvalidDataException>(StrEq("This is not a TIFF file."));
        EXPECT_THAT([&] { FitsReader::Read(path); }, notTiff) << name;
        EXPECT_THAT([&] { FitsReader::ReadHeaderOnly(path); }, notTiff);
        EXPECT_THAT([&] { FitsReader::ReadCards(path); }, notTiff);
        EXPECT_EQ(FitsReader::PeekPixelCount(path), 0) << name;
    }
}

// Whether a file is a picture is decided by its name: x.webp is never written and still counts.
// Without a decoder such a file is treated as FITS and refused.
TEST_F(FitsReaderTest, PicturesAreReadOnlyThroughThePassedDecoder) {
    const auto jpeg = Write("photo.JPG", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(500, 'x'));
    EXPECT_TRUE(FitsReader::IsPicture(jpeg));
    EXPECT_TRUE(FitsReader::IsPicture(m_folder / "x.webp"));
    EXPECT_FALSE(FitsReader::IsPicture(m_folder / "x.gif"));
    EXPECT_THAT([&] { FitsReader::Read(jpeg); }, ThrowsMessage<InvalidDataException>(StrEq("Not a FITS file")));
    EXPECT_EQ(FitsReader::PeekPixelCount(jpeg), 0);

    // Stands in for a real image decoder and ignores the content of the file. An empty optional
    // means that decoding failed, and the reader has to turn that into its own error.
    const PictureDecoder decoder = [](const std::filesystem::path& path) -> std::optional<FitsImage> {
        if (path.stem() == "broken") {
            return std::nullopt;
        }
        FitsImage picture;
        picture.Width = 2;
        picture.Height = 1;
        picture.Data = FloatBuffer{0.5f, 0.25f};
        picture.Header = MakeExactHeader();
        // Added out of order on purpose. The card list below comes out as A, b, C, which is sorted
        // without regard to case; sorting by bytes would put b last.
        picture.Header["b"] = "2";
        picture.Header["A"] = "1";
        picture.Header["C"] = "3";
        return picture;
    };
    EXPECT_THAT(Floats(FitsReader::Read(jpeg, {.Pictures = decoder}).Data), ElementsAre(0.5f, 0.25f));
    const FitsImage header = FitsReader::ReadHeaderOnly(jpeg, decoder);
    // The decoder does deliver pixels, so the header-only read has to drop them itself.
    EXPECT_TRUE(header.Data.empty());
    EXPECT_EQ(header.Width, 2);
    EXPECT_THAT(FitsReader::ReadCards(jpeg, decoder),
                ElementsAre(HeaderCard{"A", "1", ""}, HeaderCard{"b", "2", ""}, HeaderCard{"C", "3", ""}));
    // PeekPixelCount takes no decoder, so it cannot tell the size of a picture even where Read
    // can.
    EXPECT_EQ(FitsReader::PeekPixelCount(jpeg), 0);
    EXPECT_THAT([&] { FitsReader::Read(jpeg); }, ThrowsMessage<InvalidDataException>(StrEq("Not a FITS file")))
        << "a decoder passed to one read is not kept for the next";

    const auto broken = Write("broken.png", "not a picture");
    EXPECT_THAT([&] { FitsReader::Read(broken, {.Pictures = decoder}); },
                ThrowsMessage<InvalidDataException>(StrEq("The picture could not be decoded.")));
    EXPECT_THAT([&] { FitsReader::ReadHeaderOnly(broken, decoder); },
                ThrowsMessage<InvalidDataException>(StrEq("The picture could not be decoded.")));
}

// A missing file is told apart from a damaged one: the error is the standard library's and carries
// the path, which callers can show.
TEST_F(FitsReaderTest, MissingFileIsTheFileSystemsError) {
    const auto path = m_folder / "missing.fits";
    try {
        FitsReader::Read(path);
        // Reached only if Read returns normally; without it a read that does not throw would let
        // the test pass.
        FAIL() << "no error";
    } catch (const std::filesystem::filesystem_error& error) {
        EXPECT_EQ(error.path1(), path);
    }
}

TEST(HeaderCard, TextNamesEachField) {
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ((HeaderCard{"OBJECT", "M 31", "target"}).ToString(),
              "HeaderCard { Keyword = OBJECT, Value = M 31, Comment = target }");
}

// Calls the binning directly with width 5 and height 3. The second cell is (3 + 4 + 7 + 8) / 4 =
// 5.5, and the 9s at the edges must not count. A 1 x 1 image has no complete cell, so the result
// is empty.
TEST(FitsReaderBinning, MeansEachCellAndDropsOddEdges) {
    const std::vector<float> values = {1, 2, 3, 4, 9, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9};
    EXPECT_THAT(Floats(FitsReader::Bin2x2(values, 5, 3)), ElementsAre(3.5f, 5.5f));
    EXPECT_TRUE(FitsReader::Bin2x2(values, 1, 1).empty());
}

TEST_F(FitsReaderTest, RealFrameMatchesAstropy) {
    const std::string folder = SharedDataFolder("osc-ngc7023");
    if (folder.empty()) {
        GTEST_SKIP() << "no shared frames";
    }
    std::filesystem::path frame;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // The order of a directory listing is unspecified, so the smallest path is taken to get
        // the same frame in each run.
        if (entry.path().extension() == ".fit" && (frame.empty() || entry.path() < frame)) {
            frame = entry.path();
        }
    }
    ASSERT_FALSE(frame.empty());
    // The script prints one JSON object. It converts the samples to 64-bit floats before adding
    // them up, so that the sum does not suffer from a narrower type.
    const auto result = RunPython(R"(
import json, sys
import numpy as np
from astropy.io import fits
with fits.open(sys.argv[1]) as f:
    d = f[0].data.astype(np.float64)
    h = f[0].header
    print(json.dumps({"shape": list(d.shape), "sum": float(d.sum()), "first": float(d[0, 0]),
                      "last": float(d[-1, -1]), "bayer": h["BAYERPAT"], "exptime": float(h["EXPTIME"])}))
)",
                                  {frame.string()});
    // Shows the script's error output on failure, for example when astropy is not installed, and
    // stops before an empty result is parsed.
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto expected = nlohmann::json::parse(result.Output);

    FitsImage picture = FitsReader::Read(frame, {.Pooled = true});
    // numpy gives the shape as rows first, so index 1 is the width and index 0 the height.
    ASSERT_EQ(picture.RawWidth, expected["shape"][1].get<int>());
    ASSERT_EQ(static_cast<int>(picture.Raw.size()) / picture.RawWidth, expected["shape"][0].get<int>());
    // The start value 0.0 makes the sum a double; a float start would round along the way.
    // Whole-number samples add up exactly as long as the total stays below 2^53, which is why the
    // sums can be compared for equality.
    const double sum = std::accumulate(picture.Raw.begin(), picture.Raw.end(), 0.0);
    EXPECT_EQ(sum, expected["sum"].get<double>());
    // The first and last samples fix the orientation: a frame read upside down or mirrored could
    // still have the right sum.
    EXPECT_EQ(picture.Raw.front(), expected["first"].get<double>());
    EXPECT_EQ(picture.Raw.back(), expected["last"].get<double>());
    EXPECT_EQ(picture.Header.at("BAYERPAT"), expected["bayer"].get<std::string>());
    EXPECT_EQ(picture.GetDouble({"EXPTIME"}), expected["exptime"].get<double>());
    EXPECT_EQ(FitsReader::AnalysisBin(picture), 2);
    picture.Release();
}

} // namespace
} // namespace halvorn
