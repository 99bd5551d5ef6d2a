/*
 * Solves generated star fields and checks that each plate lands where the field was made. The
 * suite builds its star databases once; a test then makes star lists or pictures from the same
 * catalogue, hands them to a PlateSolving object, and compares the plate centre and the version
 * stamp with the expected ones. The stamp links the tests: it records which database a frame was
 * tried with and helps decide whether the frame is tried again. The target-name checks at the end
 * need no database and work on plates filled in by hand.
 */
#include "workflow/PlateSolving.h"

#include "catalog/SkyCatalog.h"
#include "install/InstalledInfo.h"
#include "install/SolverDatabaseStore.h"
#include "measure/FrameAnalyzer.h"
#include "measure/FrameResult.h"
#include "measure/Star.h"
#include "solve/StarDatabaseBuilder.h"
#include "support/GeneratedSky.h"
#include "support/SyntheticFrame.h"
#include "support/TempDir.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <numbers>
#include <set>
#include <stop_token>
#include <thread>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

constexpr double DegToRad = std::numbers::pi / 180;
constexpr int Width = 1200;
constexpr int Height = 900;

// Angle between two directions, from the cross and dot products of their unit vectors. Atan2 stays
// accurate for the tiny angles compared here, where an arc cosine near 1 would lose digits, and
// right ascension wrapping at 360 degrees needs no special case.
double SeparationArcmin(double raDeg1, double decDeg1, double raDeg2, double decDeg2) {
    const V3 a = V3::FromRaDec(raDeg1 * DegToRad, decDeg1 * DegToRad);
    const V3 b = V3::FromRaDec(raDeg2 * DegToRad, decDeg2 * DegToRad);
    const V3 cross = V3::Cross(a, b);
    return std::atan2(std::sqrt(V3::Dot(cross, cross)), V3::Dot(a, b)) / DegToRad * 60;
}

// Two star databases: one of a sky region around (150, 35) degrees, one of a region elsewhere that solves none of
// its pictures.
class PlateSolvingTest : public ::testing::Test {
protected:
    // GoogleTest runs this once for the whole suite, so the tests share the database files and
    // must leave them unchanged. The star count is kept because the stamp of a database opened as
    // a plain file contains it.
    static void SetUpTestSuite() {
        s_folder = new TempDir;
        s_catalogue = new std::vector<CatalogueStar>(
            RandomSkyRegion({.RaDeg = 150, .DecDeg = 35, .RadiusDeg = 5, .Count = 20000, .Seed = 21}));
        s_stars = StarDatabaseBuilder::Build(*s_catalogue, {.Epoch = 2015.5}, Sky()).StarCount;
        StarDatabaseBuilder::Build(
            RandomSkyRegion({.RaDeg = 250, .DecDeg = -20, .RadiusDeg = 5, .Count = 5000, .Seed = 4}), {}, Elsewhere());
    }
    static void TearDownTestSuite() {
        delete s_catalogue;
        delete s_folder;
    }

    static std::filesystem::path Sky() { return *s_folder / "sky.vddb"; }
    static std::filesystem::path Elsewhere() { return *s_folder / "elsewhere.vddb"; }

    // A light frame measured on a plane binned by `bin`, pointing at (raDeg, decDeg), with its measured stars.
    static FrameResult Frame(double raDeg, double decDeg, int bin = 1, std::uint64_t seed = 1) {
        // The same arguments give the same stars, which lets a test compare a frame with a freshly
        // made one.
        const Wcs wcs = PictureWcs(raDeg, decDeg, 5, 30, false, Width, Height);
        FrameResult frame;
        frame.Width = Width / bin;
        frame.Height = Height / bin;
        frame.AnalysisBin = bin;
        for (const SolveStar& star :
             PictureStars(*s_catalogue, wcs, {.Width = Width, .Height = Height, .Seed = seed})) {
            Star measured;
            // The generated positions are full-size pixels with centres at whole numbers: for bin
            // 2, 20.5 becomes 21 / 2 - 0.5 = 10. PlateSolving::FullResolution has to undo exactly
            // this.
            measured.X = (star.X + 0.5) / bin - 0.5;
            measured.Y = (star.Y + 0.5) / bin - 0.5;
            measured.Flux = star.Flux;
            frame.Stars.push_back(measured);
        }
        return frame;
    }

