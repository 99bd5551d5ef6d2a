/*
 * Runs the stamp command of hvtool on small FITS pictures and reads back what it wrote. The cases
 * cover a stroke with its undo file, a path that leaves the picture by a huge distance, and a path
 * that cannot be parsed. Each test writes into a temporary folder of its own, so they do not
 * depend on one another.
 */
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <span>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

constexpr int Width = 100;
constexpr int Height = 80;

std::vector<float> Plane(const FitsImage& image) {
    return std::vector<float>(image.Data.begin(), image.Data.end());
}

TEST(StampCommand, PaintsAStrokeAndItsUndoGivesThePictureBack) {
    const TempDir folder;
    std::vector<float> plane(Width * Height);
    for (int i = 0; i < Width * Height; ++i) {
        // A ramp in both directions makes a copied patch visible: with an offset of 30 columns the
        // source differs from its target by 0.03, while on a flat picture the stroke would change
        // nothing.
        plane[i] = 0.1f + 0.001f * (i % Width) + 0.002f * (i / Width);
    }
    const std::string in = (folder / "in.fits").string();
    const std::vector<std::span<const float>> spans{plane};
    FitsWriter::WritePlanes(in, spans, Width, Height);
    const std::string out = (folder / "out.fits").string();
    const std::string undone = (folder / "undone.fits").string();
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"stamp", in, out, "--offset", "30", "0", "--radius", "1",
                                                          "--hardness", "1", "--path", "10,10", "--undo", undone});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto json = nlohmann::json::parse(result.Output);
    // Radius 1 around column 10 covers columns 9 to 11, hence X 9 and Width 3. Rows are counted
    // from the other edge in the patch: path rows 9 to 11 become 68 to 70, and the first is 80 - 1
    // - 11 = 68.
    EXPECT_EQ(json["Patch"]["X"], 9);
    EXPECT_EQ(json["Patch"]["Width"], 3);
    EXPECT_EQ(json["Patch"]["Y"], Height - 1 - 11);
    EXPECT_NE(Plane(FitsReader::Read(out)), plane);
    // The comparison is exact, so the undo has to restore the original floats and not values close
    // to them.
    EXPECT_EQ(Plane(FitsReader::Read(undone)), plane);
}

// Points far outside the picture paint nothing there, and the stroke still ends at once.
TEST(StampCommand, APathFarOutsideThePictureEnds) {
    const TempDir folder;
    const std::vector<float> plane(Width * Height, 0.25f);
    const std::string in = (folder / "in.fits").string();
    const std::vector<std::span<const float>> spans{plane};
    FitsWriter::WritePlanes(in, spans, Width, Height);
    const std::string out = (folder / "out.fits").string();
    // 1e17 does not fit in an int, and walking such a segment in steps of pixel size would not
    // finish in any useful time. The count of 5 is the number of points given, including those
    // outside.
    const ProcessResult result =
        RunProcess(HVTOOL_PATH, {"stamp", in, out, "--offset", "5", "0", "--radius", "4", "--path",
                                 "10,10;1e17,10;1e17,1e17;-1e17,-1e17;20,20"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_EQ(nlohmann::json::parse(result.Output)["Points"], 5);
}

TEST(StampCommand, RefusesAPathThatIsNotPoints) {
    const TempDir folder;
    // The semicolon separates points, so "10;20" is read as two points and the first has no comma.
    // The test never writes in.fits, so the path must be refused before the input is missed.
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"stamp", "in.fits", (folder / "o.fits").string(), "--offset",
                                                          "1", "1", "--radius", "3", "--path", "10;20"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find("The path point \"10\" is not \"x,y\"."), std::string::npos) << result.Errors;
}

} // namespace
} // namespace halvorn
