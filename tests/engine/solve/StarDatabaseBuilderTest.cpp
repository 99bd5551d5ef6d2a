/*
 * Builds star databases from generated and real star lists and checks them against independent
 * brute-force answers. The fixture builds one database of 30000 generated stars before its first
 * test, and its tests open that file read-only and trace its stars back to the input by their
 * stored direction. From there they check the header, the band lists, cone searches, pattern
 * lookup by hash and lookup from a simulated picture. Further tests compare rebuilt files byte by
 * byte or record by record, check the band planning, and check that refused or failed builds leave
 * the target folder empty.
 */
#include "solve/StarDatabaseBuilder.h"

#include "sky/HealpixCell.h"
#include "sky/Wcs.h"
#include "solve/Pattern.h"
#include "solve/StarListCsv.h"
#include "support/RealSkyStars.h"
#include "support/SolvePrinters.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace halvorn {

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must stand in halvorn
// itself. In the unnamed namespace below they would not be found, and failures would print less
// readable values.
inline void PrintTo(const StarDatabase::Band& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const StarDatabaseBuilder::BandPlan& value, std::ostream* out) {
    *out << value.ToString();
}

namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;
using Builder = StarDatabaseBuilder;

constexpr double Pi = std::numbers::pi;
constexpr double Degree = Pi / 180;
// Centre of the generated cap, in degrees. The cone and picture tests aim relative to it, so their
// fields land on stars.
constexpr double CapRaDeg = 150;
constexpr double CapDecDeg = 35;

// Uses atan2 of the cross product's length and the dot product, which stays accurate for angles
// near 0 and near Pi, where acos of the dot product loses digits. The cone tests compare the
// result with a radius without tolerance, so that accuracy matters.
double Angle(const V3& a, const V3& b) {
    const V3 cross = V3::Cross(a, b);
    return std::atan2(std::sqrt(V3::Dot(cross, cross)), V3::Dot(a, b));
}

// Stars spread evenly over a cap of the sky, with many more faint stars than bright ones as on the real sky.
std::vector<CatalogueStar> GeneratedStars(int count, double radiusDeg, unsigned seed) {
    // A fixed seed makes the list repeatable on one standard library, which the byte comparison of
    // two builds and the expected counts rely on.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    const double minCos = std::cos(radiusDeg * Degree);
    const SkyPoint pole{CapRaDeg * Degree, CapDecDeg * Degree};
    std::vector<CatalogueStar> stars;
    for (int i = 0; i < count; ++i) {
        // A point of the cap around the north pole, then turned to the cap's centre by a gnomonic round trip.
        const double cosTheta = minCos + (1 - minCos) * unit(random);
        const double theta = std::acos(cosTheta);
        const double phi = 2 * Pi * unit(random);
        // The tangent of the angle from the centre is the distance in the gnomonic plane, so this
        // works only for caps of less than 90 degrees.
        const double xi = std::tan(theta) * std::cos(phi);
        const double eta = std::tan(theta) * std::sin(phi);
        const SkyPoint sky = Wcs::TanDeproject(pole.Ra, pole.Dec, xi, eta);
        // The logarithm makes star counts grow by a factor of e^0.8, about 2.2, per magnitude. A
        // draw of 1 gives 12.5 and a draw of 0.001 gives 12.5 - 6.91 / 0.8 = 3.87. The 1e-12 keeps
        // a draw of 0 from giving minus infinity, and the next line holds the magnitude at 2.0 or
        // fainter.
        const double mag = 12.5 + std::log(unit(random) + 1e-12) / 0.8;
        // Rounding to hundredths makes equal magnitudes common, so the builder's handling of ties
        // is exercised too.
        stars.push_back({sky.Ra / Degree, sky.Dec / Degree, std::round(std::max(mag, 2.0) * 100) / 100});
    }
    return stars;
}

// Binary mode keeps line-end translation from altering the bytes. A file that cannot be opened
// gives an empty string.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The direction as the database stores it, in single precision. The floats pass through memory: GCC 12 at -O2
// folds a narrowing straight followed by a widening away.
V3 Stored(const CatalogueStar& star) {
    const V3 v = V3::FromRaDec(star.RaDeg * Degree, star.DecDeg * Degree);
    const volatile float x = static_cast<float>(v.X);
    const volatile float y = static_cast<float>(v.Y);
    const volatile float z = static_cast<float>(v.Z);
    return {x, y, z};
}

