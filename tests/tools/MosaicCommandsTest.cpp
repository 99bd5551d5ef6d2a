/*
 * Drives the hvtool command line as a child process and judges it from outside: exit code, JSON on
 * standard output, progress and refusals on standard error, and the FITS files left on disk. The
 * option tests need no pictures and compare texts exactly. The stitching tests first write small
 * synthetic panels into a temporary folder, run the mosaic command on them, then read the report
 * and the written mosaic back. WritePanels makes panels that share stars, EmptyPanel makes ones
 * that cannot be used, and both describe the sky at the same pixel scale, so their solutions fit
 * together.
 */
#include "BackgroundProcess.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "sky/PlateSolution.h"
#include "support/FrozenProcess.h"
#include "support/Process.h"
#include "support/StackHalves.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using halvorn::testing::TempDir;
using Json = nlohmann::json;
using ::testing::HasSubstr;

// One run of mosaic-options. Name becomes the suffix of the test's name, so it may hold only
// letters, digits and underscores and must be unique; Arguments follow the subcommand; Key and
// Description must match the output exactly.
struct OptionsCase {
    std::string Name;
    std::vector<std::string> Arguments;
    std::string Key;
    std::string Description;
};

// Carries only the parameter. The instantiated tests get the prefix Cases/, which keeps them apart
// from the plain TEST that uses the same suite name below.
class MosaicOptionsCommand : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(MosaicOptionsCommand, PrintsTheKeyAndTheDescription) {
    std::vector<std::string> arguments{"mosaic-options"};
    arguments.insert(arguments.end(), GetParam().Arguments.begin(), GetParam().Arguments.end());
    const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
    // Stops here on failure, because parsing output that is not JSON would throw and hide the
    // error text.
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json output = Json::parse(result.Output);
    EXPECT_EQ(output["Key"], GetParam().Key);
    EXPECT_EQ(output["Description"], GetParam().Description);
}

// The key spells out every option in a fixed order, while the description rewords some of them:
// ScaleFactor 0.5 reads 50%, and an EdgeCropFraction of 0 drops the edge crop phrase altogether.
// With a decimal comma the key's separators stay commas too, so 0.18 becomes 0,18. Each trim is
// its key and eight numbers, brightness first and saturation last; fields not given show as 0,
// saturation as 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, MosaicOptionsCommand,
    ::testing::Values(
        OptionsCase{"Defaults",
                    {},
                    "Mosaic(GnomonicTan,1,0.18,True,True,12000,True,False,BuiltIn,2,False,False,0.3,0.025,[])",
                    "TAN, 100%, feather 18%, edge crop 2.5%, panel grad deg 2"},
        OptionsCase{"DecimalComma",
                    {"--decimal-comma"},
                    "Mosaic(GnomonicTan,1,0,18,True,True,12000,True,False,BuiltIn,2,False,False,0,3,0,025,[])",
                    "TAN, 100%, feather 18%, edge crop 2,5%, panel grad deg 2"},
        OptionsCase{"FieldsAndTrims",
                    {R"({"Projection":"Stereographic","ScaleFactor":0.5,"PanelGradientMethod":"SampleFree",
                        "PanelGradientDegree":3,"MaxOutputDimension":8000,"EdgeCropFraction":0,
                        "PanelTrims":[{"Key":"#1:M31","Brightness":0.25},{"Key":"#0","Saturation":1.2}]})"},
                    "Mosaic(Stereographic,0.5,0.18,True,True,8000,True,False,SampleFree,3,False,False,0.3,0,"
                    "[#1:M31:0.25,0,0,0,0,0,0,1;#0:0,0,0,0,0,0,0,1.2])",
                    "STG, 50%, feather 18%, panel GraXpert deg 3, 2 panels fine-tuned"}),
    [](const ::testing::TestParamInfo<OptionsCase>& info) { return info.param.Name; });

TEST(MosaicOptionsCommand, RefusesBadOptionsWithAMessage) {
    // Each pair is the options text and a fragment the error must contain: an unknown value, a
    // fraction for a whole number, an unknown name at the top level and inside a trim, a wrong
    // type, and text that is not complete JSON.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"Projection":"Mercator"})", "Projection"},
        {R"({"MaxOutputDimension":1.5})", "MaxOutputDimension"},
        {R"({"Colour":true})", "unknown option Colour"},
        {R"({"PanelTrims":[{"Key":"#0","Glow":1}]})", "unknown trim field Glow"},
        {R"({"ScaleFactor":"big"})", "ScaleFactor"},
        {"[1,2", "JSON"},
    };
    for (const auto& [text, message] : cases) {
        // The text goes in as one argument without a shell, so its quotes and braces need no
        // escaping.
        const ProcessResult result = RunProcess(HVTOOL_PATH, {"mosaic-options", text});
        EXPECT_EQ(result.ExitCode, 1) << text;
        EXPECT_THAT(result.Errors, HasSubstr(message)) << text;
    }
}

