/*
 * Runs hvtool's catalogue commands and checks the JSON they print, or the exact error line when
 * the arguments are bad. RunTool and ExpectFailure carry these two outcomes for the tests. The
 * lookups use well-known objects such as M31 at their real coordinates, while the annotation test
 * writes its own star field with WriteField, once with a plate solution in the header and once
 * without.
 */
#include "sky/PlateSolution.h"
#include "support/Process.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

constexpr double Degree = std::numbers::pi / 180;

// The whole of stdout has to be one JSON document. A failed exit code is only recorded here, as
// ASSERT macros need a function returning void; if the output then cannot be parsed, the exception
// ends the test as a failure.
nlohmann::json RunTool(const std::vector<std::string>& arguments) {
    const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    return nlohmann::json::parse(result.Output);
}

// Compares stderr as a whole, line feed included, so an extra warning fails it too. Stdout must
// stay empty, so that a caller never takes partial output for a result.
void ExpectFailure(const std::vector<std::string>& arguments, const std::string& message) {
    const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Errors, message + "\n");
    EXPECT_EQ(result.Output, "");
}

// A 600 x 400 star field; solved at 20"/px on the Orion Nebula when asked, with the program's own WCS cards.
std::string WriteField(const std::filesystem::path& path, bool solved) {
    SyntheticFrameSettings settings{.Width = 600, .Height = 400, .Seed = 7};
    // The fixed seed gives the solved and the unsolved field the same stars, so the two files
    // differ in their WCS cards and not in the picture.
    settings.Stars = RandomStarField({.Count = 40, .Width = 600, .Height = 400, .Seed = 7});
    FitsImage image = MakeSyntheticFrame(settings).Image;
    if (solved) {
        // The matrix is in radians per pixel: 20 / 3600 degrees is about 0.0000970 radians. The
        // negative X term makes right ascension grow to the left and the positive Y term puts
        // north up, in line with a rotation of 0.
        constexpr double Scale = 20.0 / 3600 * Degree;
        const PlateSolution solution{.RaDeg = 83.82,
                                     .DecDeg = -5.39,
                                     .PixelScaleArcsec = 20,
                                     .RotationDeg = 0,
                                     .FovWidthDeg = 600 * 20.0 / 3600,
                                     .FovHeightDeg = 400 * 20.0 / 3600,
                                     .Matched = 0,
                                     .SensorWidth = 600,
                                     .SensorHeight = 400,
                                     .CdXX = -Scale,
                                     .CdXY = 0,
                                     .CdYX = 0,
                                     .CdYY = Scale};
        // The cards have to be in the header before the file is written, since annotate reads the
        // solution from there.
        for (const auto& [keyword, value] : solution.ToFitsWcsCards(1)) {
            image.Header[keyword] = value;
        }
    }
    WriteSyntheticFits(path, image, FitsSamples::Float);
    return path.string();
}

TEST(CatalogCommands, CatalogInfoCountsObjectsStarsNamesAndFigures) {
    const auto info = RunTool({"catalog-info"});
    EXPECT_GT(info["Objects"].get<int>(), 10000);
    // The Messier list has 110 objects and the sky 88 constellations, so these counts are exact;
    // the lower bounds leave room for the tables to grow. More than 88 * 2 points are expected
    // because a figure needs at least two to draw a line.
    EXPECT_EQ(info["ObjectsByPrefix"]["M"].get<int>(), 110);
    EXPECT_GT(info["NamedStars"].get<int>(), 100);
    EXPECT_GE(info["NameIndexKeys"].get<int>(), info["Objects"].get<int>());
    EXPECT_EQ(info["ConstellationFigures"].get<int>(), 88);
    EXPECT_GT(info["ConstellationPoints"].get<int>(), 88 * 2);
    // The versions of the packages the tables were generated from, as apt gives them.
    EXPECT_THAT(info["Sources"]["kstars-data"].get<std::string>(), ::testing::MatchesRegex("[0-9].*"));
    EXPECT_THAT(info["Sources"]["stellarium-data"].get<std::string>(), ::testing::MatchesRegex("[0-9].*"));
    EXPECT_EQ(info["Sources"]["stellarium deep-sky catalogue"], "3.16");
}

TEST(CatalogCommands, ResolvePrintsOneEntryPerName) {
    const auto resolved = RunTool({"resolve", "M 31", "no such thing", "NGC 7000 panel 2"});
    // The answers keep the order of the arguments, and an unknown name yields null in its place
    // instead of failing the command. The size is asserted first because the checks below index
    // the array.
    ASSERT_EQ(resolved.size(), 3u);
    EXPECT_EQ(resolved[0]["Designation"], "M31");
    EXPECT_EQ(resolved[0]["DisplayName"], "M31 (Andromeda Galaxy)");
    EXPECT_NEAR(resolved[0]["RaDeg"].get<double>(), 10.68, 0.05);
    EXPECT_TRUE(resolved[1].is_null());
    EXPECT_EQ(resolved[2]["Designation"], "NGC 7000");

    // Plain resolve accepts the trailing "panel 2", but with --find the same text matches nothing.
    // Case and the hyphen in "ngc-7000" still do not matter.
    const auto found = RunTool({"resolve", "--find", "NGC 7000 panel 2", "ngc-7000"});
    EXPECT_TRUE(found[0].is_null());
    EXPECT_EQ(found[1]["Designation"], "NGC 7000");
    ExpectFailure({"resolve"}, "usage: hvtool resolve NAME... [--find]");
}