// Holds one database for the whole suite. GoogleTest runs SetUpTestSuite once before the first
// test, so the tests must treat the statics as read-only; a test that needs another build writes
// it to a folder of its own.
class StarDatabaseBuilderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The order matters: the path is made from the folder, and Build reads the stars and
        // writes to the path. TearDownTestSuite deletes in the reverse order.
        s_stars = new std::vector<CatalogueStar>(GeneratedStars(30000, 8, 42));
        s_folder = new testing::TempDir();
        s_path = new std::filesystem::path(s_folder->Path() / "built.vddb");
        s_summary = new Builder::Summary(Builder::Build(*s_stars, TestOptions(), *s_path));
    }
    static void TearDownTestSuite() {
        delete s_summary;
        delete s_path;
        delete s_folder;
        delete s_stars;
    }

    static Builder::Options TestOptions() {
        Builder::Options options;
        // Band sizes in degrees, in rising order, as the builder demands. The other options keep
        // their defaults, so this suite also covers those.
        options.FovDegs = {1, 2, 4};
        return options;
    }

    // The input star of every database star, found by its stored direction.
    static std::vector<size_t> InputOf(const StarDatabase& database) {
        std::map<std::tuple<double, double, double>, size_t> byVector;
        for (size_t i = 0; i < s_stars->size(); ++i) {
            const V3 v = Stored((*s_stars)[i]);
            byVector[{v.X, v.Y, v.Z}] = i;
        }
        std::vector<size_t> input;
        for (std::uint32_t n = 0; n < static_cast<std::uint32_t>(database.StarCount()); ++n) {
            const V3 v = database.StarVector(n);
            const auto found = byVector.find({v.X, v.Y, v.Z});
            // A star without a match fails the test but still adds an entry, so the later entries
            // stay aligned with their star numbers.
            EXPECT_NE(found, byVector.end()) << n;
            input.push_back(found == byVector.end() ? 0 : found->second);
        }
        return input;
    }

    static std::vector<CatalogueStar>* s_stars;
    static testing::TempDir* s_folder;
    static std::filesystem::path* s_path;
    static Builder::Summary* s_summary;
};

std::vector<CatalogueStar>* StarDatabaseBuilderTest::s_stars = nullptr;
testing::TempDir* StarDatabaseBuilderTest::s_folder = nullptr;
std::filesystem::path* StarDatabaseBuilderTest::s_path = nullptr;
Builder::Summary* StarDatabaseBuilderTest::s_summary = nullptr;

TEST_F(StarDatabaseBuilderTest, OpensWithTheHeaderItWasBuiltWith) {
    const auto database = StarDatabase::Open(*s_path);
    EXPECT_TRUE(database->VerifyChecksum());
    // TestOptions does not set the format, so this also fixes the default at 2.
    EXPECT_EQ(database->FormatVersion(), 2);
    EXPECT_EQ(database->Epoch(), 2000);
    EXPECT_EQ(database->StarCount(), s_summary->StarCount);
    EXPECT_EQ(database->PatternCount(), s_summary->PatternCount);
    EXPECT_EQ(database->SlotCount(), s_summary->SlotCount);
    EXPECT_EQ(database->FileBytes(), s_summary->FileBytes);
    ASSERT_EQ(database->Bands().size(), 3u);
    for (size_t b = 0; b < 3; ++b) {
        const StarDatabase::Band& band = database->Bands()[b];
        // The summary returned by Build and the bands read back from the file must agree exactly,
        // so no field may lose precision on the way to disk.
        EXPECT_EQ(band, s_summary->Bands[b]);
        EXPECT_EQ(band.FovDeg, TestOptions().FovDegs[b]);
        EXPECT_DOUBLE_EQ(band.MaxEdgeRad, band.FovDeg * Degree);
        EXPECT_GT(s_summary->PatternsPerBand[b], 1000) << b;
    }
    // The hash table is at most half full.
    EXPECT_GE(database->SlotCount(), 2 * static_cast<std::int64_t>(database->PatternCount()));
    // The finished database must not leave a file with this suffix beside it.
    EXPECT_FALSE(std::filesystem::exists(s_path->string() + ".part"));
}

