/*
 * Exercises PlateSolution from each side it is read or written: FITS header texts, FITS cards, a
 * Wcs and stored JSON. Two sound samples, one a ready solution and one a header, are the starting
 * points, and most tests change one thing in a copy and look at the result. The header tests pass
 * the picture's size separately, because scale, field and centre depend on it. Cards and header
 * values are in degrees and count pixels from 1, while the matrix members are in radians and Wcs
 * counts pixels from 0, so many expected values below are conversions between the two.
 */
#include "sky/PlateSolution.h"

#include "common/InvariantNumber.h"
#include "common/ReaderErrors.h"
#include "support/SolvePrinters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace halvorn {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;
using Cards = std::vector<std::pair<std::string, std::string>>;

// Multiplying by this turns degrees into radians, and dividing turns radians back into degrees.
constexpr double Degree = std::numbers::pi / 180;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// -0.3 arcseconds per pixel in radians.
constexpr double MinusPointThreeArcsec = -1.4544410433286078e-6;

PlateSolution Solved6000x4000() {
    return {.RaDeg = 83.82,
            .DecDeg = -5.39,
            .PixelScaleArcsec = 0.3,
            .RotationDeg = 0,
            .FovWidthDeg = 0.5,
            .FovHeightDeg = 1.0 / 3,
            .Matched = 412,
            .SensorWidth = 6000,
            .SensorHeight = 4000,
            .CdXX = MinusPointThreeArcsec,
            .CdXY = 0,
            .CdYX = 0,
            .CdYY = -MinusPointThreeArcsec};
}

// A keyword given twice keeps its last value, because each card is assigned by key. The map must
// come from MakeCaseInsensitiveHeader, or lookups would depend on the case of the keyword.
FitsHeader HeaderOf(const Cards& cards) {
    FitsHeader header = MakeCaseInsensitiveHeader();
    for (const auto& [keyword, value] : cards) {
        header[keyword] = value;
    }
    return header;
}

// A sound header of a 3000 x 2000 picture: 1"/px, turned 30 degrees.
FitsHeader Header3000x2000() {
    // Dividing by 3600 gives degrees per pixel. Each matrix row then has the length sqrt(c² + s²)
    // = 1/3600 degree, which is one arcsecond whatever the angle.
    const double c = std::cos(30 * Degree) / 3600;
    const double s = std::sin(30 * Degree) / 3600;
    // The reference pixel is the exact centre, 3000 / 2 + 0.5 = 1500.5 and 2000 / 2 + 0.5 = 1000.5
    // when counting from 1. Tests that need an off-centre reference overwrite these two cards.
    return HeaderOf({{"CTYPE1", "RA---TAN"},
                     {"CTYPE2", "DEC--TAN"},
                     {"CRPIX1", "1500.5"},
                     {"CRPIX2", "1000.5"},
                     {"CRVAL1", "210.25"},
                     {"CRVAL2", "54.5"},
                     {"CD1_1", FormatRoundTrip(-c)},
                     {"CD1_2", FormatRoundTrip(s)},
                     {"CD2_1", FormatRoundTrip(s)},
                     {"CD2_2", FormatRoundTrip(c)}});
}

TEST(PlateSolution, HasWcsNeedsAWidthAndANonZeroCdTerm) {
    EXPECT_FALSE(PlateSolution{}.HasWcs());
    // The height is left at zero here and the answer is still true, so only the width and the
    // matrix decide.
    EXPECT_TRUE((PlateSolution{.SensorWidth = 100, .CdYY = 1e-6}).HasWcs());
    // NaN compares unequal to zero, so a NaN term counts as a matrix term.
    EXPECT_TRUE((PlateSolution{.SensorWidth = 100, .CdXY = NaN}).HasWcs());
    EXPECT_FALSE((PlateSolution{.SensorWidth = 0, .CdXX = 1e-6, .CdXY = 1e-6, .CdYX = 1e-6, .CdYY = 1e-6}).HasWcs());
    EXPECT_FALSE((PlateSolution{.SensorWidth = -5, .CdYY = 1e-6}).HasWcs());
    EXPECT_FALSE((PlateSolution{.SensorWidth = 100, .SensorHeight = 100}).HasWcs());
}