    // A 16-bit picture of the brightest catalogue stars through the projection.
    static FitsImage Picture(const Wcs& wcs, int width, int height) {
        SyntheticFrameSettings settings{.Width = width,
                                        .Height = height,
                                        .Seed = 5,
                                        .SkyLevel = 800,
                                        .ReadNoise = 8,
                                        .ClipLevel = 65535,
                                        .RoundToIntegers = true};
        settings.Stars = BrightestStarsToDraw(*s_catalogue, wcs, width, height, 3.0);
        return std::move(MakeSyntheticFrame(settings).Image);
    }

    static void ExpectPlateAt(const FrameResult& frame, double raDeg, double decDeg) {
        // A failed ASSERT leaves only this helper, not the calling test; it keeps the lines below
        // from reading an empty plate.
        ASSERT_TRUE(frame.Plate) << frame.Path;
        EXPECT_TRUE(frame.Plate->HasWcs());
        EXPECT_EQ(frame.Plate->SensorWidth, Width);
        EXPECT_EQ(frame.Plate->SensorHeight, Height);
        EXPECT_LT(SeparationArcmin(frame.Plate->RaDeg, frame.Plate->DecDeg, raDeg, decDeg), 0.1);
    }

    // Must match the text PlateSolving makes for a database opened with LoadFile: the epoch given
    // to the builder and the star count it returned. An installed database is stamped with its
    // version text instead, such as "r2 v1".
    std::string SkyStamp() const { return "r2 file epoch 2015.5 stars " + std::to_string(s_stars); }

    static TempDir* s_folder;
    static std::vector<CatalogueStar>* s_catalogue;
    static int s_stars;
};

TempDir* PlateSolvingTest::s_folder = nullptr;
std::vector<CatalogueStar>* PlateSolvingTest::s_catalogue = nullptr;
int PlateSolvingTest::s_stars = 0;

TEST_F(PlateSolvingTest, WithoutADatabaseNothingIsSolvedOrStamped) {
    PlateSolving solving;
    EXPECT_FALSE(solving.IsAvailable());
    EXPECT_FALSE(solving.Stamp());
    std::vector<FrameResult> frames = {Frame(150.2, 35.1)};
    // The frame must come back unchanged, stamp included: a stamp says that a database was tried,
    // and a frame with none stays open for a later run.
    solving.Solve(frames[0], nullptr);
    EXPECT_EQ(frames[0], Frame(150.2, 35.1));
    EXPECT_EQ(solving.SolveMissing(frames, {}, {}), 0);
    EXPECT_FALSE(frames[0].PlateVersion);
    const FitsImage picture = Picture(PictureWcs(150, 35, 5, 0, false, Width, Height), Width, Height);
    EXPECT_FALSE(solving.SolvePicture({picture.Data}, Width, Height));
}

TEST_F(PlateSolvingTest, LoadsAFileOrAnInstalledFolderAndStampsWithItsVersion) {
    PlateSolving solving;
    ASSERT_TRUE(solving.LoadFile(Sky()));
    EXPECT_TRUE(solving.IsAvailable());
    EXPECT_EQ(solving.Stamp(), SkyStamp());

    // A foreign file closes what was open.
    const auto foreign = *s_folder / "foreign.vddb";
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // LoadFile reads the file.
    std::ofstream(foreign) << "not a star database";
    EXPECT_FALSE(solving.LoadFile(foreign));
    EXPECT_FALSE(solving.IsAvailable());
    EXPECT_FALSE(solving.LoadFile(*s_folder / "absent.vddb"));

    TempDir installed;
    const SolverDatabaseStore store(installed.Path());
    const auto writeVersion = [&](const std::optional<std::string>& version) {
        std::ofstream(store.Folder() / SolverDatabaseStore::VersionName) << InstalledInfo{.Version = version}.ToJson();
    };
    writeVersion("v1");
    EXPECT_FALSE(solving.Load(store)); // nothing installed
    std::filesystem::copy_file(Sky(), store.DatabasePath());
    ASSERT_TRUE(solving.Load(store));
    EXPECT_EQ(solving.Stamp(), "r2 v1");
    // The version file is optional: the database still loads, and the stamp is the prefix and a
    // space with nothing after them.
    std::filesystem::remove(store.Folder() / SolverDatabaseStore::VersionName);
    ASSERT_TRUE(solving.Load(store));
    EXPECT_EQ(solving.Stamp(), "r2 ");
    std::filesystem::copy_file(foreign, store.DatabasePath(), std::filesystem::copy_options::overwrite_existing);
    // The version file is valid here, so only the database content can make Load fail, and the
    // database open until then must not stay available.
    writeVersion("v2");
    EXPECT_FALSE(solving.Load(store));
    EXPECT_FALSE(solving.IsAvailable());

    ASSERT_TRUE(solving.LoadFile(Sky()));
    solving.Close();
    EXPECT_FALSE(solving.IsAvailable());
}

