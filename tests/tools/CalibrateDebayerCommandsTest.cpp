/*
 * Writes small synthetic mosaics with known levels, runs hvtool's calibrate and debayer commands
 * on them and reads the results back through FitsReader. Because the levels are flat per colour,
 * the expected samples can be worked out by hand. Each test also checks an input that the command
 * must refuse.
 */
#include "support/Process.h"
#include "support/SyntheticFits.h"
#include "support/TempDir.h"

#include "pictures/FitsReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using Json = nlohmann::json;

constexpr int Size = 32;

// A 16-bit RGGB mosaic whose colour positions hold red, green and blue levels above a base.
std::filesystem::path WriteMosaic(const TempDir& folder, const std::string& name, float base, float hot) {
    FitsImage image;
    image.Header = MakeCaseInsensitiveHeader();
    image.Header["BAYERPAT"] = "RGGB";
    image.Header["EXPTIME"] = "60";
    // Width and Height count 2 x 2 colour cells, 16 each way, while RawWidth counts the mosaic's
    // own 32 samples per row.
    image.Width = Size / 2;
    image.Height = Size / 2;
    image.RawWidth = Size;
    image.Raw = FloatBuffer(Size * Size);
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            // Numbers the place in the 2 x 2 cell: 0 is red, 1 and 2 are green, 3 is blue. The hot
            // sample at (10, 10) has position 0, so it is red and gets 300 on top.
            const int position = 2 * (y % 2) + x % 2;
            const float colour = position == 0 ? 300.0f : position == 3 ? 100.0f : 200.0f;
            image.Raw[static_cast<std::size_t>(y) * Size + x] = (x == 10 && y == 10 ? hot : base) + colour;
        }
    }
    const auto path = folder / name;
    WriteSyntheticFits(path, image, FitsSamples::UnsignedShort);
    return path;
}

TEST(CalibrateDebayerCommands, CalibrateKeepsTheMosaicAndPrintsTheNotes) {
    TempDir folder;
    const auto light = WriteMosaic(folder, "light.fits", 1000, 5000);
    // The dark holds the same colour steps over a base of 0, so subtracting it flattens the
    // mosaic: red gives 1300 - 300 and blue 1100 - 100, both 1000.
    const auto dark = WriteMosaic(folder, "dark.fits", 0, 3000);
    const auto output = folder / "out.fits";
    const ProcessResult run =
        RunProcess(HVTOOL_PATH, {"calibrate", light.string(), output.string(), "--dark", dark.string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const Json json = Json::parse(run.Output);
    EXPECT_TRUE(json["HasDark"].get<bool>());
    EXPECT_FALSE(json["BiasUsed"].get<bool>());
    EXPECT_EQ(json["DefectCount"].get<int>(), 1);
    EXPECT_EQ(json["Width"].get<int>(), Size);
    EXPECT_EQ(json["Notes"][0].get<std::string>(),
              "masters are raw color mosaics: applied before the colors are separated");

    const FitsImage calibrated = FitsReader::Read(output);
    ASSERT_EQ(calibrated.RawWidth, Size);
    EXPECT_FLOAT_EQ(calibrated.Raw[0], 1000);
    // Subtraction alone would leave 5300 - 3300 = 2000 here. The expected 1000 shows that the
    // sample was also counted as a defect and replaced with the level around it.
    EXPECT_FLOAT_EQ(calibrated.Raw[10 * Size + 10], 1000);

    // The option stands last without its value, which has to end in an error rather than a run
    // without a dark.
    const ProcessResult missing = RunProcess(HVTOOL_PATH, {"calibrate", light.string(), output.string(), "--dark"});
    EXPECT_EQ(missing.ExitCode, 1);
}

TEST(CalibrateDebayerCommands, DebayerWritesThreePlanesWithTheirOffsets) {
    TempDir folder;
    const auto mosaic = WriteMosaic(folder, "light.fits", 1000, 1000);
    const auto output = folder / "rgb.fits";
    const ProcessResult run = RunProcess(HVTOOL_PATH, {"debayer", mosaic.string(), output.string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const Json json = Json::parse(run.Output);
    EXPECT_EQ(json["Layout"]["RedRow"].get<int>(), 0);
    EXPECT_EQ(json["Note"].get<std::string>(), "");
    // The red sample's centre lies half a mosaic sample left of the middle of its 2 x 2 cell,
    // which is a quarter of an output pixel when each cell becomes one pixel.
    EXPECT_DOUBLE_EQ(json["PlaneOffsets"][0]["Dx"].get<double>(), -0.25);
    const FitsImage planes = FitsReader::Read(output);
    ASSERT_EQ(planes.Planes.size(), 3u);
    // Red is the base of 1000 plus 300, and blue below is 1000 plus 100.
    EXPECT_FLOAT_EQ(planes.Planes[0][5], 1300);
    EXPECT_FLOAT_EQ(planes.Planes[2][5], 1100);

    const ProcessResult full = RunProcess(HVTOOL_PATH, {"debayer", mosaic.string(), output.string(), "--bilinear"});
    ASSERT_EQ(full.ExitCode, 0) << full.Errors;
    EXPECT_EQ(Json::parse(full.Output)["Width"].get<int>(), Size);

    // With neither a BAYERPAT card nor raw samples there is no colour layout to separate, so the
    // command has to refuse.
    FitsImage mono;
    mono.Header = MakeCaseInsensitiveHeader();
    mono.Width = 8;
    mono.Height = 8;
    mono.Data = FloatBuffer(64, 1.0f);
    const auto monoPath = folder / "mono.fits";
    WriteSyntheticFits(monoPath, mono, FitsSamples::Float);
    const ProcessResult refused = RunProcess(HVTOOL_PATH, {"debayer", monoPath.string(), output.string()});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Errors.find("is not a colour mosaic"), std::string::npos);
}

} // namespace
} // namespace halvorn