// Every band lists the brightest stars of each of its selection cells, grouped by its index cells; band 0 lists the
// most, and the star table holds exactly the stars that some band lists.
TEST_F(StarDatabaseBuilderTest, BandsListTheBrightestStarsOfEveryCell) {
    const auto database = StarDatabase::Open(*s_path);
    const std::vector<size_t> input = InputOf(*database);
    std::set<std::uint32_t> listed;
    for (size_t b = 0; b < database->Bands().size(); ++b) {
        const StarDatabase::Band& band = database->Bands()[b];
        const Builder::BandPlan plan = Builder::PlanBand(band.FovDeg);
        EXPECT_EQ(band.Depth, plan.Depth);

        // Brute force: the brightest StarsPerCell of each cell one order below the pattern selection.
        std::map<std::int64_t, std::vector<std::pair<double, size_t>>> cells;
        for (size_t i = 0; i < s_stars->size(); ++i) {
            // The cell comes from the single-precision direction. With the double-precision one, a
            // star very near a cell border could fall into the neighbouring cell and the expected
            // list would differ.
            cells[HealpixCell::Of(plan.SelectionDepth + 1, Stored((*s_stars)[i]))].push_back({(*s_stars)[i].Mag, i});
        }
        std::set<size_t> expected;
        for (auto& [cell, members] : cells) {
            // Pairs sort by magnitude and then by input index, so among equally bright stars the
            // one earlier in the input is taken. The builder has to break ties the same way for
            // the lists to match.
            std::sort(members.begin(), members.end());
            for (size_t k = 0; k < members.size() && k < static_cast<size_t>(plan.StarsPerCell); ++k) {
                expected.insert(members[k].second);
            }
        }

        std::set<size_t> inList;
        std::vector<std::uint32_t> everything;
        // A radius of Pi reaches the whole sphere, so this fetches every entry of the band.
        database->StarsInCone(static_cast<int>(b), V3::FromRaDec(CapRaDeg * Degree, CapDecDeg * Degree), Pi,
                              everything);
        ASSERT_EQ(everything.size(), band.NumStars);
        for (const std::uint32_t star : everything) {
            inList.insert(input[star]);
            listed.insert(star);
        }
        EXPECT_EQ(inList, expected) << "band " << b;

        // Cone searches small enough to use the cell index find exactly what a look at every entry finds.
        std::mt19937 random(static_cast<unsigned>(b));
        // The offsets reach past the 8 degree cap, so some cones cross its edge or miss it. A
        // centre 9 degrees south of the cap's centre with a radius of 0.5 degrees must find
        // nothing.
        std::uniform_real_distribution<double> offset(-9, 9);
        std::uniform_real_distribution<double> radius(0, 6);
        for (int trial = 0; trial < 40; ++trial) {
            const V3 centre =
                V3::FromRaDec((CapRaDeg + offset(random)) * Degree, (CapDecDeg + offset(random)) * Degree);
            const double r = radius(random) * Degree;
            std::vector<std::uint32_t> found;
            database->StarsInCone(static_cast<int>(b), centre, r, found);
            std::vector<std::uint32_t> brute;
            for (const std::uint32_t star : everything) {
                if (Angle(centre, database->StarVector(star)) <= r) {
                    brute.push_back(star);
                }
            }
            // The search promises no order here, so both lists are sorted before they are
            // compared.
            std::sort(found.begin(), found.end());
            std::sort(brute.begin(), brute.end());
            EXPECT_EQ(found, brute) << "band " << b << " trial " << trial;
        }
    }
    // Equality shows that the star table carries no star that every band leaves out.
    EXPECT_EQ(listed.size(), static_cast<size_t>(database->StarCount()));
    EXPECT_EQ(database->Bands()[0].NumStars, static_cast<std::uint32_t>(database->StarCount()));

    // Stored records: the direction in single precision and the magnitude in thousandths.
    for (std::uint32_t n = 0; n < static_cast<std::uint32_t>(database->StarCount()); n += 7) {
        const CatalogueStar& star = (*s_stars)[input[n]];
        EXPECT_EQ(database->Star(n).Mag, static_cast<std::int16_t>(std::lround(star.Mag * 1000))) << n;
    }
}

