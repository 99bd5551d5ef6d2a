/*
 * Checks the star extraction that feeds the plate solver, on synthetic 16-bit pictures whose star
 * positions, sky and noise are known. Most tests set up a sky, add stars, render a frame, turn it
 * into camera pixels and compare the two resulting lists, ranked by flux and by peak, with the
 * stars put in. Some paint pixels by hand for shapes a rendered star does not have. The last tests
 * call the selection, median, clipping and interpolation helpers directly. The extractor works on
 * sums of 2x2 pixels, which explains several of the expected numbers.
 */
#include "solve/SolverExtractor.h"

#include "support/PlateSolverPrinters.h"
#include "support/SyntheticFrame.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <tbb/task_arena.h>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

// A 16-bit picture as a camera writes it, rows in stored order.
struct Picture {
    // Row by row, Width values to a row; the extractor refuses a buffer whose length does not fit
    // the size.
    std::vector<std::uint16_t> Pixels;
    int Width = 0;
    int Height = 0;

    // The index is computed in size_t so that the product cannot overflow an int. Neither x nor y
    // is checked.
    void Set(int x, int y, std::uint16_t value) { Pixels[static_cast<std::size_t>(y) * Width + x] = value; }
};

Picture ToPicture(const FitsImage& image) {
    Picture picture{.Pixels = {}, .Width = image.Width, .Height = image.Height};
    for (const float sample : image.Data) {
        // Clamping comes first because converting a float outside the range of the integer type is
        // undefined behaviour. The cast drops fractions, which costs nothing for frames already
        // rounded to integers.
        picture.Pixels.push_back(static_cast<std::uint16_t>(std::clamp(sample, 0.0f, 65535.0f)));
    }
    return picture;
}

// A sloping sky with noise and no stars; tests add their own. The clip level is the largest 16-bit
// value, so a star too bright for the range gets a flat top as on a real sensor. The seed fixes
// the noise and keeps each test repeatable.
SyntheticFrameSettings Sky(int width, int height, std::uint64_t seed) {
    return SyntheticFrameSettings{.Width = width,
                                  .Height = height,
                                  .Seed = seed,
                                  .SkyLevel = 1000,
                                  .SkyGradientX = 0.5,
                                  .SkyGradientY = -0.3,
                                  .ReadNoise = 10,
                                  .ClipLevel = 65535,
                                  .RoundToIntegers = true};
}

// An unusable picture gives an empty optional, which is why the tests assert the result before
// they read the lists.
std::optional<ExtractedStars> Extract(const Picture& picture, int maxStars = 200, double sigma = 5) {
    return SolverExtractor::Extract(picture.Pixels, picture.Width, picture.Height, maxStars, sigma, 64);
}

// The listed stars within `radius` pixels of (x, y).
std::vector<SolveStar> Near(const std::vector<SolveStar>& stars, double x, double y, double radius) {
    // Returning all matches rather than the nearest lets a test tell a missed star (none) from one
    // listed twice (two).
    std::vector<SolveStar> near;
    for (const SolveStar& star : stars) {
        if (std::hypot(star.X - x, star.Y - y) < radius) {
            near.push_back(star);
        }
    }
    return near;
}

// The smallest usable side is 16: a width of 15 is refused while 16 by 16 works. A buffer one
// pixel short of 100 by 100 is refused too, since reading it by its stated size would run past the
// end. A picture without stars is no failure and gives two empty lists.
TEST(SolverExtractor, UnusablePicturesGiveNothingAndAnEmptySkyGivesNoStars) {
    const std::vector<std::uint16_t> narrow(15 * 100, 500);
    EXPECT_FALSE(SolverExtractor::Extract(narrow, 15, 100, 200, 5, 64));
    const std::vector<std::uint16_t> short1(100 * 100 - 1, 500);
    EXPECT_FALSE(SolverExtractor::Extract(short1, 100, 100, 200, 5, 64));

    const std::vector<std::uint16_t> flat(16 * 16, 500);
    const auto stars = SolverExtractor::Extract(flat, 16, 16, 200, 5, 64);
    ASSERT_TRUE(stars);
    EXPECT_TRUE(stars->ByFlux.empty());
    EXPECT_TRUE(stars->ByPeak.empty());
    // The sky is reported per camera pixel, not per 2x2 sum, which would be 2000. The noise is
    // scaled too: a sum of four pixels has twice the noise of one, so the floor of 1 becomes 0.5.
    EXPECT_FLOAT_EQ(stars->Background, 500);
    EXPECT_FLOAT_EQ(stars->Noise, 0.5f); // the tile noise never goes below 1 binned unit
}