// Both crops have this size. With a step of 300 columns between them they share 500 - 300 = 200
// columns, which hold the stars that can tie one to the other.
constexpr int PanelWidth = 500;
constexpr int PanelHeight = 400;
// 1.5 arcseconds per pixel in radians, about 7.27e-6. It must agree with the PixelScaleArcsec of
// 1.5 given beside it in each plate.
constexpr double ScaleRad = 1.5 * std::numbers::pi / (180 * 3600);

// Two crops of one starry sky, 300 columns apart, each with its TAN solution (the second without one when asked).
std::vector<std::string> WritePanels(const TempDir& folder, bool secondSolved) {
    // 800 columns: the second crop starts at column 300 and ends exactly at the sky's right edge.
    const int skyWidth = PanelWidth + 300;
    // The fixed seed repeats the same stars and noise on every run with the same standard library.
    std::mt19937 random(3);
    // The margin of 8 keeps each star's 11 x 11 stamp inside the array, as the loop below has no
    // bounds check: x just under 792 reaches column 791 + 5 = 796 of 800, and x = 8 reaches back
    // to column 3.
    std::uniform_real_distribution<double> x(8, skyWidth - 8);
    std::uniform_real_distribution<double> y(8, PanelHeight - 8);
    std::normal_distribution<float> noise(0, 0.001f);
    std::vector<float> sky(static_cast<std::size_t>(skyWidth) * PanelHeight, 0.1f);
    for (int k = 0; k < 140; ++k) {
        const double sx = x(random);
        const double sy = y(random);
        // The stamp ends 5 pixels out, where the profile has fallen to 0.3 * exp(-5), about 0.002,
        // close to the noise. Stars that overlap add up.
        for (int py = static_cast<int>(sy) - 5; py <= static_cast<int>(sy) + 5; ++py) {
            for (int px = static_cast<int>(sx) - 5; px <= static_cast<int>(sx) + 5; ++px) {
                sky[static_cast<std::size_t>(py) * skyWidth + px] +=
                    static_cast<float>(0.3 * std::exp(-((px - sx) * (px - sx) + (py - sy) * (py - sy)) / 5.0));
            }
        }
    }
    std::vector<std::string> paths;
    for (int i = 0; i < 2; ++i) {
        std::vector<float> crop(static_cast<std::size_t>(PanelWidth) * PanelHeight);
        for (int row = 0; row < PanelHeight; ++row) {
            for (int column = 0; column < PanelWidth; ++column) {
                // Noise is drawn anew for each crop, so the shared columns show the same stars but
                // not identical samples. For i = 1, column 0 reads sky column 300.
                crop[static_cast<std::size_t>(row) * PanelWidth + column] =
                    sky[static_cast<std::size_t>(row) * skyWidth + 300 * i + column] + noise(random);
            }
        }
        // West to the right: a crop 300 columns further lies 300 x 1.5" further west.
        const double ra = 150 - i * 300 * 1.5 / 3600;
        // At declination 0 a degree of right ascension is a degree on the sky, so the second
        // panel's RaDeg is 150 - 0.125 = 149.875. The negative CdXX makes right ascension fall as
        // the column grows, which matches that step.
        const PlateSolution plate{.RaDeg = ra,
                                  .DecDeg = 0,
                                  .PixelScaleArcsec = 1.5,
                                  .SensorWidth = PanelWidth,
                                  .SensorHeight = PanelHeight,
                                  .CdXX = -ScaleRad,
                                  .CdYY = ScaleRad};
        // These two cards give the panel its default label, such as "Field · L2", which later
        // tests look for.
        FitsWriter::Cards cards{{"OBJECT", "Field"}, {"FILTER", i == 0 ? "L" : "L2"}};
        // Without these cards the second file says nothing about its place, so the command has to
        // find it from the stars shared with the first.
        if (i == 0 || secondSolved) {
            for (const auto& card : plate.ToFitsWcsCards(1)) {
                cards.push_back(card);
            }
        }
        const std::string path = (folder / ("panel" + std::to_string(i) + ".fits")).string();
        // The span only points into crop, so the file has to be written before this round of the
        // loop ends.
        const std::vector<std::span<const float>> planes{crop};
        FitsWriter::WritePlanes(path, planes, PanelWidth, PanelHeight, &cards);
        paths.push_back(path);
    }
    return paths;
}

