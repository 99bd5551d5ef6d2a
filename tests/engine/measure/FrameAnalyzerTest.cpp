/*
 * Checks FrameAnalyzer against inputs whose right answer is known beforehand: header cards, file
 * paths, planning figures and synthetic star fields. Header tests build an image in memory with
 * PictureWith and hand it to Describe next to a small file on disk. Measuring tests mostly go
 * through StarFrame, which sets up a star field, and Measure, which writes it as FITS, reads it
 * back and returns the analysis beside the true star size and count. Files live in a TempDir owned
 * by the test. The last test takes real frames and can only ask for plausible lower bounds.
 */
#include "measure/FrameAnalyzer.h"

#include "measure/Star.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "support/FitsFixture.h"
#include "support/Process.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <tbb/task_arena.h>
#include <utility>
#include <vector>

namespace halvorn {
namespace {

using testing::FitsSamples;
using testing::MakeSyntheticFrame;
using testing::RandomStarField;
using testing::SyntheticBayer;
using testing::SyntheticFrameSettings;
using testing::TempDir;

using Cards = std::vector<std::pair<std::string, std::string>>;

// Builds an image from header cards alone, with no pixel data, so it suits Describe as it stands;
// a test that goes on to analyse pixels must set Width, Height and Data itself. A keyword given
// twice keeps the later value.
FitsImage PictureWith(const Cards& cards) {
    FitsImage image;
    // The map has to ignore case before any card goes in: one row spells its keyword "exptime" and
    // expects it to be treated as EXPTIME.
    image.Header = MakeCaseInsensitiveHeader();
    for (const auto& [keyword, value] : cards) {
        image.Header[keyword] = value;
    }
    image.Width = 4;
    image.Height = 3;
    return image;
}

// The header facts Describe reads; every row states all of them, so a fact that leaks from one alias into
// another shows.
struct HeaderCase {
    std::string Name{};
    Cards Header{};
    std::string ExpTime{};
    std::string ImageType{};
    // An optional left empty is an expectation too: Describe must report no value, not zero. The
    // row with BITPIX "16.5" relies on this, since a depth that is not a whole number has to be
    // dropped.
    std::optional<int> BitDepth{};
    std::optional<double> PixelScale{};
    std::optional<double> Altitude{};
    std::optional<double> Airmass{};
    std::optional<double> Pedestal{};
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages in place of a dump of its bytes.
void PrintTo(const HeaderCase& row, std::ostream* out) {
    *out << row.Name;
}

class DescribeHeader : public ::testing::TestWithParam<HeaderCase> {};

// Runs once per row of the table below. The file holds five arbitrary bytes, which shows that
// Describe takes the header from the image and only the file facts, such as FileSize 5, from the
// path.
TEST_P(DescribeHeader, ReadsTheFactsByTheirAliases) {
    const HeaderCase& row = GetParam();
    const TempDir folder;
    const auto path = folder / "frame.fits";
    testing::WriteBytes(path, "12345");
    const FitsImage image = PictureWith(row.Header);

    const FrameResult record = FrameAnalyzer::Describe(image, path);

    EXPECT_EQ(record.Path, path.string());
    EXPECT_EQ(record.FileSize, 5);
    EXPECT_EQ(record.Width, 4);
    EXPECT_EQ(record.Height, 3);
    // Describe fills in facts without measuring; the flag turns true only in the tests that call
    // Analyze.
    EXPECT_FALSE(record.Measured);
    EXPECT_EQ(record.Header, image.Header);
    EXPECT_EQ(record.ExpTime, row.ExpTime);
    EXPECT_EQ(record.ImageType, row.ImageType);
    EXPECT_EQ(record.BitDepth, row.BitDepth);
    // The optionals are compared exactly, so the rows hold rounded results. With 206.265
    // arcseconds per micrometre over millimetre, a 5 micrometre pixel at 1000 mm gives 1.031325,
    // expected as 1.0313. Altitude is likewise held to one decimal, 45.04 becoming 45.0. A change
    // in rounding breaks these rows.
    EXPECT_EQ(record.PixelScale, row.PixelScale);
    EXPECT_EQ(record.Altitude, row.Altitude);
    EXPECT_EQ(record.Airmass, row.Airmass);
    EXPECT_EQ(record.Pedestal, row.Pedestal);
}

// Rows pair a header with what Describe must make of it. The CD matrix row gives sqrt(0.0003² +
// 0.0004²) = 0.0005 degrees, times 3600 = 1.8 arcseconds per pixel, and 3.6 once a two-axis Bayer
// frame is binned by two. A focal length of 0.53 is taken as metres, so 206.265 * 3.76 / 530 =
// 1.4633. In the zenith rows the right ascension equals the sidereal angle at longitude 0 for that
// instant and the declination equals the latitude, hence altitude 90; 13:30 at +01:30 is the same
// instant as 12:00 UTC.
INSTANTIATE_TEST_SUITE_P(
    Cases, DescribeHeader,
    ::testing::Values(
        HeaderCase{.Name = "nothing"},
        HeaderCase{.Name = "exposure alias", .Header = {{"EXPOSURE", "300"}}, .ExpTime = "300"},
        HeaderCase{.Name = "blank exptime wins", .Header = {{"EXPTIME", "  "}, {"EXPOSURE", "300"}}, .ExpTime = "  "},
        HeaderCase{
            .Name = "empty exptime passed over", .Header = {{"exptime", ""}, {"EXPOSURE", "60"}}, .ExpTime = "60"},
        HeaderCase{.Name = "imagetyp",
                   .Header = {{"IMAGETYP", "Light Frame"}, {"FRAMETYP", "Dark"}},
                   .ImageType = "Light Frame"},
        HeaderCase{.Name = "frametyp alias", .Header = {{"IMAGETYP", ""}, {"FRAMETYP", "Flat"}}, .ImageType = "Flat"},
        HeaderCase{.Name = "bitpix 16", .Header = {{"BITPIX", "16"}}, .BitDepth = 16},
        HeaderCase{.Name = "bitpix -32", .Header = {{"BITPIX", " -32 "}}, .BitDepth = -32},
        HeaderCase{.Name = "bitpix not an integer", .Header = {{"BITPIX", "16.5"}}},
        HeaderCase{.Name = "cd matrix", .Header = {{"CD1_1", "0.0003"}, {"CD2_1", "0.0004"}}, .PixelScale = 1.8},
        HeaderCase{.Name = "cd matrix binned bayer",
                   .Header = {{"CD1_1", "0.0003"}, {"CD2_1", "0.0004"}, {"NAXIS", "2"}, {"BAYERPAT", "RGGB"}},
                   .PixelScale = 3.6},
        HeaderCase{.Name = "cdelt", .Header = {{"CDELT1", "-0.0005"}}, .PixelScale = 1.8},
        HeaderCase{.Name = "cdelt zero", .Header = {{"CDELT1", "0"}}},
        HeaderCase{.Name = "wcs scale out of range falls back to optics",
                   .Header = {{"CDELT1", "1"}, {"FOCALLEN", "1000"}, {"XPIXSZ", "5"}},
                   .PixelScale = 1.0313},
        HeaderCase{.Name = "focal length in metres",
                   .Header = {{"FOCALLEN", "0.53"}, {"APTDIA", "0.106"}, {"XPIXSZ", "3.76"}},
                   .PixelScale = 1.4633},
        HeaderCase{.Name = "pixsize1 with binning",
                   .Header = {{"FOCALLEN", "500"}, {"PIXSIZE1", "3.76"}, {"XBINNING", "2"}},
                   .PixelScale = 3.1022},
        HeaderCase{.Name = "binning ignored for sbstdver",
                   .Header = {{"FOCALLEN", "500"}, {"PIXSIZE1", "3.76"}, {"XBINNING", "2"}, {"SBSTDVER", "x"}},
                   .PixelScale = 1.5511},
        HeaderCase{.Name = "focal length not a number", .Header = {{"FOCALLEN", "long"}, {"XPIXSZ", "3.76"}}},
        HeaderCase{.Name = "centalt", .Header = {{"CENTALT", "45.04"}}, .Altitude = 45.0, .Airmass = 1.413},
        HeaderCase{.Name = "low altitude has no airmass", .Header = {{"OBJCTALT", "2"}}, .Altitude = 2.0},
        HeaderCase{.Name = "header airmass kept",
                   .Header = {{"ALT-OBJ", "30"}, {"AIRMASS", "1.9"}},
                   .Altitude = 30.0,
                   .Airmass = 1.9},
        HeaderCase{.Name = "altitude not a number", .Header = {{"CENTALT", "high"}, {"AIRMASS", "x"}}},
        HeaderCase{.Name = "altitude at the zenith from the site and time",
                   .Header = {{"RA", "280.46061837"},
                              {"DEC", "50"},
                              {"SITELAT", "50"},
                              {"SITELONG", "0"},
                              {"DATE-OBS", "2000-01-01T12:00:00"}},
                   .Altitude = 90.0,
                   .Airmass = 1.0},
        HeaderCase{.Name = "altitude from a time with a zone",
                   .Header = {{"RA", "280.46061837"},
                              {"DEC", "50"},
                              {"SITELAT", "50"},
                              {"SITELONG", "0"},
                              {"DATE-OBS", "2000-01-01T13:30:00+01:30"}},
                   .Altitude = 90.0,
                   .Airmass = 1.0},
        HeaderCase{.Name = "altitude from an impossible date",
                   .Header = {{"RA", "10"},
                              {"DEC", "50"},
                              {"SITELAT", "50"},
                              {"SITELONG", "0"},
                              {"DATE-OBS", "2000-02-30T12:00:00"}}},
        HeaderCase{.Name = "negative blklevel", .Header = {{"BLKLEVEL", "-5"}}},
        HeaderCase{.Name = "pedestal", .Header = {{"BLKLEVEL", ""}, {"PEDESTAL", "100"}}, .Pedestal = 100.0}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here and requires unique names,
        // so "bitpix -32" becomes "bitpix__32". Two rows whose names differ only in punctuation
        // would collide.
        std::string name;
        for (const char c : info.param.Name) {
            // The cast matters because std::isalnum is undefined for negative values, which a
            // plain char can hold.
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// Covers the text fields and two fallbacks: DATE-LOC supplies DateObs when there is no DATE-OBS,
// and the folder "Darks" supplies the type when the header names none. The file name "dark.fits"
// would not be enough by itself, as the path table in the next test shows.
TEST(FrameAnalyzer, DescribeFillsTheTextsAndGuessesTheTypeFromTheFolders) {
    const TempDir folder;
    std::filesystem::create_directories(folder / "Darks");
    const auto path = folder / "Darks" / "dark.fits";
    testing::WriteBytes(path, "x");
    const FitsImage image = PictureWith({{"INSTRUME", "ZWO ASI2600MC"},
                                         {"OBJECT", "M 94"},
                                         {"FILTER", "L"},
                                         {"DATE-LOC", "2024-03-01T22:00:00"},
                                         {"PIERSIDE", "WEST"}});

    const FrameResult record = FrameAnalyzer::Describe(image, path);

    EXPECT_EQ(record.Instrument, "ZWO ASI2600MC");
    EXPECT_EQ(record.Object, "M 94");
    EXPECT_EQ(record.Filter, "L");
    EXPECT_EQ(record.DateObs, "2024-03-01T22:00:00");
    EXPECT_EQ(record.PierSide, "WEST");
    EXPECT_EQ(record.ImageType, "DARK");
    EXPECT_FALSE(record.IsLightFrame());
    // The image is already in memory, yet the path must still exist; a missing file ends in an
    // exception, not in a record with gaps.
    EXPECT_THROW(FrameAnalyzer::Describe(image, folder / "missing.fits"), std::filesystem::filesystem_error);
}

TEST(FrameAnalyzer, ImageTypeFromPathReadsTheNameAndThreeFolders) {
    // A type word in the file name counts only in certain company: "darks_300s" gives DARK, while
    // plain "dark" gives nothing. The name is tried before the folders, so "/Flats/dark_10s.fits"
    // is DARK. Folders must match as a whole, which rules out "old darks", and only the nearest
    // three are looked at: "Biases" is found above "night/2024" but not above "night/2024/05".
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"", std::nullopt},
        {"/n/darks_300s.fits", "DARK"},
        {"/n/Flat_001.fit", "FLAT"},
        {"/n/bias-stack.fit", "BIAS"},
        {"/n/Offsets_gain100.fit", std::nullopt},
        {"/n/flat_dark_120s.fits", "DARKFLAT"},
        {"/n/flat_dark_gain100.fits", std::nullopt},
        {"/n/DarkFlat_exp_2.fits", "DARKFLAT"},
        {"/n/dark.fits", std::nullopt},
        {"/n/master_flat.fits", std::nullopt},
        {"/n/Darks/dark.fits", "DARK"},
        {"/n/dark flats/frame.fits", "DARKFLAT"},
        {"/n/old darks/frame.fits", std::nullopt},
        {"/Biases/night/2024/frame.fits", "BIAS"},
        {"/Biases/night/2024/05/frame.fits", std::nullopt},
        {"/Flats/dark_10s.fits", "DARK"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(FrameAnalyzer::ImageTypeFromPath(path), expected) << path;
    }
}

TEST(FrameAnalyzer, StarsKeptBoundsTheStarListsOfTheListing) {
    // The limit per frame falls as the listing grows, between 1000 and 400 stars. The middle rows
    // keep frames times stars just under 17.18 million: 20000 * 858 is 17,160,000, and one more
    // star each would reach 17,180,000. From 42843 frames on the floor of 400 wins, so the total
    // grows again. Zero and negative counts get the full 1000.
    const std::vector<std::pair<int, int>> cases{{-1, 1000},    {0, 1000},      {1, 1000},
                                                 {17179, 1000}, {20000, 858},   {42842, 401},
                                                 {42843, 400},  {1000000, 400}, {30000, 572}};
    for (const auto& [frames, expected] : cases) {
        EXPECT_EQ(FrameAnalyzer::StarsKept(frames), expected) << frames;
    }
}

TEST(FrameAnalyzer, PlanWorkersBoundsTheFramesHeldByMemoryAndProcessors) {
    const TempDir folder;
    // Headers alone: planning reads no pixels.
    const auto write = [&folder](const std::string& name, std::int64_t width, std::int64_t height, bool bayer) {
        std::vector<std::string> cards = testing::ImageCards(16, {width, height});
        if (bayer) {
            // FITS string values carry their own single quotes inside the card, hence the nested
            // quoting.
            cards.push_back(testing::ValueCard("BAYERPAT", "'RGGB'"));
        }
        const auto path = folder / name;
        testing::WriteBytes(path, testing::HeaderUnit(cards));
        return path;
    };
    const auto big = write("big.fits", 10000, 5000, false);
    const auto mono = write("mono.fits", 3000, 2000, false);
    const auto bayer = write("bayer.fits", 6000, 4000, true);
    const auto large = write("large.fits", 6000, 4000, false);
    constexpr std::int64_t GiB = 1LL << 30;

    struct PlanCase {
        std::filesystem::path Path{};
        int Reserve = 1;
        MachineFigures Machine{};
        int Expected = 0;
    };
    // Machine is given as processors, then available memory. The reserve comes off the processors,
    // so 4 with 1 held back gives 3, and the result never drops below 1 in these rows. The 3000 by
    // 2000 frame gets 13 workers with 8 GiB and with 64 GiB alike, so extra memory does not lift
    // that limit. Memory of 0 does not restrict the count and leaves 16 - 1 = 15, as does a file
    // that cannot be read. At equal size a Bayer frame allows one worker more than a mono one, 4
    // against 3.
    const std::vector<PlanCase> cases{
        {big, 1, {16, 8 * GiB}, 1},
        {mono, 1, {16, 8 * GiB}, 13},
        {mono, 1, {16, 64 * GiB}, 13},
        {mono, 1, {4, 8 * GiB}, 3},
        {mono, 0, {4, 8 * GiB}, 4},
        {bayer, 1, {16, 8 * GiB}, 4},
        {large, 1, {16, 8 * GiB}, 3},
        {mono, 1, {16, 400'000'000}, 2},
        {mono, 1, {16, 100'000'000}, 1},
        {mono, 1, {16, 0}, 15},
        {mono, 1, {1, 8 * GiB}, 1},
        {mono, 5, {2, 8 * GiB}, 1},
        {folder / "missing.fits", 1, {16, 8 * GiB}, 15},
    };
    for (const PlanCase& row : cases) {
        EXPECT_EQ(FrameAnalyzer::PlanWorkers(row.Path, row.Reserve, row.Machine), row.Expected)
            << row.Path << " reserve " << row.Reserve << " " << row.Machine.ToString();
    }
    // The real machine's figures vary, so only lower bounds can be asked for. Leaving out the
    // third argument exercises the default figures.
    const MachineFigures here = MachineFigures::OfThisProcess();
    EXPECT_GE(here.Processors, 1);
    EXPECT_GT(here.AvailableMemory, 0);
    EXPECT_GE(FrameAnalyzer::PlanWorkers(mono, 1), 1);
}

// A frame of well separated stars of one size, written as 16-bit FITS and read back the way a scan reads it.
struct MeasuredFrame {
    FrameResult Record;
    double TrueFwhm = 0; // in pixels of the measured plane
    int TrueStars = 0;
};

// Distances and fluxes scale with fwhm so that fields of different star size stay comparable: at
// fwhm 3 stars keep 18 pixels from the edge and 24 from each other. The seeds are fixed, so every
// run sees the same field. Bayer frames are made larger because they are measured at half the
// resolution.
SyntheticFrameSettings StarFrame(double fwhm, std::optional<SyntheticBayer> bayer, double elongation = 1,
                                 double angleDeg = 0) {
    const int size = bayer ? 1024 : 768;
    SyntheticFrameSettings settings{.Width = size,
                                    .Height = size,
                                    .Seed = 5,
                                    .SkyLevel = 900,
                                    .SkyGradientX = 0.02,
                                    .ReadNoise = 8,
                                    .ShotNoise = true,
                                    .ClipLevel = 65535,
                                    .RoundToIntegers = true,
                                    .Bayer = std::move(bayer)};
    // Flux limits keep the stars below the clip level. A round Gaussian peaks at about flux /
    // (1.133 * fwhm²), so at fwhm 3 the brightest, 450000, rises roughly 44,000 above the sky of
    // 900, well under 65535. The check that UnsaturatedStars equals NStars depends on that
    // headroom.
    settings.Stars = RandomStarField({.Count = 120,
                                      .Width = size,
                                      .Height = size,
                                      .Margin = 6 * fwhm,
                                      .MinSeparation = 8 * fwhm,
                                      .MinFlux = 20000 * fwhm,
                                      .MaxFlux = 150000 * fwhm,
                                      .Fwhm = fwhm,
                                      .Elongation = elongation,
                                      .Seed = 9});
    for (auto& star : settings.Stars) {
        star.AngleDeg = angleDeg;
    }
    return settings;
}

// Takes the frame through a real file, so that rounding to 16 bits and reading are part of what is
// tested. The file stays at the path afterwards, and one test reads it again.
MeasuredFrame Measure(const SyntheticFrameSettings& settings, const std::filesystem::path& path) {
    const auto frame = MakeSyntheticFrame(settings);
    testing::WriteSyntheticFits(path, frame.Image, FitsSamples::UnsignedShort);
    FitsImage image = FitsReader::Read(path, {.Pooled = true});
    // All stars share one size, so the first stands for the rest; the star list must not be empty.
    // It comes from the generated frame, not from the settings, since a Bayer star of 6 is
    // expected as 3 in the measured plane.
    MeasuredFrame measured{FrameAnalyzer::Analyze(image, path), frame.Stars.front().Fwhm,
                           static_cast<int>(frame.Stars.size())};
    // The pixels may be released only once Analyze has finished with them; the record outlives the
    // image.
    image.Release();
    return measured;
}

TEST(FrameAnalyzer, AnalyzeMeasuresStarsOfKnownSize) {
    const TempDir folder;
    struct SizeCase {
        std::string Name{};
        double Fwhm = 0;
        std::optional<SyntheticBayer> Bayer{};
        int Bin = 1;
    };
    const std::vector<SizeCase> cases{
        {"mono fwhm 3", 3, std::nullopt, 1},
        {"mono fwhm 5", 5, std::nullopt, 1},
        {"bayer fwhm 6 (3 binned)", 6, SyntheticBayer{}, 2},
    };
    // Each row overwrites the same file. Tolerances are relative to the true values: 5% of 120
    // stars allows a difference of 6, and 10% of fwhm 3 allows 0.3 pixels.
    for (const SizeCase& row : cases) {
        SCOPED_TRACE(row.Name);
        const auto [record, fwhm, count] = Measure(StarFrame(row.Fwhm, row.Bayer), folder / "frame.fits");
        EXPECT_TRUE(record.Measured);
        EXPECT_EQ(record.AnalysisBin, row.Bin);
        EXPECT_EQ(record.BitDepth, 16);
        EXPECT_NEAR(record.NStars, count, 0.05 * count);
        EXPECT_EQ(record.UnsaturatedStars, record.NStars);
        // ASSERT rather than EXPECT, because the next line dereferences the optional. A failure
        // here also ends the test, so later rows do not run.
        ASSERT_TRUE(record.PsfFwhm.has_value());
        EXPECT_NEAR(*record.PsfFwhm, fwhm, 0.1 * fwhm);
        // The half-flux radius of a Gaussian star is half its FWHM.
        EXPECT_NEAR(record.MedianHfr, fwhm / 2, 0.12 * fwhm);
        EXPECT_EQ(record.HfrStars, record.NStars);
        ASSERT_TRUE(record.MoffatFwhm.has_value());
        EXPECT_NEAR(*record.MoffatFwhm, fwhm, 0.15 * fwhm);
        EXPECT_NEAR(record.SkyLevel, 900, 30);
        EXPECT_GT(record.SkyNoise, 5);
        EXPECT_GT(record.NShapeStars, record.NStars / 2);
        EXPECT_LT(record.WEllipMedian, 0.1);
        ASSERT_TRUE(record.BackgroundMap.has_value());
        // Rounds up, so a partly filled cell at the edge still counts: width 768 gives 3 columns
        // and width 300 gives 2.
        EXPECT_EQ(record.BackgroundMap->Cols, (record.Width + 255) / 256);
        // A star without an aperture flux carries NaN, which has to be tested with isnan, as NaN
        // compares unequal to everything, itself included.
        const auto withFlux = std::count_if(record.Stars.begin(), record.Stars.end(),
                                            [](const Star& star) { return !std::isnan(star.ApFlux); });
        EXPECT_GT(withFlux, record.NStars / 2);
        ASSERT_TRUE(record.Field.has_value());
        EXPECT_EQ(record.Field->Cols, 6);
    }
}

// Compares the shorter route with the full analysis for exact equality, so a change to how stars
// are picked or fitted in one must reach the other.
TEST(FrameAnalyzer, MeasureStarFwhmGivesTheStarFwhmOfTheWholeAnalysis) {
    const TempDir folder;
    for (const double fwhm : {3.0, 5.0}) {
        SCOPED_TRACE(fwhm);
        const std::filesystem::path path = folder / "frame.fits";
        const auto [record, trueFwhm, count] = Measure(StarFrame(fwhm, std::nullopt), path);
        FitsImage image = FitsReader::Read(path, {.Pooled = true});
        EXPECT_EQ(FrameAnalyzer::MeasureStarFwhm(image, 10), record.StarFwhm());
        // The second argument is the least number of stars required. Asking for 130 where 120 were
        // drawn must give no value, not a figure based on too few stars.
        EXPECT_EQ(FrameAnalyzer::MeasureStarFwhm(image, count + 10), std::nullopt);
        image.Release();
    }
}

TEST(FrameAnalyzer, AnalyzeFindsTheSharedElongationAndItsDirection) {
    const TempDir folder;
    // Every star is stretched by 1.6 at 30 degrees. With one common direction the shared
    // ellipticity must come close to that of the single stars, and the direction must not turn
    // across the field, hence a rotation near 0.
    const auto [record, fwhm, count] = Measure(StarFrame(4, std::nullopt, 1.6, 30), folder / "trail.fits");
    EXPECT_NEAR(record.TrailAngle, 30, 3);
    EXPECT_GT(record.CoherentEllip, 0.15);
    EXPECT_NEAR(record.WEllipMedian, record.CoherentEllip, 0.05);
    ASSERT_TRUE(record.FieldRotation.has_value());
    EXPECT_NEAR(*record.FieldRotation, 0, 0.05);
}

TEST(FrameAnalyzer, AnalyzeReadsTheStackedProfileOfTheBrightStars) {
    const TempDir folder;
    SyntheticFrameSettings clean = StarFrame(4, std::nullopt);
    // A crowded field, so that the fainter stars can confirm the copy.
    SyntheticFrameSettings ghosted = clean;
    ghosted.Width = 1024;
    ghosted.Height = 1024;
    ghosted.Stars = RandomStarField(
        {.Count = 400, .Width = 1024, .Height = 1024, .Margin = 10, .MinFlux = 2e4, .MaxFlux = 6e5, .Fwhm = 4});
    // Each copy is faint: at a share of 0.03 the brightest star, 600,000, leaves a copy of 18,000,
    // less than the faintest real star at 20,000. The offset must come back with its signs, to
    // within a pixel.
    ghosted.Ghost = testing::SyntheticGhost{.Dx = 14, .Dy = -6, .RelativeFlux = 0.03};

    const FrameResult plain = Measure(clean, folder / "clean.fits").Record;
    // The clean frame guards the other side: with no ghost drawn, none may be reported.
    EXPECT_FALSE(plain.GhostStrength.has_value());
    ASSERT_TRUE(plain.ShapeSignature.has_value());
    EXPECT_EQ(plain.ShapeSignature->size(), 12U);
    EXPECT_TRUE(plain.WingShare.has_value());
    EXPECT_TRUE(plain.SmearEllip.has_value());

    const FrameResult ghost = Measure(ghosted, folder / "ghost.fits").Record;
    ASSERT_TRUE(ghost.GhostStrength.has_value());
    EXPECT_GT(*ghost.GhostStrength, 0);
    EXPECT_NEAR(ghost.GhostDx, 14, 1);
    EXPECT_NEAR(ghost.GhostDy, -6, 1);
}

// Covers input with no spread at all, where divisions by a noise of zero could creep in. The file
// is not valid FITS and only has to exist, since the pixels come from the image.
TEST(FrameAnalyzer, ABlankFrameIsMeasuredWithoutStars) {
    const TempDir folder;
    const auto path = folder / "blank.fits";
    testing::WriteBytes(path, "x");
    FitsImage image = PictureWith({});
    image.Width = 300;
    image.Height = 200;
    image.Data.assign(300 * 200, 500.0f);

    const FrameResult record = FrameAnalyzer::Analyze(image, path);

    EXPECT_TRUE(record.Measured);
    EXPECT_EQ(record.NStars, 0);
    EXPECT_EQ(record.SkyLevel, 500);
    EXPECT_EQ(record.SkyNoise, 0);
    // SkyNoise stays 0 while BackgroundNoise is held at a tiny floor. The floor is a float widened
    // to double, which differs from the double 1e-6, so the cast is needed for an exact match.
    EXPECT_EQ(record.BackgroundNoise, static_cast<double>(1e-6f));
    EXPECT_EQ(record.MedianFwhm, 0);
    EXPECT_FALSE(record.PsfFwhm.has_value());
    ASSERT_TRUE(record.BackgroundMap.has_value());
    EXPECT_EQ(record.BackgroundMap->Rows, 1);
    EXPECT_EQ(record.BackgroundMap->Cols, 2);
}

TEST(FrameAnalyzer, TheRecordIsTheSameWithOneWorkerAndWithMany) {
    const TempDir folder;
    const auto path = folder / "frame.fits";
    const auto frame = MakeSyntheticFrame(StarFrame(4, SyntheticBayer{}));
    testing::WriteSyntheticFits(path, frame.Image, FitsSamples::UnsignedShort);
    const auto analyse = [&path](int threads) {
        // The arena caps how many threads the parallel work inside execute can use, so 1 gives a
        // serial run to compare with. Results must not depend on how work is split, which rules
        // out, for example, floating-point sums added up in scheduling order.
        tbb::task_arena arena(threads);
        return arena.execute([&path] {
            const FitsImage image = FitsReader::Read(path);
            return FrameAnalyzer::Analyze(image, path);
        });
    };
    const FrameResult one = analyse(1);
    const FrameResult many = analyse(8);
    // Without this the comparison could pass on two records that are equal only because no stars
    // were found.
    EXPECT_GT(one.NStars, 50);
    EXPECT_TRUE(one == many);
    EXPECT_EQ(one.ToJsonText(), many.ToJsonText());
}

TEST(FrameAnalyzer, PixelNoiseMeasuresSinglePixelsNotStars) {
    const auto frame = MakeSyntheticFrame(StarFrame(4, std::nullopt));
    // Read noise and shot noise add as variances: 8² plus 900 for the sky is 964, whose root is
    // about 31.05. Counting the stars' own light as noise would push the result above the margin.
    EXPECT_NEAR(FrameAnalyzer::PixelNoise(frame.Image), std::sqrt(8 * 8 + 900.0), 2.5);
    FitsImage tiny = PictureWith({});
    // An image only seven pixels wide must yield 0 and not fail.
    tiny.Width = 7;
    tiny.Height = 100;
    tiny.Data.assign(700, 1.0f);
    EXPECT_EQ(FrameAnalyzer::PixelNoise(tiny), 0);
}

// Ellipticity repeats every 180 degrees, so the phase of the pair is halved and brought into the
// range from 0 up to 180: (0, -1) has phase -90, which halves to -45 and is reported as 135.
TEST(FrameAnalyzer, AngleOfAnEllipticityPairIsHalfItsPhase) {
    EXPECT_DOUBLE_EQ(FrameAnalyzer::AngleOf(1, 0), 0);
    EXPECT_DOUBLE_EQ(FrameAnalyzer::AngleOf(0, 1), 45);
    EXPECT_DOUBLE_EQ(FrameAnalyzer::AngleOf(-1, 0), 90);
    EXPECT_DOUBLE_EQ(FrameAnalyzer::AngleOf(0, -1), 135);
}

TEST(FrameAnalyzer, IsBlendSeesASecondSeparatePeak) {
    constexpr int N = 15;
    // Draws a 15 by 15 box, stored row by row, on a level of 100. The main peak of 1000 sits at
    // column 5 and the optional one of 600 at column 10. Between them the light sinks to about 92
    // above the level at column 8, so the second peak stands clearly apart.
    const auto box = [](bool second) {
        std::vector<double> values(N * N, 100);
        for (int i = 0; i < N; ++i) {
            for (int j = 0; j < N; ++j) {
                const auto at = static_cast<std::size_t>(i * N + j);
                values[at] += 1000 * std::exp(-((i - 7.0) * (i - 7.0) + (j - 5.0) * (j - 5.0)) / 2);
                if (second) {
                    values[at] += 600 * std::exp(-((i - 7.0) * (i - 7.0) + (j - 10.0) * (j - 10.0)) / 2);
                }
                // The pattern runs from -2 to 2 and is the same on every run, so the outcome
                // cannot vary by chance.
                values[at] += (i * 7 + j * 3) % 5 - 2; // a little noise for the ring's spread
            }
        }
        return values;
    };
    const auto ringOf = [](const std::vector<double>& values) {
        std::vector<double> ring;
        for (int j = 0; j < N; ++j) {
            ring.push_back(values[j]);
            ring.push_back(values[(N - 1) * N + j]);
        }
        // Starts at 1 and stops before the last row because the loop above already took the
        // corners. That gives 30 + 26 = 56 border values, each counted once.
        for (int i = 1; i < N - 1; ++i) {
            ring.push_back(values[i * N]);
            ring.push_back(values[i * N + N - 1]);
        }
        return ring;
    };
    const auto single = box(false);
    const auto pair = box(true);
    EXPECT_FALSE(FrameAnalyzer::IsBlend(single, N, 100, ringOf(single)));
    EXPECT_TRUE(FrameAnalyzer::IsBlend(pair, N, 100, ringOf(pair)));
}

// True star sizes are unknown here, so the checks are lower bounds that a failed detection would
// miss. Without the shared folder the test is skipped, not failed.
TEST(FrameAnalyzer, RealFramesAnalyseWithStars) {
    const std::string folder = testing::SharedDataFolder("osc-ngc7023");
    if (folder.empty()) {
        GTEST_SKIP() << "no real frames here";
    }
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".fit") {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        FitsImage image = FitsReader::Read(entry.path(), {.Pooled = true});
        const FrameResult record = FrameAnalyzer::Analyze(image, entry.path());
        image.Release();
        EXPECT_TRUE(record.Measured);
        EXPECT_GT(record.NStars, 20);
        EXPECT_GT(record.StarFwhm(), 0.5);
        EXPECT_GT(record.MedianHfr, 0.5);
        ++frames;
    }
    // Catches a folder that exists but has no ".fit" files, which would otherwise pass without
    // checking anything.
    EXPECT_GT(frames, 0);
}

} // namespace
} // namespace halvorn
