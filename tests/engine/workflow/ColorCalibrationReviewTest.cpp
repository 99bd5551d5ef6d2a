/*
 * Checks how star colours are turned into red and blue gains, and which of two ways is taken to
 * get there. Prepare is given the picture, an optional solver and the catalogue; Render fits the
 * gains and changes the description to name the way used. Where the catalogue cannot serve, the
 * fit falls back to the stellar locus, and with too few stars the picture stays as it is. The
 * solver is a fake and the catalogue comes from a temporary folder, which the tests fill before
 * they prepare a review.
 */
#include "workflow/reviews/ColorCalibrationReview.h"

#include "common/OperationErrors.h"
#include "process/GaiaConeQuery.h"
#include "process/SpccColourModel.h"
#include "support/StarColourField.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace halvorn {
namespace {

namespace Field = testing::StarColourField;

std::shared_ptr<WorkPicture> Picture(int stars) {
    return WorkPicture::Of("M 51", Field::Planes(stars), Field::Width, Field::Height, false);
}

// Stars is the number in the picture, while CatalogueStars and Reddened shape the cached
// catalogue. A RedGain of 0 marks a row where no gains are fitted, so its pattern needs no group.
struct CalibrationRow {
    const char* Name;
    int Stars;
    bool Database;
    int CatalogueStars;
    int Reddened;
    ColorCalibrationMode Mode;
    // The description's pattern, its red gain the first group.
    const char* Description;
    double RedGain;
    // GoogleTest finds this function through the argument's type and prints the row's name in its
    // messages instead of the raw bytes.
    friend void PrintTo(const CalibrationRow& row, std::ostream* out) { *out << row.Name; }
};

const char* const CatalogueFit =
    R"(SPCC \(Gaia DR3 Spectrophotometric\): 30 Gaia DR3 stars \(scatter \d+\.\d%\) · Red ×(\d\.\d{3}), Blue ×\d\.\d{3})";
const char* const LocusFit = R"(Stellar Locus: 30 stars · Red ×(\d\.\d{3}), Blue ×\d\.\d{3})";

class ColorCalibrationReviews : public ::testing::TestWithParam<CalibrationRow> {
protected:
    // The folder has to be declared before the catalogue: members are built in the order of their
    // declaration, and the catalogue's initializer reads the folder's path. Hosts is empty, so
    // there is no server to ask and the stars have to come from the folder.
    testing::TempDir m_data;
    GaiaConeQuery m_catalogue{{.Hosts = {}, .DataFolder = m_data.Path()}};
    testing::FakePictureSolver m_solver;
};

TEST_P(ColorCalibrationReviews, FitTheGainsTheirWayAndSaySo) {
    const CalibrationRow& row = GetParam();
    Field::CacheCatalogue(m_data.Path(), row.CatalogueStars, row.Reddened);
    m_solver.Solution = Field::Plate();
    const auto review = ColorCalibrationReview::Prepare({{"in", Picture(row.Stars)}},
                                                        row.Database ? &m_solver : nullptr, m_catalogue, {});
    EXPECT_TRUE(review->Live());
    EXPECT_EQ(review->Description(), "The whole picture at reduced size (240 × 180).");
    const ReviewPictures pictures =
        review->Render(StepOptions::Of(SpccOptions{.Mode = row.Mode}), {}, {});
    std::smatch match;
    // The match keeps iterators into this string, so the description needs a variable that lives
    // as long as the match. It is read again because the render has replaced the text checked
    // above.
    const std::string description = review->Description();
    ASSERT_TRUE(std::regex_match(description, match, std::regex(row.Description))) << description;
    if (row.RedGain > 0) {
        // The tolerance is 3 % of the gain: for 1 / 1.2 = 0.833 it is 0.025 either way.
        EXPECT_NEAR(std::stod(match[1]), row.RedGain, 0.03 * row.RedGain);
        EXPECT_NE(*pictures.After, *pictures.Before);
    } else {
        // Without gains After is the very object that Before is, so the pointers are compared here
        // and not the pictures as in the branch above.
        EXPECT_EQ(pictures.After, pictures.Before);
    }
}

// The catalogue way aims at the ratio of red to green expected for the catalogue's star colour,
// the locus way at 1. Both are divided by the same 1.2, so the rows can tell which way was taken.
const double CatalogueRed = SpccCalibration::ExpectedRatios(Field::CatalogueColour, {}).Rg / 1.2;

// Three rows ask for Spcc and do not get it. Without a solver, or with 14 catalogue stars of which
// 4 are reddened, the locus takes over; with 19 stars in the picture, where 30 are enough, neither
// way is taken.
INSTANTIATE_TEST_SUITE_P(
    Rows, ColorCalibrationReviews,
    ::testing::Values(
        CalibrationRow{"Catalogue", 30, true, 30, 0, ColorCalibrationMode::Spcc, CatalogueFit, CatalogueRed},
        CalibrationRow{"LocusChosen", 30, true, 30, 0, ColorCalibrationMode::StellarLocus, LocusFit, 1 / 1.2},
        CalibrationRow{"NoStarDatabase", 30, false, 30, 0, ColorCalibrationMode::Spcc, LocusFit, 1 / 1.2},
        CalibrationRow{"TooFewMatches", 30, true, 14, 4, ColorCalibrationMode::Spcc, LocusFit, 1 / 1.2},
        CalibrationRow{"TooFewStars", 19, true, 30, 0, ColorCalibrationMode::Spcc,
                       "Too few unsaturated stars in the picture to calibrate star colors\\.", 0}),
    [](const auto& info) { return info.param.Name; });

TEST_F(ColorCalibrationReviews, TheFieldIsSolvedOnceAndItsCatalogueFetchedOnce) {
    Field::CacheCatalogue(m_data.Path(), 30);
    m_solver.Solution = Field::Plate();
    const auto review = ColorCalibrationReview::Prepare({{"in", Picture(30)}}, &m_solver, m_catalogue, {});
    review->Render({}, {}, {});
    review->Render({}, {}, {});
    EXPECT_EQ(m_solver.Solves, 1);
    EXPECT_EQ(review->StarCount(), 30u);
    EXPECT_EQ(review->CatalogueStarCount(), 30u);
    // A solver that is not loaded is not asked, so the count of solves stays at 1. Without a plate
    // there is no place in the sky to look up, and the catalogue gives no stars.
    m_solver.Loaded = false;
    const auto unsolved = ColorCalibrationReview::Prepare({{"in", Picture(30)}}, &m_solver, m_catalogue, {});
    EXPECT_EQ(m_solver.Solves, 1);
    EXPECT_FALSE(unsolved->Plate());
    EXPECT_EQ(unsolved->CatalogueStarCount(), 0u);
}

TEST_F(ColorCalibrationReviews, NeedsAColourPicture) {
    const PictureMap mono{
        {"in", WorkPicture::Of("L", Field::Planes(30, 1), Field::Width, Field::Height, false)}};
    EXPECT_THAT([&] { ColorCalibrationReview::Prepare(mono, nullptr, m_catalogue, {}); },
                ::testing::ThrowsMessage<InvalidOperation>(
                    ::testing::StrEq("The colour calibration needs a colour picture.")));
    // The picture has its colours, and a missing solver is allowed, so the stop requested
    // beforehand is the one cause of Cancelled.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(ColorCalibrationReview::Prepare({{"in", Picture(30)}}, nullptr, m_catalogue, stop.get_token()),
                 Cancelled);
}

