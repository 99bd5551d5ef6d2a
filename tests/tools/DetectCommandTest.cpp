/*
 * Draws synthetic star frames with known truth, saves them as FITS, runs hvtool detect on them and
 * compares the printed JSON with what was drawn. Field sets up a repeatable frame, RunDetect turns
 * a path into parsed output, and ExpectStarsFound matches the listed stars to the true ones by
 * position. The cases cover a plain frame, a Bayer frame, a frame scaled to one and failing calls.
 */
#include "support/Process.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"
#include "support/TempDir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

// A frame of well separated stars on a sloping sky, 16-bit like a camera's.
SyntheticFrameSettings Field(int width, int height, std::uint64_t seed) {
    SyntheticFrameSettings settings{.Width = width,
                                    .Height = height,
                                    .Seed = seed,
                                    .SkyLevel = 800,
                                    .SkyGradientX = 0.05,
                                    .ReadNoise = 8,
                                    .ShotNoise = true,
                                    .ClipLevel = 65535,
                                    .RoundToIntegers = true};
    // The separation of 20 pixels is far above the one-pixel radius used for matching, so a listed
    // star cannot count for two true ones, and the margin keeps stars off the edges.
    settings.Stars = RandomStarField({.Count = 25,
                                      .Width = width,
                                      .Height = height,
                                      .Margin = 12,
                                      .MinSeparation = 20,
                                      .MinFlux = 20000,
                                      .MaxFlux = 200000,
                                      .Fwhm = 4,
                                      .Seed = seed});
    return settings;
}

nlohmann::json RunDetect(const std::filesystem::path& path) {
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"detect", path.string()});
    // A fatal assertion cannot be used in a function that returns a value, so a failed run goes on
    // to parse, which throws if the output is not JSON.
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    return nlohmann::json::parse(result.Output);
}

// Every true star has one listed star within a pixel.
void ExpectStarsFound(const nlohmann::json& stars, const std::vector<SyntheticStar>& truth) {
    for (const SyntheticStar& star : truth) {
        int near = 0;
        for (const auto& listed : stars) {
            near += std::hypot(listed["X"].get<double>() - star.X, listed["Y"].get<double>() - star.Y) < 1.0;
        }
        // Exactly one, so a star listed twice fails as well as a missed one.
        EXPECT_EQ(near, 1) << star.ToString();
    }
}

TEST(DetectCommand, ListsTheStarsAndTheSkyGridOfAFrame) {
    TempDir folder;
    SyntheticFrameSettings settings = Field(600, 300, 4);
    settings.Stars[0].Flux = 5e6; // clipped at the sensor's range
    const SyntheticFrame frame = MakeSyntheticFrame(settings);
    const auto path = folder / "light.fits";
    WriteSyntheticFits(path, frame.Image, FitsSamples::UnsignedShort);

    const auto output = RunDetect(path);
    EXPECT_EQ(output["Width"], 600);
    EXPECT_EQ(output["Height"], 300);
    EXPECT_DOUBLE_EQ(output["SaturationLevel"].get<double>(), 0.9 * 65535);
    const auto& background = output["Background"];
    EXPECT_EQ(background["TileSize"], 256);
    // Partial tiles count: 300 / 256 rounds up to 2 rows and 600 / 256 to 3 columns.
    EXPECT_EQ(background["Rows"], 2);
    EXPECT_EQ(background["Cols"], 3);
    EXPECT_NEAR(background["MedianOfMedians"].get<double>(), 800, 5);
    // Variances add: the read noise gives 8 * 8 = 64 and the shot noise of a sky of 800 gives 800,
    // so the noise is about 29.4.
    EXPECT_NEAR(background["MedianNoise"].get<double>(), std::sqrt(64 + 800), 5);
    EXPECT_EQ(output["StarCount"], output["Stars"].size());
    ExpectStarsFound(output["Stars"], frame.Stars);
    for (const auto& star : output["Stars"]) {
        // Star 0 is found by position, so the test does not rely on the list keeping the order of
        // the truth.
        const bool clipped =
            std::hypot(star["X"].get<double>() - frame.Stars[0].X, star["Y"].get<double>() - frame.Stars[0].Y) < 1.0;
        EXPECT_EQ(star["Saturated"], clipped);
        EXPECT_GT(star["Flux"].get<double>(), 0);
        EXPECT_GE(star["SigmaMajor"].get<double>(), star["SigmaMinor"].get<double>());
        // Measurements that detection leaves to later stages are printed as null.
        EXPECT_TRUE(star["WEllip"].is_null());
        EXPECT_TRUE(star["ApFlux"].is_null());
    }
}

TEST(DetectCommand, MeasuresABayerFrameOnItsBinnedPlane) {
    TempDir folder;
    SyntheticFrameSettings settings = Field(800, 600, 8);
    settings.Bayer = SyntheticBayer{.Pattern = "GRBG", .GainRed = 0.7, .GainBlue = 0.9};
    for (SyntheticStar& star : settings.Stars) {
        // Binning halves the scale, so a width of 7 pixels becomes 3.5 on the measured plane.
        star.Fwhm = 7;
    }
    const SyntheticFrame frame = MakeSyntheticFrame(settings);
    const auto path = folder / "bayer.fit";
    WriteSyntheticFits(path, frame.Image, FitsSamples::UnsignedShort);

    const auto output = RunDetect(path);
    EXPECT_EQ(output["Width"], 400);
    EXPECT_EQ(output["Height"], 300);
    // The size printed is that of the binned plane, but the positions are matched to the truth of
    // the 800 x 600 frame without scaling.
    ExpectStarsFound(output["Stars"], frame.Stars);
}

TEST(DetectCommand, AFrameScaledToOneHasNoSaturationLevel) {
    TempDir folder;
    const SyntheticFrame frame = MakeSyntheticFrame({.Width = 100, .Height = 80, .SkyLevel = 0.1, .ReadNoise = 0.001});
    const auto path = folder / "scaled.fits";
    WriteSyntheticFits(path, frame.Image, FitsSamples::Float);
    const auto output = RunDetect(path);
    EXPECT_TRUE(output["SaturationLevel"].is_null());
    EXPECT_EQ(output["Stars"].size(), 0u);
}

TEST(DetectCommand, WrongArgumentsAndMissingFilesFail) {
    const ProcessResult noFile = RunProcess(HVTOOL_PATH, {"detect"});
    EXPECT_EQ(noFile.ExitCode, 1);
    EXPECT_EQ(noFile.Errors, "usage: hvtool detect FILE\n");
    TempDir folder;
    const ProcessResult missing = RunProcess(HVTOOL_PATH, {"detect", (folder / "absent.fits").string()});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(missing.Errors.find("absent.fits"), std::string::npos) << missing.Errors;
    EXPECT_TRUE(missing.Output.empty());
}

} // namespace
} // namespace halvorn
