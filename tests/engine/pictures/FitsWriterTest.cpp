/*
 * Checks FitsWriter by writing small pictures into a temporary folder and judging the result in
 * four ways: by its raw bytes, by FitsReader, by Astropy run in a Python process, and by
 * fitsverify. The byte tests pin down the card layout, the block fill and the big-endian samples,
 * so a mistake shared by writer and reader still shows. FitsWriterTest holds the tests with fixed
 * expectations, most of which write one path and read it back. FitsWriterVerified runs a single
 * check over a table of awkward header cards, where the demand is validity and not particular
 * bytes.
 */
#include "pictures/FitsWriter.h"

#include "pictures/FitsReader.h"
#include "support/FitsFixture.h"
#include "support/FitsVerify.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <numeric>

namespace halvorn {
namespace {

using ::testing::ElementsAre;
using namespace halvorn::testing;

// FITS files are made of whole blocks of this many bytes, for header and data alike. One block
// holds 36 cards, since 36 * 80 = 2880, and 720 four-byte samples.
constexpr std::size_t Block = 2880;
constexpr std::size_t CardLength = 80;

// Takes a span so that one plane or the whole Data of a picture can be passed, and copies it into
// a vector for the element matchers.
std::vector<float> Floats(std::span<const float> values) {
    return {values.begin(), values.end()};
}

// The header cards of a written file, up to and including END.
std::vector<std::string> CardsOf(const std::string& bytes) {
    std::vector<std::string> cards;
    // The bound admits whole cards only, so a short tail is never returned as a card. If END were
    // missing, the loop would run on through the data bytes to the end of the file, and the card
    // comparisons would fail.
    for (std::size_t at = 0; at + CardLength <= bytes.size(); at += CardLength) {
        cards.push_back(bytes.substr(at, CardLength));
        // The trailing space matters: a keyword that merely begins with END, such as ENDING, must
        // not stop the scan.
        if (cards.back().starts_with("END ")) {
            break;
        }
    }
    return cards;
}

// GoogleTest builds a new fixture for each test, so m_folder belongs to one test and files from
// another cannot be mistaken for its own. The test that expects no file at Path() depends on this.
class FitsWriterTest : public ::testing::Test {
protected:
    // Returns the raw bytes, not a parsed picture. Each call writes to the same Path(), so after a
    // second call in one test FitsReader sees the later picture. With extra left null, the header
    // holds just the writer's own cards.
    std::string WriteAndRead(const std::vector<FloatBuffer>& planes, int width, int height,
                             const FitsWriter::Cards* extra = nullptr) const {
        FitsWriter::WritePlanes(Path(), planes, width, height, extra);
        return ReadBytes(Path());
    }
    std::filesystem::path Path() const { return m_folder / "written.fits"; }

