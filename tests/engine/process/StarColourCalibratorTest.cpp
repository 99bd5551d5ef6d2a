/*
 * Runs the whole star colour calibration on a synthetic field, with the catalogue read from a
 * cache in a temporary folder and a fake plate solver. In Spcc mode the calibrator needs a plate
 * that fits the picture, solving for one if necessary, then queries the catalogue and fits gains
 * to the matched stars. When one of these steps fails it turns to the stellar locus and records
 * why. The tests vary plate, solver and cache to reach these outcomes, and check the gains, the
 * reason, the number of solves and the status messages.
 */
#include "process/StarColourCalibrator.h"

#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "process/GaiaCone.h"
#include "process/GaiaConeQuery.h"
#include "process/PictureSolver.h"
#include "process/SpccColourModel.h"
#include "support/StarColourField.h"
#include "support/TempDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>

namespace {

using namespace halvorn;
using halvorn::testing::TempDir;

using halvorn::testing::FakePictureSolver;
using halvorn::testing::StarColourField::CatalogueColour;
using halvorn::testing::StarColourField::Height;
using halvorn::testing::StarColourField::Plate;

namespace ColourField = halvorn::testing::StarColourField;

// A planeCount of 1 makes a mono picture, which can't be colour calibrated.
EditLayer Field(int count, int planeCount = 3) {
    return EditLayer(ColourField::Planes(count, planeCount), ColourField::Width, ColourField::Height, 64, false);
}

class StarColourCalibratorTest : public ::testing::Test {
protected:
    // The field's catalogue in this user's cache, as an earlier query would have left it.
    // The last `reddened` stars are too red for the model and never matched.
    void CacheCatalogue(int count, int reddened = 0) {
        ColourField::CacheCatalogue(m_data.Path(), count, reddened);
    }

    // Builds a new calibrator per call, but m_status keeps growing over the calls of a test. A
    // test that checks the number of messages should therefore call this once.
    std::optional<StarColorCalibrationResult> Calibrate(const EditLayer& picture, std::optional<PlateSolution> plate,
                                                        SpccOptions options, const PictureSolver* solver) {
        const StarColourCalibrator calibrator(solver, m_catalogue, NumberCulture::Invariant());
        return calibrator.Calibrate(picture, nullptr, 64, plate, options,
                                    [this](std::string_view text) { m_status.emplace_back(text); }, {});
    }

    // Must stay declared before m_catalogue, whose initializer uses its path. Members are
    // destroyed in reverse order, so the folder also outlives the query.
    TempDir m_data;
    // With no hosts to ask, the cached files are the one source of catalogue stars, and the tests
    // need no network.
    GaiaConeQuery m_catalogue{{.Hosts = {}, .DataFolder = m_data.Path()}};
    FakePictureSolver m_solver;
    std::vector<std::string> m_status;
};

TEST_F(StarColourCalibratorTest, CatalogueGainsFromTheCachedField) {
    CacheCatalogue(30);
    const auto result = Calibrate(Field(30), Plate(), {}, &m_solver);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->UsedMode, ColorCalibrationMode::Spcc);
    EXPECT_FALSE(result->FallbackReason);
    const SpccCalibration::ColourRatios expected = SpccCalibration::ExpectedRatios(CatalogueColour, {});
    // The gain is the model's ratio for the catalogue colour divided by the measured red/green
    // ratio of 1.2, with 3% allowed for measuring on a noisy picture.
    EXPECT_NEAR(result->RedGain, expected.Rg / 1.2, 0.03 * expected.Rg / 1.2);
    EXPECT_NEAR(result->BlueGain, expected.Bg / 0.8, 0.03 * expected.Bg / 0.8);
    EXPECT_EQ(result->StarCount, 30);
    // The given plate fits the picture, so the solver must not be asked.
    EXPECT_EQ(m_solver.Solves, 0);
    ASSERT_EQ(m_status.size(), 3u);
    EXPECT_EQ(m_status[1], "Querying Gaia DR3 spectrophotometric catalog (150.00°, +20.00°)…");
    EXPECT_TRUE(result->FormatReport(SpccOptions{}).starts_with("Method: SPCC (Gaia DR3 Spectrophotometric)\nStars: 30 Gaia DR3 stars matched"));
}