TEST(MosaicCommand, StitchesPanelsIntoAMosaicWithItsOwnSolution) {
    TempDir folder;
    // The second panel carries no solution, which is what makes its PlateSource "neighbour" below.
    const std::vector<std::string> panels = WritePanels(folder, false);
    const std::string out = (folder / "mosaic.fits").string();
    const std::string preview = (folder / "preview.fits").string();
    // The label is tied to its panel by the path before the equals sign; the other panel keeps the
    // label from its cards.
    const ProcessResult result =
        RunProcess(HVTOOL_PATH, {"mosaic", panels[0], panels[1], "--out", out, "--label", panels[0] + "=East",
                                 "--preview", preview, "--preview-width", "200"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json output = Json::parse(result.Output);
    EXPECT_THAT(output["Summary"].get<std::string>(), ::testing::StartsWith("2 panels · "));
    // No options are passed, so this is the same key as in the Defaults case above and both change
    // together.
    EXPECT_EQ(output["Key"],
              "Mosaic(GnomonicTan,1,0.18,True,True,12000,True,False,BuiltIn,2,False,False,0.3,0.025,[])");
    EXPECT_EQ(output["Layout"]["Projection"], "GnomonicTan");
    ASSERT_EQ(output["Panels"].size(), 2u);
    EXPECT_EQ(output["Panels"][0]["Label"], "East");
    EXPECT_EQ(output["Panels"][1]["Label"], "Field · L2");
    EXPECT_EQ(output["Panels"][0]["PlateSource"], "header");
    EXPECT_EQ(output["Panels"][1]["PlateSource"], "neighbour");
    // The neighbour covers the right side and the right two fifths of the top and bottom sides (6 of 15 points).
    EXPECT_EQ(output["Panels"][0]["SharedEdges"], Json::array({false, true, true, true}));
    EXPECT_EQ(output["Panels"][1]["Footprint"].size(), 4u);
    // The width divided by 200 and rounded up, so the preview is never wider than asked: 800
    // columns give a bin of 4, 801 give 5.
    EXPECT_EQ(output["Preview"]["Bin"], (output["Width"].get<int>() + 199) / 200);
    // Progress goes to standard error, which leaves standard output as pure JSON.
    EXPECT_THAT(result.Errors, HasSubstr("Warping panel 2 of 2 (Field · L2)…"));

    const FitsImage mosaic = FitsReader::Read(out);
    EXPECT_EQ(mosaic.Width, output["Width"].get<int>());
    // FromFitsHeader gives an optional, so this checks that a solution can be read back, not its
    // values.
    EXPECT_TRUE(PlateSolution::FromFitsHeader(mosaic.Header, mosaic.Width, mosaic.Height));
    // The partial file beside the output must be gone after a successful run.
    EXPECT_FALSE(std::filesystem::exists(out + ".part"));
    EXPECT_TRUE(std::filesystem::exists(preview));
}

TEST(MosaicCommand, PlanOnlyWritesNothingAndNeutralTrimsChangeNothing) {
    TempDir folder;
    const std::vector<std::string> panels = WritePanels(folder, true);
    const std::string out = (folder / "mosaic.fits").string();
    const ProcessResult planned =
        RunProcess(HVTOOL_PATH, {"mosaic", panels[0], panels[1], "--out", out, "--plan-only"});
    ASSERT_EQ(planned.ExitCode, 0) << planned.Errors;
    EXPECT_TRUE(Json::parse(planned.Output)["Summary"].is_null());
    // Must come before the second run, which writes to this same path.
    EXPECT_FALSE(std::filesystem::exists(out));

    const std::string trims = (folder / "trims.json").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // hvtool reads it. The entry names a panel but sets no field, which makes it a neutral trim.
    std::ofstream(trims) << R"([{"Key":"#1"}])";
    const std::string trimmed = (folder / "trimmed.fits").string();
    const ProcessResult stitched =
        RunProcess(HVTOOL_PATH, {"mosaic", panels[0], panels[1], "--out", out, "--trims", trims, "--trimmed-out",
                                 trimmed, "--options", R"({"FlattenPanelsFirst":false})"});
    ASSERT_EQ(stitched.ExitCode, 0) << stitched.Errors;
    // Compared without a tolerance: a neutral trim must leave the samples exactly as they were.
    EXPECT_EQ(FitsReader::Read(out).Data, FitsReader::Read(trimmed).Data);
}

TEST(MosaicCommand, RefusesMissingPanelsAndUnreadableOnes) {
    TempDir folder;
    const ProcessResult none = RunProcess(HVTOOL_PATH, {"mosaic", "--out", (folder / "m.fits").string()});
    EXPECT_EQ(none.ExitCode, 1);
    EXPECT_THAT(none.Errors, HasSubstr("usage: hvtool mosaic"));
    const ProcessResult missing =
        RunProcess(HVTOOL_PATH, {"mosaic", (folder / "absent.fits").string(), "--out", (folder / "m.fits").string()});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_THAT(missing.Errors, HasSubstr("absent.fits"));
    // The file exists and has a picture's extension, so the run gets past the missing-file refusal
    // and fails in decoding.
    std::ofstream(folder / "picture.png") << "not a picture";
    const ProcessResult picture =
        RunProcess(HVTOOL_PATH, {"mosaic", (folder / "picture.png").string(), "--out", (folder / "m.fits").string()});
    EXPECT_EQ(picture.ExitCode, 1);
    EXPECT_THAT(picture.Errors, HasSubstr("The picture could not be decoded."));
    // All three runs name the same output, so one check covers them.
    EXPECT_FALSE(std::filesystem::exists(folder / "m.fits"));
}

// A panel file with its header's solution and no data: every sample NaN, or a single pixel.
std::string EmptyPanel(const TempDir& folder, const std::string& name, int width, int height) {
    // 149.9 lies 0.1 degrees, or 240 columns, from the first panel of WritePanels and so within
    // its 500 columns. The panel is therefore well placed by its header and can be left out only
    // for its lack of data.
    const PlateSolution plate{.RaDeg = 149.9,
                              .DecDeg = 0,
                              .PixelScaleArcsec = 1.5,
                              .SensorWidth = width,
                              .SensorHeight = height,
                              .CdXX = -ScaleRad,
                              .CdYY = ScaleRad};
    // The name doubles as the filter, so the messages call the panel "Field · nan" or "Field ·
    // dot".
    FitsWriter::Cards cards{{"OBJECT", "Field"}, {"FILTER", name}};
    for (const auto& card : plate.ToFitsWcsCards(1)) {
        cards.push_back(card);
    }
    // The one-pixel panel is NaN as well, so both shapes are refused for the same reason.
    const std::vector<float> plane(static_cast<std::size_t>(width) * height, std::nanf(""));
    const std::string path = (folder / (name + ".fits")).string();
    const std::vector<std::span<const float>> planes{plane};
    FitsWriter::WritePlanes(path, planes, width, height, &cards);
    return path;
}

// A panel that cannot be placed is named with its reason, and one placed panel is no mosaic: nothing is written,
// and no panel is ever put at a made-up place on the sky.
TEST(MosaicCommand, RefusesFewerThanTwoPlacedPanelsNamingTheOnesLeftOut) {
    TempDir folder;
    const std::vector<std::string> panels = WritePanels(folder, false);
    const std::string out = (folder / "mosaic.fits").string();
    // One panel of full size and one of a single pixel, so the refusal does not depend on the
    // panel's dimensions.
    for (const auto& [name, width, height] : {std::tuple{"nan", PanelWidth, PanelHeight}, {"dot", 1, 1}}) {
        const std::string empty = EmptyPanel(folder, name, width, height);
        const ProcessResult result = RunProcess(HVTOOL_PATH, {"mosaic", panels[0], empty, "--out", out});
        EXPECT_EQ(result.ExitCode, 1) << name;
        EXPECT_THAT(result.Errors, HasSubstr("A mosaic needs two panels placed on the sky, and only 1 of the 2 could "
                                             "be placed. Left out: Field · " +
                                             std::string(name) + " (it holds no pixels with data).\n"))
            << name;
        EXPECT_FALSE(std::filesystem::exists(out)) << name;
    }
    // Without a solution, a star database or a solved neighbour nothing can be placed.
    const ProcessResult unsolved = RunProcess(HVTOOL_PATH, {"mosaic", panels[1], panels[1], "--out", out});
    EXPECT_EQ(unsolved.ExitCode, 1);
    EXPECT_THAT(unsolved.Errors, HasSubstr("None of the panels could be plate-solved or aligned by stars. Left out: "
                                           "Field · L2 (no sky solution: none in its file, no star database to find "
                                           "one, and too few stars shared with a placed panel)"));
    EXPECT_FALSE(std::filesystem::exists(out));

    // The plan of the panels says which are left out and why.
    const std::string empty = EmptyPanel(folder, "nan", PanelWidth, PanelHeight);
    // Two panels can still be placed here, so the command succeeds and reports the third instead
    // of refusing.
    const ProcessResult planned =
        RunProcess(HVTOOL_PATH, {"mosaic", panels[0], panels[1], empty, "--out", out, "--plan-only"});
    ASSERT_EQ(planned.ExitCode, 0) << planned.Errors;
    const Json output = Json::parse(planned.Output);
    ASSERT_EQ(output["Panels"].size(), 3u);
    EXPECT_EQ(output["Panels"][1]["PlateSource"], "neighbour");
    // A panel that is used has a null reason; a text appears only for one left out.
    EXPECT_EQ(output["Panels"][1]["LeftOut"], nullptr);
    EXPECT_EQ(output["Panels"][2]["Used"], false);
    EXPECT_EQ(output["Panels"][2]["LeftOut"], "it holds no pixels with data");
    EXPECT_THAT(planned.Errors, HasSubstr("Left out: Field · nan (it holds no pixels with data)."));
}

// hvtool's mosaic of two halves of a solved stack (each with the stack's projection, CRPIX moved): every star of
// the stack lands within a pixel of its place through the written WCS, and only the edge crop is trimmed.
TEST(MosaicCommand, HalvesOfASolvedStackPutEveryStarWithinAPixel) {
    TempDir folder;
    const PlateSolution plate = WriteGeneratedStack(folder / "generated.fits", true);
    const StackHalves halves = CutIntoHalves(folder / "generated.fits", plate, folder.Path());
    const std::string out = (folder / "mosaic.fits").string();
    const ProcessResult result =
        RunProcess(HVTOOL_PATH, {"mosaic", halves.First.string(), halves.Second.string(), "--out", out});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json output = Json::parse(result.Output);
    // Both halves must keep the solution cut from the stack; a panel placed in another way would
    // make the measurement below test something else.
    for (const Json& panel : output["Panels"]) {
        EXPECT_EQ(panel["PlateSource"], "header");
    }
    const StarPlacement placement = MeasureStarPlacement(halves.Stack, out);
    // Puts the figures in the test report even when the test passes.
    RecordProperty("Placement", placement.ToString());
    // Guards the next check, since a largest error taken over few or no stars would prove little.
    EXPECT_GT(placement.Stars, 60) << placement.ToString();
    EXPECT_LT(placement.LargestPx, 1) << placement.ToString();
    EXPECT_GT(placement.KeptFraction, 0.89) << placement.ToString();
}

TEST(MosaicCommand, AnInterruptEndsTheStitchWithNothingWritten) {
    // 7.2 million samples per panel, and the panel is given four times. A flat picture is enough,
    // as the run is never meant to finish.
    TempDir folder;
    // Large panels, so the stitch is still at work when the interrupt comes.
    std::vector<float> plane(static_cast<std::size_t>(3000) * 2400, 0.1f);
    const PlateSolution plate{.RaDeg = 150,
                              .DecDeg = 0,
                              .PixelScaleArcsec = 1.5,
                              .SensorWidth = 3000,
                              .SensorHeight = 2400,
                              .CdXX = -ScaleRad,
                              .CdYY = ScaleRad};
    FitsWriter::Cards cards;
    for (const auto& card : plate.ToFitsWcsCards(1)) {
        cards.push_back(card);
    }
    const std::string panel = (folder / "big.fits").string();
    const std::vector<std::span<const float>> planes{plane};
    FitsWriter::WritePlanes(panel, planes, 3000, 2400, &cards);
    const std::string out = (folder / "mosaic.fits").string();
    BackgroundProcess hvtool(HVTOOL_PATH, {"mosaic", panel, panel, panel, panel, "--out", out});
    // The interrupt comes once the stitch has said what it does, so it meets the command's own handler and not a
    // program still starting (slow under the sanitizers on a loaded machine); it is read while the stitch is held
    // still, so that the stitch cannot end between the reading and the interrupt.
    ASSERT_EQ(SignalWhenUnderWay(hvtool.Pid(), SIGINT, [&] { return !hvtool.Errors().empty(); }), "")
        << hvtool.Errors();
    // The wait is bounded, so a command that ignores the interrupt fails the test instead of
    // hanging it; no value means that time ran out.
    const std::optional<int> exit = hvtool.Wait(std::chrono::seconds(60));
    ASSERT_TRUE(exit);
    // 128 + 2, the shell's convention for a program ended by SIGINT.
    EXPECT_EQ(*exit, 130) << hvtool.Errors();
    EXPECT_FALSE(std::filesystem::exists(out));
    // The partial file must go too, or an interrupted run would leave debris beside the output.
    EXPECT_FALSE(std::filesystem::exists(out + ".part"));
}

} // namespace
} // namespace halvorn
