/*
 * Checks the tool's register command, which takes a reference first and then one or more frames,
 * and prints a JSON array with one result per frame after the reference. The input is either star
 * lists in JSON, chosen with --stars, or image files in which the tool finds the stars itself. The
 * tests go from exact lists with tight tolerances, through refused input, to generated frames and
 * then real ones. The reported transform leads from the frame back to the reference, so its shift
 * has the opposite sign to the move that made the frame.
 */
#include "support/Process.h"
#include "support/RegistrationStars.h"
#include "support/SanitizedBuild.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using Json = nlohmann::json;

Json StarListJson(const std::vector<Star>& stars) {
    // Starting from an explicit array makes an empty star list come out as [] and not as null.
    Json list = Json::array();
    for (const Star& star : stars) {
        list.push_back(Json{{"X", star.X}, {"Y", star.Y}, {"Flux", star.Flux}, {"Saturated", star.Saturated}});
    }
    return list;
}

TEST(RegisterCommand, RegistersStarListsOrPrintsNull) {
    TempDir folder;
    const auto reference = RandomReferenceStars(200, 1500, 1000, 31);
    const auto shifted = FrameStarsOf(reference, {.ReferenceToFrame = Turn(0, 1, 12.3, -7.8)});
    std::ofstream(folder / "ref.json") << StarListJson(reference).dump();
    // The detect command's report, with a star whose position is not a number (printed as null).
    Json detected{{"Width", 1500}, {"Stars", StarListJson(shifted)}};
    detected["Stars"].push_back(Json{{"X", nullptr}, {"Y", 3.0}, {"Flux", 1e9}, {"Saturated", false}});
    std::ofstream(folder / "shifted.json") << detected.dump();
    // Seven stars are too few to register, which gives the second result its null transform.
    std::ofstream(folder / "few.json") << StarListJson({shifted.begin(), shifted.begin() + 7}).dump();

    const ProcessResult run =
        RunProcess(HVTOOL_PATH, {"register", "--stars", (folder / "ref.json").string(),
                                 (folder / "shifted.json").string(), (folder / "few.json").string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const Json results = Json::parse(run.Output);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]["File"], (folder / "shifted.json").string());
    // The star without a position still counts in the list, 200 + 1 = 201, but it can't be
    // matched, so the inliers stay at 200.
    EXPECT_EQ(results[0]["Stars"], 201);
    // A reference star at X = 100 lies at 112.3 in the frame, and adding Br = -12.3 brings it back
    // to 100.
    EXPECT_NEAR(results[0]["Transform"]["Br"].get<double>(), -12.3, 1e-6);
    EXPECT_NEAR(results[0]["Transform"]["Bi"].get<double>(), 7.8, 1e-6);
    EXPECT_NEAR(results[0]["Scale"].get<double>(), 1, 1e-9);
    EXPECT_NEAR(results[0]["RotationDegrees"].get<double>(), 0, 1e-6);
    EXPECT_EQ(results[0]["Inliers"], 200);
    EXPECT_LT(results[0]["RmsPx"].get<double>(), 1e-6);
    EXPECT_NEAR(results[0]["FluxRatio"].get<double>(), 1, 1e-12);
    // A frame that can't be registered is a result and not an error: the exit code stays 0 and the
    // entry keeps its place in the array, with null values and no inliers.
    EXPECT_TRUE(results[1]["Transform"].is_null());
    EXPECT_TRUE(results[1]["Scale"].is_null());
    EXPECT_EQ(results[1]["Inliers"], 0);

    // The scale range is the caller's: a frame 3 % larger is refused by a 2 % range.
    const auto larger = FrameStarsOf(reference, {.ReferenceToFrame = Turn(0, 1.03, 0, 0)});
    std::ofstream(folder / "larger.json") << StarListJson(larger).dump();
    // The scale falls outside 0.98 to 1.02 in either direction: 1.03 from reference to frame, and
    // 1 / 1.03, about 0.971, back again.
    const ProcessResult narrow =
        RunProcess(HVTOOL_PATH, {"register", "--stars", (folder / "ref.json").string(),
                                 (folder / "larger.json").string(), "--min-scale", "0.98", "--max-scale", "1.02"});
    ASSERT_EQ(narrow.ExitCode, 0) << narrow.Errors;
    EXPECT_TRUE(Json::parse(narrow.Output)[0]["Transform"].is_null());
}

