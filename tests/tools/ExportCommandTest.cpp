#include "BackgroundProcess.h"
#include "support/Eventually.h"
#include "support/FileOpenWatch.h"
#include "support/FitsFixture.h"
#include "support/PnmFile.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <fstream>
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

// An export killed while its file is written: the file of that name is the one there before, or the new picture
// whole, never one cut short.
TEST(ExportCommand, AnExportKilledWhileItsFileIsWrittenLeavesTheOlderPictureOrTheNewOneWhole) {
    TempDir folder;
    std::vector<double> stored(4000 * 3000);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        stored[i] = static_cast<double>(static_cast<int>(i * 2654435761U % 65536) - 32768);
    }
    const auto input = folder / "large.fits";
    WriteBytes(input, FitsFile(16, {4000, 3000}, stored, {ValueCard("BZERO", "32768")}));
    const TempDir out;
    const auto output = out / "large.jpg";
    {
        std::ofstream(output) << "older";
    }
    FileOpenWatch opens(out.Path());
    BackgroundProcess hvtool(HVTOOL_PATH, {"export", input.string(), output.string()});
    // An event: the picture's part file (or the writer's own part file beside it) is opened for writing.
    const bool writing = Eventually([&] {
        const std::set<std::string> opened = opens.Opened();
        return std::any_of(opened.begin(), opened.end(),
                           [](const std::string& name) { return name.starts_with("large.jpg.part"); });
    });
    hvtool.Signal(SIGKILL);
    ASSERT_TRUE(hvtool.Wait(std::chrono::seconds(30)).has_value()) << "hvtool outlived its kill";
    ASSERT_TRUE(writing) << "the picture's file was never written: " << hvtool.Errors();
    std::ifstream in(output, std::ios::binary);
    const std::string left((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Whether the kill landed before the rename (the older file kept), for the record.
    RecordProperty("OlderKept", left == "older" ? 1 : 0);
    if (left != "older") {
        const auto decoded = DecodeToPnm("djpeg", {"-pnm", "-outfile", (folder / "large.pgm").string(), output.string()},
                                         folder / "large.pgm");
        EXPECT_EQ(decoded.Width, 4000);
        EXPECT_EQ(decoded.Height, 3000);
    }
}

} // namespace
} // namespace halvorn
