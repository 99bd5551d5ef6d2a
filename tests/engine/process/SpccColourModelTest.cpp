/*
 * Tests the colour model of the catalogue calibration and the gain fits built on it.
 * ExpectedRatios turns a star's BP-RP colour into the red/green and blue/green ratios a sensor and
 * filter set should record. FitCatalogGains matches measured stars to catalogue stars through the
 * plate and finds the gains that bring the measured ratios to the expected ones, while
 * FitStellarLocusGains works from the measured stars alone. The fixture makes its samples with
 * ExpectedRatios itself, so its tests check matching and fitting, and the fixed numbers in the
 * first test check the model.
 */
#include "process/SpccColourModel.h"

#include "common/NumberCulture.h"
#include "process/SpccGainFits.h"
#include "sky/PlateSolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace halvorn;
using namespace halvorn::SpccCalibration;

// One arcsecond in radians, about 4.85e-6. The plate's CD terms are in radians per pixel, so this
// value gives a scale of 1 arcsecond per pixel.
constexpr double ArcsecRadians = std::numbers::pi / (180.0 * 3600.0);

TEST(SpccColourModelTest, ExpectedRatiosMatchAnIndependentWorking) {
    // Worked out once by a separate script straight from the model's formulas.
    struct Case {
        double BpRp;
        SpccSensorProfile Sensor;
        SpccFilterProfile Filters;
        double Rg, Bg;
    };
    // In the first four rows the colour goes from blue to red: Rg rises from 0.72 to 1.46 while Bg
    // falls from 1.53 to 0.64. Swapped channels or an inverted ratio would therefore show at once.
    for (const Case& c : {
             Case{-0.2, SpccSensorProfile::SonyImx571Bsi, SpccFilterProfile::BroadbandLrgb, 0.722837091032, 1.53249606095},
             Case{0.45, SpccSensorProfile::SonyImx571Bsi, SpccFilterProfile::BroadbandLrgb, 0.887146622875, 1.18199437976},
             Case{1.15, SpccSensorProfile::SonyImx571Bsi, SpccFilterProfile::BroadbandLrgb, 1.11379154874, 0.871336521154},
             Case{2.0, SpccSensorProfile::SonyImx571Bsi, SpccFilterProfile::BroadbandLrgb, 1.45662375086, 0.63728500127},
             Case{0.3, SpccSensorProfile::SonyImx294Bsi, SpccFilterProfile::SonyBayerOsc, 0.886032628712, 1.18926524091},
             Case{1.6, SpccSensorProfile::IdealPhotonCounter, SpccFilterProfile::SonyBayerOsc, 1.20004488286, 0.776452393331},
             Case{3.0, SpccSensorProfile::SonyImx571Bsi, SpccFilterProfile::SonyBayerOsc, 1.57740674121, 0.544448907089},
         }) {
        // Options not named here keep their defaults, so the expected numbers hold for Spcc mode
        // with the G2vSun white reference.
        const ColourRatios ratios = ExpectedRatios(c.BpRp, SpccOptions{.Sensor = c.Sensor, .Filters = c.Filters});
        EXPECT_NEAR(ratios.Rg, c.Rg, 1e-9) << c.BpRp;
        EXPECT_NEAR(ratios.Bg, c.Bg, 1e-9) << c.BpRp;
    }
    EXPECT_NEAR(BpRpToColorTemperature(0.818), 5787.826945903594, 1e-9);
    // Colours of -1 and 5 are far outside those of the cases above and must still give finite
    // temperatures, the bluer one hotter.
    EXPECT_NEAR(BpRpToColorTemperature(-1), 15450.051730083916, 1e-9);
    EXPECT_NEAR(BpRpToColorTemperature(5), 2704.2253521126763, 1e-9);
}

