#include "support/FitsFixture.h"
#include "support/PnmFile.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using ::testing::HasSubstr;

// An 8 x 16 unsigned 16-bit grey frame: the bottom half (stored first) 0, the top half 65535.
std::filesystem::path HalfWhiteFrame(const TempDir& folder) {
    std::vector<double> stored(8 * 16, -32768.0);
    std::fill(stored.begin() + 8 * 8, stored.end(), 32767.0);
    const auto path = folder / "frame.fits";
    WriteBytes(path, FitsFile(16, {8, 16}, stored, {ValueCard("BZERO", "32768")}));
    return path;
}

TEST(ExportCommand, WritesAJpegWithTheTopRowFirst) {
    TempDir folder;
    const auto output = folder / "frame.jpg";
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"export", HalfWhiteFrame(folder).string(), output.string()});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto json = nlohmann::json::parse(result.Output);
    EXPECT_EQ(json["Format"], "JPEG");
    EXPECT_EQ(json["Width"], 8);
    EXPECT_EQ(json["Height"], 16);
    EXPECT_EQ(json["Channels"], 1);
    EXPECT_EQ(json["Bytes"], std::filesystem::file_size(output));

    const auto decoded = DecodeToPnm("djpeg", {"-pnm", "-outfile", (folder / "frame.pgm").string(), output.string()},
                                     folder / "frame.pgm");
    EXPECT_EQ(decoded.Samples.front(), 255);
    EXPECT_EQ(decoded.Samples.back(), 0);
}

TEST(ExportCommand, AnotherExtensionIsAClearErrorAndWritesNothing) {
    TempDir folder;
    const auto input = HalfWhiteFrame(folder);
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"export", input.string(), (folder / "frame.png").string()});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_THAT(result.Errors, HasSubstr("JPEG (.jpg, .jpeg) or JPEG XL (.jxl)"));
    EXPECT_FALSE(std::filesystem::exists(folder / "frame.png"));
}

} // namespace
} // namespace halvorn
