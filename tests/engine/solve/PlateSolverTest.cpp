/*
 * Runs the plate solver on pictures made from a generated star catalogue, then checks its separate
 * steps with inputs worked out by hand. The sky tests share one catalogue and one database on
 * disk: catalogue stars are placed in a picture through a known Wcs, and the solution must lead
 * back to that Wcs. Pictures of random stars, a spent time budget and unusable input must end
 * without a solution, and the same solver must give equal results on one thread and on several.
 * The other tests need no database and call static functions directly.
 */
#include "solve/PlateSolver.h"

#include "solve/StarDatabase.h"
#include "solve/StarDatabaseBuilder.h"
#include "support/GeneratedSky.h"
#include "support/PlateSolverPrinters.h"
#include "support/SolvePrinters.h"
#include "support/TempDir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

// The angle in arcseconds between two sky positions given in degrees.
double SeparationArcsec(double raDeg1, double decDeg1, double raDeg2, double decDeg2) {
    constexpr double degToRad = std::numbers::pi / 180;
    const V3 a = V3::FromRaDec(raDeg1 * degToRad, decDeg1 * degToRad);
    const V3 b = V3::FromRaDec(raDeg2 * degToRad, decDeg2 * degToRad);
    const V3 cross = V3::Cross(a, b);
    // The arctangent of cross length over dot product stays accurate for tiny angles, where the
    // arccosine of a dot product close to 1 loses digits. The separations tested here are a few
    // arcseconds.
    return std::atan2(std::sqrt(V3::Dot(cross, cross)), V3::Dot(a, b)) / degToRad * 3600;
}

// The difference of two angles in degrees, brought into [0, 180].
double AngleDifference(double a, double b) {
    // Angles on both sides of north must count as close: 359.9 and 0.1 give d = 359.8, and the
    // shorter way round is 0.2.
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360 - d);
}

// A region of sky around (150, 35) degrees, its star database built once for the whole suite.
class PlateSolverSky : public ::testing::Test {
protected:
    // The order matters: the folder must exist before the database is written into it, and the
    // file must be written before it is opened. The catalogue stays in memory because the tests
    // draw their pictures from the same stars.
    static void SetUpTestSuite() {
        s_folder = new TempDir;
        s_catalogue = new std::vector<CatalogueStar>(
            RandomSkyRegion({.RaDeg = 150, .DecDeg = 35, .RadiusDeg = 5, .Count = 20000, .Seed = 42}));
        StarDatabaseBuilder::Build(*s_catalogue, {}, *s_folder / "sky.vddb");
        s_database = new std::shared_ptr<const StarDatabase>(StarDatabase::Open(*s_folder / "sky.vddb"));
    }
    static void TearDownTestSuite() {
        // The reverse of the set-up order: the reference to the open database is dropped before
        // the folder holding its file goes.
        delete s_database;
        delete s_catalogue;
        delete s_folder;
    }

    static TempDir* s_folder;
    static std::vector<CatalogueStar>* s_catalogue;
    static std::shared_ptr<const StarDatabase>* s_database;
};

TempDir* PlateSolverSky::s_folder = nullptr;
std::vector<CatalogueStar>* PlateSolverSky::s_catalogue = nullptr;
std::shared_ptr<const StarDatabase>* PlateSolverSky::s_database = nullptr;

// One picture to solve. The scale is in arcseconds per pixel, so NorthUp spans 1200 * 5 / 3600 =
// 1.67 degrees. Each picture must lie within the 5 degrees of catalogue around (150, 35):
// WideField is 4 by 2.5 degrees, and its corners stay within about 3 degrees of that point.
struct SkyCase {
    const char* Name;
    double RaDeg;
    double DecDeg;
    double ScaleArcsec;
    double RotationDeg;
    bool Mirrored;
    int Width;
    int Height;
};

