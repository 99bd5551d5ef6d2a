/*
 * Generates small FITS skies, runs the hvtool program on them as a separate process, and checks
 * the JSON it prints and the files it leaves. WritePicture makes the input, RunHvtool serves the
 * runs that must succeed, and the runs that must be refused go straight to RunProcess. Each test
 * has its own temporary folder, so names can repeat between tests.
 */
#include "pictures/FitsWriter.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

constexpr int Width = 300;
constexpr int Height = 200;

// A noisy sky with stars, one plane or three.
std::string WritePicture(const TempDir& folder, int planeCount) {
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0, 0.002f);
    std::vector<std::vector<float>> planes(planeCount, std::vector<float>(Width * Height));
    for (int i = 0; i < Width * Height; ++i) {
        // Stars sit on a grid: x = 26, 79, 132 and so on every 53 columns, y = 23, 70, 117 and
        // 164. Each peaks at 1 above a sky of about 0.05.
        const double star = std::exp(-(std::pow(i % Width % 53 - 26, 2) + std::pow(i / Width % 47 - 23, 2)) / 4.0);
        for (int p = 0; p < planeCount; ++p) {
            planes[p][i] = 0.05f + 0.003f * p + noise(random) + static_cast<float>(star);
        }
    }
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    const std::string path = (folder.Path() / fmt::format("picture{}.fits", planeCount)).string();
    FitsWriter::WritePlanes(path, spans, Width, Height);
    return path;
}

// A failed run gives a null JSON value. Indexing it yields nulls, so the caller's checks fail
// without throwing.
nlohmann::json RunHvtool(const std::vector<std::string>& arguments) {
    const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    return result.ExitCode == 0 ? nlohmann::json::parse(result.Output) : nlohmann::json();
}

TEST(RenderCommand, WritesEachRenderInItsFormat) {
    const TempDir folder;
    const std::string colour = WritePicture(folder, 3);
    const std::string mono = WritePicture(folder, 1);
    const auto out = [&](const char* name) { return (folder.Path() / name).string(); };

    // No mode is asked for: a .png name gives a preview, a .tif name the full render.
    nlohmann::json json = RunHvtool({"render", colour, out("preview.png")});
    EXPECT_EQ(json["Mode"], "Preview");
    EXPECT_TRUE(std::filesystem::exists(out("preview.png")));

    json = RunHvtool({"render", mono, out("full.tif"), "--threads", "2"});
    EXPECT_EQ(json["Mode"], "Full");
    EXPECT_EQ(json["Channels"], 1);
    // An 8-byte TIFF header, 300 x 200 samples of 2 bytes, and a directory of 126 bytes (a 2-byte
    // count, ten 12-byte entries, a 4-byte link): 120134 in all.
    EXPECT_EQ(std::filesystem::file_size(out("full.tif")), 8u + Width * Height * 2 + 126);

    json = RunHvtool({"render", colour, out("colour.tif"), "--stars", mono});
    EXPECT_EQ(json["Channels"], 3);
    // Three samples a pixel. Their three 2-byte bit depths do not fit in an entry's 4-byte value
    // field and are stored apart.
    EXPECT_EQ(std::filesystem::file_size(out("colour.tif")), 8u + Width * Height * 6 + 126 + 6);
    const ProcessResult dump = RunProcess("tiffdump", {out("colour.tif")});
    EXPECT_EQ(dump.ExitCode, 0);
    EXPECT_EQ(dump.Errors, "");

    json = RunHvtool({"render", colour, out("crop.png"), "--crop", "250", "10", "100", "40"});
    EXPECT_EQ(json["Width"], 100);
    EXPECT_EQ(json["Height"], 40);

    json = RunHvtool({"render", colour, out("merged.tif"), "--merged"});
    EXPECT_EQ(json["DividedBy"], 1.0);
    // Three 4-byte samples a pixel, and one more directory entry: 2 + 11 * 12 + 4 = 138.
    EXPECT_EQ(std::filesystem::file_size(out("merged.tif")), 8u + Width * Height * 12 + 138 + 12);

    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    }
}

TEST(RenderCommand, RefusesFormatsThatCannotHoldTheRender) {
    const TempDir folder;
    const std::string picture = WritePicture(folder, 1);
    const ProcessResult preview =
        RunProcess(HVTOOL_PATH, {"render", picture, (folder / "p.tif").string(), "--preview"});
    EXPECT_EQ(preview.ExitCode, 1);
    EXPECT_NE(preview.Errors.find("Previews and crops are written as PNG files."), std::string::npos);
    const ProcessResult merged = RunProcess(HVTOOL_PATH, {"render", picture, (folder / "m.png").string(), "--merged"});
    EXPECT_EQ(merged.ExitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "m.png"));
}

} // namespace
} // namespace halvorn