TEST(PlateSolution, CardsDescribeTheCentreInDegrees) {
    // The order matters, since two vectors are equal only element by element. CRPIX1 is 6000 / 2 +
    // 0.5 = 3000.5, and CD1_1 is -0.3 arcsecond / 3600 = -8.33E-05 degree, converted from the
    // radians the solution holds.
    const Cards expected = {
        {"CTYPE1", "RA---TAN"},
        {"CTYPE2", "DEC--TAN"},
        {"CRPIX1", "3000.5"},
        {"CRPIX2", "2000.5"},
        {"CRVAL1", "83.82"},
        {"CRVAL2", "-5.39"},
        {"CD1_1", "-8.333333333333333E-05"},
        {"CD1_2", "0"},
        {"CD2_1", "0"},
        {"CD2_2", "8.333333333333333E-05"},
        {"RADESYS", "ICRS"},
    };
    EXPECT_EQ(Solved6000x4000().ToFitsWcsCards(1), expected);
}

TEST(PlateSolution, BinnedCardsScaleTheMatrixAndDropTheOddPixel) {
    PlateSolution solution = Solved6000x4000();
    // Odd sizes show the rounding: 4001 / 2 leaves 2000 whole binned pixels with centre 1000.5,
    // and 3001 / 2 leaves 1500 with centre 750.5. The leftover row and column of the sensor do not
    // shift the centre.
    solution.SensorWidth = 4001;
    solution.SensorHeight = 3001;
    const Cards cards = solution.ToFitsWcsCards(2);
    // Asserted rather than expected, because the lines below index into the vector. They rely on
    // the card order fixed by the test above.
    ASSERT_EQ(cards.size(), 11u);
    EXPECT_EQ(cards[2], (std::pair<std::string, std::string>{"CRPIX1", "1000.5"}));
    EXPECT_EQ(cards[3], (std::pair<std::string, std::string>{"CRPIX2", "750.5"}));
    // A binned pixel spans two sensor pixels, so the matrix term doubles from -8.33E-05 to
    // -1.67E-04 degree.
    EXPECT_EQ(cards[6], (std::pair<std::string, std::string>{"CD1_1", "-0.00016666666666666666"}));
    EXPECT_THAT([&] { solution.ToFitsWcsCards(0); },
                ThrowsMessage<std::invalid_argument>(StrEq("The binning must be at least 1, not 0")));
}

TEST(PlateSolution, CardsReadBackAsTheSameSolution) {
    const PlateSolution original = Solved6000x4000();
    const auto read = PlateSolution::FromFitsHeader(HeaderOf(original.ToFitsWcsCards(1)), 6000, 4000);
    ASSERT_TRUE(read.has_value());
    // The centre is held in degrees and written in degrees, so it must survive exactly. The matrix
    // goes from radians to degrees and back, which may cost the last bits, hence the relative
    // tolerance below.
    EXPECT_EQ(read->RaDeg, original.RaDeg);
    EXPECT_EQ(read->DecDeg, original.DecDeg);
    EXPECT_NEAR(read->CdXX, original.CdXX, 1e-15 * std::abs(original.CdXX));
    EXPECT_EQ(read->CdXY, 0);
    EXPECT_EQ(read->CdYX, 0);
    EXPECT_NEAR(read->CdYY, original.CdYY, 1e-15 * std::abs(original.CdYY));
    // No card carries the number of matches, so a solution read from a header has none.
    EXPECT_EQ(read->Matched, 0);
    EXPECT_EQ(read->SensorWidth, 6000);
    EXPECT_EQ(read->SensorHeight, 4000);
    EXPECT_NEAR(read->PixelScaleArcsec, 0.3, 1e-12);
    EXPECT_NEAR(read->FovWidthDeg, 0.5, 1e-12);
    EXPECT_NEAR(read->FovHeightDeg, 1.0 / 3, 1e-12);
    EXPECT_EQ(read->RotationDeg, 0);

    // The cards of a 2x2-binned copy describe the same sky on the smaller picture.
    const auto binned = PlateSolution::FromFitsHeader(HeaderOf(original.ToFitsWcsCards(2)), 3000, 2000);
    ASSERT_TRUE(binned.has_value());
    // Twice the scale on half the pixels leaves the field unchanged: 3000 pixels of 0.6 arcsecond
    // are again 0.5 degree.
    EXPECT_NEAR(binned->CdXX, 2 * original.CdXX, 1e-15);
    EXPECT_NEAR(binned->PixelScaleArcsec, 0.6, 1e-12);
    EXPECT_NEAR(binned->FovWidthDeg, 0.5, 1e-12);
}

