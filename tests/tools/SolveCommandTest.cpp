/*
 * Checks hvtool's solve, solve-missing and stars commands against pictures whose place on the sky
 * is known. The SolveCommand suite generates a star catalogue once, builds a database from it and
 * renders frames of the same stars, so a solution can be compared with the projection its frame
 * was drawn from. A test typically renders a frame, calls RunSolve or RunProcess, asserts the exit
 * code and then reads the JSON. The tests after that suite use real frames and the Tycho-2
 * database, and skip themselves when either is absent.
 */
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "solve/StarDatabase.h"
#include "solve/StarDatabaseBuilder.h"
#include "support/GeneratedSky.h"
#include "support/Process.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"
#include "support/TempDir.h"
#include "support/Tycho2Database.h"
#include "support/UserFolders.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

constexpr double DegToRad = std::numbers::pi / 180;

// The angle comes from the cross and dot products of the two directions. atan2 keeps its precision
// for tiny angles, where the arc cosine of a value near 1 would lose it, and the wrap of right
// ascension at 360 degrees needs no care. For instance (0, 60) and (1, 60) are about 30 arcminutes
// apart, not 60, because lines of right ascension draw together towards the pole.
double SeparationArcmin(double raDeg1, double decDeg1, double raDeg2, double decDeg2) {
    const V3 a = V3::FromRaDec(raDeg1 * DegToRad, decDeg1 * DegToRad);
    const V3 b = V3::FromRaDec(raDeg2 * DegToRad, decDeg2 * DegToRad);
    const V3 cross = V3::Cross(a, b);
    return std::atan2(std::sqrt(V3::Dot(cross, cross)), V3::Dot(a, b)) / DegToRad * 60;
}

// The shorter way round the circle: 359 and 1 differ by 358, which gives min(358, 2) = 2, and
// -179.9 against 180 gives 0.1. Differences of more than one turn are brought back first, so 725
// and 0 give 5.
double AngleDifference(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360 - d);
}

struct SolveRun {
    int ExitCode = -1;
    nlohmann::json Output;
    std::string Errors;
};

// Expects nothing of the exit code, since refused runs come through here too. A test has to assert
// ExitCode 0 before it reads Output by key: after a failed run Output is null, and indexing a
// const null value by key throws.
SolveRun RunSolve(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"solve"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const ProcessResult result = RunProcess(HVTOOL_PATH, all);
    SolveRun run{.ExitCode = result.ExitCode, .Output = nullptr, .Errors = result.Errors};
    if (result.ExitCode == 0) {
        run.Output = nlohmann::json::parse(result.Output);
    }
    return run;
}

// A sky region around (150, 35) degrees with its star database, and pictures of it rendered as 16-bit frames.
class SolveCommand : public ::testing::Test {
protected:
    // The order matters: Database() lies in s_folder, and the build reads s_catalogue. The fixed
    // seed gives the same 20000 stars every time, so the expected solutions hold from run to run.
    static void SetUpTestSuite() {
        s_folder = new TempDir;
        s_catalogue = new std::vector<CatalogueStar>(
            RandomSkyRegion({.RaDeg = 150, .DecDeg = 35, .RadiusDeg = 5, .Count = 20000, .Seed = 21}));
        // Kept for Stamp(), which has to name the number of stars the builder reports.
        s_stars = StarDatabaseBuilder::Build(*s_catalogue, {}, Database()).StarCount;
    }
    static void TearDownTestSuite() {
        delete s_catalogue;
        delete s_folder;
    }

    static std::filesystem::path Database() { return *s_folder / "sky.vddb"; }

