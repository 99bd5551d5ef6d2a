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

FitsHeader HeaderOf(const Cards& cards) {
    FitsHeader header = MakeCaseInsensitiveHeader();
    for (const auto& [keyword, value] : cards) {
        header[keyword] = value;
    }
    return header;
}

// A sound header of a 3000 x 2000 picture: 1"/px, turned 30 degrees.
FitsHeader Header3000x2000() {
    const double c = std::cos(30 * Degree) / 3600;
    const double s = std::sin(30 * Degree) / 3600;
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
    EXPECT_TRUE((PlateSolution{.SensorWidth = 100, .CdYY = 1e-6}).HasWcs());
    EXPECT_TRUE((PlateSolution{.SensorWidth = 100, .CdXY = NaN}).HasWcs());
    EXPECT_FALSE((PlateSolution{.SensorWidth = 0, .CdXX = 1e-6, .CdXY = 1e-6, .CdYX = 1e-6, .CdYY = 1e-6}).HasWcs());
    EXPECT_FALSE((PlateSolution{.SensorWidth = -5, .CdYY = 1e-6}).HasWcs());
    EXPECT_FALSE((PlateSolution{.SensorWidth = 100, .SensorHeight = 100}).HasWcs());
}

TEST(PlateSolution, CardsDescribeTheCentreInDegrees) {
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
    solution.SensorWidth = 4001;
    solution.SensorHeight = 3001;
    const Cards cards = solution.ToFitsWcsCards(2);
    ASSERT_EQ(cards.size(), 11u);
    EXPECT_EQ(cards[2], (std::pair<std::string, std::string>{"CRPIX1", "1000.5"}));
    EXPECT_EQ(cards[3], (std::pair<std::string, std::string>{"CRPIX2", "750.5"}));
    EXPECT_EQ(cards[6], (std::pair<std::string, std::string>{"CD1_1", "-0.00016666666666666666"}));
    EXPECT_THAT([&] { solution.ToFitsWcsCards(0); },
                ThrowsMessage<std::invalid_argument>(StrEq("The binning must be at least 1, not 0")));
}

TEST(PlateSolution, CardsReadBackAsTheSameSolution) {
    const PlateSolution original = Solved6000x4000();
    const auto read = PlateSolution::FromFitsHeader(HeaderOf(original.ToFitsWcsCards(1)), 6000, 4000);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->RaDeg, original.RaDeg);
    EXPECT_EQ(read->DecDeg, original.DecDeg);
    EXPECT_NEAR(read->CdXX, original.CdXX, 1e-15 * std::abs(original.CdXX));
    EXPECT_EQ(read->CdXY, 0);
    EXPECT_EQ(read->CdYX, 0);
    EXPECT_NEAR(read->CdYY, original.CdYY, 1e-15 * std::abs(original.CdYY));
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
    EXPECT_NEAR(binned->CdXX, 2 * original.CdXX, 1e-15);
    EXPECT_NEAR(binned->PixelScaleArcsec, 0.6, 1e-12);
    EXPECT_NEAR(binned->FovWidthDeg, 0.5, 1e-12);
}

TEST(PlateSolution, HeaderGivesDerivedScaleRotationAndField) {
    const auto solution = PlateSolution::FromFitsHeader(Header3000x2000(), 3000, 2000);
    ASSERT_TRUE(solution.has_value());
    EXPECT_EQ(solution->RaDeg, 210.25);
    EXPECT_EQ(solution->DecDeg, 54.5);
    EXPECT_NEAR(solution->PixelScaleArcsec, 1, 1e-12);
    EXPECT_NEAR(solution->RotationDeg, 30, 1e-9);
    EXPECT_NEAR(solution->FovWidthDeg, 3000.0 / 3600, 1e-12);
    EXPECT_NEAR(solution->FovHeightDeg, 2000.0 / 3600, 1e-12);
    EXPECT_EQ(solution->ToWcs().Parity(), 1);
}

TEST(PlateSolution, ReferencePixelMustLieWithinOnePixelOfTheCentre) {
    const std::pair<const char*, bool> cases[] = {
        {"1501.5", true}, {"1499.5", true}, {"1500.5", true}, {"1501.6", false}, {"1499.4", false}, {"1.0", false},
    };
    for (const auto& [crpix1, accepted] : cases) {
        FitsHeader header = Header3000x2000();
        header["CRPIX1"] = crpix1;
        EXPECT_EQ(PlateSolution::FromFitsHeader(header, 3000, 2000).has_value(), accepted) << "CRPIX1 " << crpix1;
        header = Header3000x2000();
        header["CRPIX2"] = crpix1;
        EXPECT_FALSE(PlateSolution::FromFitsHeader(header, 3000, 2000).has_value()) << "CRPIX2 " << crpix1;
    }
}

