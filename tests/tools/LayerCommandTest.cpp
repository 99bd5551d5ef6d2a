/*
 * Checks the layer command from outside: cropping away uncovered rows, turning a picture, and
 * refusing to crop one that is too small. WriteStack makes the input, the tool runs as a child
 * process, and the tests look at its JSON, its error text and the size of the picture it wrote.
 */
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <span>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

// A 200 x 120 colour stack whose top 8 rows (top-down) no frame covered.
std::string WriteStack(const TempDir& folder) {
    const int width = 200;
    const int height = 120;
    std::vector<std::vector<float>> planes(3, std::vector<float>(width * height, 0.1f));
    for (auto& plane : planes) {
        // FITS stores the bottom row first, so the top 8 rows of the picture are the last 8 stored
        // ones, 112 to 119. Zero stands for "no data" in all three planes.
        for (int storedRow = height - 8; storedRow < height; ++storedRow) {
            std::fill_n(plane.begin() + storedRow * width, width, 0.0f);
        }
    }
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    const std::string path = (folder.Path() / "stack.fits").string();
    FitsWriter::WritePlanes(path, spans, width, height);
    return path;
}

TEST(LayerCommand, AutoCropsAndTurns) {
    const TempDir folder;
    const std::string stack = WriteStack(folder);
    const std::string cropped = (folder.Path() / "cropped.fits").string();
    ProcessResult result = RunProcess(HVTOOL_PATH, {"layer", stack, cropped, "--autocrop"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    auto json = nlohmann::json::parse(result.Output);
    // Y counts from the top. The crop starts at row 10, two rows beyond the 8 empty ones, and 10 +
    // 110 makes up the full height of 120; the width is untouched.
    EXPECT_EQ(json["Bounds"], nlohmann::json::parse(R"({"X": 0, "Y": 10, "Width": 200, "Height": 110})"));
    EXPECT_EQ(FitsReader::Read(cropped).Height, 110);

    const std::string turned = (folder.Path() / "turned.fits").string();
    // Works on the original stack again, not on the cropped file.
    result = RunProcess(HVTOOL_PATH, {"layer", stack, turned, "--turn", "left", "--stars"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const FitsImage image = FitsReader::Read(turned);
    // A quarter turn swaps the sides, so the width is now the full former height of 120.
    EXPECT_EQ(image.Width, 120);
    EXPECT_EQ(image.Planes.size(), 3u);
}

TEST(LayerCommand, RefusesACropOfATinyPicture) {
    const TempDir folder;
    // The 8 × 8 crop asked for below lies within these 10 × 10 pixels, so it is the size of the
    // picture that is refused and not the rectangle.
    const std::vector<float> plane(10 * 10, 1.0f);
    const std::string tiny = (folder.Path() / "tiny.fits").string();
    const std::vector<std::span<const float>> spans{plane};
    FitsWriter::WritePlanes(tiny, spans, 10, 10);
    const ProcessResult result =
        RunProcess(HVTOOL_PATH, {"layer", tiny, (folder.Path() / "out.fits").string(), "--crop", "0", "0", "8", "8"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Errors, "The picture is too small to crop: at least 16 × 16 pixels are needed.\n");
}

} // namespace
} // namespace halvorn