TEST_F(PlateSolvingTest, SolvesOnlyTheFramesItShould) {
    PlateSolving solving;
    ASSERT_TRUE(solving.LoadFile(Sky()));

    FrameResult light = Frame(150.2, 35.1);
    solving.Solve(light, nullptr);
    ExpectPlateAt(light, 150.2, 35.1);
    EXPECT_EQ(light.PlateVersion, SkyStamp());

    FrameResult dark = Frame(150.2, 35.1);
    dark.ImageType = "Dark";
    solving.Solve(dark, nullptr);
    EXPECT_FALSE(dark.Plate);
    EXPECT_FALSE(dark.PlateVersion);

    // Five stars and no pixels: skipped; six: tried.
    FrameResult five = Frame(150.2, 35.1);
    five.Stars.resize(5);
    solving.Solve(five, nullptr);
    EXPECT_FALSE(five.PlateVersion);
    // Only the stamp is checked for six stars: it shows that the solver tried, whether or not it
    // found a plate.
    FrameResult six = Frame(150.2, 35.1);
    six.Stars.resize(6);
    solving.Solve(six, nullptr);
    EXPECT_EQ(six.PlateVersion, SkyStamp());

    // A frame this database failed on is not tried again; one whose plate lacks a projection is.
    FrameResult failed = Frame(150.2, 35.1);
    // A stamp without a plate is the record of an earlier failure. The same stars solved above, so
    // a plate still missing after the call shows that Solve skipped the frame.
    failed.PlateVersion = SkyStamp();
    solving.Solve(failed, nullptr);
    EXPECT_FALSE(failed.Plate);
    FrameResult flat = Frame(149.8, 34.9);
    flat.PlateVersion = SkyStamp();
    flat.Plate = PlateSolution{};
    // The matching stamp alone does not stop a retry when the plate lacks a projection. The wrong
    // right ascension of 1 degree must be replaced by the solved one.
    flat.Plate->RaDeg = 1; // a position without a projection
    solving.Solve(flat, nullptr);
    ExpectPlateAt(flat, 149.8, 34.9);

    // Another database version tries a failed frame again.
    FrameResult older = Frame(150.2, 35.1);
    older.PlateVersion = "r2 v0";
    solving.Solve(older, nullptr);
    ExpectPlateAt(older, 150.2, 35.1);
}

TEST_F(PlateSolvingTest, AFrameMeasuredBinnedIsSolvedAtFullSizeAndNeverFromPixels) {
    std::vector<Star> stars(1);
    stars[0].X = 10;
    stars[0].Y = 20;
    stars[0].Flux = 7;
    // (10 + 0.5) * 2 - 0.5 = 20.5 and (20 + 0.5) * 2 - 0.5 = 40.5. With bin 1 the positions stay
    // as they are, and the flux is not scaled in either case.
    EXPECT_EQ(PlateSolving::FullResolution(stars, 2), (std::vector<SolveStar>{{.X = 20.5, .Y = 40.5, .Flux = 7}}));
    EXPECT_EQ(PlateSolving::FullResolution(stars, 1), (std::vector<SolveStar>{{.X = 10, .Y = 20, .Flux = 7}}));

    PlateSolving solving;
    ASSERT_TRUE(solving.LoadFile(Sky()));
    // No pixels are passed, so the star list alone must do. Frame has scaled the positions down by
    // 2 and ExpectPlateAt checks against the full sensor size, so leaving out the scaling back
    // would fail here.
    FrameResult binned = Frame(150.6, 35.4, 2);
    solving.Solve(binned, nullptr);
    ExpectPlateAt(binned, 150.6, 35.4);

    // Pixels that would solve, on a frame without stars: used only when it was measured unbinned.
    const FitsImage picture = Picture(PictureWcs(150.6, 35.4, 5, 30, false, Width, Height), Width, Height);
    FrameResult unbinned = Frame(150.6, 35.4);
    unbinned.Stars.clear();
    solving.Solve(unbinned, &picture);
    ExpectPlateAt(unbinned, 150.6, 35.4);
    FrameResult twice = Frame(150.6, 35.4, 2);
    twice.Stars.clear();
    // The same picture has just solved the unbinned frame, but it is not used here because
    // AnalysisBin is 2. The frame is stamped all the same and so counts as failed with this
    // database.
    solving.Solve(twice, &picture);
    EXPECT_FALSE(twice.Plate);
    EXPECT_EQ(twice.PlateVersion, SkyStamp());
}