TEST(PlateSolution, HeaderGivesDerivedScaleRotationAndField) {
    const auto solution = PlateSolution::FromFitsHeader(Header3000x2000(), 3000, 2000);
    ASSERT_TRUE(solution.has_value());
    EXPECT_EQ(solution->RaDeg, 210.25);
    EXPECT_EQ(solution->DecDeg, 54.5);
    // Scale, rotation and field are not in the header; they are worked out from the matrix and the
    // given size. For example, 3000 pixels of one arcsecond are 3000 / 3600 = 0.833 degree.
    EXPECT_NEAR(solution->PixelScaleArcsec, 1, 1e-12);
    EXPECT_NEAR(solution->RotationDeg, 30, 1e-9);
    EXPECT_NEAR(solution->FovWidthDeg, 3000.0 / 3600, 1e-12);
    EXPECT_NEAR(solution->FovHeightDeg, 2000.0 / 3600, 1e-12);
    // The matrix has a negative determinant, -c² - s², and that orientation is the one reported as
    // parity 1.
    EXPECT_EQ(solution->ToWcs().Parity(), 1);
}

// The reference pixel is kept as header text, so the cases can also vary the spelling, such as
// "1.0" beside "1".
struct ReferenceCase {
    std::string Name;
    std::string CrPix1;
    std::string CrPix2;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReferenceCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ReferenceCase& row, std::ostream* out) {
    *out << row.Name << " (CRPIX1 " << row.CrPix1 << ", CRPIX2 " << row.CrPix2 << ")";
}

class PlateSolutionReference : public ::testing::TestWithParam<ReferenceCase> {};