// Every stored pattern has the shape its four stars make, lies within its band, and is found by the hash of its
// shape's bins.
TEST_F(StarDatabaseBuilderTest, PatternsAreFoundByTheirShape) {
    const auto database = StarDatabase::Open(*s_path);
    std::vector<std::set<std::uint32_t>> lists(database->Bands().size());
    for (size_t b = 0; b < lists.size(); ++b) {
        std::vector<std::uint32_t> everything;
        // The centre is arbitrary, since a radius of Pi takes in every star of the band.
        database->StarsInCone(static_cast<int>(b), V3{1, 0, 0}, Pi, everything);
        lists[b].insert(everything.begin(), everything.end());
    }
    std::set<std::tuple<int, std::array<std::uint32_t, 4>>> seen;
    std::vector<std::uint32_t> candidates;
    for (std::uint32_t n = 0; n < static_cast<std::uint32_t>(database->PatternCount()); ++n) {
        const StarDatabase::PatternRecord record = database->Pattern(n);
        ASSERT_LT(record.BandIndex, database->Bands().size());
        const StarDatabase::Band& band = database->Bands()[record.BandIndex];
        std::array<V3, 4> vectors;
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(lists[record.BandIndex].count(record.Star(i))) << n;
            vectors[i] = database->StarVector(record.Star(i));
        }
        // The band is part of the key, so the same four stars may serve once in each band but not
        // twice in one.
        EXPECT_TRUE(seen.insert({record.BandIndex, record.Stars}).second) << "pattern " << n << " repeats";
        const Pattern::Invariant invariant = Pattern::FromVectors(vectors);
        ASSERT_TRUE(invariant.Valid) << n;
        EXPECT_LE(invariant.Scale, band.MaxEdgeRad);
        // LongestEdge is a 16-bit fraction of the band's longest allowed edge, and the tolerance
        // is one step of it. In the 4 degree band a step is 4 * 3600 / 65535, about 0.22
        // arcseconds.
        EXPECT_NEAR(record.LongestEdge / 65535.0 * band.MaxEdgeRad, invariant.Scale, band.MaxEdgeRad / 65535);
        for (int i = 0; i < 5; ++i) {
            // Each ratio is kept in steps of 1/255, so rounding may move it by half a step. A
            // ratio of 0.401 is 102.255 steps, is kept as 102 and reads back as 0.4. The 1e-12
            // allows for floating-point error when a ratio lies right between two steps.
            EXPECT_LE(std::abs(record.Fine(i) / 255.0 - invariant.Ratios[i]), 0.5 / 255 + 1e-12) << n;
        }
        // Emptied for each pattern, so that a hit can come only from this pattern's own hash.
        candidates.clear();
        database->Candidates(Pattern::HashBins(Pattern::BinsOf(invariant.Ratios)), candidates);
        // Other patterns may share the hash, so only the presence of this one is required.
        EXPECT_NE(std::find(candidates.begin(), candidates.end(), n), candidates.end()) << n;
    }
}