// GoogleTest treats this as a suite of its own, so the inherited set-up and tear-down run for it
// as well as for PlateSolverSky. Both use the same static pointers, which works because suites run
// one after the other and each set-up assigns all three anew.
class PlateSolverSkyCases : public PlateSolverSky, public ::testing::WithParamInterface<SkyCase> {};

TEST_P(PlateSolverSkyCases, FindsTheCentreScaleRotationAndParity) {
    const SkyCase& sky = GetParam();
    const Wcs truth =
        PictureWcs(sky.RaDeg, sky.DecDeg, sky.ScaleArcsec, sky.RotationDeg, sky.Mirrored, sky.Width, sky.Height);
    const std::vector<SolveStar> stars =
        PictureStars(*s_catalogue, truth, {.Width = sky.Width, .Height = sky.Height, .Seed = 7});
    // The time budget is a speed matter: here only what is found counts, however slow the build or the machine.
    const PlateSolver solver(*s_database, {.TimeBudgetMs = 1e9});
    const PlateSolver::Attempt attempt = solver.TrySolve(stars, sky.Width, sky.Height);
    ASSERT_TRUE(attempt.Found) << attempt.ToString();
    const Solution& solution = *attempt.Found;

    // Half a pixel, whatever the scale: 2.5 arcseconds for a 5 arcsecond pixel.
    EXPECT_LT(SeparationArcsec(solution.RaDeg, solution.DecDeg, sky.RaDeg, sky.DecDeg), 0.5 * sky.ScaleArcsec);
    EXPECT_NEAR(solution.PixelScaleArcsec, sky.ScaleArcsec, 1e-3 * sky.ScaleArcsec);
    // The reference is the angle the true Wcs reports, not the one in the case, so both sides
    // follow the same convention, mirrored pictures included.
    EXPECT_LT(AngleDifference(solution.RotationDeg, truth.RotationDegrees()), 0.05);
    EXPECT_EQ(solution.Parity, sky.Mirrored ? -1 : 1);
    EXPECT_NEAR(solution.FovWidthDeg, sky.Width * sky.ScaleArcsec / 3600, 1e-3);
    EXPECT_NEAR(solution.FovHeightDeg, sky.Height * sky.ScaleArcsec / 3600, 1e-3);
    EXPECT_GT(solution.Matched, 60);
    EXPECT_LT(solution.RmsPx, 0.6);
    EXPECT_LT(solution.FalseAlarmProbability, 1e-9);
    // The count is reported twice, in the attempt and in the solution, and the two must agree.
    EXPECT_EQ(solution.PatternsTried, attempt.PatternsTried);
    EXPECT_FALSE(attempt.OutOfTime);
}

// GoogleTest builds test names from these strings, so each must be unique and hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Pictures, PlateSolverSkyCases,
                         ::testing::Values(SkyCase{"NorthUp", 150, 35, 5, 0, false, 1200, 900},
                                           SkyCase{"Turned", 151.2, 34.1, 5, 123.4, false, 1200, 900},
                                           SkyCase{"Mirrored", 149.1, 36.0, 5, 251.7, true, 1200, 900},
                                           SkyCase{"Portrait", 150.5, 35.6, 3.1, 181, false, 1080, 1920},
                                           SkyCase{"WideField", 150.3, 34.6, 9, 77, true, 1600, 1000}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PlateSolverSky, RandomStarsGiveNoSolution) {
    const PlateSolver solver(*s_database, {});
    // Several seeds, because one random picture could fail to match by luck. The count above zero
    // shows that patterns were really looked up and that the solver did not give up beforehand.
    for (const std::uint64_t seed : {1, 2, 3}) {
        const PlateSolver::Attempt attempt = solver.TrySolve(RandomPictureStars(150, 1200, 900, seed), 1200, 900);
        EXPECT_FALSE(attempt.Found) << attempt.ToString();
        EXPECT_GT(attempt.PatternsTried, 0);
    }
}

