// hvtool's star colour model and calibration held to a numpy re-implementation of the model and to a field made
// with it: a colour picture with a TAN sky solution and a known colour cast, its stars layer, and the catalogue's
// answer for its stars played by a stand-in mirror on 127.0.0.1.
#include "BackgroundProcess.h"
#include "CatalogueStandIn.h"
#include "ColourFieldScript.h"

#include "pictures/FitsReader.h"
#include "solve/StarDatabaseBuilder.h"
#include "support/GeneratedSky.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using Json = nlohmann::json;

constexpr double RedCast = 1.25; // the gains that undo the field's cast
constexpr double BlueCast = 0.8;
// A fraction of the expected gain, not an absolute error: red may lie between 1.2125 and 1.2875,
// blue between 0.776 and 0.824.
constexpr double GainTolerance = 0.03;

// Cuts at each newline and keeps empty pieces: "a\nb" gives two lines, "a\nb\n" three with the
// last one empty, and empty text a single empty line. A stray newline at the end of a report
// therefore changes the line count the tests check.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

TEST(SpccModelAgainstNumpy, ExpectedRatiosAgreeForEverySensorFilterAndWhite) {
    const std::vector<double> colours{-0.6, -0.35, 0.0, 0.45, 0.818, 1.15, 1.55, 2.35, 3.0, 4.0};
    std::vector<Json> options;
    // The sets below are 24 sensor and filter pairs, 3 whites and 2 other modes, each run for all
    // ten colours. A set names only the keys it varies, so the defaults for the others must agree
    // between hvtool and the script too.
    for (const char* sensor : {"SonyImx571Bsi", "SonyImx294Bsi", "SonyImx585Starvis2", "SonyImx183Bsi",
                               "KodakKaf8300Ccd", "IdealPhotonCounter"}) {
        for (const char* filters : {"BroadbandLrgb", "AstrodonTruBalance", "BaaderOptolongLrgb", "SonyBayerOsc"}) {
            options.push_back({{"Sensor", sensor}, {"Filters", filters}});
        }
    }
    for (const char* white : {"AverageSpiralGalaxy", "D65Daylight", "A0vVega"}) {
        options.push_back({{"WhiteReference", white}});
    }
    options.push_back({{"Mode", "Pcc"}, {"Sensor", "KodakKaf8300Ccd"}, {"Filters", "SonyBayerOsc"}});
    options.push_back({{"Mode", "StellarLocus"}, {"Sensor", "SonyImx183Bsi"}});
    for (const Json& option : options) {
        std::vector<std::string> arguments{"spcc-model", "--ratios"};
        for (const double colour : colours) {
            // The shortest text that reads back as the same double is printed, so hvtool and the
            // script work on identical colours. Negative values such as -0.6 must be taken as
            // ratios arguments and not as options.
            arguments.push_back(fmt::format("{}", colour));
        }
        arguments.push_back("--options");
        arguments.push_back(option.dump());
        const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
        ASSERT_EQ(result.ExitCode, 0) << option.dump() << ": " << result.Errors;
        const Json mine = Json::parse(result.Output)["Ratios"];
        const Json numpy = RunColourField("ratios", {{"Colours", colours}, {"Options", option}})["Ratios"];
        ASSERT_EQ(mine.size(), colours.size());
        for (std::size_t i = 0; i < colours.size(); ++i) {
            // The script returns plain pairs, red first, where hvtool names its fields. The
            // tolerance is relative, a billionth of the script's value, so it relies on that value
            // being positive.
            const double rg = numpy[i][0].get<double>();
            const double bg = numpy[i][1].get<double>();
            EXPECT_NEAR(mine[i]["Rg"].get<double>(), rg, 1e-9 * rg) << option.dump() << " at " << colours[i];
            EXPECT_NEAR(mine[i]["Bg"].get<double>(), bg, 1e-9 * bg) << option.dump() << " at " << colours[i];
        }
    }
}