struct SkyRow {
    const char* Name;
    std::vector<float> Plane;
    double Sky;
    friend void PrintTo(const SkyRow& row, std::ostream* out) { *out << row.Name; }
};

class ColorCalibrationSky : public ::testing::TestWithParam<SkyRow> {};

TEST_P(ColorCalibrationSky, IsAQuarterUpThePositiveSamples) {
    // The sky is one of the samples and not a value between two. Of {0, 4, NaN, 1, 3, -2, 2} the
    // positive ones in order are 1, 2, 3, 4, and index 4 / 4 = 1 holds 2. Zeros, negative values
    // and NaN are passed over, and if nothing is left the sky is 0.
    EXPECT_EQ(ColorCalibrationReview::SimpleSky(GetParam().Plane), GetParam().Sky);
}

// Whole numbers up to 100,000 are exact in a float, so the sky can be compared without a
// tolerance. Half of them are sampled, and a quarter of 50,000 is index 12,500, which holds 2 ×
// 12,500 + 1.
std::vector<float> Ramp(std::size_t count) {
    std::vector<float> plane(count);
    for (std::size_t i = 0; i < count; ++i) {
        plane[i] = static_cast<float>(i + 1);
    }
    return plane;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ColorCalibrationSky,
    ::testing::Values(SkyRow{"Empty", {}, 0}, SkyRow{"NothingPositive", {0, -1, NAN, INFINITY * -1}, 0},
                      SkyRow{"PassesOverNoData", {0, 4, NAN, 1, 3, -2, 2}, 2},
                      // Every second of 100,000 values is sampled: 1, 3, 5, ... and a quarter up is 25,001.
                      SkyRow{"SamplesLargePlanes", Ramp(100'000), 25'001}),
    [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace halvorn
