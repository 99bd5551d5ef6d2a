/*
 * Tests the fit-transform and warp commands on inputs with a known answer: point pairs that differ
 * by a pure shift, and a picture that is a sloping plane. A transform is a complex factor (Ar, Ai)
 * followed by an offset (Br, Bi), and it carries input points to output points. Both tests also
 * cover an input that permits no usable transform.
 */
#include "support/Process.h"
#include "support/SyntheticFits.h"
#include "support/TempDir.h"

#include "pictures/FitsReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using Json = nlohmann::json;

TEST(GeometryCommands, FitTransformPrintsTheFitOrNull) {
    TempDir folder;
    const auto pairs = folder / "pairs.json";
    // Each pair is a source point and its target. All four move by (10, -5), for example (30, 70)
    // to (40, 65), so the fit must give factor 1 and that offset almost exactly.
    std::ofstream(pairs) << "[[[0,0],[10,-5]], [[100,0],[110,-5]], [[0,50],[10,45]], [[30,70],[40,65]]]";
    const ProcessResult fit = RunProcess(HVTOOL_PATH, {"fit-transform", pairs.string()});
    ASSERT_EQ(fit.ExitCode, 0) << fit.Errors;
    const Json json = Json::parse(fit.Output);
    EXPECT_NEAR(json["Transform"]["Ar"].get<double>(), 1, 1e-12);
    EXPECT_NEAR(json["Transform"]["Br"].get<double>(), 10, 1e-9);
    EXPECT_NEAR(json["Transform"]["Bi"].get<double>(), -5, 1e-9);
    EXPECT_NEAR(json["Scale"].get<double>(), 1, 1e-12);

    const auto single = folder / "single.json";
    // One pair is too little for a fit. That is a valid answer and not an error: the exit code is
    // 0 and Transform is null, so callers must test for null.
    std::ofstream(single) << "[[[1,2],[3,4]]]";
    const ProcessResult none = RunProcess(HVTOOL_PATH, {"fit-transform", single.string(), "--affine", "3"});
    ASSERT_EQ(none.ExitCode, 0) << none.Errors;
    EXPECT_TRUE(Json::parse(none.Output)["Transform"].is_null());

    const auto broken = folder / "broken.json";
    // Valid JSON of the wrong shape, by contrast, is refused with exit code 1.
    std::ofstream(broken) << "{\"a\": 1}";
    const ProcessResult refused = RunProcess(HVTOOL_PATH, {"fit-transform", broken.string()});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Errors.find("is not a JSON list of point pairs"), std::string::npos);
}

TEST(GeometryCommands, WarpShiftsThePictureAndRefusesASingularTransform) {
    TempDir folder;
    constexpr int width = 40, height = 30;
    FitsImage image;
    image.Width = width;
    image.Height = height;
    image.Header = MakeCaseInsensitiveHeader();
    image.Data = FloatBuffer(width * height);
    for (int i = 0; i < width * height; ++i) {
        // The value rises by 1 per column and by 2 per row, so a shift in the wrong direction or
        // with swapped axes gives a different number.
        image.Data[i] = static_cast<float>(100 + i % width + 2 * (i / width));
    }
    const auto input = folder / "in.fits";
    WriteSyntheticFits(input, image, FitsSamples::Float);

    const auto output = folder / "out.fits";
    const ProcessResult warp =
        RunProcess(HVTOOL_PATH, {"warp", input.string(), output.string(), "--transform", "1", "0", "-2", "-1"});
    ASSERT_EQ(warp.ExitCode, 0) << warp.Errors;
    const FitsImage warped = FitsReader::Read(output);
    ASSERT_EQ(warped.Width, width);
    // Output (10, 10) is input (12, 11).
    EXPECT_NEAR(warped.Data[10 * width + 10], image.Data[11 * width + 12], 1e-3);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.fits.part"));

    // A factor of 0 sends every point to (3, 4) and has no inverse, so no output pixel can be
    // traced back to the input. No file may appear.
    const ProcessResult singular = RunProcess(
        HVTOOL_PATH, {"warp", input.string(), (folder / "bad.fits").string(), "--transform", "0", "0", "3", "4"});
    EXPECT_EQ(singular.ExitCode, 1);
    EXPECT_NE(singular.Errors.find("cannot be drawn"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "bad.fits"));
}

} // namespace
} // namespace halvorn