TEST(PlateSolution, EveryCardMustBePresentAndAFiniteNumber) {
    for (const char* keyword : {"CRVAL1", "CRVAL2", "CD1_1", "CD1_2", "CD2_1", "CD2_2", "CRPIX1", "CRPIX2"}) {
        FitsHeader header = Header3000x2000();
        header.erase(keyword);
        EXPECT_EQ(PlateSolution::FromFitsHeader(header, 3000, 2000), std::nullopt) << keyword << " missing";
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
    atOrigin["CRPIX1"] = "0.5";
    EXPECT_EQ(PlateSolution::FromFitsHeader(atOrigin, 0, 2000), std::nullopt);
}

TEST(PlateSolution, OnlyTheGnomonicProjectionIsRead) {
    const std::pair<const char*, bool> cases[] = {
        {"RA---TAN", true},  {"RA---TAN-SIP", true}, {"ra---tan", true},  {"  RA---TAN  ", true}, {"", true},
        {"RA---SIN", false}, {"RA---STG", false},    {"RA---TPV", false}, {"RA---ZEA", false},    {"RA", false},
    };
    for (const auto& [type, accepted] : cases) {
        FitsHeader header = Header3000x2000();
        header["CTYPE1"] = type;
        EXPECT_EQ(PlateSolution::FromFitsHeader(header, 3000, 2000).has_value(), accepted) << "CTYPE1 " << type;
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
    EXPECT_EQ(wcs.RefX(), 2);
    EXPECT_EQ(wcs.RefY(), 1);
    EXPECT_EQ(wcs.RefRa(), std::numbers::pi);
    EXPECT_EQ(wcs.RefDec(), -std::numbers::pi / 4);
    EXPECT_EQ(wcs.Cd(), (Wcs::Matrix2{{{1e-5, 2e-6}, {-3e-6, 4e-5}}}));
}

TEST(PlateSolution, StoredJsonKeepsTheMemberOrder) {
    const nlohmann::ordered_json json = Solved6000x4000();
    EXPECT_EQ(json.dump(), R"({"RaDeg":83.82,"DecDeg":-5.39,"PixelScaleArcsec":0.3,"RotationDeg":0.0,)"
                           R"("FovWidthDeg":0.5,"FovHeightDeg":0.3333333333333333,"Matched":412,"SensorWidth":6000,)"
                           R"("SensorHeight":4000,"CdXX":-1.4544410433286078e-06,"CdXY":0.0,"CdYX":0.0,)"
                           R"("CdYY":1.4544410433286078e-06,"HasWcs":true})");
    EXPECT_EQ(json.get<PlateSolution>(), Solved6000x4000());
}

TEST(PlateSolution, StoredJsonCarriesNonFiniteNumbersAsTexts) {
    PlateSolution solution = Solved6000x4000();
    solution.RotationDeg = NaN;
    solution.FovWidthDeg = std::numeric_limits<double>::infinity();
    solution.CdXY = -std::numeric_limits<double>::infinity();
    const nlohmann::ordered_json json = solution;
    EXPECT_EQ(json["RotationDeg"], "NaN");
    EXPECT_EQ(json["FovWidthDeg"], "Infinity");
    EXPECT_EQ(json["CdXY"], "-Infinity");
    EXPECT_EQ(nlohmann::ordered_json::parse(json.dump()).get<PlateSolution>(), solution);
}

TEST(PlateSolution, StoredJsonReadsMembersInAnyOrderAndIgnoresHasWcs) {
    const auto json = nlohmann::ordered_json::parse(
        R"({"HasWcs":true,"Extra":[1,2],"CdYY":2e-6,"SensorHeight":10,"RaDeg":12.5,"Matched":3})");
    const PlateSolution read = json.get<PlateSolution>();
    EXPECT_EQ(read, (PlateSolution{.RaDeg = 12.5, .Matched = 3, .SensorHeight = 10, .CdYY = 2e-6}));
    EXPECT_FALSE(read.HasWcs());
}

TEST(PlateSolution, StoredJsonOfTheWrongKindIsDamagedData) {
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