// The budget does not prevent the first pattern: even at zero one is tried, and only then does the
// attempt end as out of time.
TEST_F(PlateSolverSky, AZeroTimeBudgetTriesOnePattern) {
    const PlateSolver solver(*s_database, {.TimeBudgetMs = 0});
    const PlateSolver::Attempt attempt = solver.TrySolve(RandomPictureStars(150, 1200, 900, 4), 1200, 900);
    EXPECT_FALSE(attempt.Found);
    EXPECT_EQ(attempt.PatternsTried, 1);
    EXPECT_TRUE(attempt.OutOfTime);
}

// The solver is shared by all tasks, so Solve must keep no state between calls. The pictures
// differ in centre, turn and parity, with every second one mirrored, so a mix-up between tasks
// would show.
TEST_F(PlateSolverSky, SolvesTheSameWithOneThreadAndWithManyAtOnce) {
    std::vector<std::vector<SolveStar>> pictures;
    for (int i = 0; i < 6; ++i) {
        const Wcs truth = PictureWcs(149.5 + 0.3 * i, 34.5 + 0.2 * i, 5, 40.0 * i, i % 2 == 1, 1200, 900);
        pictures.push_back(PictureStars(*s_catalogue, truth, {.Seed = static_cast<std::uint64_t>(10 + i)}));
    }
    // The last picture has no solution, so the comparison also covers a search that fails. The
    // huge budget keeps the clock from deciding where that search ends.
    pictures.push_back(RandomPictureStars(150, 1200, 900, 9));
    const PlateSolver solver(*s_database, {.TimeBudgetMs = 1e9});
    const auto solveAll = [&](int threads) {
        std::vector<std::optional<Solution>> solutions(pictures.size());
        // The arena limits how many threads take part. Each task writes only its own element of a
        // vector sized beforehand, so no lock is needed.
        tbb::task_arena(threads).execute([&] {
            tbb::parallel_for(std::size_t{0}, pictures.size(),
                              [&](std::size_t i) { solutions[i] = solver.Solve(pictures[i], 1200, 900); });
        });
        return solutions;
    };
    const auto one = solveAll(1);
    const auto many = solveAll(8);
    // Exact equality, with no tolerance: a result may not depend on the number of threads even in
    // its last digit.
    EXPECT_EQ(one, many);
    for (std::size_t i = 0; i + 1 < pictures.size(); ++i) {
        EXPECT_TRUE(one[i]) << i;
    }
    EXPECT_FALSE(one.back());
}

TEST_F(PlateSolverSky, TooFewUsableStarsOrNoPictureGiveNothing) {
    const PlateSolver solver(*s_database, {.TimeBudgetMs = 1e9});
    const Wcs truth = PictureWcs(150, 35, 5, 0, false, 1200, 900);
    std::vector<SolveStar> stars = PictureStars(*s_catalogue, truth, {.DetectedStars = 30, .Seed = 3});
    // The control: these stars do solve, so each failure below comes from the one thing changed.
    ASSERT_TRUE(solver.Solve(stars, 1200, 900));
    EXPECT_FALSE(solver.Solve(stars, 0, 900));
    EXPECT_FALSE(solver.Solve(stars, 1200, -1));
    std::vector<SolveStar> five(stars.begin(), stars.begin() + 5);
    EXPECT_FALSE(solver.Solve(five, 1200, 900));
    // The list keeps its length, but a NaN flux makes a star unusable. Five good stars remain, as
    // few as in the shorter list above.
    for (std::size_t i = 5; i < stars.size(); ++i) {
        stars[i].Flux = Nan;
    }
    EXPECT_FALSE(solver.Solve(stars, 1200, 900));
}