// A TAN solution holds wherever its reference pixel lies: the header's projection is kept as it is, the centre's
// sky position is derived through it, and the cards are written back as they were read.
TEST_P(PlateSolutionReference, AnyReferencePixelIsKeptAndWrittenBack) {
    FitsHeader header = Header3000x2000();
    header["CRPIX1"] = GetParam().CrPix1;
    header["CRPIX2"] = GetParam().CrPix2;
    const auto solution = PlateSolution::FromFitsHeader(header, 3000, 2000);
    ASSERT_TRUE(solution.has_value());
    const double crpix1 = *ParseInvariantDouble(GetParam().CrPix1);
    const double crpix2 = *ParseInvariantDouble(GetParam().CrPix2);
    // The expected projection is built straight from the header texts, independently of
    // PlateSolution: degrees become radians, and the reference pixel drops by 1 because FITS
    // counts from 1 and Wcs from 0.
    const Wcs expected({{{*ParseInvariantDouble(header["CD1_1"]) * Degree, *ParseInvariantDouble(header["CD1_2"]) * Degree},
                         {*ParseInvariantDouble(header["CD2_1"]) * Degree, *ParseInvariantDouble(header["CD2_2"]) * Degree}}},
                       210.25 * Degree, 54.5 * Degree, crpix1 - 1, crpix2 - 1);
    const Wcs wcs = solution->ToWcs();
    // The four corners and the centre of the picture. With pixels 0 to 2999 the centre lies at
    // 1499.5.
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {2999.0, 0.0}, {1499.5, 999.5}, {0.0, 1999.0}, {2999.0, 1999.0}}) {
        const SkyPoint seen = wcs.PixelToSky(x, y);
        const SkyPoint truth = expected.PixelToSky(x, y);
        EXPECT_NEAR(seen.Ra, truth.Ra, 1e-12) << x << ", " << y;
        EXPECT_NEAR(seen.Dec, truth.Dec, 1e-12) << x << ", " << y;
    }
    const SkyPoint centre = expected.PixelToSky(1499.5, 999.5);
    // RaDeg and DecDeg name the picture's centre, not CRVAL, which belongs to the reference pixel
    // and differs from the centre in each of these cases.
    EXPECT_NEAR(solution->RaDeg, centre.Ra / Degree, 1e-9);
    EXPECT_NEAR(solution->DecDeg, centre.Dec / Degree, 1e-9);
    EXPECT_NEAR(solution->PixelScaleArcsec, 1, 1e-12);
    EXPECT_NEAR(solution->RotationDeg, 30, 1e-9);

    const Cards written = solution->ToFitsWcsCards(1);
    for (const auto& [keyword, value] : written) {
        // Only these cards are compared by value. Parsing both sides lets "1.0" match a card
        // written in another spelling of the same number.
        if (keyword.starts_with("CRPIX") || keyword.starts_with("CRVAL")) {
            EXPECT_EQ(ParseInvariantDouble(value), ParseInvariantDouble(header[keyword])) << keyword;
        }
    }
    const auto again = PlateSolution::FromFitsHeader(HeaderOf(written), 3000, 2000);
    ASSERT_TRUE(again.has_value());
    // A second pass through cards must not drift: the tangent point read from the written cards
    // equals the first one exactly, and so does the whole solution after JSON.
    EXPECT_EQ(again->Tangent, solution->Tangent);
    EXPECT_EQ(nlohmann::ordered_json(*solution).get<PlateSolution>(), *solution);
}

// No case has its reference at the centre, 1500.5 and 1000.5; the nearest is a single pixel away.
// The last argument supplies the test names, which must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PlateSolutionReference,
                         ::testing::Values(ReferenceCase{"OnePixelOff", "1501.5", "1000.5"},
                                           ReferenceCase{"AtTheFirstPixel", "1.0", "1"},
                                           ReferenceCase{"OutsideThePicture", "-812.25", "2700.75"},
                                           ReferenceCase{"FarOutside", "15000.5", "-9000"}),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) { return info.param.Name; });

