/*
 * Checks hvtool wcs, which turns a pixel into a sky position with --pix and a sky position into a
 * pixel with --sky. The tests write small FITS files by hand, so the header cards are exactly
 * those under test and the picture itself is all zeros. Answers are compared with the reference
 * point in the header, with astropy reading the same file, and with each other by going there and
 * back. Refusals must match their whole message and print nothing on standard output.
 */
#include "support/Process.h"
#include "support/TempDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using Cards = std::vector<std::pair<std::string, std::string>>;

// FITS files are made of blocks of 2880 bytes, 36 cards of 80 characters each; header and data are
// both filled up to whole blocks.
constexpr size_t FitsBlock = 2880;
constexpr size_t CardLength = 80;

// A 60 x 40 picture solved at 2"/px, turned 20 degrees: the cards as a FITS writer would put them (strings quoted).
Cards SolvedCards() {
    // FITS counts pixels from 1, so the middle of 60 columns is (1 + 60) / 2 = 30.5, which the
    // command calls 29.5. The scale follows from the matrix: the root of 0.000522² + 0.00019² is
    // 0.000556°, or 2″. Tests change the first two entries by index, so their order matters.
    return {{"CTYPE1", "'RA---TAN'"}, {"CTYPE2", "'DEC--TAN'"}, {"CRPIX1", "30.5"},     {"CRPIX2", "20.5"},
            {"CRVAL1", "150.125"},    {"CRVAL2", "-30.75"},     {"CD1_1", "-0.000522"}, {"CD1_2", "0.00019"},
            {"CD2_1", "0.00019"},     {"CD2_2", "0.000522"},    {"RADESYS", "'ICRS'"}};
}

// A 16-bit FITS file of width x height zero samples with the given cards after the mandatory ones.
void WriteFits(const std::filesystem::path& path, int width, int height, const Cards& cards) {
    std::string header;
    const auto card = [&header](const std::string& keyword, const std::string& value) {
        header += fmt::format("{:<8}= {:>20}", keyword, value);
        // Rounds the length up to the next multiple of 80 and fills with spaces. The second card
        // brings 80 characters to 110, and (110 + 79) / 80 = 2 cards gives 160.
        header.resize((header.size() + CardLength - 1) / CardLength * CardLength, ' ');
    };
    // The FITS standard fixes the order of these first cards, so additional ones may only follow
    // them.
    card("SIMPLE", "T");
    card("BITPIX", "16");
    card("NAXIS", "2");
    card("NAXIS1", std::to_string(width));
    card("NAXIS2", std::to_string(height));
    for (const auto& [keyword, value] : cards) {
        card(keyword, value);
    }
    header += fmt::format("{:<80}", "END");
    header.resize((header.size() + FitsBlock - 1) / FitsBlock * FitsBlock, ' ');
    const size_t dataBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 2;
    // The data are padded as well: 60 x 40 samples of 2 bytes are 4800 bytes, which take two
    // blocks or 5760.
    std::string data((dataBytes + FitsBlock - 1) / FitsBlock * FitsBlock, '\0');
    std::ofstream out(path, std::ios::binary);
    out << header << data;
}

class WcsCommandTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const Cards& cards, int width = 60, int height = 40) const {
        const auto path = m_folder / name;
        WriteFits(path, width, height, cards);
        return path.string();
    }

    // EXPECT is used because ASSERT cannot stand in a function that returns a value. After a
    // failed run the empty output makes the parse throw, which ends the test.
    static nlohmann::json Run(const std::vector<std::string>& arguments) {
        const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
        EXPECT_EQ(result.ExitCode, 0) << result.Errors;
        return nlohmann::json::parse(result.Output);
    }

    // Compares the whole of standard error, line end included, so an additional warning would fail
    // the test too.
    static void ExpectFailure(const std::vector<std::string>& arguments, const std::string& message) {
        const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Errors, message + "\n");
        EXPECT_EQ(result.Output, "");
    }

    TempDir m_folder;
};

TEST_F(WcsCommandTest, CentrePixelIsTheReferencePoint) {
    const auto file = Write("solved.fits", SolvedCards());
    const auto centre = Run({"wcs", file, "--pix", "29.5", "19.5"});
    EXPECT_EQ(centre["X"], 29.5);
    EXPECT_EQ(centre["Y"], 19.5);
    EXPECT_NEAR(centre["Ra"].get<double>(), 150.125, 1e-12);
    EXPECT_NEAR(centre["Dec"].get<double>(), -30.75, 1e-12);
}