// A picture of the generated sky, taken at field sizes across the bands, turned and mirrored, its stars a little
// off their places and ranked by a brightness that differs from the catalogue's: some of the solver's first
// patterns (every four of the 12 brightest picture stars, then each of the 100 brightest with three of its six
// nearest) find the database pattern of the very same stars, and that pattern passes the solver's scale test.
TEST_F(StarDatabaseBuilderTest, PicturePatternsFindTheirCatalogueStars) {
    const auto database = StarDatabase::Open(*s_path);
    const std::vector<size_t> input = InputOf(*database);
    for (const double diagonalDeg : {0.9, 1.6, 2.5, 4.5, 8.0}) {
        for (const bool mirror : {false, true}) {
            // A 3:2 picture of 1500 x 1000 pixels.
            const double scale = diagonalDeg * Degree / std::hypot(1500.0, 1000.0);
            const double turn = 0.6;
            // Negating the second column of the matrix flips the sign of its determinant, which
            // mirrors the picture without changing its scale.
            const double flip = mirror ? -1 : 1;
            const Wcs::Matrix2 cd = {{{-scale * std::cos(turn), scale * std::sin(turn) * flip},
                                      {scale * std::sin(turn), scale * std::cos(turn) * flip}}};
            // The reference pixel is the middle of pixels 0 to 1499 and 0 to 999. The pointing is
            // about 1.3 degrees off the cap's centre; with a half diagonal of at most 4 degrees,
            // every picture stays inside the 8 degree cap.
            const Wcs wcs(cd, (CapRaDeg + 1.3) * Degree, (CapDecDeg - 0.7) * Degree, 749.5, 499.5);

            // Input keeps the star's index in s_stars, the ground truth that a database pattern is
            // compared with later.
            struct PictureStar {
                PixelPoint Position;
                double Mag;
                size_t Input;
            };
            std::mt19937 random(7);
            std::normal_distribution<double> noise(0, 1);
            std::vector<PictureStar> picture;
            for (size_t i = 0; i < s_stars->size(); ++i) {
                const auto pixel = wcs.SkyToPixel((*s_stars)[i].RaDeg * Degree, (*s_stars)[i].DecDeg * Degree);
                if (pixel && pixel->X >= 0 && pixel->X < 1500 && pixel->Y >= 0 && pixel->Y < 1000) {
                    // The noise of 0.3 pixels and 0.3 magnitudes shifts the shapes a little and
                    // reorders stars of similar brightness, so the picture picks partly different
                    // stars than the catalogue does.
                    const PixelPoint measured{pixel->X + 0.3 * noise(random), pixel->Y + 0.3 * noise(random)};
                    picture.push_back({measured, (*s_stars)[i].Mag + 0.3 * noise(random), i});
                }
            }
            std::stable_sort(picture.begin(), picture.end(),
                             [](const auto& a, const auto& b) { return a.Mag < b.Mag; });
            picture.resize(std::min<size_t>(picture.size(), 100));
            // The loops below read the 12 brightest stars by index and six neighbours of each
            // star, so a smaller picture would run past the end.
            ASSERT_GE(picture.size(), 12u);

            std::vector<std::array<size_t, 4>> tries;
            // With the faintest star in the outer loop, fours of brighter stars come first. Twelve
            // stars give 495 fours.
            for (size_t d = 3; d < 12; ++d) {
                for (size_t a = 0; a < d; ++a) {
                    for (size_t b = a + 1; b < d; ++b) {
                        for (size_t c = b + 1; c < d; ++c) {
                            tries.push_back({a, b, c, d});
                        }
                    }
                }
            }
            for (size_t f = 0; f < picture.size(); ++f) {
                std::vector<std::pair<double, size_t>> others;
                for (size_t g = 0; g < picture.size(); ++g) {
                    if (g != f) {
                        others.push_back({std::hypot(picture[g].Position.X - picture[f].Position.X,
                                                     picture[g].Position.Y - picture[f].Position.Y),
                                          g});
                    }
                }
                std::sort(others.begin(), others.end());
                // Three of six neighbours can be chosen in 20 ways, so 100 stars add up to 2000
                // tries.
                for (size_t i = 0; i < 6; ++i) {
                    for (size_t j = i + 1; j < 6; ++j) {
                        for (size_t k = j + 1; k < 6; ++k) {
                            tries.push_back({f, others[i].second, others[j].second, others[k].second});
                        }
                    }
                }
            }

            int found = 0;
            std::vector<std::uint32_t> candidates;
            for (const auto& indices : tries) {
                const std::array<PixelPoint, 4> points = {picture[indices[0]].Position, picture[indices[1]].Position,
                                                          picture[indices[2]].Position, picture[indices[3]].Position};
                const Pattern::Invariant shape = Pattern::FromPoints(points);
                if (!shape.Valid) {
                    continue;
                }
                std::set<size_t> stars;
                for (const size_t index : indices) {
                    stars.insert(picture[index].Input);
                }
                // Noise can push a ratio over a bin border, so every set of bins that ProbeBins
                // gives for a tolerance of 0.004 is looked up, not just the bins of the measured
                // shape.
                for (const Pattern::Bins& bins : Pattern::ProbeBins(shape.Ratios, 0.004)) {
                    candidates.clear();
                    database->Candidates(Pattern::HashBins(bins), candidates);
                    for (const std::uint32_t n : candidates) {
                        const StarDatabase::PatternRecord record = database->Pattern(n);
                        std::set<size_t> catalogue;
                        for (int i = 0; i < 4; ++i) {
                            catalogue.insert(input[record.Star(i)]);
                        }
                        // Compared as sets, because the picture and the database may list the same
                        // four stars in different orders.
                        if (catalogue != stars) {
                            continue;
                        }
                        const StarDatabase::Band& band = database->Bands()[record.BandIndex];
                        // The diagonal in degrees that the picture would have if the match were
                        // right: the pattern's longest edge on the sky, divided by its length in
                        // pixels, times the diagonal in pixels. An edge of 1 degree seen over 400
                        // pixels implies 1802.8 / 400, about 4.5 degrees.
                        const double implied = record.LongestEdge / 65535.0 * band.MaxEdgeRad / shape.Scale *
                                               std::hypot(1500.0, 1000.0) / Degree;
                        // The 2 degree band accepts diagonals from 2 / 1.34 / 1.01 = 1.48 to 2 *
                        // 2.6 * 1.01 = 5.25 degrees. A 4.5 degree picture can therefore match in
                        // the 2 and 4 degree bands, while the 1 degree band ends at 2.63.
                        bool fits = implied >= band.FovDeg / 1.34 / 1.01 && implied <= band.FovDeg * 2.6 * 1.01;
                        for (int i = 0; i < 5; ++i) {
                            // The limit equals 0.004 + 0.5 / 255: the probe tolerance plus the
                            // half step lost when the ratio was stored.
                            fits = fits && std::abs(record.Fine(i) / 255.0 - shape.Ratios[i]) <= 0.00596078431372549;
                        }
                        // Counts matches, not distinct patterns: four stars that are tried again
                        // from another centre star count again.
                        found += fits ? 1 : 0;
                    }
                }
            }
            EXPECT_GE(found, 10) << "diagonal " << diagonalDeg << (mirror ? " mirrored" : "");
        }
    }
}