// The stars are at least 30 pixels apart and 12 from the border, so neither blending nor the edge
// may cost one.
TEST(SolverExtractor, FindsTheIsolatedStarsOfAFieldWithTheSkyAndNoise) {
    SyntheticFrameSettings settings = Sky(500, 400, 3);
    settings.Stars = RandomStarField({.Count = 30,
                                      .Width = 500,
                                      .Height = 400,
                                      .Margin = 12,
                                      .MinSeparation = 30,
                                      .MinFlux = 20000,
                                      .MaxFlux = 300000,
                                      .Fwhm = 4,
                                      .Seed = 3});
    const SyntheticFrame frame = MakeSyntheticFrame(settings);
    const auto stars = Extract(ToPicture(frame.Image));
    ASSERT_TRUE(stars);

    // Equal counts together with exactly one entry near each true star mean that nothing is
    // missed, split in two or invented from noise.
    EXPECT_EQ(stars->ByFlux.size(), frame.Stars.size());
    EXPECT_EQ(stars->ByPeak.size(), frame.Stars.size());
    for (const SyntheticStar& truth : frame.Stars) {
        EXPECT_EQ(Near(stars->ByFlux, truth.X, truth.Y, 0.5).size(), 1u) << truth.ToString();
        EXPECT_EQ(Near(stars->ByPeak, truth.X, truth.Y, 0.5).size(), 1u) << truth.ToString();
    }
    // In ByPeak the Flux field holds the peak value, so the same comparison checks both orders.
    for (std::size_t i = 1; i < stars->ByFlux.size(); ++i) {
        EXPECT_GE(stars->ByFlux[i - 1].Flux, stars->ByFlux[i].Flux);
        EXPECT_GE(stars->ByPeak[i - 1].Flux, stars->ByPeak[i].Flux);
    }
    // The measured flux follows the true flux: the brightest star leads, within the 2x2 binning's flux units.
    const auto brightest = std::max_element(frame.Stars.begin(), frame.Stars.end(),
                                            [](const auto& a, const auto& b) { return a.Flux < b.Flux; });
    EXPECT_NEAR(stars->ByFlux[0].X, brightest->X, 0.5);
    EXPECT_NEAR(stars->ByFlux[0].Flux, brightest->Flux, 0.1 * brightest->Flux);

    // The sky at the picture centre is 1000 with a gradient that averages out; the noise is the read noise.
    EXPECT_NEAR(stars->Background, 1000, 15);
    // The noise is per camera pixel as well, and so equals the ReadNoise of 10 and not the 20 of a
    // 2x2 sum.
    EXPECT_NEAR(stars->Noise, 10, 1);
}

// A lower limit must cut the lists without changing what leads them: the five stars are the first
// five of the full result, in the same order and with equal values. Each list is cut by its own
// ranking.
TEST(SolverExtractor, KeepsTheBrightestStarsUpToTheLimit) {
    SyntheticFrameSettings settings = Sky(400, 300, 5);
    settings.Stars = RandomStarField({.Count = 20,
                                      .Width = 400,
                                      .Height = 300,
                                      .Margin = 12,
                                      .MinSeparation = 30,
                                      .MinFlux = 20000,
                                      .MaxFlux = 300000,
                                      .Fwhm = 4,
                                      .Seed = 5});
    const Picture picture = ToPicture(MakeSyntheticFrame(settings).Image);
    const auto all = Extract(picture);
    const auto five = Extract(picture, 5);
    ASSERT_TRUE(all && five);
    ASSERT_EQ(five->ByFlux.size(), 5u);
    ASSERT_EQ(five->ByPeak.size(), 5u);
    EXPECT_TRUE(std::equal(five->ByFlux.begin(), five->ByFlux.end(), all->ByFlux.begin()));
    EXPECT_TRUE(std::equal(five->ByPeak.begin(), five->ByPeak.end(), all->ByPeak.begin()));
}

struct PairCase {
    const char* Name;
    double Separation; // pixels between the two stars
    bool BothListed;
};