    // The brightest catalogue stars inside the picture drawn as stars of 3 pixels FWHM on a sky of 800 counts;
    // for a Bayer frame through an RGGB mosaic.
    static std::filesystem::path Render(const std::string& name, const Wcs& wcs, int width, int height,
                                        bool bayer = false) {
        // Seed, sky and noise are the same for every frame rendered here. Samples are rounded and
        // clipped at 65535, the largest unsigned 16-bit value, to suit the UnsignedShort format
        // written below.
        SyntheticFrameSettings settings{.Width = width,
                                        .Height = height,
                                        .Seed = 5,
                                        .SkyLevel = 800,
                                        .ReadNoise = 8,
                                        .ClipLevel = 65535,
                                        .RoundToIntegers = true};
        // The stars come from the suite's catalogue, projected through wcs, so the frame shows the
        // sky that the database describes. A Bayer frame gets wider stars, 5 pixels, which are
        // still 2.5 wide on its 2x2-binned plane.
        settings.Stars = BrightestStarsToDraw(*s_catalogue, wcs, width, height, bayer ? 5.0 : 3.0);
        if (bayer) {
            settings.Bayer = SyntheticBayer{};
        }
        const auto path = *s_folder / name;
        WriteSyntheticFits(path, MakeSyntheticFrame(settings).Image, FitsSamples::UnsignedShort);
        return path;
    }

    // Compares a solution with the projection its frame was drawn from. A failed ASSERT returns
    // from this method but not from the calling test, which goes on with its next run.
    static void ExpectSolution(const nlohmann::json& output, const Wcs& truth, int width, int height) {
        ASSERT_EQ(output["Solved"], true) << output.dump();
        const nlohmann::json& plate = output["Plate"];
        // Pixel centres lie at whole numbers from 0, so the middle of 1200 columns is 599.5.
        const SkyPoint centre = truth.PixelToSky((width - 1) / 2.0, (height - 1) / 2.0);
        // The square root of the determinant's size is the side of one pixel in radians, whatever
        // the rotation or mirroring; here it becomes arcseconds.
        const double scale = std::sqrt(std::abs(truth.Det())) / DegToRad * 3600;
        EXPECT_EQ(output["Width"], width);
        EXPECT_EQ(output["Height"], height);
        EXPECT_EQ(plate["SensorWidth"], width);
        EXPECT_EQ(plate["SensorHeight"], height);
        EXPECT_LT(SeparationArcmin(plate["RaDeg"], plate["DecDeg"], centre.Ra / DegToRad, centre.Dec / DegToRad), 0.05);
        EXPECT_NEAR(plate["PixelScaleArcsec"].get<double>(), scale, 2e-3 * scale);
        EXPECT_LT(AngleDifference(plate["RotationDeg"], truth.RotationDegrees()), 0.1);
        // The sign of the determinant tells the handedness: negative goes with parity 1, positive
        // with -1. Centre and scale alone would not reveal a mirrored solution.
        const double det = plate["CdXX"].get<double>() * plate["CdYY"].get<double>() -
                           plate["CdXY"].get<double>() * plate["CdYX"].get<double>();
        EXPECT_EQ(det < 0 ? 1 : -1, truth.Parity()); // a mirror image keeps its parity
        EXPECT_NEAR(plate["FovWidthDeg"].get<double>(), width * scale / 3600, 1e-2);
        EXPECT_NEAR(plate["FovHeightDeg"].get<double>(), height * scale / 3600, 1e-2);
        EXPECT_GT(plate["Matched"].get<int>(), 20);
        EXPECT_EQ(output["PlateVersion"], Stamp());
        EXPECT_GE(output["TimeMs"].get<double>(), 0);
        EXPECT_EQ(output["WcsCards"]["CTYPE1"], "RA---TAN");
    }

    // The stamp of a frame tried with the test database opened as a file.
    static std::string Stamp() { return "r2 file epoch 2000 stars " + std::to_string(s_stars); }

    static TempDir* s_folder;
    static std::vector<CatalogueStar>* s_catalogue;
    static int s_stars;
};

TempDir* SolveCommand::s_folder = nullptr;
std::vector<CatalogueStar>* SolveCommand::s_catalogue = nullptr;
int SolveCommand::s_stars = 0;

