/*
 * Writes small synthetic FITS pictures with known skies and stars, runs hvtool fit on them and
 * checks the stretch figures in its JSON. WritePicture and WriteStars supply the picture, its
 * edited twin and the stars layer; one test fits all three together and the other fits a picture
 * with a look file.
 */
#include "pictures/FitsWriter.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

constexpr int Width = 300;
constexpr int Height = 200;

// Red sky 0.010 above green and blue 0.005 below, noise, stars; `lower` is taken off every sample.
std::string WritePicture(const TempDir& folder, const std::string& name, float lower) {
    // The seed is fixed and the draws come in the same order, so two pictures written with
    // different lower values have the same noise and stars and differ only by that offset, up to
    // rounding.
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0, 0.002f);
    const float skies[3] = {0.06f, 0.05f, 0.045f};
    std::vector<std::vector<float>> planes(3, std::vector<float>(Width * Height));
    for (int i = 0; i < Width * Height; ++i) {
        // Stars repeat every 53 columns and 47 rows, centred at column 26 and row 23 of each cell,
        // which puts 24 of them in the picture. Column 79 gives 79 % 53 - 26 = 0, a centre.
        const double star = std::exp(-(std::pow(i % Width % 53 - 26, 2) + std::pow(i / Width % 47 - 23, 2)) / 4.0);
        for (int p = 0; p < 3; ++p) {
            planes[p][i] = skies[p] + noise(random) + static_cast<float>(star) - lower;
        }
    }
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    const std::string path = (folder.Path() / name).string();
    FitsWriter::WritePlanes(path, spans, Width, Height);
    return path;
}

std::string WriteStars(const TempDir& folder) {
    std::vector<std::vector<float>> planes(3, std::vector<float>(Width * Height, 0.002f));
    for (int i = 0; i < Width * Height; ++i) {
        const double star = std::exp(-(std::pow(i % Width % 31 - 15, 2) + std::pow(i / Width % 29 - 14, 2)) / 3.0);
        for (auto& plane : planes) {
            // The faint tails are cut off, so pixels away from the stars stay at exactly 0.002f
            // and the pedestal can be checked to 1e-6.
            plane[i] += star > 1e-4 ? static_cast<float>(star) : 0.0f;
        }
    }
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    const std::string path = (folder.Path() / "stars.fits").string();
    FitsWriter::WritePlanes(path, spans, Width, Height);
    return path;
}

TEST(FitCommand, PrintsTheFitsCorrectionsAndTheKeptStretchAfterAnEdit) {
    const TempDir folder;
    const std::string picture = WritePicture(folder, "picture.fits", 0);
    const std::string edited = WritePicture(folder, "edited.fits", 0.003f);
    const ProcessResult result =
        RunProcess(HVTOOL_PATH, {"fit", picture, "--stars", WriteStars(folder), "--after", edited});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto json = nlohmann::json::parse(result.Output);
    EXPECT_NEAR(json["Sky"]["Red"].get<double>(), 0.010, 5e-4);
    EXPECT_NEAR(json["Sky"]["Blue"].get<double>(), -0.005, 5e-4);
    EXPECT_EQ(json["Sky"]["BaselineCase"], "NewReference");
    for (const auto& pedestal : json["Stars"]["Pedestals"]) {
        EXPECT_NEAR(pedestal.get<double>(), 0.002, 1e-6);
    }
    EXPECT_GE(json["Stars"]["Beta"].get<double>(), 1);
    EXPECT_EQ(json["After"]["BaselineCase"], "LayerBaseline");
    // The edited picture is 0.003 lower everywhere, yet the stretch must be kept, so these fields
    // are compared for exact equality.
    for (const char* field : {"Maximum", "Black", "White", "Midtone", "Median", "Noise", "Beta", "Toe"}) {
        EXPECT_EQ(json["After"][field], json["Sky"][field]) << field;
    }
}

TEST(FitCommand, ReadsALookFile) {
    const TempDir folder;
    const std::string look = (folder.Path() / "look.json").string();
    { std::ofstream(look) << R"({"IsPreStretched": true, "BlackClip": -2.8, "Brightness": 0.12})"; }
    const ProcessResult result =
        RunProcess(HVTOOL_PATH, {"fit", WritePicture(folder, "picture.fits", 0), "--look", look});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto json = nlohmann::json::parse(result.Output);
    EXPECT_DOUBLE_EQ(json["Sky"]["Black"].get<double>(), 0.07);
    EXPECT_DOUBLE_EQ(json["Sky"]["Midtone"].get<double>(), 0.88);
}

} // namespace
} // namespace halvorn