TEST_F(StarDatabaseBuilderTest, SameInputGivesTheSameBytes) {
    const testing::TempDir folder;
    // The fixture's build ran outside this one-thread arena, so equal bytes show that the output
    // does not depend on how the work is shared among threads.
    tbb::task_arena oneThread(1);
    oneThread.execute([&] { Builder::Build(*s_stars, TestOptions(), folder / "again.vddb"); });
    // Compared inside EXPECT_TRUE, so that a failure does not print both files in full.
    EXPECT_TRUE(ReadBytes(folder / "again.vddb") == ReadBytes(*s_path));

    // The wide format holds the same records.
    Builder::Options wide = TestOptions();
    wide.FormatVersion = 1;
    Builder::Build(*s_stars, wide, folder / "wide.vddb");
    const auto compact = StarDatabase::Open(*s_path);
    const auto other = StarDatabase::Open(folder / "wide.vddb");
    EXPECT_EQ(other->FormatVersion(), 1);
    // The counts must match before the loops below use the compact database's numbers to index the
    // wide one.
    ASSERT_EQ(other->PatternCount(), compact->PatternCount());
    ASSERT_EQ(other->StarCount(), compact->StarCount());
    for (std::uint32_t n = 0; n < static_cast<std::uint32_t>(compact->PatternCount()); ++n) {
        ASSERT_EQ(other->Pattern(n), compact->Pattern(n));
    }
    for (std::int64_t s = 0; s < compact->SlotCount(); ++s) {
        ASSERT_EQ(other->SlotAt(s), compact->SlotAt(s));
    }
}

TEST(StarDatabaseBuilder, PlansBandsFromTheirFieldSize) {
    const Builder::BandPlan smallest = Builder::PlanBand(0.35);
    EXPECT_EQ(smallest,
              (Builder::BandPlan{
                  .FovDeg = 0.35, .MaxEdgeRad = 0.35 * Degree, .Depth = 5, .SelectionDepth = 9, .StarsPerCell = 5}));
    // Each doubling of the field takes cells of four times the area with as many stars each.
    const Builder::BandPlan large = Builder::PlanBand(5.6);
    // From 0.35 to 5.6 degrees is a factor of 16, or four doublings. Each takes one order off the
    // selection depth, hence 9 - 4 = 5.
    EXPECT_EQ(large.SelectionDepth, 5);
    EXPECT_EQ(large.StarsPerCell, 5);
    EXPECT_EQ(large.Depth, 4);
    // Order 0 is the coarsest HEALPix division, so the index depth of a very wide band must stop
    // there and not go negative.
    EXPECT_EQ(Builder::PlanBand(60).Depth, 0);
}

// One input that Build must refuse, with the exact message expected. Name becomes the test's
// suffix, so it must be unique and hold only letters, digits and underscores.
struct BadBuild {
    std::string Name;
    std::vector<CatalogueStar> Stars;
    Builder::Options Options;
    std::string Message;
};

// Starts from the default options and changes one thing, so the refusal can be pinned on that
// change. It takes a plain function pointer, so the lambdas passed in cannot capture.
Builder::Options With(void (*change)(Builder::Options&)) {
    Builder::Options options;
    change(options);
    return options;
}

class StarDatabaseBuilderRefuses : public ::testing::TestWithParam<BadBuild> {};