TEST_F(StarColourCalibratorTest, FallsBackToTheStellarLocusWithItsReason) {
    CacheCatalogue(14, 4); // 10 matches, fewer than 12
    struct Case {
        std::optional<PlateSolution> Plate;
        bool Loaded;
        std::optional<PlateSolution> Solved;
        std::optional<std::string> Reason;
    };
    PlateSolution cropped = Plate();
    // The doubled height gives the plate other proportions than the picture, which is what makes
    // the calibrator reject it.
    cropped.SensorHeight = Height * 2; // solved before a crop: not this picture's
    const EditLayer field = Field(30);
    // The rows go one step further each time: no solver ready, a solver without a solution, a
    // plate that doesn't fit and can't be replaced, and a good plate with too few matches.
    for (const Case& c : {
             Case{std::nullopt, false, std::nullopt, "star database not loaded; used Planckian stellar locus"},
             Case{std::nullopt, true, std::nullopt, "frame could not be plate-solved; used Planckian stellar locus"},
             Case{cropped, true, std::nullopt, "frame could not be plate-solved; used Planckian stellar locus"},
             Case{Plate(), true, std::nullopt, "too few Gaia DR3 stars matched in the field; used Planckian stellar locus"},
         }) {
        m_solver.Loaded = c.Loaded;
        m_solver.Solution = c.Solved;
        const auto result = Calibrate(field, c.Plate, {}, &m_solver);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->UsedMode, ColorCalibrationMode::StellarLocus);
        EXPECT_EQ(result->FallbackReason, c.Reason);
        // The count is of the stars measured in the picture, not of the ten matched before the
        // fallback.
        EXPECT_EQ(result->StarCount, 30);
        EXPECT_NEAR(result->RedGain, 1 / 1.2, 0.03);
    }
    // This has to follow the loop, because its last row still needs the cached catalogue. With
    // neither cache nor hosts the query fails; a null solver does no harm since the plate already
    // fits.
    std::filesystem::remove_all(m_data.Path() / "Halvorn");
    const auto offline = Calibrate(field, Plate(), {}, nullptr);
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->FallbackReason, "Gaia DR3 catalog unreachable; used Planckian stellar locus");
}

TEST_F(StarColourCalibratorTest, PlateOfOtherProportionsIsSolvedAgainAndTheNewPlateUsed) {
    CacheCatalogue(30);
    PlateSolution cropped = Plate();
    cropped.SensorHeight = Height * 2;
    m_solver.Solution = Plate();
    const auto result = Calibrate(Field(30), cropped, {}, &m_solver);
    ASSERT_TRUE(result);
    EXPECT_EQ(m_solver.Solves, 1);
    EXPECT_EQ(result->UsedMode, ColorCalibrationMode::Spcc);
    // The new plate is handed back in the result, so the caller can keep it in place of the one
    // that no longer fits.
    ASSERT_TRUE(result->SolvedPlate);
    EXPECT_EQ(result->SolvedPlate->SensorHeight, Height);
    // One message more than with a fitting plate: the solving step reports itself before the
    // catalogue query.
    ASSERT_EQ(m_status.size(), 4u);
    EXPECT_EQ(m_status[1], "Plate-solving the star field for Gaia DR3 matching…");
}

TEST_F(StarColourCalibratorTest, StopEndsTheCalibrationWithoutAResult) {
    CacheCatalogue(30);
    std::stop_source source;
    // The stop is requested before the call, so both modes must notice it themselves and throw
    // Cancelled instead of returning an empty result. The status function passed here is empty.
    source.request_stop();
    const StarColourCalibrator calibrator(&m_solver, m_catalogue, NumberCulture::Invariant());
    for (const ColorCalibrationMode mode : {ColorCalibrationMode::Spcc, ColorCalibrationMode::StellarLocus}) {
        EXPECT_THROW(calibrator.Calibrate(Field(30), nullptr, 64, Plate(), SpccOptions{.Mode = mode}, {},
                                          source.get_token()),
                     Cancelled)
            << MemberName(mode);
    }
}

TEST_F(StarColourCalibratorTest, StellarLocusAsksNothingAndPoorPicturesGiveNone) {
    // A solution is on offer, so the zero solves below show that this mode doesn't ask for it, not
    // that none was available.
    m_solver.Solution = Plate();
    const auto locus = Calibrate(Field(20), std::nullopt, {.Mode = ColorCalibrationMode::StellarLocus}, &m_solver);
    ASSERT_TRUE(locus);
    EXPECT_EQ(m_solver.Solves, 0);
    // The locus was chosen here, not fallen back to, so there is no reason to report.
    EXPECT_FALSE(locus->FallbackReason);
    EXPECT_TRUE(locus->FormatReport(std::nullopt).starts_with("Method: Stellar Locus (No Catalog)\nStars: 20 unsaturated field stars measured"));
    // Twenty measured stars are the least that give a result; nineteen give none.
    EXPECT_FALSE(Calibrate(Field(19), std::nullopt, {.Mode = ColorCalibrationMode::StellarLocus}, &m_solver));
    EXPECT_FALSE(Calibrate(Field(30, 1), std::nullopt, {}, &m_solver));
}

} // namespace