// A cutout keeps its parent's projection with the reference pixel moved by the cut: every pixel lies where the
// parent's pixel lay, and the centre named is the cutout's own.
TEST(PlateSolution, ACutoutPlacesItsPixelsAsItsParentDid) {
    const auto parent = PlateSolution::FromFitsHeader(Header3000x2000(), 3000, 2000);
    ASSERT_TRUE(parent.has_value());
    // With the reference pixel at the centre, RaDeg and DecDeg already say everything, so no
    // separate tangent point is kept.
    EXPECT_FALSE(parent->Tangent.has_value());
    FitsHeader header = Header3000x2000();
    // The cut starts at pixel (1000, 500) of the parent: 1500.5 - 1000 = 500.5 and 1000.5 - 500 =
    // 500.5. The centre of an 800 x 600 picture is 400.5, 300.5, so this reference is off-centre
    // and Tangent must be set.
    header["CRPIX1"] = "500.5";
    header["CRPIX2"] = "500.5";
    const auto cutout = PlateSolution::FromFitsHeader(header, 800, 600);
    ASSERT_TRUE(cutout.has_value());
    ASSERT_TRUE(cutout->Tangent.has_value());
    const Wcs parentWcs = parent->ToWcs();
    const Wcs cutoutWcs = cutout->ToWcs();
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {799.0, 599.0}, {399.5, 299.5}, {10.0, 590.0}}) {
        const SkyPoint seen = cutoutWcs.PixelToSky(x, y);
        const SkyPoint truth = parentWcs.PixelToSky(x + 1000, y + 500);
        EXPECT_NEAR(seen.Ra, truth.Ra, 1e-13);
        EXPECT_NEAR(seen.Dec, truth.Dec, 1e-13);
    }
    // The cutout's centre (399.5, 299.5) moved by the cut of (1000, 500).
    const SkyPoint centre = parentWcs.PixelToSky(1399.5, 799.5);
    EXPECT_NEAR(cutout->RaDeg, centre.Ra / Degree, 1e-10);
    EXPECT_NEAR(cutout->DecDeg, centre.Dec / Degree, 1e-10);
    EXPECT_NEAR(cutout->FovWidthDeg, 800.0 / 3600, 1e-12);

    // The cards of the cutout binned 2x2 place the binned pixels on the same sky.
    const auto binned = PlateSolution::FromFitsHeader(HeaderOf(cutout->ToFitsWcsCards(2)), 400, 300);
    ASSERT_TRUE(binned.has_value());
    const SkyPoint seen = binned->ToWcs().PixelToSky(100, 200);
    // Binned pixel 100 covers pixels 200 and 201, whose middle is 200.5; likewise 200 maps to
    // 400.5. For this to hold, the reference 500.5 has to become 250.5 in the binned cards.
    const SkyPoint truth = cutoutWcs.PixelToSky(100 * 2 + 0.5, 200 * 2 + 0.5);
    EXPECT_NEAR(seen.Ra, truth.Ra, 1e-12);
    EXPECT_NEAR(seen.Dec, truth.Dec, 1e-12);
}

TEST(PlateSolution, EveryCardMustBePresentAndAFiniteNumber) {
    for (const char* keyword : {"CRVAL1", "CRVAL2", "CD1_1", "CD1_2", "CD2_1", "CD2_2", "CRPIX1", "CRPIX2"}) {
        // A fresh header for each keyword keeps the other cards sound, so a refusal can only come
        // from the one under test. Assigning after the erase puts the card back with the bad text.
        FitsHeader header = Header3000x2000();
        header.erase(keyword);
        EXPECT_EQ(PlateSolution::FromFitsHeader(header, 3000, 2000), std::nullopt) << keyword << " missing";
        // A decimal comma, quotes or a trailing unit make a text no number at all; the last three
        // texts name numbers that are not finite.
        for (const char* bad : {"", "12,5", "'12.5'", "12.5 deg", "NaN", "inf", "-Infinity"}) {
            header[keyword] = bad;
            EXPECT_EQ(PlateSolution::FromFitsHeader(header, 3000, 2000), std::nullopt) << keyword << " = " << bad;
        }
    }
}

TEST(PlateSolution, ZeroMatrixOrZeroWidthIsNoSolution) {
    FitsHeader header = Header3000x2000();
    for (const char* keyword : {"CD1_1", "CD1_2", "CD2_1", "CD2_2"}) {
        header[keyword] = "0";
    }
    EXPECT_EQ(PlateSolution::FromFitsHeader(header, 3000, 2000), std::nullopt);
    FitsHeader atOrigin = Header3000x2000();
    // 0.5 is the centre of a picture of width zero, 0 / 2 + 0.5, so the refusal comes from the
    // width and not from an odd reference pixel.
    atOrigin["CRPIX1"] = "0.5";
    EXPECT_EQ(PlateSolution::FromFitsHeader(atOrigin, 0, 2000), std::nullopt);
}

