/*
 * Checks that panel flattening uses the background model of an outside program, and falls back to
 * the built-in fit when that program fails. A shell script takes the program's place and is
 * steered through environment variables: it logs a run, then fails or copies a prepared background
 * file to the output name it was given. The tests read the result from the slope across the panel,
 * the number of logged runs and the emptied temporary folder.
 */
#include "mosaic/PanelFlattening.h"

#include "pictures/FitsWriter.h"
#include "process/tools/OutsideTools.h"
#include "support/FakeProgram.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

using namespace halvorn;
using namespace halvorn::MosaicStitcher;
using halvorn::testing::ScopedVariable;
using halvorn::testing::TempDir;
using halvorn::testing::WriteFakeProgram;

namespace {

namespace fs = std::filesystem;

constexpr int W = 200;
constexpr int H = 150;

// A stand-in for GraXpert: it logs each run and answers with the background file it is given, or fails when
// FAKE_GX_MODE says so.
constexpr const char* FakeGraXpert = R"(
if [ "$1" = "-v" ]; then echo "GraXpert version: 3.0.2"; exit 0; fi
out=""; prev=""
for a in "$@"; do
  if [ "$prev" = "-output" ]; then out="$a"; fi
  prev="$a"
done
echo run >> "$FAKE_GX_LOG"
if [ "$FAKE_GX_MODE" = "fail" ]; then exit 3; fi
cp "$FAKE_GX_BACKGROUND" "${out}_background.fits"
)";

// A sky around 1 that rises by `tilt` over the full width, with noise of 0.01.
std::vector<float> Sky(double tilt, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0, 0.01f);
    std::vector<float> plane(static_cast<std::size_t>(W) * H);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            plane[static_cast<std::size_t>(y) * W + x] = static_cast<float>(1.0 + tilt * x / W) + noise(random);
        }
    }
    return plane;
}

double ColumnMean(const std::vector<float>& plane, int x) {
    double sum = 0;
    for (int y = 0; y < H; ++y) {
        sum += plane[static_cast<std::size_t>(y) * W + x];
    }
    return sum / H;
}

// Right edge less left edge, a few columns averaged on each side.
double Slope(const std::vector<float>& plane) {
    double left = 0;
    double right = 0;
    // Columns 2 to 6 and 193 to 197 are averaged, so the two sides lie W - 9 = 191 columns apart.
    // A tilt t over the whole width therefore measures as t x 191 / 200.
    for (int k = 0; k < 5; ++k) {
        left += ColumnMean(plane, 2 + k);
        right += ColumnMean(plane, W - 7 + k);
    }
    return (right - left) / 5;
}

// Counts the lines of the script's log. The version query exits before it writes there, so only
// processing runs count; a log that was never created gives 0.
int Runs(const fs::path& log) {
    std::ifstream file(log);
    int count = 0;
    for (std::string line; std::getline(file, line);) {
        ++count;
    }
    return count;
}

class PanelFlatteningWithGraXpert : public ::testing::Test {
protected:
    PanelFlatteningWithGraXpert()
        : m_tools(ProgramSearchRoots{.Home = {}, .SystemFolders = {}, .RcAstroFolders = {}, .PathVariable = {}}) {
        m_tools.SetGraXpertCustomPath(WriteFakeProgram(m_folder / "bin" / "GraXpert", FakeGraXpert).string());
        fs::create_directories(m_folder / "tmp");
        // The program's answer, in the 0..1 scale of the picture it was sent: a ramp of half that scale.
        std::vector<float> background(static_cast<std::size_t>(W) * H);
        for (std::size_t i = 0; i < background.size(); ++i) {
            // i % W is the column, so the ramp rises from 0.25 at the left to almost 0.75 at the
            // right, the same in every row.
            background[i] = 0.25f + 0.5f * static_cast<float>(i % W) / W;
        }
        const std::vector<std::span<const float>> planes{background};
        FitsWriter::WritePlanes(m_folder / "bg.fits", planes, W, H);
    }

    PanelPlanes Flatten(const std::vector<float>& plane, const std::string& mode) {
        // The script reads the mode from its environment, so the variable has to be set for the
        // whole of the flattening call.
        const ScopedVariable modeVariable("FAKE_GX_MODE", mode);
        MosaicOptions options;
        options.PanelGradientMethod = GradientMethod::Ai;
        return PreFlattenSourcePanel({plane}, W, H, options, &m_tools, {}, {});
    }

    // Has to stay the first member: members are initialised in the order of declaration, and the
    // variables below build their paths from it.
    TempDir m_folder;
    ScopedVariable m_tmpdir{"TMPDIR", (m_folder / "tmp").string()};
    ScopedVariable m_log{"FAKE_GX_LOG", (m_folder / "runs.txt").string()};
    ScopedVariable m_background{"FAKE_GX_BACKGROUND", (m_folder / "bg.fits").string()};
    OutsideTools m_tools;
};

TEST_F(PanelFlatteningWithGraXpert, TheProgramsBackgroundIsWhatComesOff) {
    // A flat sky: the built-in fit would find nothing, so a slope afterwards can only be the program's model.
    const std::vector<float> flat = Sky(0, 1);
    const PanelPlanes result = Flatten(flat, "ok");
    EXPECT_EQ(Runs(m_folder / "runs.txt"), 1);
    ASSERT_EQ(result.size(), 1u);
    const auto [low, high] = std::minmax_element(flat.begin(), flat.end());
    const double range = *high - *low;
    // The sky is sent stretched to 0..1, so a ramp of 0.5 comes back as half the sky's own range.
    // With a range of 0.08, say, subtracting it gives a slope of -0.5 x 0.08 x 191 / 200 = -0.038,
    // with 0.004 allowed either way.
    EXPECT_NEAR(Slope(result[0]) - Slope(flat), -0.5 * range * (W - 9.0) / W, 0.05 * range);
    // TMPDIR points here, so any exchange file left behind would show.
    EXPECT_TRUE(fs::is_empty(m_folder / "tmp"));
}

TEST_F(PanelFlatteningWithGraXpert, AFailingProgramLeavesTheBuiltInFitToFlattenThePanel) {
    const std::vector<float> tilted = Sky(0.05, 2);
    const PanelPlanes result = Flatten(tilted, "fail");
    // The script logs before it fails, so a count of 1 shows that the program was tried, and not
    // tried again, before the built-in fit took over.
    EXPECT_EQ(Runs(m_folder / "runs.txt"), 1);
    ASSERT_EQ(result.size(), 1u);
    // Confirms the tilt was there to remove: 0.05 x 191 / 200 is about 0.048.
    EXPECT_NEAR(Slope(tilted), 0.05 * (W - 9.0) / W, 0.005);
    EXPECT_NEAR(Slope(result[0]), 0, 0.005);
    EXPECT_TRUE(fs::is_empty(m_folder / "tmp"));
}

} // namespace