TEST_F(PlateSolvingTest, SolvesAPictureGivenInAnyRange) {
    PlateSolving solving;
    ASSERT_TRUE(solving.LoadFile(Sky()));
    const FitsImage picture = Picture(PictureWcs(149.5, 34.6, 5, 100, true, Width, Height), Width, Height);
    // Three planes of a calibrated picture near zero, one with a hole of NaN.
    std::vector<std::vector<float>> planes(3, std::vector<float>(picture.Data.size()));
    for (std::size_t i = 0; i < picture.Data.size(); ++i) {
        for (std::size_t p = 0; p < planes.size(); ++p) {
            // Taking off the sky level of 800 and dividing by 65535 puts the background near 0 and
            // a full sample at about 0.99 in the first plane. The factors 1, 1.1 and 1.2 make the
            // planes differ in strength but not in star positions.
            planes[p][i] = (picture.Data[i] - 800.0f) / 65535.0f * (1.0f + 0.1f * p);
        }
    }
    // The first 500 samples of one plane have no value; this must neither spread to other pixels
    // nor stop the solve.
    std::fill_n(planes[2].begin(), 500, std::numeric_limits<float>::quiet_NaN());
    const auto plate = solving.SolvePicture({planes[0], planes[1], planes[2]}, Width, Height);
    ASSERT_TRUE(plate);
    EXPECT_EQ(plate->SensorWidth, Width);
    EXPECT_EQ(plate->SensorHeight, Height);
    EXPECT_LT(SeparationArcmin(plate->RaDeg, plate->DecDeg, 149.5, 34.6), 0.1);

    EXPECT_FALSE(solving.SolvePicture({}, Width, Height));
    EXPECT_FALSE(solving.SolvePicture({picture.Data}, 0, Height));

    const std::vector<Star> stars = PlateSolving::ExtractIsolatedStars({planes[0]}, Width, Height, 50);
    ASSERT_EQ(stars.size(), 50u);
    // Brightest first; the comparison is strict, so neighbours of equal flux still count as
    // sorted.
    EXPECT_TRUE(
        std::is_sorted(stars.begin(), stars.end(), [](const Star& a, const Star& b) { return a.Flux > b.Flux; }));
    EXPECT_EQ(stars[0].Fwhm, 3.0);
    EXPECT_TRUE(std::isnan(stars[0].WFwhm));
}

TEST_F(PlateSolvingTest, FindsNoIsolatedStarsInANearlyBlackPicture) {
    // Every pixel of so small a picture is sampled, and only 15 are above 0.
    std::vector<float> black(100 * 100, 0.0f);
    // 15 is one short of the 16 positive samples that PictureLevels::Of asks for when it counts
    // only positive ones.
    std::fill_n(black.begin(), 15, 5000.0f);
    EXPECT_TRUE(PlateSolving::ExtractIsolatedStars({black}, 100, 100, 10).empty());
    EXPECT_TRUE(PlateSolving::ExtractIsolatedStars({}, 100, 100, 10).empty());
    EXPECT_TRUE(PlateSolving::ExtractIsolatedStars({black}, 0, 0, 10).empty());
}