TEST(RegisterCommand, RefusesBadListsAndOptions) {
    TempDir folder;
    // This has the outer shape of the detect report, but Stars holds a number in place of an
    // array.
    std::ofstream(folder / "bad.json") << "{\"Stars\": 3}";
    std::ofstream(folder / "ref.json") << "[]";
    const ProcessResult badList = RunProcess(
        HVTOOL_PATH, {"register", "--stars", (folder / "ref.json").string(), (folder / "bad.json").string()});
    EXPECT_EQ(badList.ExitCode, 1);
    EXPECT_NE(badList.Errors.find("is not a JSON list of stars"), std::string::npos) << badList.Errors;

    // In order: no frame after the reference, a negative tolerance, a fractional match count, a
    // smallest scale above the largest, and an unknown option.
    const std::vector<std::vector<std::string>> refused = {
        {"register", "--stars", "a.json"},
        {"register", "--stars", "a.json", "b.json", "--tolerance", "-1"},
        {"register", "--stars", "a.json", "b.json", "--min-matches", "2.5"},
        {"register", "--stars", "a.json", "b.json", "--min-scale", "1.1", "--max-scale", "1.0"},
        {"register", "--stars", "a.json", "b.json", "--sideways"}};
    for (const auto& arguments : refused) {
        const ProcessResult run = RunProcess(HVTOOL_PATH, arguments);
        // The last argument differs from row to row, so printing it tells which row failed.
        EXPECT_EQ(run.ExitCode, 1) << arguments.back();
        EXPECT_FALSE(run.Errors.empty());
    }
}

// Two generated frames of one field, the second moved: the stars found on each give the move back.
TEST(RegisterCommand, RegistersFrameFiles) {
    TempDir folder;
    const auto field = RandomStarField({.Count = 120,
                                        .Width = 700,
                                        .Height = 500,
                                        .Margin = 30,
                                        .MinSeparation = 12,
                                        .MinFlux = 5000,
                                        .MaxFlux = 80000,
                                        .Seed = 5});
    // Only positions change in the copy. The move of 7.4 and 3.2 px is well below the field's
    // margin of 30.
    std::vector<SyntheticStar> moved = field;
    for (SyntheticStar& star : moved) {
        star.X += 7.4;
        star.Y -= 3.2;
    }
    // The two frames get different seeds, so they have the star list in common but not the random
    // draw. Values are rounded because unsigned short samples hold whole numbers only.
    const auto write = [&](const std::vector<SyntheticStar>& stars, const std::string& name, std::uint64_t seed) {
        const SyntheticFrame frame =
            MakeSyntheticFrame({.Width = 700, .Height = 500, .Seed = seed, .Stars = stars, .RoundToIntegers = true});
        WriteSyntheticFits(folder / name, frame.Image, FitsSamples::UnsignedShort);
        return (folder / name).string();
    };
    const std::string first = write(field, "first.fits", 1);
    const std::string second = write(moved, "second.fits", 2);

    const ProcessResult run = RunProcess(HVTOOL_PATH, {"register", first, second});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const Json result = Json::parse(run.Output)[0];
    // This has to stop the test on a null transform, since the lines below read numbers out of it.
    ASSERT_FALSE(result["Transform"].is_null()) << run.Output;
    // Star centres are measured from pixels here, hence 0.05 px where the exact lists allow 1e-6.
    EXPECT_NEAR(result["Transform"]["Br"].get<double>(), -7.4, 0.05);
    EXPECT_NEAR(result["Transform"]["Bi"].get<double>(), 3.2, 0.05);
    // Up to 20 of the 120 stars may go undetected or unmatched.
    EXPECT_GE(result["Inliers"].get<int>(), 100);
}

// Every frame of the real M 94 night (a colour mosaic drifting by up to 20 px) registers onto the first. The field
// is sparse: the stacker's detection finds 12 to 16 stars a frame, and one frame keeps only 11 unsaturated ones, so
// the stacker's 12 matches are lowered to 8 here. The sanitizer build registers every fourth frame.
TEST(RegisterCommand, RegistersEveryRealNightFrameOntoTheFirst) {
    const std::string folder = SharedDataFolder("osc-m94");
    if (folder.empty()) {
        GTEST_SKIP() << "the shared M 94 frames are absent";
    }
    std::vector<std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        all.push_back(entry.path().string());
    }
    // A directory is listed in no particular order. Sorting fixes which frame comes first and so
    // serves as the reference, and which indexes a sanitizer build leaves out.
    std::sort(all.begin(), all.end());
    std::vector<std::string> frames;
    for (int index = 0; index < static_cast<int>(all.size()); ++index) {
        if (!SanitizedBuildSkips(index)) {
            frames.push_back(all[static_cast<std::size_t>(index)]);
        }
    }
    // At least three frames are needed, so that two or more are registered onto the first.
    ASSERT_GT(frames.size(), 2u);
    std::vector<std::string> arguments = {"register", "--min-matches", "8"};
    arguments.insert(arguments.end(), frames.begin(), frames.end());

    const ProcessResult run = RunProcess(HVTOOL_PATH, arguments);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const Json results = Json::parse(run.Output);
    // The reference gets no entry of its own: 10 frames give 9 results.
    ASSERT_EQ(results.size(), frames.size() - 1);
    for (const Json& result : results) {
        ASSERT_FALSE(result["Transform"].is_null()) << result.dump();
        // The frames should differ by little more than drift, so the scale has to stay within 1 %
        // of 1.
        EXPECT_NEAR(result["Scale"].get<double>(), 1, 0.01) << result.dump();
        EXPECT_GE(result["Inliers"].get<int>(), 8) << result.dump();
        EXPECT_LT(result["RmsPx"].get<double>(), 1) << result.dump();
    }
}

} // namespace
} // namespace halvorn
