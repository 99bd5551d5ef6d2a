/*
 * Runs hvtool synth into a temporary folder and checks the generated FITS files against the
 * truth.json written beside them. The truth is put to use rather than just read: its transform has
 * to align two frames, and its hot pixels have to turn up in the defect map that
 * CalibrationMasters builds. A session made on a sky goes further, through hvtool solve and the
 * star database written in the same run. Wrong words on the command line must end with exit code 1
 * and a message.
 */
#include "support/Process.h"
#include "support/TempDir.h"

#include "pictures/FitsReader.h"
#include "stacking/CalibrationMasters.h"
#include "stacking/StackAlign.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <set>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using Json = nlohmann::json;

// A missing or broken truth.json makes the parse throw, which fails the calling test.
Json Truth(const std::filesystem::path& folder) {
    std::ifstream in(folder / "truth.json");
    return Json::parse(in);
}

// RMS difference of two planes over their inner part, NaN skipped.
double InnerRms(const FloatBuffer& a, const FloatBuffer& b, int width, int height) {
    // The margin of 30 pixels leaves columns 30 to 225 of a 256-pixel width. NaN is tested on the
    // difference, so a gap in either plane drops the pair. With no pair left, count is 0 and the
    // result is NaN, which fails a less-than check.
    double sum = 0;
    int count = 0;
    for (int y = 30; y < height - 30; ++y) {
        for (int x = 30; x < width - 30; ++x) {
            const double d = a[y * width + x] - b[y * width + x];
            if (!std::isnan(d)) {
                sum += d * d;
                ++count;
            }
        }
    }
    return std::sqrt(sum / count);
}