TEST(CatalogCommands, CheckTargetAndCandidatesPrintTheTargetCheck) {
    const auto inFrame = RunTool({"check-target", "Andromeda Galaxy", "10.68", "41.27", "3", "2"});
    EXPECT_EQ(inFrame["Kind"], "InFrame");
    EXPECT_EQ(inFrame["Named"]["Designation"], "M31");
    ASSERT_FALSE(inFrame["Suggestions"].empty());
    EXPECT_LE(inFrame["Suggestions"].size(), 3u);
    EXPECT_EQ(inFrame["Suggestions"][0]["Object"]["Designation"], "M31");
    EXPECT_TRUE(inFrame["Suggestions"][0]["CentreInside"].get<bool>());
    EXPECT_LT(inFrame["Suggestions"][0]["SeparationArcmin"].get<double>(), 1);

    // The other three outcomes at one position near the Orion Nebula: a known object that lies
    // elsewhere, an empty name, and a name the catalogue does not hold. None of them is an error,
    // so the exit code stays 0.
    EXPECT_EQ(RunTool({"check-target", "M31", "83.8", "-5.4", "3", "2"})["Kind"], "NotInFrame");
    EXPECT_EQ(RunTool({"check-target", "", "83.8", "-5.4", "3", "2"})["Kind"], "NoName");
    EXPECT_EQ(RunTool({"check-target", "My target", "83.8", "-5.4", "3", "2"})["Kind"], "Unrecognised");

    const auto candidates = RunTool({"candidates", "83.82", "-5.39", "1", "0.7", "--count", "2"});
    ASSERT_EQ(candidates.size(), 2u);
    // Candidates come best first, so the score may not rise from one entry to the next.
    EXPECT_GE(candidates[0]["Score"].get<double>(), candidates[1]["Score"].get<double>());
    ExpectFailure({"candidates", "83.82", "north", "1", "0.7"}, "The declination 'north' is not a number of degrees");
    // 95 parses as a number, so this reaches the range check, whereas "north" above already fails
    // as a number.
    ExpectFailure({"check-target", "M31", "83.8", "95", "3", "2"}, "Declination 95 is outside -90 to 90 degrees");
}

TEST(CatalogCommands, AnnotatePrintsTheAnnotationsOfTheHeaderSolution) {
    const TempDir folder;
    const std::string solved = WriteField(folder.Path() / "orion.fits", true);
    const auto png = folder.Path() / "overlay.png";
    const auto result = RunTool({"annotate", solved, "--stars", "--visible", "--png", png.string(), "--width", "300"});
    EXPECT_TRUE(result["Solved"].get<bool>());
    const auto& annotations = result["Annotations"];
    EXPECT_EQ(annotations["SensorWidth"], 600);
    bool sawM42 = false;
    for (const auto& object : annotations["Objects"]) {
        // The field is centred on M42, so it must be among the objects. The prefix is compared
        // because the label may carry a common name after the designation.
        sawM42 = sawM42 || object["Label"].get<std::string>().starts_with("M42");
        EXPECT_GE(object["Outline"].size(), 33u);
    }
    EXPECT_TRUE(sawM42);
    EXPECT_EQ(result["Visible"].size(), annotations["Objects"].size());
    EXPECT_FALSE(annotations["Grid"].empty());
    // Asks for more than half of the 40 drawn stars, which leaves room for ones too faint or too
    // close together to be detected.
    EXPECT_GT(annotations["Detected"].size(), 20u);
    // The solution has no rotation, so the compass's north arrow points straight up with a length
    // of 1.
    EXPECT_NEAR(annotations["Compass"]["NorthY"].get<double>(), 1, 1e-9);
    EXPECT_TRUE(std::filesystem::exists(png));
    EXPECT_FALSE(std::filesystem::exists(png.string() + ".part"));

    // A field without a solution is still a successful run: RunTool expects exit code 0, and the
    // result says so through Solved, a zero sensor width, an empty object list and a null
    // projection.
    const std::string unsolved = WriteField(folder.Path() / "unsolved.fits", false);
    const auto empty = RunTool({"annotate", unsolved, "--stars"});
    EXPECT_FALSE(empty["Solved"].get<bool>());
    EXPECT_EQ(empty["Annotations"]["SensorWidth"], 0);
    EXPECT_TRUE(empty["Annotations"]["Objects"].empty());
    EXPECT_TRUE(empty["Annotations"]["Projection"].is_null());
}

} // namespace
} // namespace halvorn