TEST_P(StarDatabaseBuilderRefuses, WithAMessage) {
    const testing::TempDir folder;
    EXPECT_THAT([&] { Builder::Build(GetParam().Stars, GetParam().Options, folder / "db.vddb"); },
                ThrowsMessage<std::invalid_argument>(StrEq(GetParam().Message)));
    // A refused build must leave neither a database nor a partial file.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

// A valid star, so that the cases using it can fail only because of their options.
const std::vector<CatalogueStar> OneStar = {{10, 20, 5}};

INSTANTIATE_TEST_SUITE_P(
    Cases, StarDatabaseBuilderRefuses,
    ::testing::Values(BadBuild{"NoStars", {}, {}, "The star catalogue holds no stars"},
                      BadBuild{"DecBeyondThePole",
                               {{10, 20, 5}, {10, 90.5, 5}},
                               {},
                               "Catalogue star 1 is not a star: CatalogueStar { RaDeg = 10, DecDeg = 90.5, Mag = 5 }"},
                      BadBuild{"NaNMagnitude",
                               {{10, 20, std::nan("")}},
                               {},
                               "Catalogue star 0 is not a star: CatalogueStar { RaDeg = 10, DecDeg = 20, Mag = nan }"},
                      BadBuild{"FormatThree", OneStar, With([](Builder::Options& o) { o.FormatVersion = 3; }),
                               "Star database format 3 is not 1 or 2"},
                      BadBuild{"NoBands", OneStar, With([](Builder::Options& o) { o.FovDegs.clear(); }),
                               "A star database holds 1 to 8 bands, not 0"},
                      BadBuild{"NineBands", OneStar,
                               With([](Builder::Options& o) { o.FovDegs = {1, 2, 3, 4, 5, 6, 7, 8, 9}; }),
                               "A star database holds 1 to 8 bands, not 9"},
                      BadBuild{"FallingFields", OneStar, With([](Builder::Options& o) {
                                   o.FovDegs = {2, 1};
                               }),
                               "Band field sizes must rise from 1 arcsecond to at most 180 degrees, not 2, 1"},
                      BadBuild{"TwoNeighbours", OneStar, With([](Builder::Options& o) { o.Neighbours = 2; }),
                               "A pattern star takes 3 to 12 neighbours, not 2"}),
    [](const auto& info) { return info.param.Name; });

TEST(StarDatabaseBuilder, WriteFailureLeavesNoFileBehind) {
    const testing::TempDir folder;
    // The input is valid but the parent folder does not exist, so the error comes from writing.
    // The empty folder afterwards also shows that Build does not create the missing parent.
    EXPECT_THROW(Builder::Build(GeneratedStars(200, 3, 1), {}, folder / "missing" / "db.vddb"),
                 std::filesystem::filesystem_error);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

// The real star list kept with the tests builds into a sound database whose band 0 answers for the stars around
// M 94 and the stars that show in the mono-rice frame.
TEST(StarDatabaseBuilder, BuildsTheRealSkyDatabase) {
    // Declared before the database, so it is destroyed after it and the file is closed before its
    // folder goes.
    const testing::TempDir folder;
    const auto database = StarDatabase::Open(testing::BuildRealSkyDatabase(folder.Path()));
    EXPECT_TRUE(database->VerifyChecksum());
    const std::vector<CatalogueStar> stars = StarListCsv::Read(testing::RealSkyStarList());
    // Every star of the list must have made it into the database. That is what allows the counts
    // below to be taken over the whole list.
    EXPECT_EQ(database->StarCount(), static_cast<std::int32_t>(stars.size()));
    EXPECT_GT(database->PatternCount(), 10000);
    for (const auto& [raDeg, decDeg] : {std::pair{192.7775, 41.1168}, std::pair{39.70, 39.89}}) {
        const V3 centre = V3::FromRaDec(raDeg * Degree, decDeg * Degree);
        std::vector<std::uint32_t> found;
        database->StarsInCone(0, centre, 2 * Degree, found);
        size_t expected = 0;
        for (const CatalogueStar& star : stars) {
            // Measured from the stored single-precision direction, the one the search sees, so a
            // star at the very edge of the cone counts the same on both sides.
            expected += Angle(centre, Stored(star)) <= 2 * Degree ? 1 : 0;
        }
        EXPECT_EQ(found.size(), expected);
        // Keeps the comparison from passing on two empty or nearly empty fields.
        EXPECT_GT(expected, 30u);
    }
}

} // namespace
} // namespace halvorn