TEST_F(SolveCommand, SolvesAFrameFromItsMeasuredStarsItsPixelsOrAsAPicture) {
    // One frame serves all three runs, so their answers must agree with the same truth. Source
    // tells which path the program took; without that check a run that used another path would
    // pass unnoticed.
    const Wcs truth = PictureWcs(150.4, 35.3, 5, 212, false, 1200, 900);
    const auto frame = Render("light.fits", truth, 1200, 900);

    const SolveRun stars = RunSolve({frame.string(), "--db", Database().string()});
    ASSERT_EQ(stars.ExitCode, 0) << stars.Errors;
    EXPECT_EQ(stars.Output["Source"], "stars");
    EXPECT_GT(stars.Output["Stars"].get<int>(), 100);
    ExpectSolution(stars.Output, truth, 1200, 900);

    const SolveRun pixels = RunSolve({"--from-pixels", frame.string(), "--db", Database().string()});
    ASSERT_EQ(pixels.ExitCode, 0) << pixels.Errors;
    EXPECT_EQ(pixels.Output["Source"], "pixels");
    ExpectSolution(pixels.Output, truth, 1200, 900);

    const SolveRun picture = RunSolve({frame.string(), "--picture", "--db", Database().string()});
    ASSERT_EQ(picture.ExitCode, 0) << picture.Errors;
    EXPECT_EQ(picture.Output["Source"], "picture");
    ExpectSolution(picture.Output, truth, 1200, 900);
}

// A stack is no light frame (its type is "Master Light") and a colour one holds three planes: both are solved as
// pictures, as the window solves the stacks it opens, not passed over as frames the service does not solve.
TEST_F(SolveCommand, SolvesMonoAndColourStacksAsPictures) {
    const Wcs truth = PictureWcs(150.2, 35.1, 5, 75, false, 1000, 800);
    const FitsImage frame = FitsReader::Read(Render("stack-source.fits", truth, 1000, 800));
    const std::vector<std::span<const float>> mono{std::span<const float>(frame.Data)};
    std::vector<std::vector<float>> colour;
    // Each gain scales the sky and the stars of its plane together: brightness differs between the
    // planes, star positions do not.
    for (const float gain : {0.8f, 1.0f, 1.3f}) {
        std::vector<float> plane(frame.Data.begin(), frame.Data.end());
        for (float& value : plane) {
            value *= gain;
        }
        colour.push_back(std::move(plane));
    }
    const std::vector<std::span<const float>> planes(colour.begin(), colour.end());
    const FitsWriter::Cards cards{{"IMAGETYP", "Master Light"}, {"NCOMBINE", "12"}};
    for (const auto& [name, stack] : {std::pair{"mono-stack.fits", mono}, {"colour-stack.fits", planes}}) {
        const auto path = *s_folder / name;
        FitsWriter::WritePlanes(path, stack, 1000, 800, &cards);
        const SolveRun run = RunSolve({path.string(), "--db", Database().string()});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        EXPECT_EQ(run.Output["Source"], "picture") << name;
        ExpectSolution(run.Output, truth, 1000, 800);
    }
}