// The field (made once): picture.fits, stars.fits and answer.tsv in one folder, and the same field whose
// catalogue answer is a minute of arc off in another.
class ColourCalibrateFieldTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, because the files are only read by the tests and
    // can be shared. Both requests use the same cast; they differ in the folder and the catalogue
    // shift, and the star list is kept from the first.
    static void SetUpTestSuite() {
        s_folder = std::make_unique<TempDir>();
        std::filesystem::create_directories(s_folder->Path() / "off");
        const Json cast{{"RedGain", RedCast}, {"BlueGain", BlueCast}, {"Sky", {0.08, 0.1, 0.12}}};
        Json request = cast;
        request["Folder"] = s_folder->Path().string();
        s_stars = RunColourField("field", request)["Stars"];
        request["Folder"] = (s_folder->Path() / "off").string();
        // At the field's 2 arcseconds per pixel this puts the catalogue 30 pixels away from the
        // stars it describes.
        request["CatalogueShiftArcsec"] = 60;
        RunColourField("field", request);
        // A star database of another part of the sky, in which the field cannot be found.
        StarDatabaseBuilder::Build(RandomSkyRegion({.RaDeg = 300, .DecDeg = -40, .RadiusDeg = 3, .Count = 3000,
                                                    .Seed = 8}),
                                   {}, s_folder->Path() / "elsewhere.vddb");
    }
    // Lets go of the folder when the suite ends instead of leaving it to the destruction of
    // statics at program exit.
    static void TearDownTestSuite() { s_folder.reset(); }

    // GoogleTest builds a new fixture for each test, so each starts with an empty data folder and
    // cannot be served a catalogue answer kept by another test. The child inherits the variable,
    // so it must be set before hvtool is started.
    void SetUp() override { ::setenv("XDG_DATA_HOME", m_data.Path().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

    static std::string FieldFile(const std::string& name) { return (s_folder->Path() / name).string(); }
    std::string OutFile(const std::string& name) const { return (m_out.Path() / name).string(); }

    // Static because the suite's set-up runs without a fixture object; the two folders below
    // belong to a single test.
    static inline std::unique_ptr<TempDir> s_folder;
    static inline Json s_stars;
    TempDir m_data;
    TempDir m_out;
};

TEST_F(ColourCalibrateFieldTest, CatalogueGainsUndoTheCastAndNeutraliseTheSky) {
    const CatalogueStandIn mirror(m_out.Path(), {"answer=" + FieldFile("answer.tsv")});
    const ProcessResult result = RunProcess(
        HVTOOL_PATH, {"colour-calibrate", FieldFile("picture.fits"), OutFile("out.fits"), "--stars",
                      FieldFile("stars.fits"), OutFile("stars-out.fits"), "--gaia-hosts", mirror.BaseAddress(0)});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json json = Json::parse(result.Output);
    EXPECT_EQ(json["UsedMode"], "Spcc");
    EXPECT_EQ(json["FallbackReason"], nullptr);
    // The count is read once and then compared with StarCount and with the report, so all three
    // must tell the same number.
    const int matches = json["Matches"].get<int>();
    EXPECT_GT(matches, 100);
    EXPECT_EQ(json["StarCount"], matches);
    const double redGain = json["RedGain"].get<double>();
    const double blueGain = json["BlueGain"].get<double>();
    EXPECT_NEAR(redGain, RedCast, GainTolerance * RedCast);
    EXPECT_NEAR(blueGain, BlueCast, GainTolerance * BlueCast);
    // The plate comes from the picture's own sky solution; no star database is passed to this run.
    EXPECT_NEAR(json["Plate"]["RaDeg"].get<double>(), 150, 1e-3);
    EXPECT_NEAR(json["Plate"]["DecDeg"].get<double>(), 20, 1e-3);
    EXPECT_NEAR(json["Plate"]["PixelScaleArcsec"].get<double>(), 2, 1e-3);
    for (const char* status : {"Measuring unsaturated stars across the frame…",
                               "Querying Gaia DR3 spectrophotometric catalog (150.00°, +20.00°)…",
                               "Applying calibrated colour gains to linear planes…"}) {
        EXPECT_NE(result.Errors.find(status), std::string::npos) << status << " not in " << result.Errors;
    }

    const std::vector<std::string> lines = Split(json["Report"].get<std::string>());
    ASSERT_EQ(lines.size(), 5u) << json["Report"];
    EXPECT_EQ(lines[0], "Method: SPCC (Gaia DR3 Spectrophotometric)");
    // The median colour has no field of its own checked here, so the line is matched by its start
    // and its ending, leaving the number between them open.
    const std::string stars = fmt::format("Stars: {} Gaia DR3 stars matched · scatter {:.1f}% · median BP−RP ",
                                          matches, json["ScatterPercent"].get<double>());
    EXPECT_TRUE(lines[1].starts_with(stars) && lines[1].ends_with(" mag")) << lines[1];
    EXPECT_EQ(lines[2], fmt::format("Measured before: median R/G = {:.3f}, B/G = {:.3f}",
                                    json["RedRatio"].get<double>(), json["BlueRatio"].get<double>()));
    // The percentages are the gain's distance from 1: a red gain of 1.25 reads "×1.250 (+25.0%)"
    // and a blue one of 0.8 "×0.800 (-20.0%)". Green is the reference and stays at 1.
    EXPECT_EQ(lines[3], fmt::format("Applied gains: Red ×{:.3f} ({:+.1f}%), Green ×1.000, Blue ×{:.3f} ({:+.1f}%)",
                                    redGain, (redGain - 1) * 100, blueGain, (blueGain - 1) * 100));
    EXPECT_EQ(lines[4], "Profile: Sony IMX571 / IMX455 / IMX533 (BSI) · G2V Star (Sun · 5778 K)");

    // Measured again from outside: the stars take the model's colours and the sky is grey.
    const Json measured = RunColourField("measure", {{"Picture", OutFile("out.fits")}, {"Stars", s_stars}});
    // Here the ratios are measured against the stars' model colours, so 1 means that the cast is
    // gone, not that the stars are grey.
    EXPECT_NEAR(measured["Rg"].get<double>(), 1, GainTolerance);
    EXPECT_NEAR(measured["Bg"].get<double>(), 1, GainTolerance);
    // Green keeps its requested level of 0.1, while red and blue, requested as 0.08 and 0.12, must
    // be brought to it.
    const double greenSky = measured["Sky"][1].get<double>();
    EXPECT_NEAR(greenSky, 0.1, 1e-3);
    EXPECT_NEAR(measured["Sky"][0].get<double>(), greenSky, 1e-3);
    EXPECT_NEAR(measured["Sky"][2].get<double>(), greenSky, 1e-3);

    // The stars layer is scaled about a zero sky and never neutralised: empty pixels stay empty.
    const FitsImage before = FitsReader::Read(FieldFile("stars.fits"));
    const FitsImage after = FitsReader::Read(OutFile("stars-out.fits"));
    ASSERT_EQ(after.Planes.size(), 3u);
    // The gains come from the JSON and not from the constants above, so this checks that the
    // reported gains are the ones applied.
    const double gains[3] = {redGain, 1.0, blueGain};
    int wrong = 0;
    for (std::size_t p = 0; p < 3; ++p) {
        for (std::size_t i = 0; i < before.Planes[p].size(); ++i) {
            const double expected = before.Planes[p][i] * gains[p];
            // The relative part allows for the rounding of float pixels; the tiny absolute part
            // takes over near zero, where an empty pixel must stay within 1e-9 of zero. Mismatches
            // are counted so that a failure prints one number instead of a message per pixel.
            wrong += std::abs(after.Planes[p][i] - expected) > 1e-6 * std::abs(expected) + 1e-9;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ColourCalibrateFieldTest, CatalogueRoadsThatFailFallBackToTheStellarLocusWithTheirReason) {
    // Role 0 answers with an error and role 1 with the catalogue that is a minute of arc off; the
    // cases choose between them by address.
    const CatalogueStandIn mirrors(m_out.Path(), {"error", "answer=" + FieldFile("off/answer.tsv")});
    struct Case {
        // More than a label: the checks below read its beginning ("no plate") and its ending
        // ("elsewhere") to decide what to expect, so renaming a case can change its expectations.
        const char* Name;
        std::vector<std::string> Options;
        const char* Reason;
    };
    // The cases share one data folder, so the unreachable mirror comes first, before a later case
    // has received an answer that could be kept and used in its place.
    const std::vector<Case> cases{
        {"no mirror answers", {"--gaia-hosts", mirrors.BaseAddress(0)},
         "Gaia DR3 catalog unreachable; used Planckian stellar locus"},
        {"the catalogue is a minute off", {"--gaia-hosts", mirrors.BaseAddress(1)},
         "too few Gaia DR3 stars matched in the field; used Planckian stellar locus"},
        {"no plate and no star database", {"--no-plate", "--gaia-hosts", mirrors.BaseAddress(1)},
         "star database not loaded; used Planckian stellar locus"},
        {"no plate and a database of elsewhere",
         {"--no-plate", "--db", FieldFile("elsewhere.vddb"), "--gaia-hosts", mirrors.BaseAddress(1)},
         "frame could not be plate-solved; used Planckian stellar locus"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"colour-calibrate", FieldFile("picture.fits"), OutFile("out.fits")};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
        ASSERT_EQ(result.ExitCode, 0) << c.Name << ": " << result.Errors;
        const Json json = Json::parse(result.Output);
        EXPECT_EQ(json["UsedMode"], "StellarLocus") << c.Name;
        EXPECT_EQ(json["FallbackReason"], c.Reason) << c.Name;
        EXPECT_EQ(json["Matches"], 0) << c.Name;
        // The plate must be missing in exactly the two cases run with --no-plate. The others take
        // it from the picture even though their catalogue fails.
        EXPECT_EQ(json["Plate"] == nullptr, std::string(c.Name).starts_with("no plate")) << c.Name;
        // Solving is announced only in the last case: the first two already have a plate, and the
        // third has no database to solve with.
        EXPECT_EQ(result.Errors.find("Plate-solving the star field for Gaia DR3 matching…") != std::string::npos,
                  std::string(c.Name).ends_with("elsewhere"))
            << c.Name << ": " << result.Errors;
        const std::vector<std::string> lines = Split(json["Report"].get<std::string>());
        // The stellar locus report may be longer than five lines, so only a minimum is asked for,
        // enough to make the indexes used below valid.
        ASSERT_GE(lines.size(), 5u) << c.Name;
        EXPECT_EQ(lines[0], fmt::format("Method: Stellar Locus (No Catalog) ({})", c.Reason)) << c.Name;
        EXPECT_EQ(lines[1], fmt::format("Stars: {} unsaturated field stars measured", json["StarCount"].get<int>()))
            << c.Name;
        EXPECT_EQ(lines[4], "White ref: G2V Star (Sun · 5778 K)") << c.Name;
        EXPECT_TRUE(std::filesystem::exists(OutFile("out.fits"))) << c.Name;
        // Each case writes to the same path; without the removal, the file of an earlier case
        // would satisfy the next one's existence check.
        std::filesystem::remove(OutFile("out.fits"));
    }
}

// Two outputs under one name would overwrite each other, so the command must refuse before either
// is written.
TEST_F(ColourCalibrateFieldTest, OneFileForThePictureAndItsStarsLayerIsRefused) {
    const std::string out = OutFile("both.fits");
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"colour-calibrate", FieldFile("picture.fits"), out,
                                                          "--stars", FieldFile("stars.fits"), out, "--no-plate"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find(fmt::format("The calibrated picture and its stars layer cannot both be written to "
                                             "{}.",
                                             out)),
              std::string::npos)
        << result.Errors;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(ColourCalibrateFieldTest, InterruptDuringTheCatalogueTransferWritesNothing) {
    const CatalogueStandIn mirror(m_out.Path(), {"trickle=" + FieldFile("answer.tsv")});
    // The attempt limit of 600 seconds is far longer than the 60 second waits below, so a timeout
    // cannot end the transfer in place of the interrupt.
    BackgroundProcess hvtool(HVTOOL_PATH, {"colour-calibrate", FieldFile("picture.fits"), OutFile("out.fits"),
                                           "--gaia-hosts", mirror.BaseAddress(0), "--attempt-seconds", "600"});
    // The signal must arrive in the middle of an answer, so the test first waits until the mirror
    // has logged that it is sending.
    ASSERT_TRUE(mirror.WaitFor("sending", std::chrono::seconds(60))) << hvtool.Errors();
    const std::optional<int> status = mirror.InterruptWhileStalled(hvtool);
    // An empty status means the client was still running after a minute; stopping here also guards
    // the dereference below.
    ASSERT_TRUE(status) << "hvtool still waits for the rest of the answer after the interrupt";
    // 130 is 128 plus SIGINT's number 2, the shell's convention for a program ended by an
    // interrupt.
    EXPECT_EQ(*status, 130) << hvtool.Errors();
    EXPECT_FALSE(std::filesystem::exists(OutFile("out.fits")));
    EXPECT_FALSE(std::filesystem::exists(OutFile("out.fits.part")));
    // The data folder is new for this test, so a cache folder in it could only come from this run.
    // A partial answer kept there could be taken for a complete one later.
    EXPECT_FALSE(std::filesystem::exists(m_data.Path() / "Halvorn" / "gaia-cache"))
        << "the interrupted answer was kept";
}

} // namespace
} // namespace halvorn