// The command's answers checked against astropy reading the same file; both count pixels from 0 here.
TEST_F(WcsCommandTest, AgreesWithAstropyBothWays) {
    const auto file = Write("solved.fits", SolvedCards());
    // The four corners, where an error in turn or scale is largest, and one point between pixels.
    const nlohmann::json pixels = {{0, 0}, {59, 0}, {0, 39}, {59, 39}, {12.25, 31.5}};
    const auto expected = RunPython(R"(
import sys, json
from astropy.io import fits
from astropy.wcs import WCS
w = WCS(fits.getheader(sys.argv[1]))
print(json.dumps([[float(v) for v in w.all_pix2world(x, y, 0)] for x, y in json.loads(sys.argv[2])]))
)",
                                    {file, pixels.dump()});
    ASSERT_EQ(expected.ExitCode, 0) << expected.Errors;
    const auto astropy = nlohmann::json::parse(expected.Output);
    ASSERT_EQ(astropy.size(), pixels.size());

    for (size_t k = 0; k < pixels.size(); ++k) {
        const double x = pixels[k][0].get<double>();
        const double y = pixels[k][1].get<double>();
        const auto sky = Run({"wcs", file, "--pix", pixels[k][0].dump(), pixels[k][1].dump()});
        EXPECT_NEAR(sky["Ra"].get<double>(), astropy[k][0].get<double>(), 1e-9) << x << ", " << y;
        EXPECT_NEAR(sky["Dec"].get<double>(), astropy[k][1].get<double>(), 1e-9) << x << ", " << y;

        // The sky position just printed is fed back as text. dump writes enough digits to restore
        // the same double, which is why the Ra and Dec below may be compared exactly while X and Y
        // need a tolerance.
        const auto pixel = Run({"wcs", file, "--sky", sky["Ra"].dump(), sky["Dec"].dump()});
        EXPECT_NEAR(pixel["X"].get<double>(), x, 1e-6);
        EXPECT_NEAR(pixel["Y"].get<double>(), y, 1e-6);
        EXPECT_EQ(pixel["Ra"], sky["Ra"]);
        EXPECT_EQ(pixel["Dec"], sky["Dec"]);
    }
}

// The 2 x 2 colour pattern must not halve the picture for the solution: the reference point stays
// at 29.5, 19.5 in pixels of the full frame.
TEST_F(WcsCommandTest, BayerFrameIsSolvedAtItsFullSize) {
    Cards cards = SolvedCards();
    cards.emplace_back("BAYERPAT", "'RGGB'");
    const auto file = Write("bayer.fits", cards);
    const auto centre = Run({"wcs", file, "--sky", "150.125", "-30.75"});
    EXPECT_NEAR(centre["X"].get<double>(), 29.5, 1e-9);
    EXPECT_NEAR(centre["Y"].get<double>(), 19.5, 1e-9);
}

TEST_F(WcsCommandTest, FilesWithoutATanSolutionAreRefused) {
    Cards noMatrix = SolvedCards();
    // Takes out the four matrix cards alone; CRPIX, CRVAL and CTYPE do not start with CD and stay,
    // so a reference point without a matrix is not enough.
    std::erase_if(noMatrix, [](const auto& card) { return card.first.starts_with("CD"); });
    const auto plain = Write("plain.fits", noMatrix);
    ExpectFailure({"wcs", plain, "--pix", "1", "2"}, plain + " has no sky solution in its header");

    // Here the matrix is complete and just the projection differs, so the refusal must come from
    // CTYPE.
    Cards sine = SolvedCards();
    sine[0].second = "'RA---SIN'";
    sine[1].second = "'DEC--SIN'";
    const auto orthographic = Write("sin.fits", sine);
    ExpectFailure({"wcs", orthographic, "--pix", "1", "2"}, orthographic + " has no sky solution in its header");
}

// A TAN solution holds wherever its reference pixel lies: a wider picture (a cutout's parent, say) keeps it at
// column 30.5, not at its own centre.
TEST_F(WcsCommandTest, AnOffCentreReferencePixelIsKept) {
    // At a width of 100 the middle column would be 49.5, so an answer of 29.5 shows that the
    // header's reference pixel was used.
    const auto offCentre = Write("offcentre.fits", SolvedCards(), 100, 40);
    const auto reference = Run({"wcs", offCentre, "--pix", "29.5", "19.5"});
    EXPECT_NEAR(reference["Ra"].get<double>(), 150.125, 1e-12);
    EXPECT_NEAR(reference["Dec"].get<double>(), -30.75, 1e-12);
    const auto centre = Run({"wcs", offCentre, "--sky", "150.125", "-30.75"});
    EXPECT_NEAR(centre["X"].get<double>(), 29.5, 1e-9);
    EXPECT_NEAR(centre["Y"].get<double>(), 19.5, 1e-9);
}

TEST_F(WcsCommandTest, SkyPointsOffThePictureHemisphereHaveNoPixel) {
    const auto file = Write("solved.fits", SolvedCards());
    // The opposite point of the sky: 150.125 + 180 = 330.125, with the declination's sign turned.
    // It lies 180° away, where the TAN projection has no image.
    ExpectFailure({"wcs", file, "--sky", "330.125", "30.75"},
                  "The sky point RA 330.125 Dec 30.75 lies 90 degrees or more from the centre of " + file +
                      " and has no pixel position");
    ExpectFailure({"wcs", file, "--sky", "10", "95"}, "Declination 95 is outside -90 to 90 degrees");
}

TEST_F(WcsCommandTest, BadArgumentsAreExplained) {
    const auto file = Write("solved.fits", SolvedCards());
    const std::string usage = "usage: hvtool wcs FILE --pix X Y | --sky RA DEC";
    ExpectFailure({"wcs", file, "--pix", "1"}, usage);
    ExpectFailure({"wcs", file, "--world", "1", "2"}, usage);
    // A word must be a number to its end, so a decimal comma is refused instead of being read as
    // 1. The word nan is refused as well, although common number readers accept it.
    ExpectFailure({"wcs", file, "--pix", "1,5", "2"}, "'1,5' is not a number");
    ExpectFailure({"wcs", file, "--pix", "nan", "2"}, "'nan' is not a number");
}

} // namespace
} // namespace halvorn