TEST(SynthCommand, ASessionsTruthCarriesEachFrameOntoTheFirst) {
    TempDir folder;
    // The last two options take no value and each spoils one frame. Of the four frames, 0 and 1
    // therefore stay good and can be compared below.
    const ProcessResult run = RunProcess(HVTOOL_PATH, {"synth",      "session", "--out",        folder.Path().string(),
                                                       "--seed",     "5",       "--width",      "256",
                                                       "--height",   "256",     "--frames",     "4",
                                                       "--stars",    "40",      "--shift",      "8",
                                                       "--rotation", "1",       "--unreadable", "--dimmed"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const Json truth = Truth(folder.Path());
    EXPECT_EQ(Json::parse(run.Output), truth);
    ASSERT_EQ(truth["Files"].size(), 4u);
    EXPECT_TRUE(truth["Files"][0]["Odd"].is_null());
    // The odd frames come last: the dimmed one, then the unreadable file.
    EXPECT_EQ(truth["Files"][3]["Odd"].get<std::string>().rfind("dimmed", 0), 0u);
    // A search with rfind from position 0 can match at the start only, so a result of 0 means the
    // text begins with that word, whatever follows it.
    EXPECT_EQ(truth["Files"][2]["Odd"].get<std::string>().rfind("unreadable", 0), 0u);
    EXPECT_ANY_THROW(FitsReader::Read(folder / "light_002.fits"));

    const FitsImage reference = FitsReader::Read(folder / "light_000.fits");
    const FitsImage moved = FitsReader::Read(folder / "light_001.fits");
    const auto& t = truth["Files"][1]["TransformOntoFrame0"];
    // The truth lists the six numbers in the order Ar, Ai, Br, Bi, Sx, Sy; a change of order there
    // would silently give another transform here.
    const SimilarityTransform onto0{.Ar = t[0], .Ai = t[1], .Br = t[2], .Bi = t[3], .Sx = t[4], .Sy = t[5]};
    std::vector<FloatBuffer> planes;
    planes.push_back(moved.Data);
    const auto warped = StackAlign::Resample(planes, 256, 256, onto0);
    const double before = InnerRms(reference.Data, moved.Data, 256, 256);
    const double after = InnerRms(reference.Data, warped[0], 256, 256);
    // The bound is relative because noise keeps the aligned difference above zero. With 0.010
    // before, the result has to fall below 0.003, which a transform applied the wrong way round
    // would not reach.
    EXPECT_LT(after, 0.3 * before) << before << " " << after;
}

TEST(SynthCommand, MastersCarryTheirHotPixelsAndCalibrationFindsThem) {
    TempDir folder;
    const ProcessResult run = RunProcess(HVTOOL_PATH, {"synth", "masters", "--out", folder.Path().string(), "--width",
                                                       "128", "--height", "96", "--hot", "12", "--bayer", "RGGB"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const Json truth = Truth(folder.Path());
    EXPECT_EQ(truth["Files"][1]["ExposureSec"].get<double>(), 300);
    // A set folds repeated positions, so the count at the end is compared with its size and not
    // with the 12 asked for.
    std::set<std::pair<int, int>> hot;
    for (const auto& position : truth["Files"][1]["HotPixels"]) {
        hot.emplace(position[0].get<int>(), position[1].get<int>());
    }
    const CalibrationMasters masters = CalibrationMasters::Load(folder / "dark.fits", folder / "bias.fits",
                                                                folder / "flat.fits", 60.0, folder / "darkflat.fits");
    EXPECT_TRUE(masters.Mosaic);
    EXPECT_TRUE(masters.BiasUsed);
    EXPECT_TRUE(masters.DarkFlatUsed);
    ASSERT_NE(masters.Defects, nullptr);
    int found = 0;
    for (const auto& [x, y] : hot) {
        // The map is stored row by row at a width of 128: the pixel x 5, y 2 is entry 2 * 128 + 5
        // = 261. Marked entries add 1 each to the count.
        found += (*masters.Defects)[static_cast<std::size_t>(y) * 128 + x];
    }
    // Pixels marked beyond the listed ones do not fail this check.
    EXPECT_EQ(found, static_cast<int>(hot.size()));

    const ProcessResult bad = RunProcess(HVTOOL_PATH, {"synth", "night", "--out", folder.Path().string()});
    EXPECT_EQ(bad.ExitCode, 1);
    EXPECT_NE(bad.Errors.find("usage: hvtool synth"), std::string::npos);
}

// The frames of a session on a generated sky are solved against the database written with them, frame 0 at the
// place asked for at 4″/px; the sky words are refused unless both are given.
TEST(SynthCommand, ASessionOnASkyIsSolvedAgainstItsDatabase) {
    TempDir folder;
    // The test creates neither the sky nor the night folder, so the command has to make both.
    const std::string database = (folder / "sky" / "stars.vddb").string();
    const ProcessResult run = RunProcess(
        HVTOOL_PATH, {"synth", "session", "--out", (folder / "night").string(), "--width", "900", "--height", "600",
                      "--frames", "2", "--stars", "120", "--sky-at", "150.5", "35.25", "--stardb", database});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(Truth(folder / "night")["Sky"]["RaDeg"], 150.5);
    for (const char* frame : {"light_000.fits", "light_001.fits"}) {
        const ProcessResult solve =
            RunProcess(HVTOOL_PATH, {"solve", (folder / "night" / frame).string(), "--db", database});
        ASSERT_EQ(solve.ExitCode, 0) << frame << ": " << solve.Errors;
        const Json solved = Json::parse(solve.Output);
        ASSERT_TRUE(solved["Solved"].get<bool>()) << frame;
        // Frame 1 is shifted and turned from frame 0 by some ten pixels at most, 0.012° at 4″/px.
        EXPECT_NEAR(solved["Plate"]["RaDeg"].get<double>(), 150.5, 0.02) << frame;
        // 0.02° is 72″, or 18 px at 4″/px. Right ascension stretches by 1/cos(Dec): 0.012° on the
        // sky becomes about 0.0147° at declination 35.25, still inside the same tolerance.
        EXPECT_NEAR(solved["Plate"]["DecDeg"].get<double>(), 35.25, 0.02) << frame;
        EXPECT_NEAR(solved["Plate"]["PixelScaleArcsec"].get<double>(), 4, 0.05) << frame;
    }

    // The first two cases each lack the other option; in the third, --sky-at has one number and
    // the next word is already an option.
    const struct {
        std::vector<std::string> Words;
    } refused[] = {
        {{"--sky-at", "150.5", "35.25"}},
        {{"--stardb", database}},
        {{"--sky-at", "150.5", "--stardb", database}},
    };
    for (const auto& c : refused) {
        std::vector<std::string> args{"synth", "session", "--out", (folder / "refused").string()};
        args.insert(args.end(), c.Words.begin(), c.Words.end());
        const ProcessResult bad = RunProcess(HVTOOL_PATH, args);
        EXPECT_EQ(bad.ExitCode, 1) << c.Words.front();
        EXPECT_NE(bad.Errors.find("hvtool synth:"), std::string::npos) << bad.Errors;
    }
}

} // namespace
} // namespace halvorn