TEST_F(PlateSolvingTest, SolvesTheMissingFramesAndReportsEachCountOnce) {
    PlateSolving solving;
    ASSERT_TRUE(solving.LoadFile(Sky()));
    std::vector<FrameResult> frames;
    for (int i = 0; i < 6; ++i) {
        // Each frame has its own pointing and seed, so a plate written to the wrong frame would
        // miss its expected position.
        frames.push_back(Frame(149.6 + 0.15 * i, 34.7 + 0.1 * i, 1, i + 1));
    }
    frames.push_back(Frame(150, 35));
    frames.back().Stars.resize(5); // too few
    frames.push_back(Frame(150, 35));
    frames.back().ImageType = "Flat";
    frames.push_back(Frame(150, 35));
    frames.back().PlateVersion = SkyStamp(); // failed before with this database

    // The callback may run on several worker threads at once, and the counts may arrive out of
    // order. A multiset ignores the order but still shows a count reported twice, which a set
    // would hide.
    std::mutex lock;
    std::multiset<int> reported;
    const int solved = solving.SolveMissing(frames, {}, [&](int done) {
        const std::lock_guard guard(lock);
        reported.insert(done);
    });
    EXPECT_EQ(solved, 6);
    EXPECT_EQ(reported, (std::multiset<int>{1, 2, 3, 4, 5, 6}));
    for (int i = 0; i < 6; ++i) {
        ExpectPlateAt(frames[i], 149.6 + 0.15 * i, 34.7 + 0.1 * i);
    }
    for (int i = 6; i < 9; ++i) {
        EXPECT_FALSE(frames[i].Plate) << i;
    }
    EXPECT_FALSE(frames[6].PlateVersion);
    EXPECT_FALSE(frames[7].PlateVersion);
    // The first six now have plates, the next two have too few stars or the wrong image type, and
    // the last carries the stamp of this database, so a second run finds no work.
    EXPECT_EQ(solving.SolveMissing(frames, {}, {}), 0); // nothing left to try
}

TEST_F(PlateSolvingTest, ACancelledRunEndsWithTheErrorAndKeepsWhatFinished) {
    PlateSolving solving;
    ASSERT_TRUE(solving.LoadFile(Sky()));
    // The first frame to finish stops the run: only the frames already being solved by the other workers may
    // still finish, so some are left untouched.
    const int workers = std::max(MachineFigures::OfThisProcess().Processors - 1, 1);
    // With 8 processors there are 7 workers and 11 frames: the frame that stops the run and at
    // most 6 others can finish, so at least 4 stay untouched. The bound relies on SolveMissing
    // using the same number of workers.
    const int count = workers + 4;
    std::vector<FrameResult> frames;
    for (int i = 0; i < count; ++i) {
        frames.push_back(Frame(149.6 + 0.05 * i, 34.7 + 0.03 * i, 1, i + 1));
    }
    std::stop_source stop;
    EXPECT_THROW(solving.SolveMissing(frames, stop.get_token(), [&](int) { stop.request_stop(); }), SolvingCancelled);
    int finished = 0;
    for (int i = 0; i < count; ++i) {
        // The stamp marks a finished frame, and here it must come with a complete plate:
        // cancelling may not leave half a result.
        if (frames[i].PlateVersion) {
            ++finished;
            ExpectPlateAt(frames[i], 149.6 + 0.05 * i, 34.7 + 0.03 * i);
        }
    }
    EXPECT_GE(finished, 1);
    EXPECT_LE(finished, workers);

    std::vector<FrameResult> untouched = {Frame(150, 35)};
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(solving.SolveMissing(untouched, stopped.get_token(), {}), SolvingCancelled);
    EXPECT_FALSE(untouched[0].PlateVersion);
}

TEST_F(PlateSolvingTest, ReplacingTheDatabaseDuringSolvesKeepsEachStampWithItsDatabase) {
    // Solves run while the database is closed and replaced under them: each frame's stamp must name the database
    // that solved it (the other sky solves nothing), and no solve may read a released mapping.
    PlateSolving solving;
    ASSERT_TRUE(solving.LoadFile(Sky()));
    const std::string skyStamp = SkyStamp();
    const FrameResult frame = Frame(150.1, 35.2);
    std::atomic<bool> running = true;
    std::atomic<int> solves = 0;
    std::vector<std::thread> workers;
    std::mutex lock;
    std::vector<FrameResult> results;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([&] {
            while (running) {
                // Each solve starts from an unstamped copy, since a stamped one could be skipped.
                // Solve runs outside the lock so that solves overlap with each other and with the
                // replacement.
                FrameResult copy = frame;
                solving.Solve(copy, nullptr);
                ++solves;
                const std::lock_guard guard(lock);
                results.push_back(std::move(copy));
            }
        });
    }
    // At least 16 replacements and 12 solves among them; a loaded machine may need longer, but not without end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool loaded = true;
    for (int round = 0; (round < 16 || solves < 12) && std::chrono::steady_clock::now() < deadline; ++round) {
        // No database is open between these two lines, so a solve may start without one and leave
        // its copy unstamped. Even rounds load the other sky, odd rounds the one that solves the
        // frame; after one failed load no more are tried.
        solving.Close();
        loaded = loaded && (round % 2 == 0 ? solving.LoadFile(Elsewhere()) : solving.LoadFile(Sky()));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The workers are joined before the first ASSERT below: a failed one returns from the test,
    // and destroying a thread that is still joinable ends the program. After the joins, the
    // results can be read without the lock.
    running = false;
    for (std::thread& worker : workers) {
        worker.join();
    }
    ASSERT_TRUE(loaded) << "a database could not be opened again";
    ASSERT_GE(solves, 12) << "the solves did not run while the database was replaced";
    for (const FrameResult& result : results) {
        if (!result.PlateVersion) {
            continue; // no database was open when it started
        }
        // Checked in both directions: a plate under the other stamp, or this sky's stamp without a
        // plate, would mean that the stamp and the stars used came from different databases.
        EXPECT_EQ(result.Plate.has_value(), *result.PlateVersion == skyStamp) << *result.PlateVersion;
    }
}