TEST(SpccColourModelTest, WhiteReferenceIsNeutralAndPccIgnoresTheSensor) {
    // The loops cast plain integers to the enums, so they rely on enumerators that count up from
    // 0. A new enumerator isn't visited until its bound here is raised.
    for (int reference = 0; reference < 4; ++reference) {
        for (int sensor = 0; sensor < 6; ++sensor) {
            for (int filters = 0; filters < 4; ++filters) {
                const SpccOptions options{.Sensor = static_cast<SpccSensorProfile>(sensor),
                                          .Filters = static_cast<SpccFilterProfile>(filters),
                                          .WhiteReference = static_cast<SpccWhiteReference>(reference)};
                // Ratios are relative to the white reference, so a star of exactly that colour
                // must come out as 1 and 1 whatever the sensor and filters.
                const ColourRatios white = ExpectedRatios(WhiteReferenceBpRp(options.WhiteReference), options);
                EXPECT_NEAR(white.Rg, 1.0, 1e-12);
                EXPECT_NEAR(white.Bg, 1.0, 1e-12);
                SpccOptions pcc = options;
                pcc.Mode = ColorCalibrationMode::Pcc;
                SpccOptions otherSensor = pcc;
                otherSensor.Sensor = SpccSensorProfile::KodakKaf8300Ccd;
                // Exact equality is intended: in Pcc mode the sensor must not enter the
                // calculation at all, not even as a rounding difference.
                EXPECT_EQ(ExpectedRatios(1.4, pcc), ExpectedRatios(1.4, otherSensor));
            }
        }
    }
    // The counterpart in the default Spcc mode, where two sensors must differ. Without it the
    // equality above would also hold for a model that ignores the sensor everywhere.
    EXPECT_NE(ExpectedRatios(1.4, {.Sensor = SpccSensorProfile::SonyImx571Bsi}),
              ExpectedRatios(1.4, {.Sensor = SpccSensorProfile::KodakKaf8300Ccd}));
}

TEST(SpccColourModelTest, HeaderGuessesSensorAndFilters) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> Cards;
        bool IsColour;
        SpccSensorProfile Sensor;
        SpccFilterProfile Filters;
    };
    // Either a Bayer card or the colour flag is enough for SonyBayerOsc. The camera name or the
    // pixel size gives the sensor; sizes may have blanks around them or a decimal comma, and the
    // name with both 600 and 2400 expects SonyImx294Bsi.
    for (const Case& c : {
             Case{{{"INSTRUME", "ZWO ASI2600MC Pro"}, {"BAYERPAT", "RGGB"}}, false, SpccSensorProfile::SonyImx571Bsi,
                  SpccFilterProfile::SonyBayerOsc},
             Case{{{"INSTRUME", "ZWO ASI294MM"}, {"XPIXSZ", "4.63"}}, false, SpccSensorProfile::SonyImx294Bsi,
                  SpccFilterProfile::BroadbandLrgb},
             Case{{{"XPIXSZ", " 2.4 "}}, false, SpccSensorProfile::SonyImx183Bsi, SpccFilterProfile::BroadbandLrgb},
             Case{{{"INSTRUME", "QHY600M 2400"}}, false, SpccSensorProfile::SonyImx294Bsi,
                  SpccFilterProfile::BroadbandLrgb},
             Case{{{"instrume", "asi585mc"}, {"COLORTYP", "RGGB"}}, false, SpccSensorProfile::SonyImx585Starvis2,
                  SpccFilterProfile::SonyBayerOsc},
             Case{{{"XPIXSZ", "5.4"}}, true, SpccSensorProfile::KodakKaf8300Ccd, SpccFilterProfile::SonyBayerOsc},
             Case{{{"INSTRUME", "Seestar S50"}}, true, SpccSensorProfile::SonyImx183Bsi,
                  SpccFilterProfile::SonyBayerOsc},
             Case{{{"INSTRUME", "Seestar S30"}}, true, SpccSensorProfile::SonyImx585Starvis2,
                  SpccFilterProfile::SonyBayerOsc},
             Case{{{"XPIXSZ", "3,76"}}, false, SpccSensorProfile::SonyImx571Bsi, SpccFilterProfile::BroadbandLrgb},
         }) {
        // Keys must compare without regard to case, or the row with the lower-case "instrume" card
        // would not be found.
        FitsHeader header = MakeCaseInsensitiveHeader();
        header.insert(c.Cards.begin(), c.Cards.end());
        const SpccOptions options = SpccOptions::AutoDetect(&header, c.IsColour);
        EXPECT_EQ(options.Sensor, c.Sensor) << c.Cards[0].second;
        EXPECT_EQ(options.Filters, c.Filters) << c.Cards[0].second;
        EXPECT_EQ(options.Mode, ColorCalibrationMode::Spcc);
    }
    // A null header is allowed; the colour flag then decides the filters and the other options
    // keep their defaults.
    EXPECT_EQ(SpccOptions::AutoDetect(nullptr, true).Filters, SpccFilterProfile::SonyBayerOsc);
    EXPECT_EQ(SpccOptions::AutoDetect(nullptr, false),
              (SpccOptions{.Filters = SpccFilterProfile::BroadbandLrgb}));
    EXPECT_EQ(SpccOptions{}.ToString(), "SpccOptions { Mode = Spcc, Sensor = SonyImx571Bsi, Filters = BroadbandLrgb, "
                                        "WhiteReference = G2vSun, NeutralizeBackground = True }");
    EXPECT_EQ(ModeName(ColorCalibrationMode::StellarLocus), "Stellar Locus (No Catalog)");
    // A value without an enumerator is written as its number instead of failing.
    EXPECT_EQ(SensorName(static_cast<SpccSensorProfile>(9)), "9");
}