    TempDir m_folder;
};

// Six samples of four bytes make 24 bytes of data. The header's six cards make 480 bytes. Each
// part is filled up to 2880, which gives the 5760 asserted below.
TEST_F(FitsWriterTest, WritesOnePlaneAsHeaderBlockAndFilledData) {
    const std::string bytes = WriteAndRead({FloatBuffer{1, 2, 3, 4, 5, -0.5f}}, 3, 2);
    // An assertion that stops the test, because the substr calls below throw if they start past
    // the end of a shorter file.
    ASSERT_EQ(bytes.size(), 5760u);
    EXPECT_THAT(CardsOf(bytes),
                ElementsAre(FitsWriter::Card("SIMPLE", "T", "conforms to FITS standard"),
                            FitsWriter::Card("BITPIX", "-32", "32-bit floating point"), FitsWriter::Card("NAXIS", "2"),
                            FitsWriter::Card("NAXIS1", "3"), FitsWriter::Card("NAXIS2", "2"),
                            std::string("END") + std::string(77, ' ')));
    // The header is filled with spaces, while the data below is filled with zero bytes. The two
    // must not be swapped: spaces in the data would be non-zero bytes.
    EXPECT_EQ(bytes.substr(6 * CardLength, Block - 6 * CardLength), std::string(Block - 6 * CardLength, ' '));
    // Big-endian IEEE singles: 1.0 is 3F800000, -0.5 is BF000000.
    EXPECT_EQ(bytes.substr(Block, 4), std::string("\x3F\x80\x00\x00", 4));
    // -0.5 is the sixth sample, so it starts 5 * 4 = 20 bytes into the data, and the fill begins
    // at byte 24.
    EXPECT_EQ(bytes.substr(Block + 20, 4), std::string("\xBF\x00\x00\x00", 4));
    EXPECT_EQ(bytes.substr(Block + 24), std::string(Block - 24, '\0'));
}

TEST_F(FitsWriterTest, CardsHaveTheFixedLayout) {
    // Keyword padded to 8 characters, then "= ", then the value right-aligned to end at column 30,
    // then " / " and the comment, with spaces up to 80. In the cards without a comment the last 50
    // columns are blank.
    EXPECT_EQ(FitsWriter::Card("SIMPLE", "T", "conforms to FITS standard"),
              "SIMPLE  =                    T / conforms to FITS standard                      ");
    EXPECT_EQ(FitsWriter::Card("OBJECT", "M 31"), "OBJECT  =               'M 31'" + std::string(50, ' '));
    // A quote inside a string is doubled, so O'Hara takes 9 characters with its enclosing quotes:
    // 10 + 11 spaces + 9 = 30.
    EXPECT_EQ(FitsWriter::Card("OBSERVER", "O'Hara"),
              "OBSERVER= " + std::string(11, ' ') + "'O''Hara'" + std::string(50, ' '));
    EXPECT_EQ(FitsWriter::Card("PEDESTAL", "0"), "PEDESTAL=                    0" + std::string(50, ' '));
    // OBJECT holds a string whatever it reads as; a number's exponent letter is upper case.
    EXPECT_EQ(FitsWriter::Card("OBJECT", "101"), "OBJECT  =                '101'" + std::string(50, ' '));
    // Text that reads as a number is written without quotes, unlike the OBJECT value above, where
    // the keyword decides.
    EXPECT_EQ(FitsWriter::Card("GAIN", "1e5"), "GAIN    =                  1E5" + std::string(50, ' '));
    // An empty value leaves the value field blank; it does not become an empty quoted string.
    EXPECT_EQ(FitsWriter::Card("NOTE", ""), "NOTE    = " + std::string(70, ' '));
    // NaN has no numeric form in a FITS header, so it is written as a string.
    EXPECT_EQ(FitsWriter::Card("GAIN", "NaN"), "GAIN    =                'NaN'" + std::string(50, ' '));
    // Tab, newline and DEL are dropped without a substitute. The accented letter in the next check
    // is two UTF-8 bytes but becomes a single question mark.
    EXPECT_EQ(FitsWriter::Card("NOTE", "a\tb\nc\x7f"), "NOTE    =                'abc'" + std::string(50, ' '));
    EXPECT_EQ(FitsWriter::Card("SITE", "Caf\xc3\xa9"),
              "SITE    = " + std::string(14, ' ') + "'Caf?'" + std::string(50, ' '));
}

TEST_F(FitsWriterTest, LongStringIsShortenedInsideItsQuotes) {
    const std::string card = FitsWriter::Card("HISTORY1", std::string(100, 'x'));
    // The 80 columns less 10 for keyword and "= " and 2 for the quotes leave 68 for text, so 32 of
    // the 100 characters are cut and the closing quote survives.
    EXPECT_EQ(card, "HISTORY1= '" + std::string(68, 'x') + "'");
    // A doubled quote is never split: the last one that fits goes whole or not at all.
    const std::string quotes = FitsWriter::Card("QUOTES", std::string(67, 'y') + "'z");
    // After 67 letters one place is left, but the doubled quote needs two. The text ends there:
    // the z is not moved up into the free place, and a space fills column 80.
    EXPECT_EQ(quotes, "QUOTES  = '" + std::string(67, 'y') + "'" + " ");
    // substr(10) steps over the keyword and "= ". Half of a doubled quote would have been read
    // back as a different value or an unclosed string.
    EXPECT_EQ(FitsReader::SplitValue(quotes.substr(10)).Value, std::string(67, 'y'));
}

TEST_F(FitsWriterTest, ExtraCardsAreUpperCasedAndReservedOrBadKeywordsSkipped) {
    // Six of these sixteen entries survive, in the order given. The rest name cards that describe
    // the file's structure, in either case of letters, or are not valid keywords: more than 8
    // characters, a space, empty, or not ASCII.
    const FitsWriter::Cards extra = {
        {"xkgainr", "1.0123"},
        {"OBSERVER", "O'Hara"},
        {"PEDESTAL", "0"},
        {"ROWORDER", "T"},
        {"naxis", "5"},
        {"NAXIS3", "2"},
        {"SIMPLE", "F"},
        {"bitpix", "16"},
        {"EXTEND", "T"},
        {"END", "x"},
        {"TOOLONGKEY", "1"},
        {"BAD KEY", "1"},
        {"", "1"},
        {"Caf\xc3\xa9", "1"},
        {"DATE-OBS", "2024-07-30T22:44:36"},
        {"X_Y", "1"},
    };
    const std::string bytes = WriteAndRead({FloatBuffer(6, 1.0f)}, 3, 2, &extra);
    const auto cards = CardsOf(bytes);
    // The first five cards are SIMPLE, BITPIX, NAXIS, NAXIS1 and NAXIS2; the caller's cards follow
    // them.
    EXPECT_THAT(std::vector<std::string>(cards.begin() + 5, cards.end()),
                ElementsAre("XKGAINR =               1.0123" + std::string(50, ' '),
                            "OBSERVER= " + std::string(11, ' ') + "'O''Hara'" + std::string(50, ' '),
                            "PEDESTAL=                    0" + std::string(50, ' '),
                            "ROWORDER=                    T" + std::string(50, ' '),
                            FitsWriter::Card("DATE-OBS", "2024-07-30T22:44:36"), FitsWriter::Card("X_Y", "1"),
                            std::string("END") + std::string(77, ' ')));

    // Reading back shows that the doubled quote is undone and that the refused naxis and bitpix
    // entries did not replace the real values. The header map holds text, so numbers are compared
    // as strings.
    const FitsImage picture = FitsReader::Read(Path());
    EXPECT_EQ(picture.Header.at("OBSERVER"), "O'Hara");
    EXPECT_EQ(picture.Header.at("NAXIS"), "2");
    EXPECT_EQ(picture.Header.at("BITPIX"), "-32");
    EXPECT_EQ(picture.Header.at("XKGAINR"), "1.0123");
}

TEST_F(FitsWriterTest, ColourPlanesFollowOneAnother) {
    const std::vector<FloatBuffer> planes = {FloatBuffer{1, 2}, FloatBuffer{3, 4}, FloatBuffer{5, 6}};
    const auto cards = CardsOf(WriteAndRead(planes, 2, 1));
    EXPECT_EQ(cards[2], FitsWriter::Card("NAXIS", "3"));
    // NAXIS3 counts the planes and comes straight after NAXIS2. The single-plane file above has no
    // such card.
    EXPECT_EQ(cards[5], FitsWriter::Card("NAXIS3", "3"));
    const FitsImage picture = FitsReader::Read(Path());
    ASSERT_EQ(picture.Planes.size(), 3u);
    EXPECT_THAT(Floats(picture.Planes[2]), ElementsAre(5, 6));

    // Two planes also get a third axis. This write replaces the three-plane file, so the read
    // above has to come first.
    const auto two = CardsOf(WriteAndRead({FloatBuffer{1, 2}, FloatBuffer{3, 4}}, 2, 1));
    EXPECT_EQ(two[5], FitsWriter::Card("NAXIS3", "2"));
}

TEST_F(FitsWriterTest, FillsOnlyWhatIsNotAWholeBlock) {
    // 5 cards + 30 extra + END = 36 cards: exactly one block. 720 samples: exactly one data block.
    FitsWriter::Cards extra;
    for (int i = 0; i < 30; ++i) {
        extra.emplace_back("KEY" + std::to_string(i), std::to_string(i));
    }
    const std::string bytes = WriteAndRead({FloatBuffer(720, 2.0f)}, 36, 20, &extra);
    EXPECT_EQ(bytes.size(), 2 * Block);
    // END is the 36th card, at index 35, and takes the last 80 bytes of the header block. A writer
    // that always added fill would put a blank block after it.
    EXPECT_TRUE(bytes.substr(35 * CardLength).starts_with("END "));

    // 721 samples take 2884 bytes, four more than a block, so the data grows to two blocks while
    // the header stays at one.
    const std::string longer = WriteAndRead({FloatBuffer(721, 2.0f)}, 721, 1, &extra);
    EXPECT_EQ(longer.size(), 3 * Block);
}

TEST_F(FitsWriterTest, NanBecomesZeroAndInfinitiesStay) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    WriteAndRead({FloatBuffer{std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1.5f}}, 4, 1);
    EXPECT_THAT(Floats(FitsReader::Read(Path()).Data), ElementsAre(0.0f, inf, -inf, 1.5f));
}

TEST_F(FitsWriterTest, PlanesOfTheWrongLengthAreRefusedBeforeWriting) {
    EXPECT_THROW(FitsWriter::WritePlanes(Path(), std::vector<FloatBuffer>{FloatBuffer(5)}, 3, 2),
                 std::invalid_argument);
    // The first plane is right and the second is not, so the lengths of all planes have to be
    // checked before the file is created, or the existence check below would fail.
    EXPECT_THROW(FitsWriter::WritePlanes(Path(), std::vector<FloatBuffer>{FloatBuffer(6), FloatBuffer(7)}, 3, 2),
                 std::invalid_argument);
    // An empty list is refused as well, even though no plane contradicts the size 0 by 0.
    EXPECT_THROW(FitsWriter::WritePlanes(Path(), std::vector<FloatBuffer>{}, 0, 0), std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(FitsWriterTest, FileSystemFailureNamesThePath) {
    // The parent folder does not exist, and the writer is expected to report that instead of
    // creating it.
    const auto path = m_folder / "no-such-folder" / "x.fits";
    try {
        FitsWriter::WritePlanes(path, std::vector<FloatBuffer>{FloatBuffer(1)}, 1, 1);
        // Without this line a write that raised nothing would pass the test.
        FAIL() << "no error";
    } catch (const std::filesystem::filesystem_error& error) {
        EXPECT_EQ(error.path1(), path);
    }
}

TEST_F(FitsWriterTest, LargePlanesGoThroughTheBufferIntact) {
    // Three planes of more than 1 MiB each, so that the buffer fills and flushes mid-plane.
    constexpr int width = 700;
    constexpr int height = 500;
    std::vector<FloatBuffer> planes(3, FloatBuffer(width * height));
    for (std::size_t plane = 0; plane < 3; ++plane) {
        // Plane starts are 0, 1e6 and 2e6, and each plane counts up by one over 350000 samples.
        // The largest value, 2349999, is below 2^24, so each is exact in a float and no two are
        // equal; a lost, repeated or swapped stretch therefore shows.
        std::iota(planes[plane].begin(), planes[plane].end(), static_cast<float>(plane) * 1e6f);
    }
    FitsWriter::WritePlanes(Path(), planes, width, height);
    EXPECT_EQ(std::filesystem::file_size(Path()) % Block, 0u);
    const FitsImage picture = FitsReader::Read(Path());
    // Stops the test before the loop indexes a plane that was not read.
    ASSERT_EQ(picture.Planes.size(), 3u);
    for (std::size_t plane = 0; plane < 3; ++plane) {
        EXPECT_TRUE(std::equal(planes[plane].begin(), planes[plane].end(), picture.Planes[plane].begin())) << plane;
    }
}

TEST_F(FitsWriterTest, AstropyReadsTheSamePixelsAndHeader) {
    const std::vector<FloatBuffer> planes = {FloatBuffer{1, 2, 3, 4, 5, 6}, FloatBuffer{0.5f, -1, 1e-8f, 7, 8, 9},
                                             FloatBuffer{std::numeric_limits<float>::quiet_NaN(), 1, 2, 3, 4, 5}};
    const FitsWriter::Cards extra = {{"object", "M 31"}, {"OBSERVER", "O'Hara"}, {"EXPTIME", "30.5"},
                                     {"ROWORDER", "T"},  {"XKGAINR", "1.0123"},  {"LONG", std::string(90, 'L')}};
    FitsWriter::WritePlanes(Path(), planes, 3, 2, &extra);
    // The script turns warnings into errors and verifies with "exception", so anything Astropy
    // would merely grumble about ends in a non-zero exit code.
    const auto result = RunPython(R"(
import json, sys, warnings
from astropy.io import fits
with warnings.catch_warnings():
    warnings.simplefilter("error")
    with fits.open(sys.argv[1]) as f:
        f.verify("exception")
        h = f[0].header
        print(json.dumps({"shape": list(f[0].data.shape), "data": f[0].data.astype(float).ravel().tolist(),
                          "object": h["OBJECT"], "observer": h["OBSERVER"], "exptime": h["EXPTIME"],
                          "roworder": h["ROWORDER"], "gain": h["XKGAINR"], "long": h["LONG"], "hdus": len(f)}))
)",
                                  {Path().string()});
    // Checked before parsing, so that a failed script shows its own error text and not a JSON
    // parse error.
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto json = nlohmann::json::parse(result.Output);
    // Astropy lists the axes in reverse of the header: NAXIS3 = 3 planes, NAXIS2 = 2 rows, NAXIS1
    // = 3 columns.
    EXPECT_EQ(json["shape"], nlohmann::json::array({3, 2, 3}));
    // Built in file order, plane after plane, with NaN as zero. Samples are widened from float to
    // double just as the script does, so even 1e-8f can be compared exactly.
    std::vector<double> expected;
    for (const auto& plane : planes) {
        for (const float sample : plane) {
            expected.push_back(std::isnan(sample) ? 0.0 : sample);
        }
    }
    EXPECT_EQ(json["data"].get<std::vector<double>>(), expected);
    EXPECT_EQ(json["object"], "M 31");
    EXPECT_EQ(json["observer"], "O'Hara");
    // These three checks compare types too: EXPTIME and XKGAINR must arrive as numbers and
    // ROWORDER as a logical, not as quoted text.
    EXPECT_EQ(json["exptime"], 30.5);
    EXPECT_EQ(json["roworder"], true);
    EXPECT_EQ(json["gain"], 1.0123);
    EXPECT_EQ(json["long"], std::string(68, 'L'));
    EXPECT_EQ(json["hdus"], 1);
}

// One row of the table below. Name becomes part of the test's name, so it must be unique and made
// of letters, digits or underscores. Planes sets how many planes are generated.
struct VerifyCase {
    std::string Name;
    std::size_t Planes = 1;
    FitsWriter::Cards Extra;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of VerifyCase.
void PrintTo(const VerifyCase& c, std::ostream* out) {
    *out << c.Name;
}

class FitsWriterVerified : public ::testing::TestWithParam<VerifyCase> {
protected:
    TempDir m_folder;
};

// fitsverify finds no error in anything the writer makes, whatever cards it is handed. It warns only of what the
// standard allows: a keyword with a null value (EMPTY) and the deprecated EPOCH, both in OddValues.
TEST_P(FitsWriterVerified, FitsverifyFindsNoError) {
    constexpr int width = 5;
    constexpr int height = 3;
    const VerifyCase& c = GetParam();
    std::vector<FloatBuffer> planes;
    for (std::size_t plane = 0; plane < c.Planes; ++plane) {
        FloatBuffer samples(width * height);
        // Plane 1 counts 1, 2, 3 and so on, so planes differ. The first sample is then made NaN,
        // which puts the writer's replacement of NaN in each verified file.
        std::iota(samples.begin(), samples.end(), static_cast<float>(plane));
        samples[0] = std::numeric_limits<float>::quiet_NaN();
        planes.push_back(std::move(samples));
    }
    const auto path = m_folder / "verified.fits";
    FitsWriter::WritePlanes(path, planes, width, height, &c.Extra);
    const FitsVerification verification = VerifyFits(path);
    EXPECT_EQ(verification.Errors, 0) << verification.Report;
    // A file that satisfies fitsverify must also be readable by the project's own reader.
    EXPECT_NO_THROW(FitsReader::Read(path));
}

// The rows go from plain shapes to hostile headers. LongStrings puts quotes at the cut: NOTE has
// 67 letters before its first quote, so the doubled pair does not fit in 68 places. OddValues
// mixes numbers out of range, malformed dates, control characters, keywords that belong to other
// kinds of FITS extension, and GAIN given twice. A new row needs only a name and its cards; the
// lambda at the end supplies the name to GoogleTest.
INSTANTIATE_TEST_SUITE_P(Shapes, FitsWriterVerified,
                         ::testing::Values(VerifyCase{"OnePlane", 1, {}},
                                           VerifyCase{"ThreePlanes", 3, {{"OBJECT", "M 31"}}},
                                           VerifyCase{"CameraCards",
                                                      1,
                                                      {{"CREATOR", "ZWO Seestar S50"},
                                                       {"EXPTIME", "10."},
                                                       {"BAYERPAT", "GRBG"},
                                                       {"DATE-OBS", "2024-07-31T02:44:56.588217"},
                                                       {"CCD-TEMP", "32.9375"},
                                                       {"ROWORDER", "T"}}},
                                           // WCSAXES after the other WCS cards, as a camera wrote it, a third axis it
                                           // does not count, and both a CD and a PC matrix.
                                           VerifyCase{"WcsCards",
                                                      3,
                                                      {{"CTYPE1", "RA---TAN-SIP"},
                                                       {"CTYPE2", "DEC--TAN-SIP"},
                                                       {"CRPIX1", "540.5"},
                                                       {"CRVAL1", "315.5"},
                                                       {"CDELT1", "-0.00066"},
                                                       {"CD1_1", "1e-4"},
                                                       {"PC1_2", "0"},
                                                       {"PV2_1", "0"},
                                                       {"A_ORDER", "2"},
                                                       {"WCSAXES", "2"},
                                                       {"CTYPE3", "RGB"},
                                                       {"CTYPE1A", "RA---TAN"},
                                                       {"WCSAXESA", "1"},
                                                       {"EQUINOX", "2000."},
                                                       {"RADESYS", "FK5"}}},
                                           VerifyCase{"LongStrings",
                                                      1,
                                                      {{"HISTORY", std::string(200, 'h')},
                                                       {"NOTE", std::string(67, 'q') + "'''"},
                                                       {"OBJECT", std::string(100, '\'')},
                                                       {"DIGITS", std::string(100, '7')},
                                                       {"LATPOLE", std::string(90, '1')}}},
                                           VerifyCase{"OddValues",
                                                      1,
                                                      {{"GAIN", "NaN"},
                                                       {"OFFSET", "Infinity"},
                                                       {"TINY", "1e-400"},
                                                       {"HUGE", "1e400"},
                                                       {"EXPO", "2.5e-3"},
                                                       {"EMPTY", ""},
                                                       {"OBJECT", ""},
                                                       {"TELESCOP", "42"},
                                                       {"INSTRUME", "T"},
                                                       {"EQUINOX", "J2000"},
                                                       {"EPOCH", "2000"},
                                                       {"EXTVER", "x"},
                                                       {"DATE", "yesterday"},
                                                       {"DATE-OBS", "2024-13-01"},
                                                       {"DATEX", "30/07/2024"},
                                                       {"CRPIX1", "'abc'"},
                                                       {"CONTROL", "a\x01\x1b[31mb\x7f"},
                                                       {"SITE", "Caf\xc3\xa9"},
                                                       {"BLANK", "0"},
                                                       {"BZERO", "32768"},
                                                       {"CHECKSUM", "0000"},
                                                       {"XTENSION", "IMAGE"},
                                                       {"PCOUNT", "0"},
                                                       {"TFIELDS", "1"},
                                                       {"TTYPE1", "COMPRESSED_DATA"},
                                                       {"ZIMAGE", "T"},
                                                       {"PTYPE1", "x"},
                                                       {"GAIN", "2"},
                                                       {"COMMENT", "a comment"},
                                                       {"SIMPLE", "F"},
                                                       {"naxis", "4"},
                                                       {"END", "x"}}}),
                         [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace halvorn
