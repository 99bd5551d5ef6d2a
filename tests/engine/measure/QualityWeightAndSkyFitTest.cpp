#include "measure/QualityWeightAndSkyFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace halvorn {
namespace {

using Weighting = QualityWeightAndSkyFit;

struct WeightCase {
    const char* Name;
    double ReferenceNoise, FrameNoise, FrameScale, ReferenceFwhm, FrameFwhm;
    bool UseWeights;
    double DataUnit;
    double Expected;
};

class QualityWeight : public ::testing::TestWithParam<WeightCase> {};

TEST_P(QualityWeight, CombinesNoiseAndSharpness) {
    const WeightCase& c = GetParam();
    EXPECT_NEAR(Weighting::ComputeQualityWeight(c.ReferenceNoise, c.FrameNoise, c.FrameScale, c.ReferenceFwhm,
                                                c.FrameFwhm, c.UseWeights, c.DataUnit),
                c.Expected, c.Expected * 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, QualityWeight,
                         ::testing::Values(WeightCase{"Off", 2, 1, 1, 3, 3, false, 1, 1},
                                           WeightCase{"Equal", 2, 1, 1, 3, 3, true, 1, 4},
                                           WeightCase{"NoStarSize", 2, 1, 1, 3, 0, true, 1, 4},
                                           WeightCase{"NoiseFloor", 2, 0.0001, 1, 3, 3, true, 1, 4e6},
                                           WeightCase{"BlurredFloor", 1, 1, 1, 3, 30, true, 1, 0.15},
                                           WeightCase{"SharperCeiling", 1, 1, 1, 3, 0.3, true, 1, 4},
                                           // 0-1 data keeps its noise weighting: the floor is 0.001 of one count.
                                           WeightCase{"UnitData", 2e-4, 1e-4, 1, 3, 3, true, 1.0 / 65535, 4},
                                           WeightCase{"UnitDataAtItsFloor", 2e-4, 1e-12, 1, 0, 0, true, 1.0 / 65535,
                                                      std::pow(2e-4 / (0.001 / 65535), 2)}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Both stackers leave a frame out by this one rule: brighter or dimmer than the limit either way, or no number.
TEST(QualityWeightAndSkyFit, TheDimmingLimitHoldsBothWaysAndRefusesNoNumber) {
    struct Case {
        double Scale;
        bool Within;
    };
    for (const Case& c : {Case{1, true}, Case{5, true}, Case{0.2, true}, Case{5.01, false}, Case{0.199, false},
                          Case{std::nan(""), false}, Case{INFINITY, false}, Case{0, false}}) {
        EXPECT_EQ(Weighting::WithinDimmingLimit(c.Scale, 5), c.Within) << c.Scale;
    }
}

TEST(QualityWeightAndSkyFit, MedianAndSolver) {
    std::vector<float> none;
    EXPECT_EQ(Weighting::MedianInPlace(none, 7), 7);
    std::vector<float> odd{3, 1, 2};
    EXPECT_EQ(Weighting::MedianInPlace(odd, 0), 2);
    std::vector<float> even{4, 1, 3, 2};
    EXPECT_EQ(Weighting::MedianInPlace(even, 0), 2.5f);

    std::array<double, 36> singular{};
    for (int k = 0; k < 6; ++k) {
        singular[k] = singular[6 + k] = k + 1; // two equal rows
        for (int row = 2; row < 6; ++row) {
            singular[row * 6 + k] = row == k ? 1 : 0;
        }
    }
    std::array<double, 6> rhs{1, 1, 1, 1, 1, 1};
    std::array<double, 6> solution{9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(Weighting::Solve6x6(singular, rhs, solution));
    EXPECT_EQ(solution, (std::array<double, 6>{9, 9, 9, 9, 9, 9}));

    std::array<double, 36> system{};
    for (int k = 0; k < 6; ++k) {
        system[k * 6 + (5 - k)] = k + 1; // a permutation needs pivoting
    }
    const std::array<double, 6> given{6, 10, 12, 12, 10, 6};
    std::array<double, 6> b = given;
    ASSERT_TRUE(Weighting::Solve6x6(system, b, solution));
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(solution[5 - k], given[k] / (k + 1), 1e-12);
    }
}

// Tile medians of a 10 x 8 grid of 128-pixel tiles over 1280 x 1000 pixels: the frame's sky is the reference's
// plus a quadratic in the normalised coordinates.
struct Grid {
    static constexpr int Rows = 8, Cols = 10, Tile = 128, Width = 1280, Height = 1000;
    std::vector<float> Frame = std::vector<float>(Rows * Cols);
    std::vector<float> Reference = std::vector<float>(Rows * Cols);

    explicit Grid(const std::array<double, 6>& c) {
        for (int r = 0; r < Rows; ++r) {
            for (int col = 0; col < Cols; ++col) {
                const double x = std::min(col * Tile + Tile / 2, Width - 1) * (2.0 / (Width - 1)) - 1;
                const double y = std::min(r * Tile + Tile / 2, Height - 1) * (2.0 / (Height - 1)) - 1;
                const double reference = 500 + 3 * col + r;
                Reference[r * Cols + col] = static_cast<float>(reference);
                Frame[r * Cols + col] = static_cast<float>(reference + c[0] + c[1] * x + c[2] * y + c[3] * x * x +
                                                           c[4] * x * y + c[5] * y * y);
            }
        }
    }

    SkyPolynomial2D Fit() const {
        return Weighting::FitDifferentialSkyPolynomial(Frame, Reference, Rows, Cols, Tile, Width, Height);
    }
};

TEST(QualityWeightAndSkyFit, SkyFitRecoversAQuadraticDespiteNaNAndAnOutlier) {
    const std::array<double, 6> truth{12, -8, 5, 3, -2, 1.5};
    Grid grid(truth);
    grid.Frame[3] = std::nanf("");
    grid.Reference[17] = std::nanf("");
    grid.Frame[44] += 400; // a galaxy core in this frame only
    const SkyPolynomial2D fit = grid.Fit();
    EXPECT_TRUE(fit.IsNonZero());
    EXPECT_NEAR(fit.C0, truth[0], 1e-3);
    EXPECT_NEAR(fit.Cx, truth[1], 1e-3);
    EXPECT_NEAR(fit.Cy, truth[2], 1e-3);
    EXPECT_NEAR(fit.Cxx, truth[3], 1e-3);
    EXPECT_NEAR(fit.Cxy, truth[4], 1e-3);
    EXPECT_NEAR(fit.Cyy, truth[5], 1e-3);
    EXPECT_EQ(fit.Width, Grid::Width);
    EXPECT_FLOAT_EQ(fit.ScaleY, 2.0f / 999);
    // Subtracting it brings a tile centre of the frame onto the reference.
    EXPECT_NEAR(grid.Frame[25] - fit.At(5 * 128 + 64, 2 * 128 + 64), grid.Reference[25], 1e-2);
}

TEST(QualityWeightAndSkyFit, SkyFitNeedsSixteenTiles) {
    Grid grid({7, 0, 0, 0, 0, 0});
    for (std::size_t k = 15; k < grid.Frame.size(); ++k) {
        grid.Frame[k] = std::nanf("");
    }
    EXPECT_FALSE(grid.Fit().IsNonZero());
    grid.Frame[15] = grid.Reference[15] + 7;
    // Sixteen tiles in two rows: the fit is made and gives the offset where the tiles are (with only two rows the
    // terms in y cannot be told apart from the constant).
    const SkyPolynomial2D sixteen = grid.Fit();
    EXPECT_TRUE(sixteen.IsNonZero());
    EXPECT_NEAR(sixteen.At(3 * 128 + 64, 64), 7, 1e-2);
    EXPECT_NEAR(sixteen.At(2 * 128 + 64, 128 + 64), 7, 1e-2);

    // One pixel wide: the scale is 0 on that axis, and the ridge keeps the fit solvable.
    const std::vector<float> frame(16, 3), reference(16, 1);
    const SkyPolynomial2D thin = Weighting::FitDifferentialSkyPolynomial(frame, reference, 16, 1, 128, 1, 2048);
    EXPECT_EQ(thin.ScaleX, 0);
    EXPECT_TRUE(thin.IsNonZero());

    EXPECT_THROW(Weighting::FitDifferentialSkyPolynomial(frame, reference, 4, 5, 128, 640, 512), std::invalid_argument);
}

} // namespace
} // namespace halvorn