// Both stars are 2.2 pixels wide at half maximum. At 5 pixels, over two widths apart, they still
// count as a close pair; at 20 they do not.
class SolverExtractorPairs : public ::testing::TestWithParam<PairCase> {};

// A blended pair would give a centroid between two catalogue stars: only the brighter of a close pair is listed.
TEST_P(SolverExtractorPairs, ListsOnlyTheBrighterOfAClosePair) {
    const PairCase& pair = GetParam();
    SyntheticFrameSettings settings = Sky(200, 200, 7);
    settings.Stars = {SyntheticStar{.X = 90.3, .Y = 100.6, .Flux = 60000, .Fwhm = 2.2},
                      SyntheticStar{.X = 90.3 + pair.Separation, .Y = 100.6, .Flux = 30000, .Fwhm = 2.2}};
    const auto stars = Extract(ToPicture(MakeSyntheticFrame(settings).Image));
    ASSERT_TRUE(stars);
    // Both rankings must follow the rule. The brighter star comes first in either case, and the
    // tolerance of a whole pixel leaves room for the pull of its neighbour's light.
    for (const auto* list : {&stars->ByFlux, &stars->ByPeak}) {
        ASSERT_EQ(list->size(), pair.BothListed ? 2u : 1u);
        EXPECT_NEAR((*list)[0].X, 90.3, 1.0);
        EXPECT_NEAR((*list)[0].Y, 100.6, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Separations, SolverExtractorPairs,
                         ::testing::Values(PairCase{"Blended", 5, false}, PairCase{"Apart", 20, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Candidates are taken in ranked order, and one is skipped if its distance to a star already taken
// is less than the larger of the two radii. The second is skipped because 4 < max(3, 5); the third
// is taken because 3 is not less than max(3, 2). The third lies only 1 from the second, but a
// skipped candidate blocks nobody.
TEST(SolverExtractor, SelectSkipsCandidatesWithinTheLargerRadiusOfATakenOne) {
    using Candidate = SolverExtractor::Candidate;
    const std::vector<Candidate> ranked = {
        Candidate{.X = 10, .Y = 10, .Flux = 9, .R = 3},
        Candidate{.X = 14, .Y = 10, .Flux = 8, .R = 5}, // 4 from the first, inside its own radius 5
        Candidate{.X = 13, .Y = 10, .Flux = 7, .R = 2}, // 3 from the first: not closer than 3, taken
        Candidate{.X = 30, .Y = 10, .Flux = 6, .R = 3}, Candidate{.X = 50, .Y = 10, .Flux = 5, .R = 3}};
    const auto taken = SolverExtractor::Select(ranked, 10);
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[1], ranked[2]);
    // The limit counts stars taken, not candidates looked at: with 2, the first and third are
    // returned.
    EXPECT_EQ(SolverExtractor::Select(ranked, 2).size(), 2u);
    EXPECT_TRUE(SolverExtractor::Select(ranked, 0).empty());
}

// Three things that must not be listed share a picture with one ordinary star far from all of
// them. A single entry at that star's place therefore proves that each of the three was left out.
TEST(SolverExtractor, LeavesOutStarsOnTheEdgeHotPixelsAndHugeSaturatedBlobs) {
    SyntheticFrameSettings settings = Sky(600, 400, 9);
    settings.Stars = {SyntheticStar{.X = 0.6, .Y = 40.2, .Flux = 60000, .Fwhm = 3},    // on the first column
                      SyntheticStar{.X = 80.4, .Y = 350.7, .Flux = 60000, .Fwhm = 3}}; // an ordinary star
    Picture picture = ToPicture(MakeSyntheticFrame(settings).Image);
    picture.Set(500, 80, 60000); // a hot pixel
    // A saturated disc 70 binned pixels across its radius: wider than a star's core can be.
    for (int y = 0; y < picture.Height; ++y) {
        for (int x = 0; x < picture.Width; ++x) {
            if (std::hypot(x - 300.0, y - 200.0) < 140) {
                picture.Set(x, y, 65535);
            }
        }
    }
    const auto stars = Extract(picture);
    ASSERT_TRUE(stars);
    ASSERT_EQ(stars->ByFlux.size(), 1u);
    EXPECT_NEAR(stars->ByFlux[0].X, 80.4, 0.5);
    EXPECT_NEAR(stars->ByFlux[0].Y, 350.7, 0.5);
    EXPECT_EQ(stars->ByPeak.size(), 1u);
}

// Two equal neighbours are a tie for a peak search: demanding a strictly higher value finds no
// star, and accepting equal values finds two. The block covers x 40 to 43 and y 60 to 61. Binned
// pixel b is centred on camera pixel 2b + 0.5, so 20 and 21 lie at 40.5 and 42.5, with their
// middle at 41.5; row 30 lies at 60.5.
TEST(SolverExtractor, APlateauOfTwoEqualPixelsIsOneStar) {
    Picture picture = ToPicture(MakeSyntheticFrame(Sky(100, 100, 11)).Image);
    // Binned pixels (20, 30) and (21, 30) hold the same sum.
    for (int y = 60; y < 62; ++y) {
        for (int x = 40; x < 44; ++x) {
            picture.Set(x, y, 10000);
        }
    }
    const auto stars = Extract(picture);
    ASSERT_TRUE(stars);
    ASSERT_EQ(stars->ByFlux.size(), 1u);
    EXPECT_NEAR(stars->ByFlux[0].X, 41.5, 0.2);
    EXPECT_NEAR(stars->ByFlux[0].Y, 60.5, 0.2);
}

// The clipped star has the lower true flux, 2e6 against 3e6, and still must come first, because
// clipping hides part of its light. For a Gaussian star the peak is about 0.88 Flux / Fwhm^2:
// roughly 18000 for the broad star, but 440000 for the narrow one, far above the clip level.
TEST(SolverExtractor, SaturatedStarsLeadTheFluxRanking) {
    SyntheticFrameSettings settings = Sky(300, 300, 13);
    settings.Stars = {SyntheticStar{.X = 200.2, .Y = 80.9, .Flux = 3e6, .Fwhm = 12}, // broad, below the clip
                      SyntheticStar{.X = 70.5, .Y = 220.3, .Flux = 2e6, .Fwhm = 2}}; // clipped core
    const auto stars = Extract(ToPicture(MakeSyntheticFrame(settings).Image));
    ASSERT_TRUE(stars);
    ASSERT_EQ(stars->ByFlux.size(), 2u);
    EXPECT_NEAR(stars->ByFlux[0].X, 70.5, 1.0);
    EXPECT_NEAR(stars->ByFlux[1].X, 200.2, 1.0);
    // The reported flux itself must be the larger one, so the list remains sorted by its own
    // values.
    EXPECT_GT(stars->ByFlux[0].Flux, stars->ByFlux[1].Flux);
    // By peak the clipped star leads too: its peak is the sensor's largest value.
    ASSERT_EQ(stars->ByPeak.size(), 2u);
    EXPECT_NEAR(stars->ByPeak[0].X, 70.5, 1.0);
    EXPECT_GE(stars->ByPeak[0].Flux, 65535);
}

// Column 200 has no partner for a 2x2 sum. The same picture without that column must give an
// identical result, background and noise included.
TEST(SolverExtractor, IgnoresAnOddLastColumnAndTreatsANanSigmaAsFive) {
    SyntheticFrameSettings settings = Sky(201, 160, 15);
    settings.Stars = RandomStarField({.Count = 12,
                                      .Width = 201,
                                      .Height = 160,
                                      .Margin = 10,
                                      .MinSeparation = 25,
                                      .MinFlux = 20000,
                                      .MaxFlux = 100000,
                                      .Fwhm = 3,
                                      .Seed = 15});
    const Picture odd = ToPicture(MakeSyntheticFrame(settings).Image);
    Picture even{.Pixels = {}, .Width = 200, .Height = 160};
    for (int y = 0; y < odd.Height; ++y) {
        for (int x = 0; x < 200; ++x) {
            // The source index steps by the odd width, 201, while the copy receives only 200
            // pixels per row.
            even.Pixels.push_back(odd.Pixels[static_cast<std::size_t>(y) * odd.Width + x]);
        }
    }
    const auto fromOdd = Extract(odd);
    ASSERT_TRUE(fromOdd);
    // Without this check two empty results would also compare equal.
    EXPECT_FALSE(fromOdd->ByFlux.empty());
    EXPECT_EQ(fromOdd, Extract(even));
    EXPECT_EQ(Extract(odd, 200, std::numeric_limits<double>::quiet_NaN()), fromOdd);
}

// Exact equality: sums of floating-point values depend on their order, so the way work is divided
// among threads must not reach the result. The lower bound of 40 stars keeps the comparison from
// passing on nearly empty lists.
TEST(SolverExtractor, GivesTheSameStarsWithOneThreadAndWithMany) {
    SyntheticFrameSettings settings = Sky(640, 480, 17);
    settings.Stars = RandomStarField({.Count = 60,
                                      .Width = 640,
                                      .Height = 480,
                                      .Margin = 10,
                                      .MinSeparation = 15,
                                      .MinFlux = 5000,
                                      .MaxFlux = 500000,
                                      .Fwhm = 3,
                                      .Seed = 17});
    const Picture picture = ToPicture(MakeSyntheticFrame(settings).Image);
    std::optional<ExtractedStars> one;
    std::optional<ExtractedStars> many;
    tbb::task_arena(1).execute([&] { one = Extract(picture); });
    tbb::task_arena(8).execute([&] { many = Extract(picture); });
    ASSERT_TRUE(one);
    EXPECT_GT(one->ByFlux.size(), 40u);
    EXPECT_EQ(one, many);
}

// With an even count the upper of the two middle values is the median, 3 for 1 to 4, and an empty
// list gives 0. The deviations of 1, 2, 4, 8, 9 from 4 are 3, 2, 0, 4, 5, whose median is 3; no
// factor turns it into a standard deviation.
TEST(SolverExtractor, MedianIsTheUpperMedianAndClippingDropsOutliers) {
    std::vector<float> four = {3, 1, 2, 4};
    EXPECT_EQ(SolverExtractor::Median(four), 3);
    std::vector<float> none;
    EXPECT_EQ(SolverExtractor::Median(none), 0);

    std::vector<float> scratch;
    EXPECT_EQ(SolverExtractor::Mad(std::vector<float>{1, 2, 4, 8, 9}, 4, scratch), 3);
    std::vector<float> withOutliers = {10, 11, 12, 10, 11, 12, 11, 1000, 2000, 13, 9, 10};
    // The median is 11 and the median deviation 1, so 1000 and 2000 are dropped while 9 and 13,
    // two deviations away, stay. The vector passed in is shortened in place, as its size shows
    // afterwards.
    EXPECT_EQ(SolverExtractor::ClippedMedian(withOutliers, scratch), 11);
    EXPECT_EQ(withOutliers.size(), 10u);
    std::vector<float> equal = {5, 5, 5, 90};
    EXPECT_EQ(SolverExtractor::ClippedMedian(equal, scratch), 5); // no spread: nothing is clipped
    EXPECT_EQ(equal.size(), 4u);
}

TEST(SolverExtractor, InterpolationPassesThroughItsNodesAndContinuesTheEndSegments) {
    const std::vector<double> line = {3, 7};
    // The nodes lie at 0, 1 and so on, and this callback does not check its index, so only indices
    // below the node count may be asked for.
    const auto onLine = [&](int i) { return line[i]; };
    for (const double x : {-2.0, 0.0, 0.25, 1.0, 3.5}) {
        EXPECT_DOUBLE_EQ(SolverExtractor::Interp(2, x, onLine), 3 + 4 * x) << x;
    }
    const std::vector<double> one = {42};
    // A single node has no slope to continue, so its value holds everywhere.
    EXPECT_EQ(SolverExtractor::Interp(1, 7.5, [&](int i) { return one[i]; }), 42);

    // A parabola is reproduced exactly, inside and beyond the nodes, by the quadratic end extrapolation.
    const auto parabola = [](double x) { return 2 * x * x - x + 1; };
    const auto nodes = [&](int i) { return parabola(i); };
    // The ends tell a curved continuation from a straight one. The first nodes are 1 and 2, so a
    // straight line would give 0 at x = -1, where the parabola gives 4; at x = 5 it would give 42
    // instead of 46.
    for (const double x : {-1.0, 0.0, 0.5, 2.0, 3.7, 5.0}) {
        EXPECT_NEAR(SolverExtractor::Interp(5, x, nodes), parabola(x), 1e-9) << x;
    }
}

} // namespace
} // namespace halvorn