TEST(PlateSolution, OnlyTheGnomonicProjectionIsRead) {
    // Blanks around the type, its case and a SIP suffix after TAN do not matter, while another
    // projection code, or none after the axis name, is refused.
    const std::pair<const char*, bool> cases[] = {
        {"RA---TAN", true},  {"RA---TAN-SIP", true}, {"ra---tan", true},  {"  RA---TAN  ", true}, {"", true},
        {"RA---SIN", false}, {"RA---STG", false},    {"RA---TPV", false}, {"RA---ZEA", false},    {"RA", false},
    };
    for (const auto& [type, accepted] : cases) {
        FitsHeader header = Header3000x2000();
        header["CTYPE1"] = type;
        EXPECT_EQ(PlateSolution::FromFitsHeader(header, 3000, 2000).has_value(), accepted) << "CTYPE1 " << type;
        // CTYPE1 is made sound again before CTYPE2 is tried. Most types go into CTYPE2 with their
        // RA prefix unchanged, so the accepted ones show that the axis name is not held against
        // the card.
        header = Header3000x2000();
        header["CTYPE2"] = std::string(type) == "RA---TAN-SIP" ? "DEC--TAN-SIP" : type;
        EXPECT_EQ(PlateSolution::FromFitsHeader(header, 3000, 2000).has_value(), accepted) << "CTYPE2 " << type;
    }
    // A header without projection cards is taken as TAN.
    FitsHeader bare = Header3000x2000();
    bare.erase("CTYPE1");
    bare.erase("CTYPE2");
    EXPECT_TRUE(PlateSolution::FromFitsHeader(bare, 3000, 2000).has_value());
}