// The arguments are trials, least successes and chance of one success; the result is the natural
// logarithm of the tail. An impossible outcome gives minus infinity and a certain one 0. In the
// last case the expected value is the first term alone, about -487.8: the omitted factor (1 -
// 1e-6)^60 shifts the logarithm by 6e-5 and the next term adds about 1.5e-6, both far below the
// tolerance.
TEST(PlateSolver, LogBinomialTailOfEdgeCases) {
    EXPECT_DOUBLE_EQ(PlateSolver::LogBinomialTail(10, 10, 0.5), 10 * std::log(0.5));
    EXPECT_EQ(PlateSolver::LogBinomialTail(5, 6, 0.1), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(PlateSolver::LogBinomialTail(10, 3, 0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(PlateSolver::LogBinomialTail(10, 3, 1), 0);
    EXPECT_EQ(PlateSolver::LogBinomialTail(10, 0, 0.3), 0);
    // P(X >= 1) for 3 trials of 0.5 is 7/8; P(X >= 2) is 1/2.
    EXPECT_NEAR(PlateSolver::LogBinomialTail(3, 1, 0.5), std::log(7.0 / 8), 1e-12);
    EXPECT_NEAR(PlateSolver::LogBinomialTail(3, 2, 0.5), std::log(0.5), 1e-12);
    // Tiny probabilities stay exact where the plain sum would underflow: about C(100, 40) 1e-240.
    EXPECT_NEAR(PlateSolver::LogBinomialTail(100, 40, 1e-6), std::log(1.3746e28) + 40 * std::log(1e-6), 1e-3);
}

TEST(PlateSolver, SkyAreaIsThePartOfThePictureHoldingStars) {
    // A grid of ten columns and ten rows. Each column and row holds ten stars, so trimming three
    // from a side cannot remove an outer one.
    std::vector<SolveStar> left;
    for (int i = 0; i < 100; ++i) {
        left.push_back({.X = 10 + (i % 10) * 50.0, .Y = 20 + (i / 10) * 100.0, .Flux = 1});
    }
    const PlateSolver::Area area = PlateSolver::SkyArea(left, 1200, 1000);
    // x from 10 to 460, trimmed by 3 stars at each side (still 10 and 460), widened by 22.5 each way; y from 20 to 920,
    // widened by 45.
    EXPECT_EQ(area, (PlateSolver::Area{.XMin = 0, .YMin = 0, .XMax = 482.5, .YMax = 965}));

    // Nineteen stars are too few to judge the extent by, so the whole picture counts as sky.
    const std::vector<SolveStar> few(left.begin(), left.begin() + 19);
    EXPECT_EQ(PlateSolver::SkyArea(few, 1200, 1000), (PlateSolver::Area{0, 0, 1200, 1000}));
    // Stars from 0 to 1197 and from 0 to 999: widening them would pass every border, and the area
    // ends at the picture.
    std::vector<SolveStar> spread;
    for (int i = 0; i < 100; ++i) {
        spread.push_back({.X = (i % 10) * 133.0, .Y = (i / 10) * 111.0, .Flux = 1});
    }
    EXPECT_EQ(PlateSolver::SkyArea(spread, 1200, 1000), (PlateSolver::Area{0, 0, 1200, 1000}));
}

TEST(PlateSolver, PatternsTryTheBrightestSetsThenLocalGroupsThenTheRest) {
    std::vector<SolveStar> six;
    // The fluxes fall with the index, so index order is also order of brightness.
    for (int i = 0; i < 6; ++i) {
        six.push_back({.X = 100.0 * i, .Y = 37.0 * i * i, .Flux = 10.0 - i});
    }
    // Six stars give C(6, 4) = 15 sets of four. Each of the six anchors has only five neighbours,
    // which give C(5, 3) = 10 local groups, 60 in all. The same four stars may appear in both
    // parts.
    const auto sixPatterns = PlateSolver::Patterns(six, {});
    ASSERT_EQ(sixPatterns.size(), 15u + 60u);
    EXPECT_EQ(sixPatterns[0], (PlateSolver::PatternToTry{.Stars = {0, 1, 2, 3}, .Local = false}));
    EXPECT_EQ(sixPatterns[1], (PlateSolver::PatternToTry{.Stars = {0, 1, 2, 4}, .Local = false}));
    EXPECT_EQ(sixPatterns[14], (PlateSolver::PatternToTry{.Stars = {2, 3, 4, 5}, .Local = false}));
    EXPECT_TRUE(sixPatterns[15].Local);
    EXPECT_EQ(sixPatterns[15].Stars[0], 0);

    const std::vector<SolveStar> many = RandomPictureStars(120, 1000, 800, 5);
    const auto patterns = PlateSolver::Patterns(many, {});
    const auto globalCount = std::count_if(patterns.begin(), patterns.end(), [](const auto& p) { return !p.Local; });
    // C(20, 4) = 4845 sets come from 20 stars, and 100 anchors with six neighbours each give C(6,
    // 3) = 20 local groups. The first C(12, 4) = 495 sets use stars 0 to 11 alone; then come the
    // 2000 local groups, and from index 2495 on the sets that include star 12 or a later one.
    EXPECT_EQ(globalCount, 4845);
    EXPECT_EQ(patterns.size(), 4845u + 100u * 20u);
    EXPECT_FALSE(patterns[494].Local);
    EXPECT_EQ(patterns[494], (PlateSolver::PatternToTry{.Stars = {8, 9, 10, 11}, .Local = false}));
    EXPECT_TRUE(patterns[495].Local);
    EXPECT_FALSE(patterns[495 + 2000].Local);
    EXPECT_EQ(patterns[495 + 2000].Stars[3], 12);

    // A local group is an anchor with three of its nearest neighbours.
    const auto& first = patterns[495];
    // A star among the six nearest has at most five others closer to the anchor, here star 0.
    for (int i = 1; i < 4; ++i) {
        const double d = std::hypot(many[first.Stars[i]].X - many[0].X, many[first.Stars[i]].Y - many[0].Y);
        int closer = 0;
        for (int other = 1; other < 100; ++other) {
            closer += std::hypot(many[other].X - many[0].X, many[other].Y - many[0].Y) < d;
        }
        EXPECT_LT(closer, 6);
    }
    // The limit cuts the list inside the first 495 sets, before any local group is reached.
    EXPECT_EQ(PlateSolver::Patterns(many, {.MaxPatterns = 10, .LocalK = 2}).size(), 10u);
}

TEST(PlateSolver, DescribeReportsThePictureCentreInDegrees) {
    constexpr double arcsec = std::numbers::pi / 180 / 3600;
    // The reference pixel at the centre of a 101 x 51 picture, tangent point just below 2 pi: 360 degrees read 0.
    const Wcs wcs({{{-2 * arcsec, 0}, {0, 2 * arcsec}}}, 2 * std::numbers::pi - 1e-17, 0.5, 50, 25);
    // With pixel centres at whole numbers the middle of 101 by 51 pixels is (50, 25), the
    // reference pixel, so the centre must equal the tangent point. The probability goes in as a
    // logarithm and comes out as a plain number.
    const Solution solution = PlateSolver::Describe(wcs, 0.25, 33, std::log(1e-12), 7, 101, 51);
    // Compared exactly, since right ascension lies in [0, 360) and a result of 360 would fail.
    EXPECT_EQ(solution.RaDeg, 0);
    EXPECT_NEAR(solution.DecDeg, 0.5 * 180 / std::numbers::pi, 1e-12);
    EXPECT_NEAR(solution.PixelScaleArcsec, 2, 1e-9);
    EXPECT_EQ(solution.RotationDeg, 0);
    // North up with right ascension growing to the left, a negative determinant, is parity 1; a
    // mirrored picture has -1.
    EXPECT_EQ(solution.Parity, 1);
    EXPECT_NEAR(solution.FovWidthDeg, 101 * 2 / 3600.0, 1e-12);
    EXPECT_NEAR(solution.FovHeightDeg, 51 * 2 / 3600.0, 1e-12);
    EXPECT_EQ(solution.Matched, 33);
    EXPECT_EQ(solution.RmsPx, 0.25);
    EXPECT_NEAR(solution.FalseAlarmProbability, 1e-12, 1e-24);
    EXPECT_EQ(solution.PatternsTried, 7);
}

} // namespace
} // namespace halvorn
