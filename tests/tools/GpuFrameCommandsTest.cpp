/*
 * Runs the gpu-header, gpu-frame and gpu-warp commands on one synthetic star field that all the
 * tests share. The field is made before the first test and only read afterwards; the tests write
 * their results beside it under names of their own. The main run uses the processor back end,
 * which needs no graphics card, and an OpenCL run is compared with it where a driver exists.
 */
#include "support/Process.h"
#include "support/TempDir.h"

#include "pictures/FitsReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <string>

namespace halvorn {
namespace {

using namespace halvorn::testing;

// A generated 16-bit field of stars, made once for the program.
class GpuFrameCommands : public ::testing::Test {
protected:
    // Static, because it runs once before any fixture object exists. The folder therefore has to
    // live in a static member as well.
    static void SetUpTestSuite() {
        s_folder = std::make_unique<TempDir>();
        const auto made = RunProcess(HVTOOL_PATH, {"synth", "field", "--out", s_folder->Path().string(), "--seed", "3"});
        ASSERT_EQ(made.ExitCode, 0) << made.Errors;
    }
    // Releases the folder when the suite ends instead of leaving it to the destruction of statics
    // at program exit.
    static void TearDownTestSuite() { s_folder.reset(); }

    static std::string Field() { return (*s_folder / "field.fits").string(); }

    static nlohmann::json Run(const std::vector<std::string>& arguments) {
        const auto result = RunProcess(HVTOOL_PATH, arguments);
        EXPECT_EQ(result.ExitCode, 0) << result.Errors;
        return nlohmann::json::parse(result.Output);
    }

    static inline std::unique_ptr<TempDir> s_folder;
};

TEST_F(GpuFrameCommands, HeaderScanGivesTheFramesLayoutAndSizes) {
    // The answer is a list with one entry per file, even for a single file.
    const auto files = Run({"gpu-header", Field()});
    ASSERT_EQ(files.size(), 1U);
    const auto& header = files[0];
    // FITS headers are padded to blocks of 2880 bytes. This one fits in a single block, so the
    // pixels start right after it.
    EXPECT_EQ(header["DataOffset"], 2880);
    EXPECT_EQ(header["BitPix"], 16);
    EXPECT_EQ(header["TotalPixels"], header["Width"].get<int>() * header["Height"].get<int>());
    EXPECT_TRUE(header["Bayer"].is_null());
    EXPECT_EQ(header["Header"]["BITPIX"], "16");

    const auto missing = RunProcess(HVTOOL_PATH, {"gpu-header", (*s_folder / "none.fits").string()});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_FALSE(missing.Errors.empty());
}

TEST_F(GpuFrameCommands, FrameOnTheProcessorFindsTheStarsAndWritesTheCalibratedPlane) {
    const auto out = (*s_folder / "calibrated.fits").string();
    const auto frame = Run({"gpu-frame", Field(), "--backend", "processor", "--out", out});
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // rest of the device's description open.
    EXPECT_EQ(frame["Accelerator"].get<std::string>().rfind("GPU accelerator: CPU", 0), 0U);
    EXPECT_GT(frame["StarCount"].get<int>(), 20);
    EXPECT_GT(frame["EffectiveFwhm"].get<double>(), 1);
    EXPECT_EQ(frame["PlaneSky"].size(), 1U);
    EXPECT_EQ(frame["Stars"][0].size(), 11U);
    const auto written = FitsReader::Read(out);
    EXPECT_EQ(written.Width, frame["Width"].get<int>());

    // PoCL standing in for a card gives the same stars.
    ::setenv("HALVORN_GPU_ALLOW_CPU_OPENCL", "1", 1);
    // The child process inherits the variable set just above. It is removed straight after the
    // run, before any check can leave the test, so that later commands do not see it.
    const auto result = RunProcess(HVTOOL_PATH, {"gpu-frame", Field(), "--backend", "opencl"});
    ::unsetenv("HALVORN_GPU_ALLOW_CPU_OPENCL");
    // Only the message about a missing device leads to a skip. Any other failure falls through to
    // the assertion below. The processor checks above have already run by then.
    if (result.ExitCode != 0 && result.Errors.starts_with("No OpenCL device can be used")) {
        GTEST_SKIP() << "no OpenCL driver to compare with: " << result.Errors;
    }
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto onOpenCl = nlohmann::json::parse(result.Output);
    // Exact equality without a tolerance: both back ends must give the same stars in the same
    // order with the same numbers.
    EXPECT_EQ(onOpenCl["Stars"], frame["Stars"]);
    EXPECT_EQ(onOpenCl["Sky"], frame["Sky"]);
}

TEST_F(GpuFrameCommands, WarpByAShiftMovesThePixels) {
    const auto out = (*s_folder / "warped.fits").string();
    // The numbers are factor (1, 0) and offset (3, 2), mapping frame to reference.
    const auto warp = Run({"gpu-warp", Field(), out, "--transform", "1", "0", "3", "2", "--backend", "processor"});
    EXPECT_EQ(warp["Planes"], 1);
    const auto input = FitsReader::Read(Field());
    const auto output = FitsReader::Read(out);
    ASSERT_EQ(output.Width, input.Width);
    // Reference pixel (x, y) comes from frame pixel (x - 3, y - 2).
    const int x = 100;
    const int y = 120;
    // Pixel (100, 120) of the output is compared with (97, 118) of the input. Both lie well inside
    // the picture, so the border plays no part.
    EXPECT_NEAR(output.Data[static_cast<std::size_t>(y * output.Width + x)],
                input.Data[static_cast<std::size_t>((y - 2) * input.Width + x - 3)], 1e-2);

    // A zero factor cannot be inverted. Reusing the output path does no harm, as the first result
    // is already in memory.
    const auto bad = RunProcess(HVTOOL_PATH, {"gpu-warp", Field(), out, "--transform", "0", "0", "1", "1"});
    EXPECT_EQ(bad.ExitCode, 1);
}

} // namespace
} // namespace halvorn