TEST(PlateSolution, KeywordsAreFoundWhateverTheirCase) {
    FitsHeader header = MakeCaseInsensitiveHeader();
    for (const auto& [keyword, value] : Header3000x2000()) {
        std::string lower = keyword;
        for (char& c : lower) {
            // std::tolower is undefined for negative values other than EOF, which a plain char may
            // hold, hence the cast to unsigned char first.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        header[lower] = value;
    }
    EXPECT_TRUE(PlateSolution::FromFitsHeader(header, 3000, 2000).has_value());
}

TEST(PlateSolution, ToWcsPutsTheReferencePixelAtTheCentre) {
    const PlateSolution solution{.RaDeg = 180,
                                 .DecDeg = -45,
                                 .SensorWidth = 5,
                                 .SensorHeight = 3,
                                 .CdXX = 1e-5,
                                 .CdXY = 2e-6,
                                 .CdYX = -3e-6,
                                 .CdYY = 4e-5};
    const Wcs wcs = solution.ToWcs();
    // Counting from 0, the centre of 5 pixels is (5 - 1) / 2 = 2 and that of 3 pixels is 1. The
    // matrix is already in radians and passes through unchanged, while the angles are converted
    // from degrees.
    EXPECT_EQ(wcs.RefX(), 2);
    EXPECT_EQ(wcs.RefY(), 1);
    EXPECT_EQ(wcs.RefRa(), std::numbers::pi);
    EXPECT_EQ(wcs.RefDec(), -std::numbers::pi / 4);
    EXPECT_EQ(wcs.Cd(), (Wcs::Matrix2{{{1e-5, 2e-6}, {-3e-6, 4e-5}}}));
}

TEST(PlateSolution, StoredJsonKeepsTheMemberOrder) {
    // ordered_json keeps insertion order; plain nlohmann::json would sort the keys and the text
    // would differ. An empty Tangent writes no member, and HasWcs is computed and comes last.
    const nlohmann::ordered_json json = Solved6000x4000();
    EXPECT_EQ(json.dump(), R"({"RaDeg":83.82,"DecDeg":-5.39,"PixelScaleArcsec":0.3,"RotationDeg":0.0,)"
                           R"("FovWidthDeg":0.5,"FovHeightDeg":0.3333333333333333,"Matched":412,"SensorWidth":6000,)"
                           R"("SensorHeight":4000,"CdXX":-1.4544410433286078e-06,"CdXY":0.0,"CdYX":0.0,)"
                           R"("CdYY":1.4544410433286078e-06,"HasWcs":true})");
    EXPECT_EQ(json.get<PlateSolution>(), Solved6000x4000());
}

TEST(PlateSolution, StoredJsonOfATangentPointFollowsTheMatrix) {
    PlateSolution solution = Solved6000x4000();
    solution.Tangent = PlateSolution::TangentPoint{.CrPix1 = -12.5, .CrPix2 = 2000.5, .RaDeg = 84.1, .DecDeg = -5.39};
    const nlohmann::ordered_json json = solution;
    // Comparing from CdYY onward pins the place of Tangent, between the matrix and HasWcs, without
    // repeating the members before it.
    EXPECT_EQ(json.dump().substr(json.dump().find("\"CdYY\"")),
              R"("CdYY":1.4544410433286078e-06,"Tangent":{"CrPix1":-12.5,"CrPix2":2000.5,"RaDeg":84.1,)"
              R"("DecDeg":-5.39},"HasWcs":true})");
    EXPECT_EQ(json.get<PlateSolution>(), solution);
    EXPECT_THAT([] { (void)nlohmann::ordered_json::parse(R"({"Tangent":[1]})").get<PlateSolution>(); },
                ThrowsMessage<InvalidDataException>(StrEq("The stored tangent point is not a JSON object")));
}

TEST(PlateSolution, StoredJsonCarriesNonFiniteNumbersAsTexts) {
    PlateSolution solution = Solved6000x4000();
    solution.RotationDeg = NaN;
    solution.FovWidthDeg = std::numeric_limits<double>::infinity();
    solution.CdXY = -std::numeric_limits<double>::infinity();
    const nlohmann::ordered_json json = solution;
    // JSON has no literal for these values and nlohmann would dump them as null, which reading
    // refuses. They are therefore stored as texts with exactly this spelling.
    EXPECT_EQ(json["RotationDeg"], "NaN");
    EXPECT_EQ(json["FovWidthDeg"], "Infinity");
    EXPECT_EQ(json["CdXY"], "-Infinity");
    // NaN is unequal to itself under plain comparison, so this also shows that the equality of
    // PlateSolution treats two NaN members as equal.
    EXPECT_EQ(nlohmann::ordered_json::parse(json.dump()).get<PlateSolution>(), solution);
}

TEST(PlateSolution, StoredJsonReadsMembersInAnyOrderAndIgnoresHasWcs) {
    const auto json = nlohmann::ordered_json::parse(
        R"({"HasWcs":true,"Extra":[1,2],"CdYY":2e-6,"SensorHeight":10,"RaDeg":12.5,"Matched":3})");
    const PlateSolution read = json.get<PlateSolution>();
    EXPECT_EQ(read, (PlateSolution{.RaDeg = 12.5, .Matched = 3, .SensorHeight = 10, .CdYY = 2e-6}));
    // The stored HasWcs is true, yet the answer is false: it is recomputed from the members, and
    // SensorWidth is absent and so zero.
    EXPECT_FALSE(read.HasWcs());
}

TEST(PlateSolution, StoredJsonOfTheWrongKindIsDamagedData) {
    // Texts are accepted for floating-point members only in the exact non-finite spellings, so
    // "nan" fails where "NaN" passes. Whole-number members take no texts, no fractions and nothing
    // beyond int: 3000000000 is above 2147483647.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"RaDeg":"12.5"})", R"(The stored value "12.5" is not a number)"},
        {R"({"RaDeg":null})", "The stored value null is not a number"},
        {R"({"RaDeg":"nan"})", R"(The stored value "nan" is not a number)"},
        {R"({"Matched":2.5})", "The stored value 2.5 is not a whole number within range"},
        {R"({"SensorWidth":3000000000})", "The stored value 3000000000 is not a whole number within range"},
        {R"({"SensorWidth":"6000"})", R"(The stored value "6000" is not a whole number within range)"},
        {R"([1,2])", "The stored plate solution is not a JSON object"},
    };
    for (const auto& [text, message] : cases) {
        const auto json = nlohmann::ordered_json::parse(text);
        EXPECT_THAT([&] { (void)json.get<PlateSolution>(); }, ThrowsMessage<InvalidDataException>(StrEq(message)))
            << text;
    }
}

} // namespace
} // namespace halvorn