// A 1000 x 800 picture at 1"/px: the match radius is 3.8 px and a rival must be at least 11.4 px away.
class CatalogFitTest : public ::testing::Test {
protected:
    // The plate must be filled in before the first Place, which converts pixels to sky positions
    // through it. The negative CdXX makes right ascension grow towards the left. The ten stars
    // stand at x = 100 to 820, 80 px apart, so none is a rival to its neighbour, and their colours
    // run from 0.5 to 1.4.
    CatalogFitTest() {
        m_plate.RaDeg = 180;
        m_plate.DecDeg = 10;
        m_plate.PixelScaleArcsec = 1;
        m_plate.SensorWidth = Width;
        m_plate.SensorHeight = Height;
        m_plate.CdXX = -ArcsecRadians;
        m_plate.CdYY = ArcsecRadians;
        for (int i = 0; i < 10; ++i) {
            Place(100.0 + 80 * i, 400, 0.5 + 0.1 * i);
        }
    }

    // A measured star whose colours need gains 1.2 and 0.8, and its catalogue star one pixel off.
    void Place(double x, double y, double bpRp) {
        // Dividing by the gain plants the answer: an expected Rg of 0.9 is stored as 0.75, and a
        // fit must find 1.2 to bring it back to 0.9.
        const ColourRatios expected = ExpectedRatios(bpRp, m_options);
        m_samples.push_back({x, y, expected.Rg / 1.2, expected.Bg / 0.8, 1000});
        AddCatalogue(x + 1, y, bpRp);
    }
    void AddCatalogue(double x, double y, double bpRp) {
        // The position goes through the same WCS as in the fit, so the pixel offsets chosen by a
        // test are the distances the matcher sees. The WCS works in radians and the catalogue in
        // degrees.
        const SkyPoint sky = m_plate.ToWcs().PixelToSky(x, y);
        m_catalogue.push_back({sky.Ra * 180 / std::numbers::pi, sky.Dec * 180 / std::numbers::pi, 12, bpRp, {}, {}});
    }
    // Reads the members as they are now, so a test can change samples or plate and fit again.
    CatalogGainFit Fit() const {
        return FitCatalogGains(m_samples, m_plate, m_catalogue, Width, Height, m_options);
    }

    static constexpr int Width = 1000;
    static constexpr int Height = 800;
    SpccOptions m_options;
    PlateSolution m_plate;
    std::vector<StarColorSample> m_samples;
    std::vector<GaiaCatalogStar> m_catalogue;
};

TEST_F(CatalogFitTest, GainsBringStarsOntoTheirCatalogueColours) {
    const CatalogGainFit fit = Fit();
    // A failed fit leaves Matches empty, so the test must stop here before it is dereferenced.
    ASSERT_TRUE(fit.Ok);
    EXPECT_EQ(fit.Matches->size(), 10u);
    EXPECT_NEAR(fit.RedGain, 1.2, 1e-9);
    EXPECT_NEAR(fit.BlueGain, 0.8, 1e-9);
    EXPECT_NEAR(fit.ScatterPercent, 0, 1e-6);
}

