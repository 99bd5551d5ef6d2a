/*
 * Checks that fits-info and fits-stats answer for other containers as they do for plain FITS. Each
 * test makes its input in its own temporary folder, with fpack, a Python script or raw bytes, then
 * runs hvtool on it and compares the JSON or the error text. The two outside tools must succeed
 * first, so their exit codes are asserted before hvtool is started.
 */
#include "support/FitsFixture.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <numeric>

namespace halvorn {
namespace {

using namespace halvorn::testing;

// A failed run is recorded here without ending the test; parsing its empty output then throws.
nlohmann::json RunHvtool(const std::vector<std::string>& arguments) {
    const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    return nlohmann::json::parse(result.Output);
}

// fits-info and fits-stats read every frame format through the one reader: a RICE_1 file answers exactly as the
// plain file it was packed from.
TEST(FormatsCommand, DescribeAndMeasureARiceFrameLikeItsPlainFile) {
    TempDir folder;
    std::vector<double> stored(31 * 17);
    // The 527 stored values run from -200 to 326. BZERO lifts them by 32768, so the smallest is
    // 32568.
    std::iota(stored.begin(), stored.end(), -200.0);
    const auto plain = folder / "frame.fits";
    const auto packed = folder / "frame.fits.fz";
    WriteBytes(plain, FitsFile(16, {31, 17}, stored, {ValueCard("BZERO", "32768"), ValueCard("OBJECT", "'M 94'")}));
    // Tiles of 8 x 5 do not divide 31 x 17 evenly: the last column of tiles is 7 pixels wide and
    // the last row 2 high, so partial tiles are unpacked too.
    const auto fpack = RunProcess("fpack", {"-r", "-t", "8,5", "-O", packed.string(), plain.string()});
    ASSERT_EQ(fpack.ExitCode, 0) << fpack.Errors;

    const auto info = RunHvtool({"fits-info", packed.string()});
    EXPECT_EQ(info["Width"], 31);
    EXPECT_EQ(info["Height"], 17);
    EXPECT_EQ(info["Planes"], 1);
    // A packed picture is stored in a binary table whose own BITPIX is 8; the 16 here is that of
    // the picture.
    EXPECT_EQ(info["Header"]["BITPIX"], "16");
    EXPECT_EQ(info["Header"]["ZCMPTYPE"], "RICE_1");
    EXPECT_EQ(info["Header"]["OBJECT"], "M 94");
    const auto stats = RunHvtool({"fits-stats", packed.string()});
    // Compares the whole JSON, so the output must hold nothing that differs between the two files,
    // such as a path.
    EXPECT_EQ(stats, RunHvtool({"fits-stats", plain.string()}));
    EXPECT_EQ(stats["Data"]["Min"], 32768 - 200);
}

TEST(FormatsCommand, DescribeAndMeasureAColourTiff) {
    TempDir folder;
    const auto path = folder / "colour.tif";
    // The array has 4 rows of 5 columns, hence Width 5 and Height 4. Two channels are constant and
    // the third counts from 0 to 19, so a mix-up of channels would show in the minima and maxima.
    const auto written = RunPython(R"PY(
import sys
import numpy as np
import tifffile
rgb = np.zeros((4, 5, 3), dtype=np.uint16)
rgb[..., 0] = 1000
rgb[..., 1] = 2000
rgb[..., 2] = np.arange(20, dtype=np.uint16).reshape(4, 5)
tifffile.imwrite(sys.argv[1], rgb, photometric='rgb', compression='zlib', predictor=2, metadata=None,
                 description='EXPTIME = 30 / seconds')
)PY",
                                   {path.string()});
    ASSERT_EQ(written.ExitCode, 0) << written.Errors;

    const auto info = RunHvtool({"fits-info", path.string()});
    EXPECT_EQ(info["Width"], 5);
    EXPECT_EQ(info["Height"], 4);
    EXPECT_EQ(info["Planes"], 3);
    EXPECT_EQ(info["Header"]["NAXIS3"], "3");
    EXPECT_EQ(info["Header"]["ROWORDER"], "BOTTOM-UP");
    // The value comes from the TIFF description, read like a FITS card with the text after the
    // slash left off.
    EXPECT_EQ(info["Header"]["EXPTIME"], "30");
    const auto stats = RunHvtool({"fits-stats", path.string()});
    ASSERT_EQ(stats["Planes"].size(), 3u);
    EXPECT_EQ(stats["Planes"][0]["Min"], 1000);
    EXPECT_EQ(stats["Planes"][1]["Max"], 2000);
    EXPECT_EQ(stats["Planes"][2]["Min"], 0);
    EXPECT_EQ(stats["Planes"][2]["Max"], 19);
}

TEST(FormatsCommand, ReportsADamagedTiff) {
    TempDir folder;
    const auto path = folder / "frame.tiff";
    // The length must be given because the bytes contain zeros, at which a plain C string would
    // end. The header puts the first directory at offset 8, exactly where the file stops.
    WriteBytes(path, std::string("II*\0\x08\0\0\0", 8));
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"fits-info", path.string()});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Errors, "The TIFF file ends too early.\n");
}

} // namespace
} // namespace halvorn
