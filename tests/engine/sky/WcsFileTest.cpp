/*
 * Checks the FITS header text written for a plate solution, card by card. Solved6000x4000 supplies
 * the solution, WcsFile::Text turns it into text, and CardOf picks out one card for comparison.
 * The second argument of Text says that the picture's rows run top down.
 */
#include "sky/WcsFile.h"

#include <gtest/gtest.h>

#include <string>

namespace halvorn {
namespace {

// A 6000 x 4000 frame at 0.3″ per pixel, rotated a little so every CD element is set.
PlateSolution Solved6000x4000() {
    // The fields agree with each other: 6000 pixels of 0.3″ are 1800″, or 0.5 degrees. The CD
    // elements are in radians per pixel, where 0.3″ is about 1.45e-6.
    return {.RaDeg = 83.82,
            .DecDeg = -5.39,
            .PixelScaleArcsec = 0.3,
            .RotationDeg = 10,
            .FovWidthDeg = 0.5,
            .FovHeightDeg = 1.0 / 3,
            .Matched = 412,
            .SensorWidth = 6000,
            .SensorHeight = 4000,
            .CdXX = -1.4e-6,
            .CdXY = 2.5e-7,
            .CdYX = 2.5e-7,
            .CdYY = 1.4e-6};
}

// The card of a keyword in the text, or empty.
std::string CardOf(const std::string& text, const std::string& keyword) {
    // Steps by whole cards, so a keyword that stands inside another card's value or comment is not
    // taken for the card itself.
    for (std::size_t at = 0; at + WcsFile::CardLength <= text.size(); at += WcsFile::CardLength) {
        const std::string card = text.substr(at, WcsFile::CardLength);
        // The blank or equals sign after the keyword keeps a short keyword from matching a longer
        // one that begins the same way.
        if (card.rfind(keyword + " ", 0) == 0 || card.rfind(keyword + "=", 0) == 0) {
            return card;
        }
    }
    return {};
}

TEST(WcsFile, IsOneBlockOf80CharacterCardsCentredOnTheFrame) {
    const std::string text = WcsFile::Text(Solved6000x4000(), false);
    // 2880 characters are 36 cards of 80. It must be an ASSERT, as the checks below cut the text
    // at fixed offsets.
    ASSERT_EQ(text.size(), 2880u);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // FITS counts pixels from 1, so the centre of 6000 columns is (6000 + 1) / 2 = 3000.5. The
    // number ends in column 30.
    EXPECT_EQ(CardOf(text, "CRPIX1").substr(0, 30), "CRPIX1  =               3000.5");
    EXPECT_EQ(CardOf(text, "CRPIX2").substr(0, 30), "CRPIX2  =               2000.5");
    EXPECT_EQ(CardOf(text, "CTYPE1").substr(0, 30), "CTYPE1  = 'RA---TAN'          ");
    EXPECT_EQ(CardOf(text, "SIMPLE"), WcsFile::Card("SIMPLE", "T", "file does conform to FITS standard"));
    EXPECT_EQ(CardOf(text, "IMAGEW").substr(0, 52), "IMAGEW  =                 6000 / image width, pixels");
    EXPECT_EQ(text.substr(17 * 80, 80), std::string("COMMENT solved by Veldrin").append(55, ' '));
    // END is the nineteenth card, and the rest of the block must be blanks.
    EXPECT_EQ(text.substr(18 * 80, 80), std::string("END").append(77, ' '));
    EXPECT_EQ(text.find_first_not_of(' ', 19 * 80), std::string::npos);
}

TEST(WcsFile, APictureWithRowsTopDownHasTheYAxisTurned) {
    const std::string fits = WcsFile::Text(Solved6000x4000(), false);
    const std::string jpeg = WcsFile::Text(Solved6000x4000(), true);
    for (const char* keyword : {"CD1_2", "CD2_2"}) {
        // The value takes the 20 characters from offset 10, and stod skips the blanks in front. If
        // the card were absent, substr would throw and fail the test.
        const double kept = std::stod(CardOf(fits, keyword).substr(10, 20));
        const double turned = std::stod(CardOf(jpeg, keyword).substr(10, 20));
        EXPECT_EQ(turned, -kept) << keyword;
    }
    EXPECT_EQ(CardOf(fits, "CD1_1"), CardOf(jpeg, "CD1_1"));
    EXPECT_EQ(CardOf(fits, "CD2_1"), CardOf(jpeg, "CD2_1"));
    // Turning the rows maps the centre onto itself: 4001 - 2000.5 = 2000.5.
    EXPECT_EQ(CardOf(fits, "CRPIX2"), CardOf(jpeg, "CRPIX2"));

    // A tangent point off the centre turns with the rows: row 100.5 of 4000 becomes row 3900.5.
    PlateSolution cutout = Solved6000x4000();
    // A set Tangent replaces the frame centre as reference pixel. Rows count from 1, so the turned
    // row is 4000 + 1 - 100.5, while the column keeps its value.
    cutout.Tangent = PlateSolution::TangentPoint{.CrPix1 = 10, .CrPix2 = 100.5, .RaDeg = 83.9, .DecDeg = -5.4};
    EXPECT_EQ(CardOf(WcsFile::Text(cutout, false), "CRPIX2").substr(0, 30), "CRPIX2  =                100.5");
    EXPECT_EQ(CardOf(WcsFile::Text(cutout, true), "CRPIX2").substr(0, 30), "CRPIX2  =               3900.5");
    EXPECT_EQ(CardOf(WcsFile::Text(cutout, true), "CRPIX1").substr(0, 30), "CRPIX1  =                   10");
}

TEST(WcsFile, ASolutionWithoutWcsIsRefused) {
    PlateSolution solution = Solved6000x4000();
    // A sensor width of 0 marks a solution without usable WCS data.
    solution.SensorWidth = 0;
    EXPECT_THROW(WcsFile::Text(solution, false), std::invalid_argument);
}

} // namespace
} // namespace halvorn
