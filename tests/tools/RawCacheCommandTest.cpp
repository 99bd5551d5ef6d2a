/*
 * Has hvtool cache a generated mosaic, and a real raw frame when the shared data holds one, then
 * checks from its JSON that each frame came back identical and that the cache folder was removed.
 * The copy asked for with --keep must outlive that folder.
 */
#include "support/Process.h"
#include "support/SyntheticFits.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using Json = nlohmann::json;

TEST(RawCacheCommand, CachesEachMosaicReadsItBackAndRemovesTheFolder) {
    TempDir folder;
    FitsImage image;
    image.Header = MakeCaseInsensitiveHeader();
    image.Header["BAYERPAT"] = "RGGB";
    // The raw mosaic is 40 x 30; Width and Height give the picture at one pixel per 2 x 2 cell.
    image.RawWidth = 40;
    image.Width = 20;
    image.Height = 15;
    image.Raw = FloatBuffer(40 * 30);
    for (std::size_t i = 0; i < image.Raw.size(); ++i) {
        // Whole numbers from 0 to 1199, which 16-bit samples hold without loss; the identity check
        // depends on that.
        image.Raw[i] = static_cast<float>(i % 4000);
    }
    const auto mosaic = folder / "mosaic.fits";
    WriteSyntheticFits(mosaic, image, FitsSamples::UnsignedShort);
    std::vector<std::string> arguments{"raw-cache", mosaic.string(), "--keep", (folder / "kept").string()};
    const std::string dng = SharedDataFolder("raw") + "/seestar_m94_cfa.dng";
    // The real frame is optional: without the shared folder or the file, only the generated mosaic
    // is tested.
    const bool withRaw = !SharedDataFolder("raw").empty() && std::filesystem::exists(dng);
    if (withRaw) {
        arguments.push_back(dng);
    }
    const ProcessResult run = RunProcess(HVTOOL_PATH, arguments);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const Json json = Json::parse(run.Output);
    EXPECT_TRUE(json["FolderGone"].get<bool>());
    // Eight bytes ahead of the samples, then two for each: 8 + 2 * 1200 = 2408.
    EXPECT_EQ(json["Frames"][0]["CacheFileSize"].get<std::uintmax_t>(), 8u + 2u * 40 * 30);
    EXPECT_TRUE(json["Frames"][0]["Identical"].get<bool>());
    EXPECT_FALSE(json["Frames"][0]["IsRaw"].get<bool>());
    // Cache files are named by the frame's index, so the first is 0.
    EXPECT_TRUE(std::filesystem::exists(folder / "kept" / "0.raw16"));
    if (withRaw) {
        EXPECT_TRUE(json["Frames"][1]["IsRaw"].get<bool>());
        EXPECT_TRUE(json["Frames"][1]["Identical"].get<bool>());
        EXPECT_EQ(json["Frames"][1]["CacheFileSize"].get<std::uintmax_t>(), 8u + 2u * 1080 * 1920);
    }
}

} // namespace
} // namespace halvorn