TEST_F(SolveCommand, OpensAnInstalledDatabaseWithItsVersion) {
    const Wcs truth = PictureWcs(150.1, 34.8, 5, 10, false, 1000, 800);
    const auto frame = Render("installed.fits", truth, 1000, 800);
    // Declared before the first run without --db, which looks in this object's Local() folder.
    // Nothing is in stardb yet, and the message has to name that folder.
    UserFolders user;
    const auto installed = user.Local() / "stardb";
    const SolveRun none = RunSolve({frame.string()});
    EXPECT_EQ(none.ExitCode, 1);
    EXPECT_EQ(none.Errors, "No star database is installed in " + installed.string() +
                               ": install one or name a database file with --db.\n");

    std::filesystem::create_directories(installed);
    // The program finds the database and its version by these two file names. The version text
    // follows "r2 " in the stamp, here "r2 tycho 7", in place of the epoch and star count that a
    // database named with --db gets.
    std::filesystem::copy_file(Database(), installed / "starsolve.vddb");
    std::ofstream(installed / "starsolve.version.json") << R"({"version":"tycho 7"})";
    const SolveRun run = RunSolve({frame.string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(run.Output["Database"], (installed / "starsolve.vddb").string());
    EXPECT_EQ(run.Output["PlateVersion"], "r2 tycho 7");
    EXPECT_EQ(run.Output["Solved"], true);

    // Another folder, whose database has no version file.
    TempDir other;
    std::filesystem::copy_file(Database(), other / "starsolve.vddb");
    const SolveRun bare = RunSolve({frame.string(), "--folder", other.Path().string()});
    ASSERT_EQ(bare.ExitCode, 0) << bare.Errors;
    // Without a version file the version is empty and the stamp ends after "r2 "; the solve itself
    // still runs.
    EXPECT_EQ(bare.Output["PlateVersion"], "r2 ");
}

TEST_F(SolveCommand, SolvesAMirroredBayerFrameAtItsFullSize) {
    // The mosaic is measured on its 2x2-binned plane; the solution is for the full 1400 x 1000 frame, and so is
    // the picture's, solved from the whole mosaic.
    const Wcs truth = PictureWcs(149.6, 34.7, 4, 33, true, 1400, 1000);
    const auto frame = Render("bayer.fits", truth, 1400, 1000, true);
    for (const std::string source : {"", "--picture"}) {
        std::vector<std::string> arguments = {frame.string(), "--db", Database().string()};
        if (!source.empty()) {
            arguments.push_back(source);
        }
        const SolveRun run = RunSolve(arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        ExpectSolution(run.Output, truth, 1400, 1000);
    }
    // A frame measured binned is never solved from its pixels: it is tried and stamped.
    const SolveRun pixels = RunSolve({frame.string(), "--db", Database().string(), "--from-pixels"});
    ASSERT_EQ(pixels.ExitCode, 0) << pixels.Errors;
    EXPECT_EQ(pixels.Output["AnalysisBin"], 2);
    // Having no solution is a result and not an error: the run exits with 0 and the frame is
    // stamped.
    EXPECT_EQ(pixels.Output["Solved"], false);
    EXPECT_EQ(pixels.Output["PlateVersion"], Stamp());
}

TEST_F(SolveCommand, APictureOfAnotherSkyHasNoSolution) {
    SyntheticFrameSettings settings{.Width = 800,
                                    .Height = 600,
                                    .Seed = 8,
                                    .SkyLevel = 800,
                                    .ReadNoise = 8,
                                    .ClipLevel = 65535,
                                    .RoundToIntegers = true};
    // Random positions in pixels with no link to the catalogue, so there are plenty of stars but
    // no match to find.
    settings.Stars = RandomStarField(
        {.Count = 120, .Width = 800, .Height = 600, .MinSeparation = 12, .MinFlux = 20000, .MaxFlux = 2e6, .Seed = 8});
    const auto frame = *s_folder / "elsewhere.fits";
    WriteSyntheticFits(frame, MakeSyntheticFrame(settings).Image, FitsSamples::UnsignedShort);
    const SolveRun run = RunSolve({frame.string(), "--db", Database().string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(run.Output["Solved"], false);
    EXPECT_EQ(run.Output["Plate"], nullptr);
    EXPECT_EQ(run.Output["PlateVersion"], Stamp()); // tried, not to be tried again with this database
    // Plate is present and null, while WcsCards is left out altogether. Output is const here, and
    // indexing a const JSON object by a missing key is undefined, hence contains().
    EXPECT_FALSE(run.Output.contains("WcsCards"));

    // An empty sky: no stars, and its pixels give none either.
    settings.Stars.clear();
    WriteSyntheticFits(frame, MakeSyntheticFrame(settings).Image, FitsSamples::UnsignedShort);
    const SolveRun empty = RunSolve({frame.string(), "--db", Database().string()});
    ASSERT_EQ(empty.ExitCode, 0) << empty.Errors;
    EXPECT_EQ(empty.Output["Stars"], 0);
    EXPECT_EQ(empty.Output["Solved"], false);
    EXPECT_EQ(empty.Output["PlateVersion"], Stamp());
}

TEST_F(SolveCommand, RefusesBadArgumentsAndAFileThatIsNoStarDatabase) {
    const auto frame = Render("small.fits", PictureWcs(150, 35, 5, 0, false, 200, 200), 200, 200);
    const std::string usage = "usage: hvtool solve FILE [--db FILE | --folder DIR] [--from-pixels] [--picture]\n";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{},
          {"--db"},
          {frame.string(), "--db"},
          {frame.string(), "--fast"},
          {frame.string(), frame.string()},
          {frame.string(), "--db", Database().string(), "--folder", s_folder->Path().string()},
          {frame.string(), "--picture", "--from-pixels", "--db", Database().string()}}) {
        const SolveRun run = RunSolve(arguments);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Errors, usage);
    }
    // Well-formed arguments get past the usage check and fail on the file instead: the frame
    // exists but is no database, and absent.vddb does not exist.
    const SolveRun foreign = RunSolve({frame.string(), "--db", frame.string()});
    EXPECT_EQ(foreign.ExitCode, 1);
    EXPECT_EQ(foreign.Errors, frame.string() + " is not a star database.\n");
    const SolveRun missing = RunSolve({frame.string(), "--db", (*s_folder / "absent.vddb").string()});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(missing.Errors.find("absent.vddb"), std::string::npos) << missing.Errors;
}

TEST_F(SolveCommand, SolvesTheMissingFramesOfAFolder) {
    const auto folder = *s_folder / "night";
    std::filesystem::create_directories(folder);
    const std::vector<std::pair<double, double>> pointings = {{149.8, 34.9}, {150.3, 35.2}, {150.0, 35.6}};
    for (std::size_t i = 0; i < pointings.size(); ++i) {
        // Render writes into the suite's folder, so each frame is moved into night before the next
        // one reuses the name frame.fits. The numbered names tie each file to its pointing.
        const auto path =
            Render("frame.fits", PictureWcs(pointings[i].first, pointings[i].second, 5, 90, false, 900, 700), 900, 700);
        std::filesystem::rename(path, folder / ("light_" + std::to_string(i) + ".fits"));
    }
    const ProcessResult result =
        RunProcess(HVTOOL_PATH, {"solve-missing", folder.string(), "--db", Database().string(), "--check-targets"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const nlohmann::json output = nlohmann::json::parse(result.Output);
    EXPECT_EQ(output["Stamp"], Stamp());
    EXPECT_EQ(output["Total"], 3);
    EXPECT_EQ(output["Solved"], 3);
    EXPECT_EQ(output["WithPlate"], 3);
    ASSERT_EQ(output["Frames"].size(), 3u);
    for (std::size_t i = 0; i < pointings.size(); ++i) {
        // Frames come back in the order of their names, so Frames[i] belongs to pointings[i].
        const nlohmann::json& frame = output["Frames"][i];
        EXPECT_EQ(frame["Path"], (folder / ("light_" + std::to_string(i) + ".fits")).string());
        EXPECT_EQ(frame["PlateVersion"], Stamp());
        EXPECT_LT(SeparationArcmin(frame["Plate"]["RaDeg"], frame["Plate"]["DecDeg"], pointings[i].first,
                                   pointings[i].second),
                  0.05);
        EXPECT_TRUE(frame["Warnings"].is_array());
    }

    const ProcessResult empty = RunProcess(HVTOOL_PATH, {"solve-missing", "--db", Database().string()});
    EXPECT_EQ(empty.ExitCode, 1);
    EXPECT_EQ(empty.Errors,
              "usage: hvtool solve-missing DIR_OR_FILES... [--db FILE | --folder DIR] [--check-targets]\n");
}

TEST_F(SolveCommand, ListsTheIsolatedStarsOfAPicture) {
    const auto frame = Render("stars.fits", PictureWcs(150.2, 35.0, 5, 0, false, 800, 600), 800, 600);
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"stars", frame.string(), "--max", "40"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const nlohmann::json output = nlohmann::json::parse(result.Output);
    EXPECT_EQ(output["Width"], 800);
    EXPECT_EQ(output["Height"], 600);
    // The count reaches the --max limit exactly, so the picture has to hold at least 40 isolated
    // stars.
    EXPECT_EQ(output["Count"], 40);
    ASSERT_EQ(output["Stars"].size(), 40u);
    // Starts at 1 to compare neighbours: brightest first, equal fluxes allowed.
    for (std::size_t i = 1; i < output["Stars"].size(); ++i) {
        EXPECT_GE(output["Stars"][i - 1]["Flux"].get<double>(), output["Stars"][i]["Flux"].get<double>());
    }
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"stars"},
                                                      {"stars", frame.string(), "--max", "0"},
                                                      {"stars", frame.string(), "-x"}}) {
        EXPECT_EQ(RunProcess(HVTOOL_PATH, arguments).ExitCode, 1);
    }
}

// Real frames against the star database of the Tycho-2 catalogue that scripts/build-stardb makes, when both are
// present.
constexpr std::string_view NoTycho2Database =
    "the Tycho-2 star database is absent; scripts/build-stardb (run by scripts/test) builds it";

// The M 94 frames, by name. Measured independently: the centre, a field of 42.8' x 76.0' on 1080 x 1920 pixels,
// rotation near 180 degrees; the mount drifted by up to 2' during the night. The parity is not known and not checked.
constexpr int M94FrameCount = 32;
constexpr double M94RaDeg = 192.7775;
constexpr double M94DecDeg = 41.1168;
// Serves as the tolerance on the centre. One position stands for the whole night, so a tighter
// bound could reject frames that the drift has moved.
constexpr double M94DriftArcmin = 2;

// A directory is listed in no fixed order. Sorting gives each index the same frame in every run,
// which the test parameter relies on. Nothing is filtered out, so one stray file in the folder
// breaks the count of 32 that the test asserts.
std::vector<std::filesystem::path> M94Frames(const std::string& folder) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

class SolveCommandM94 : public ::testing::TestWithParam<int> {};

TEST_P(SolveCommandM94, SolvesTheFrameBlindFromItsStarsAndAsAPicture) {
    const std::string folder = SharedDataFolder("osc-m94");
    if (folder.empty()) {
        GTEST_SKIP() << "the M 94 frames are absent";
    }
    if (!std::filesystem::exists(Tycho2Database())) {
        GTEST_SKIP() << NoTycho2Database;
    }
    const std::vector<std::filesystem::path> frames = M94Frames(folder);
    // Guards the index below, which runs up to 31.
    ASSERT_EQ(frames.size(), M94FrameCount);
    const std::filesystem::path& frame = frames[GetParam()];
    // 76 arcminutes over 1920 pixels is about 0.00066 degrees, or 2.375 arcseconds, a pixel. The
    // 1080 columns then span 0.7125 degrees, or 42.75 arcminutes, in line with the measured width.
    const double scaleDeg = 76.0 / 60 / 1920;
    // From the measured stars, and as a picture (a Bayer frame is never solved from its binned pixels).
    for (const std::string source : {"", "--picture"}) {
        std::vector<std::string> arguments = {frame.string(), "--db", Tycho2Database().string()};
        if (!source.empty()) {
            arguments.push_back(source);
        }
        const SolveRun run = RunSolve(arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        ASSERT_EQ(run.Output["Solved"], true) << frame << " " << run.Output.dump();
        const auto& plate = run.Output["Plate"];
        EXPECT_LT(SeparationArcmin(plate["RaDeg"], plate["DecDeg"], M94RaDeg, M94DecDeg), M94DriftArcmin)
            << frame << " " << plate.dump();
        EXPECT_NEAR(plate["FovWidthDeg"].get<double>(), 1080 * scaleDeg, 0.01 * 1080 * scaleDeg);
        EXPECT_NEAR(plate["FovHeightDeg"].get<double>(), 1920 * scaleDeg, 0.01 * 1920 * scaleDeg);
        // Either sign passes: -179 is 1 degree from 180.
        EXPECT_LT(AngleDifference(plate["RotationDeg"], 180), 2);
    }
}

// Each solve opens and validates the whole database, which takes seconds under the sanitizers: that build solves
// every fourth frame, the normal build all of them.
#ifdef HALVORN_SANITIZED_BUILD
constexpr int M94FrameStride = 4;
#else
// A stride of 1 makes 32 tests; a stride of 4 takes frames 0, 4 and so on up to 28, which makes 8.
constexpr int M94FrameStride = 1;
#endif

// Tests are named by the frame's index and not by their place in the list, so "04" is the same
// frame with either stride.
INSTANTIATE_TEST_SUITE_P(Frames, SolveCommandM94, ::testing::Range(0, M94FrameCount, M94FrameStride),
                         [](const ::testing::TestParamInfo<int>& frame) { return fmt::format("{:02}", frame.param); });

// A header card as a number; the test fails when it is missing.
double Card(const FitsImage& image, std::string_view keyword) {
    const auto value = image.GetDouble({keyword});
    EXPECT_TRUE(value) << keyword;
    return value.value_or(0);
}

// How many stars of the database's densest band lie inside a picture of known projection.
int DatabaseStarsInside(const StarDatabase& database, const Wcs& truth, int width, int height) {
    const SkyPoint centre = truth.PixelToSky((width - 1) / 2.0, (height - 1) / 2.0);
    // The full diagonal as an angle, twice the distance from the centre to a corner, so the cone
    // amply covers the picture. For 1200 x 900 pixels it is 1500 pixels where 750 would reach.
    // Stars outside the frame are dropped by the pixel test below.
    const double radius = std::hypot(width, height) * std::sqrt(std::abs(truth.Det()));
    std::vector<std::uint32_t> cone;
    database.StarsInCone(0, V3::FromRaDec(centre.Ra, centre.Dec), radius, cone);
    int inside = 0;
    for (const std::uint32_t star : cone) {
        const V3 direction = database.StarVector(star);
        const double ra = std::atan2(direction.Y, direction.X);
        // Rounding can put the component a hair beyond 1, where asin would return NaN.
        const double dec = std::asin(std::clamp(direction.Z, -1.0, 1.0));
        const auto pixel = truth.SkyToPixel(ra, dec);
        // Adds 1 or 0. The check of pixel itself comes first, as SkyToPixel can return no value,
        // which must not be dereferenced.
        inside += pixel && pixel->X >= 0 && pixel->X < width && pixel->Y >= 0 && pixel->Y < height;
    }
    return inside;
}

TEST(SolveCommandRealSky, TheMonoFrameShowsTooFewTycho2StarsToSolveBlind) {
    const std::string folder = SharedDataFolder("mono-rice");
    if (folder.empty()) {
        GTEST_SKIP() << "the mono frame is absent";
    }
    if (!std::filesystem::exists(Tycho2Database())) {
        GTEST_SKIP() << NoTycho2Database;
    }
    const auto path = std::filesystem::path(folder) / "star_test1.fit.fz";
    // The header holds a crop's projection (reference pixel outside it) as CDELT and PC; its SIP terms are small
    // over the crop and left out.
    const FitsImage header = FitsReader::ReadHeaderOnly(path);
    const double cdelt1 = Card(header, "CDELT1") * DegToRad;
    const double cdelt2 = Card(header, "CDELT2") * DegToRad;
    // The matrix is CDELT times PC, row by row, in radians a pixel. FITS counts pixels from 1 and
    // the code here from 0, so the reference pixel is moved by 1.
    const Wcs truth({{{cdelt1 * Card(header, "PC1_1"), cdelt1 * Card(header, "PC1_2")},
                      {cdelt2 * Card(header, "PC2_1"), cdelt2 * Card(header, "PC2_2")}}},
                    Card(header, "CRVAL1") * DegToRad, Card(header, "CRVAL2") * DegToRad, Card(header, "CRPIX1") - 1,
                    Card(header, "CRPIX2") - 1);
    const int inside = DatabaseStarsInside(*StarDatabase::Open(Tycho2Database()), truth, header.Width, header.Height);
    // A blind solve needs at least six stars to match; the frame is kept for a deeper catalogue.
    EXPECT_LT(inside, 6);
    // Writes the count into the test report, where it can be read even when the test passes.
    RecordProperty("Tycho2StarsInside", inside);
}

} // namespace
} // namespace halvorn