TEST_F(CatalogFitTest, CrowdedEdgeAndOddColouredStarsAreNotMatched) {
    AddCatalogue(100 + 8, 400, 0.7);    // a rival within 9 px of the first star, however close its own star is
    Place(5, 300, 0.8);                 // too near the left edge
    Place(500, 100, 2.5);               // redder than the model holds
    Place(600, 600, 0.9);               // a fine one
    const CatalogGainFit fit = Fit();
    ASSERT_TRUE(fit.Ok);
    // Ten fixture stars less the crowded first one, plus the fine one at x = 600. The ends of the
    // list also show that matches keep the order of the samples: 180 is the second fixture star.
    ASSERT_EQ(fit.Matches->size(), 10u);
    EXPECT_EQ(fit.Matches->front().X, 180);
    EXPECT_EQ(fit.Matches->back().X, 600);
}

TEST_F(CatalogFitTest, TooFewMatchesOrNoWcsFail) {
    // The catalogue star stands at x = 101, so moving the sample from 100 to 105 leaves a distance
    // of 4 px.
    m_samples[0].X += 5; // beyond the 3.8 px radius
    m_samples[1].Y -= 5;
    // A ratio of 0 can't be scaled by a gain, so this star drops out too and seven of the ten
    // remain, too few for a fit.
    m_samples[2].Rg = 0;
    CatalogGainFit fit = Fit();
    EXPECT_FALSE(fit.Ok);
    EXPECT_FALSE(fit.Matches);
    EXPECT_EQ(fit.RedGain, 0);
    // Taking back the first shift gives eight matches, which is enough.
    m_samples[0].X -= 5;
    EXPECT_TRUE(Fit().Ok);
    // With all CD terms at 0 the plate has no usable WCS, and the fit must report failure whatever
    // the stars are.
    m_plate.CdXX = m_plate.CdYY = 0;
    EXPECT_FALSE(Fit().Ok);
}

TEST(SpccGainFitsTest, StellarLocusNeedsSixStars) {
    std::vector<StarColorSample> samples(5, StarColorSample{.Rg = 1.25, .Bg = 0.8, .GreenFlux = 100});
    // The sixth star has no red signal and doesn't count, so five usable stars give the neutral
    // gains 1 and 1. Once it is repaired, the gains are the reciprocals of the shared ratios: 1 /
    // 1.25 = 0.8 and 1 / 0.8 = 1.25.
    samples.push_back({.Rg = 0, .Bg = 0.8});
    EXPECT_EQ(FitStellarLocusGains(samples, {}), (ColourGains{1, 1}));
    samples.back().Rg = 1.25;
    const ColourGains gains = FitStellarLocusGains(samples, {});
    EXPECT_NEAR(gains.RedGain, 0.8, 1e-12);
    EXPECT_NEAR(gains.BlueGain, 1.25, 1e-12);
}

TEST(SpccGainFitsTest, RobustEstimatorsFollowTheirDefinitions) {
    const std::vector<double> sorted{1, 2, 3, 4, 100};
    // A fifth of five values is one, cut from both ends: the mean of 2, 3 and 4 is 3. For seven
    // values 1.4 is rounded down to one, and the mean of 2 to 6 is 4.
    EXPECT_EQ(TrimmedMean(sorted, 0.2), 3);
    EXPECT_EQ(TrimmedMean(std::vector<double>{1, 2, 3, 4, 5, 6, 100}, 0.2), 4);
    // Two values are too few to trim; the upper one is expected, not their mean of 3.
    EXPECT_EQ(TrimmedMean(std::vector<double>{1, 5}, 0.2), 5);
    EXPECT_EQ(TrimmedMean({}, 0.2), 0);
    double scatter = 0;
    const std::vector<double> values{1.0, 1.01, 0.99, 1.0, 5.0};
    const std::vector<double> weights(values.size(), 1.0);
    EXPECT_NEAR(RobustWeightedRatio(values, weights, scatter), 1.0, 1e-3);
    // The distances from the median 1.0 are 0, 0, 0.01, 0.01 and 4, whose median is 0.01. The
    // factor 1.4826 turns that into a standard deviation for normal noise, so the outlier 5.0 has
    // no effect on it.
    EXPECT_NEAR(scatter, 1.4826 * 0.01, 1e-12);
}

} // namespace