TEST(PlateSolvingTargets, WarnsWhenTheNameDoesNotMatchWhatTheFrameShows) {
    const auto object = [](std::string designation, std::optional<std::string> commonName, double raDeg, double decDeg,
                           double sizeArcmin) {
        DeepSkyObject result;
        result.Designation = std::move(designation);
        result.CommonName = std::move(commonName);
        result.RaDeg = raDeg;
        result.DecDeg = decDeg;
        result.MajorArcmin = sizeArcmin;
        result.MinorArcmin = sizeArcmin;
        return result;
    };
    DeepSkyObject galaxy = object("NGC 4736", "Cat's Eye Galaxy", 192.7208, 41.1196, 11);
    galaxy.Aliases = {"M94"};
    const DeepSkyObject nebula = object("NGC 7000", std::nullopt, 314.7, 44.3, 120);
    const SkyCatalog catalog({galaxy, nebula}, {});
    const auto frame = [](std::optional<std::string> object, double raDeg, double decDeg) {
        FrameResult result;
        result.Object = std::move(object);
        result.Plate = PlateSolution{};
        result.Plate->RaDeg = raDeg;
        result.Plate->DecDeg = decDeg;
        result.Plate->FovWidthDeg = 0.7;
        result.Plate->FovHeightDeg = 1.2;
        return result;
    };
    // Row i here belongs to row i of the expected warnings. The galaxy lies about 1.8 arcminutes
    // from the centre of the frames at (192.75, 41.1), well inside their field of 0.7 by 1.2
    // degrees; the pointing at (100, -30) is far from both objects.
    std::vector<FrameResult> frames = {
        frame(std::nullopt, 192.75, 41.1), // unnamed, shows the galaxy
        frame(std::nullopt, 100, -30),     // unnamed, shows nothing catalogued
        frame("NGC 7000", 192.75, 41.1),   // names an object elsewhere
        frame("NGC 7000", 100, -30),       // names an object elsewhere, shows nothing
        frame("M94", 192.75, 41.1),        // right
        frame("Unknown thing 5", 192.75, 41.1),
    };
    FrameResult dark = frame(std::nullopt, 192.75, 41.1);
    dark.ImageType = "Dark";
    frames.push_back(dark);
    FrameResult unsolved;
    frames.push_back(unsolved);

    PlateSolving::ApplyTargetChecks(frames, catalog);
    // M94 passes through the alias. The unknown name gives no warning, as the catalogue has no
    // position to compare it with; the dark frame and the frame without a plate give none either.
    const std::vector<std::vector<std::string>> expected = {
        {"no target name - this frame looks like NGC 4736 (Cat's Eye Galaxy)"},
        {},
        {"target NGC 7000 is not in this frame - it shows NGC 4736 (Cat's Eye Galaxy); check the OBJECT name or the "
         "pointing"},
        {"target NGC 7000 is not in this frame - it shows no catalogued object; check the OBJECT name or the pointing"},
        {},
        {},
        {},
        {},
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].Warnings, expected[i]) << i;
    }
    // Each run appends again: the caller clears the warnings with the verdicts.
    PlateSolving::ApplyTargetChecks(std::span(frames).first(1), catalog);
    EXPECT_EQ(frames[0].Warnings.size(), 2u);
}

} // namespace
} // namespace halvorn
