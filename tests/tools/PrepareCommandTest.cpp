/*
 * Runs hvtool's prepare command as a separate process on a generated frame and checks its exit
 * code, its JSON report and the picture it leaves on disk. Frame builds the input in memory, with
 * hot pixels at known places, and WriteSyntheticFits turns it into the file the command reads. The
 * result is read back with FitsReader, so report and picture are checked apart from each other.
 */
#include "pictures/FitsReader.h"
#include "support/Process.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using Json = nlohmann::json;

// A 64 x 48 frame of flat sky with three hot pixels; with a Bayer pattern when one is given (or a mosaic picture
// whose pattern was taken away).
FitsImage Frame(bool mosaic, bool pattern) {
    SyntheticFrame frame = MakeSyntheticFrame({.Width = 64,
                                               .Height = 48,
                                               .Seed = 3,
                                               .ReadNoise = 2,
                                               .RoundToIntegers = true,
                                               .Bayer = mosaic ? std::optional(SyntheticBayer{}) : std::nullopt});
    FloatBuffer& samples = mosaic ? frame.Image.Raw : frame.Image.Data;
    // An index is row * 64 + column, so 64 must stay equal to Width. All three pixels lie on even
    // rows and columns, which in a mosaic is the same site of the 2 x 2 cell.
    for (const std::size_t at : {64 * 10 + 10, 64 * 20 + 30, 64 * 40 + 50}) {
        samples[at] = 20000;
    }
    if (!pattern) {
        frame.Image.Header.erase("BAYERPAT");
    }
    // A member of a local is not moved on return by itself; without std::move the picture would be
    // copied.
    return std::move(frame.Image);
}

TEST(PrepareCommand, WritesTheCleanedPlanesOfAMonoFrameAndAMosaic) {
    TempDir folder;
    for (const bool mosaic : {false, true}) {
        SCOPED_TRACE(mosaic ? "mosaic" : "mono");
        const auto in = folder / "frame.fits";
        const auto out = folder / "prepared.fits";
        WriteSyntheticFits(in, Frame(mosaic, true), FitsSamples::UnsignedShort);
        const ProcessResult run = RunProcess(HVTOOL_PATH, {"prepare", in.string(), out.string()});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        const Json json = Json::parse(run.Output);
        // A lower bound: three pixels were planted, and noise may add to the count.
        EXPECT_GE(json["Replaced"].get<int>(), 3);
        EXPECT_EQ(json["Planes"], mosaic ? 3 : 1);
        // Each 2 x 2 cell of the mosaic becomes one pixel, so 64 columns give 32.
        EXPECT_EQ(json["Width"], mosaic ? 32 : 64);
        EXPECT_EQ(json["Layout"].is_null(), !mosaic);
        const FitsImage prepared = FitsReader::Read(out);
        const std::span<const float> first = mosaic ? prepared.Planes[0] : prepared.Data;
        EXPECT_LT(*std::max_element(first.begin(), first.end()), 2000) << "the hot pixels are gone";
    }
}

TEST(PrepareCommand, RefusesAMosaicWithoutAPattern) {
    TempDir folder;
    const auto in = folder / "frame.fits";
    FitsImage mosaic = Frame(true, false);
    // Without its pattern card the writer stores the mosaic as an ordinary frame: keep it a mosaic by colour type.
    mosaic.Header["COLORTYP"] = "NONE";
    WriteSyntheticFits(in, mosaic, FitsSamples::UnsignedShort);
    const ProcessResult run = RunProcess(HVTOOL_PATH, {"prepare", in.string(), (folder / "out.fits").string()});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Errors, "a raw color mosaic with no Bayer pattern in its header\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.fits"));
}

} // namespace
} // namespace halvorn
