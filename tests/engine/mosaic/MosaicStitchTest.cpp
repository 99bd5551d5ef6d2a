#include "mosaic/MosaicStitch.h"

#include "common/OperationErrors.h"
#include "mosaic/EdgeTrimming.h"
#include "mosaic/MosaicPlanning.h"
#include "mosaic/MosaicTrims.h"
#include "mosaic/PanelLoading.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "support/MosaicSky.h"
#include "support/StackHalves.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace halvorn;
using namespace halvorn::MosaicStitcher;
using halvorn::testing::TempDir;

namespace {

using halvorn::testing::ArcsecRad;
using halvorn::testing::Overlap;
using halvorn::testing::PanelWidth;
using halvorn::testing::SkyHeight;
using halvorn::testing::SkyWidth;
using halvorn::testing::SkyNoise;
using GeneratedSky = halvorn::testing::MosaicSky;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

void WriteMosaic(const std::filesystem::path& path, const MosaicResult& result) {
    const FitsWriter::Cards cards = result.Plate.ToFitsWcsCards(1);
    const std::vector<std::span<const float>> planes(result.Planes.begin(), result.Planes.end());
    FitsWriter::WritePlanes(path, planes, result.Width, result.Height, &cards);
}

// A copy of a panel file with every pixel replaced: its header (and solution) kept.
std::string Emptied(const std::string& path, const std::filesystem::path& to, int width, int height) {
    const FitsImage image = FitsReader::Read(path);
    FitsWriter::Cards cards;
    for (const auto& [key, value] : image.Header) {
        if (key.starts_with("C") || key == "OBJECT" || key == "FILTER") {
            cards.emplace_back(key, value);
        }
    }
    const std::vector<float> plane(static_cast<std::size_t>(width) * height, std::numeric_limits<float>::quiet_NaN());
    const std::vector<std::span<const float>> planes{plane};
    FitsWriter::WritePlanes(to, planes, width, height, &cards);
    return to.string();
}

MosaicOptions Plain() {
    MosaicOptions options;
    options.FlattenPanelsFirst = false;
    options.EdgeCropFraction = 0;
    return options;
}

TEST(MosaicStitch, TwoPanelsOfOneSkyBecomeOneSeamlessMosaicOnItsOwnSolution) {
    const GeneratedSky sky;
    TempDir folder;
    const std::vector<std::shared_ptr<MosaicPanel>> panels{
        LoadPanelFromFile(sky.Panel(folder, "a.fits", 0, 0, 0, 1), {}, {}, std::nullopt),
        LoadPanelFromFile(sky.Panel(folder, "b.fits", SkyWidth - PanelWidth, 3, 0.02f, 2), {}, {}, std::nullopt)};
    std::vector<double> fractions;
    std::vector<std::string> reports;
    const MosaicResult result = Stitch(
        panels, Plain(), [&](double f) { fractions.push_back(f); },
        [&](std::string_view text) { reports.emplace_back(text); }, {}, nullptr, nullptr);
    EXPECT_EQ(result.Summary.substr(0, 12), "2 panels · ");
    EXPECT_EQ(fractions.back(), 1);
    EXPECT_EQ(reports.front(), "Planning celestial mosaic geometry & aligning overlap stars…");
    ASSERT_EQ(result.Planes.size(), 1u);
    EXPECT_NEAR(result.Width, SkyWidth + 8 + 2, 4);
    // The second panel's solution was 3 pixels off; the stars of the overlap put it right there.
    const PixelPoint overlapCentre{SkyWidth - PanelWidth + Overlap / 2.0 + 4, SkyHeight / 2.0};
    EXPECT_NEAR(panels[1]->CanvasRefinement.Apply(overlapCentre).X - overlapCentre.X, -3, 0.3);

    // Stars land where the mosaic's own solution says they are.
    const Wcs wcs = result.Plate.ToWcs();
    double squares = 0;
    int measured = 0;
    double firstSquares = 0;
    int firstMeasured = 0;
    for (const PixelPoint& star : sky.Stars) {
        const SkyPoint direction = sky.Truth.PixelToSky(star.X, star.Y);
        const std::optional<PixelPoint> at = wcs.SkyToPixel(direction.Ra, direction.Dec);
        ASSERT_TRUE(at);
        const int cx = static_cast<int>(std::lround(at->X));
        const int cy = static_cast<int>(std::lround(at->Y));
        if (cx < 20 || cy < 20 || cx >= result.Width - 20 || cy >= result.Height - 20) {
            continue;
        }
        double sum = 0;
        double sx = 0;
        double sy = 0;
        for (int y = cy - 4; y <= cy + 4; ++y) {
            for (int x = cx - 4; x <= cx + 4; ++x) {
                const double v = std::max(0.0, result.Planes[0][static_cast<std::size_t>(y) * result.Width + x] - 0.11);
                sum += v;
                sx += v * x;
                sy += v * y;
            }
        }
        if (sum < 0.5) {
            continue; // a faint star, or two blended
        }
        const double error2 = std::pow(sx / sum - at->X, 2) + std::pow(sy / sum - at->Y, 2);
        squares += error2;
        ++measured;
        if (star.X < PanelWidth) {
            firstSquares += error2;
            ++firstMeasured;
        }
    }
    ASSERT_GT(measured, 40);
    // The stars sit within a fraction of a pixel of where the mosaic's solution puts them. The second panel's
    // similarity is fitted on the 200-pixel overlap alone, so a small scale error of its stars' centroids grows
    // towards its far edge.
    EXPECT_LT(std::sqrt(firstSquares / firstMeasured), 0.45);
    EXPECT_LT(std::sqrt(squares / measured), 0.75);

    // No holes, and no step where the panels meet: the sky offset was equalised away.
    const auto row = [&](int y, int x) { return result.Planes[0][static_cast<std::size_t>(y) * result.Width + x]; };
    for (int x = 10; x < result.Width - 10; x += 7) {
        EXPECT_GT(row(250, x), 0) << x;
    }
    const auto band = [&](int x0, int x1) {
        std::vector<float> values;
        for (int y = 30; y < result.Height - 30; ++y) {
            for (int x = x0; x < x1; ++x) {
                values.push_back(row(y, x));
            }
        }
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    EXPECT_LT(std::abs(band(380, 400) - band(420, 440)), SkyNoise);
    EXPECT_LT(std::abs(band(560, 580) - band(620, 640)), SkyNoise);
}

class MosaicOfHalves : public ::testing::TestWithParam<bool> {};

// Two halves of a solved stack, their solutions the stack's with the reference pixel moved by the cut: the canvas
// takes the stack's parity (a mirrored stack's rows run the same way on the canvas), and every star of the stack
// lands within a pixel of its place in the mosaic through the mosaic's written solution.
TEST_P(MosaicOfHalves, EveryStarOfTheStackLandsWhereTheWrittenSolutionPutsIt) {
    const bool mirrored = GetParam();
    TempDir folder;
    const PlateSolution plate = halvorn::testing::WriteGeneratedStack(folder / "generated.fits", mirrored);
    const halvorn::testing::StackHalves halves =
        halvorn::testing::CutIntoHalves(folder / "generated.fits", plate, folder.Path());
    const std::vector<std::shared_ptr<MosaicPanel>> panels{
        LoadPanelFromFile(halves.First, {}, {}, std::nullopt), LoadPanelFromFile(halves.Second, {}, {}, std::nullopt)};
    for (const auto& panel : panels) {
        ASSERT_TRUE(panel->IsPlaceable()) << panel->Path;
        EXPECT_EQ(panel->PlateSource, PanelPlateSource::Header);
        ASSERT_TRUE(panel->Plate->Tangent.has_value());
    }
    const MosaicResult result = Stitch(panels, {}, {}, {}, {}, nullptr, nullptr);
    ASSERT_EQ(result.WarpedPanels.size(), 2u);
    EXPECT_EQ(result.Layout->Mirrored, mirrored);
    EXPECT_EQ(result.Plate.ToWcs().Det() > 0, mirrored);
    // The first half holds the stack's first rows, and so the canvas's: the bottom of the picture as stored.
    EXPECT_LT(panels[0]->BoundsY0, panels[1]->BoundsY0);
    // Footprints count rows from the top of the picture as shown: the first half's first corner lies lower.
    ASSERT_EQ(panels[0]->Footprint.size(), 4u);
    EXPECT_GT(panels[0]->Footprint[0].Y, panels[1]->Footprint[0].Y);
    WriteMosaic(folder / "mosaic.fits", result);
    const halvorn::testing::StarPlacement placement =
        halvorn::testing::MeasureStarPlacement(halves.Stack, folder / "mosaic.fits");
    RecordProperty("Placement", placement.ToString());
    EXPECT_GT(placement.Stars, 60) << placement.ToString();
    EXPECT_LT(placement.LargestPx, 1) << placement.ToString();
    EXPECT_LT(placement.MedianPx, 0.1) << placement.ToString();
    // The default edge crop of 2.5 % a side, and nothing more, is trimmed from a clean stack.
    EXPECT_GT(placement.KeptFraction, 0.89) << placement.ToString();
    EXPECT_LT(placement.KeptFraction, 0.93) << placement.ToString();
}

INSTANTIATE_TEST_SUITE_P(Parities, MosaicOfHalves, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Mirrored" : "Standard"; });

// A panel that cannot be placed is named with its reason; with fewer than two placed panels there is no mosaic, and
// one panel is never stitched alone as if it were one.
TEST(MosaicStitch, APanelThatCannotBePlacedIsNamedAndOneLeftIsNoMosaic) {
    const GeneratedSky sky;
    TempDir folder;
    const std::string good = sky.Panel(folder, "a.fits", 0, 0, 0, 1);
    const std::string other = sky.Panel(folder, "b.fits", SkyWidth - PanelWidth, 0, 0, 2);
    const auto empty = LoadPanelFromFile(Emptied(other, folder / "empty.fits", PanelWidth, SkyHeight), {}, {}, "Empty");
    const auto tiny = LoadPanelFromFile(Emptied(other, folder / "tiny.fits", 1, 1), {}, {}, "Tiny");
    EXPECT_TRUE(empty->IsSolved());
    EXPECT_FALSE(empty->IsPlaceable());
    EXPECT_FALSE(tiny->HasData);
    EXPECT_EQ(empty->WhyNotPlaceable(), "it holds no pixels with data");

    const auto first = LoadPanelFromFile(good, {}, {}, "West");
    EXPECT_THAT([&] { Stitch({first, empty}, Plain(), {}, {}, {}, nullptr, nullptr); },
                ThrowsMessage<InvalidOperation>(
                    StrEq("A mosaic needs two panels placed on the sky, and only 1 of the 2 could be placed. Left "
                          "out: Empty (it holds no pixels with data).")));
    EXPECT_THAT([&] { Stitch({first}, Plain(), {}, {}, {}, nullptr, nullptr); },
                ThrowsMessage<InvalidOperation>(
                    StrEq("A mosaic needs two panels placed on the sky, and only 1 of the 1 could be placed.")));
    EXPECT_THROW(Stitch({empty, tiny}, Plain(), {}, {}, {}, nullptr, nullptr), InvalidOperation);

    // With two placed panels the mosaic is made of them, and the one left out is named.
    const auto second = LoadPanelFromFile(other, {}, {}, "East");
    const std::vector<std::shared_ptr<MosaicPanel>> panels{empty, first, second, tiny};
    const MosaicResult result = Stitch(panels, Plain(), {}, {}, {}, nullptr, nullptr);
    EXPECT_EQ(result.WarpedPanels.size(), 2u);
    EXPECT_EQ(result.Summary.substr(0, 12), "2 panels · ");
    EXPECT_EQ(LeftOutText(panels),
              "Left out: Empty (it holds no pixels with data); Tiny (it holds no pixels with data).");
    EXPECT_NEAR(result.Width, SkyWidth + 8 + 2, 4);
}

TEST(MosaicStitch, APanelWithoutASolutionIsPlacedFromItsNeighbour) {
    const GeneratedSky sky;
    TempDir folder;
    const std::string solved = sky.Panel(folder, "a.fits", 0, 0, 0, 1);
    const auto unsolved =
        LoadPanelFromFile(sky.Panel(folder, "b.fits", SkyWidth - PanelWidth, 0, 0, 2), {}, {}, std::nullopt);
    unsolved->Plate.reset();
    const std::vector<std::shared_ptr<MosaicPanel>> panels{LoadPanelFromFile(solved, {}, {}, std::nullopt), unsolved};
    const MosaicResult result = Stitch(panels, Plain(), {}, {}, {}, nullptr, nullptr);
    ASSERT_TRUE(unsolved->IsSolved());
    EXPECT_EQ(result.WarpedPanels.size(), 2u);
    const SkyPoint expected =
        sky.Truth.PixelToSky(SkyWidth - PanelWidth + (PanelWidth - 1) / 2.0, (SkyHeight - 1) / 2.0);
    EXPECT_NEAR(unsolved->Plate->RaDeg, expected.Ra * 180 / std::numbers::pi, 0.3 * 1.5 / 3600);
}

TEST(MosaicStitch, NeutralTrimsRecomposeBitForBitAndAStopEndsTheStitch) {
    const GeneratedSky sky;
    TempDir folder;
    const std::vector<std::shared_ptr<MosaicPanel>> panels{
        LoadPanelFromFile(sky.Panel(folder, "a.fits", 0, 0, 0, 1), {}, {}, std::nullopt),
        LoadPanelFromFile(sky.Panel(folder, "b.fits", SkyWidth - PanelWidth, 0, 0, 2), {}, {}, std::nullopt)};
    const MosaicResult result = Stitch(panels, Plain(), {}, {}, {}, nullptr, nullptr);
    EXPECT_EQ(RecomposeFromWarped(result.WarpedPanels, result.Width, result.Height, true, false, {}), result.Planes);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(Stitch(panels, Plain(), {}, {}, stop.get_token(), nullptr, nullptr), Cancelled);
}

// The panels are read, flattened and warped side by side on the pool; the mosaic is the one made a panel at a time
// on a single thread, bit for bit, and each panel's source rectangle is the one its pixels give.
TEST(MosaicStitch, PanelsPreparedSideBySideMakeTheMosaicOfOnePanelAtATime) {
    const GeneratedSky sky;
    TempDir folder;
    const std::string a = sky.Panel(folder, "a.fits", 0, 0, 0, 1);
    const std::string b = sky.Panel(folder, "b.fits", SkyWidth - PanelWidth, 2, 0.02f, 2);
    const auto load = [&](bool keep) {
        const PanelSources sources{.Pictures = {}, .Solver = nullptr, .KeepPixels = keep};
        return std::vector<std::shared_ptr<MosaicPanel>>{LoadPanelFromFile(a, sources, {}, std::nullopt),
                                                         LoadPanelFromFile(b, sources, {}, std::nullopt)};
    };
    MosaicOptions options;
    options.FlattenPanelsFirst = true;
    const std::vector<std::shared_ptr<MosaicPanel>> panels = load(true);
    const MosaicResult together = Stitch(panels, options, {}, {}, {}, nullptr, nullptr);
    MosaicResult alone;
    tbb::task_arena single(1);
    single.execute([&] { alone = Stitch(load(false), options, {}, {}, {}, nullptr, nullptr); });
    ASSERT_EQ(together.Planes.size(), 1u);
    EXPECT_TRUE(together.Planes == alone.Planes);

    ASSERT_EQ(together.SourceRects.size(), 2u);
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const PanelPlanes planes = panels[i]->LoadPlanes({});
        const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
        const SourceRect expected = FindValidDataBounds(*panels[i], spans, panels[i]->Width, panels[i]->Height,
                                                        options.EdgeCropFraction, SharedEdges(*panels[i], panels));
        EXPECT_EQ(together.WarpedPanels[i]->Panel, panels[i]);
        EXPECT_EQ(together.SourceRects[i].X0, expected.X0);
        EXPECT_EQ(together.SourceRects[i].Y0, expected.Y0);
        EXPECT_EQ(together.SourceRects[i].X1, expected.X1);
        EXPECT_EQ(together.SourceRects[i].Y1, expected.Y1);
    }
}

// A panel file replaced by a smaller picture after loading is refused before anything measures it.
TEST(MosaicStitch, APanelFileReplacedByAnotherSizeIsRefused) {
    const GeneratedSky sky;
    TempDir folder;
    const std::string b = sky.Panel(folder, "b.fits", SkyWidth - PanelWidth, 0, 0, 2);
    const std::vector<std::shared_ptr<MosaicPanel>> panels{
        LoadPanelFromFile(sky.Panel(folder, "a.fits", 0, 0, 0, 1), {}, {}, std::nullopt),
        LoadPanelFromFile(b, {}, {}, std::nullopt)};
    Emptied(b, folder / "small.fits", PanelWidth / 2, SkyHeight / 2);
    std::filesystem::rename(folder / "small.fits", b);
    MosaicOptions options;
    options.FlattenPanelsFirst = true;
    EXPECT_THAT([&] { Stitch(panels, options, {}, {}, {}, nullptr, nullptr); },
                ThrowsMessage<InvalidData>(
                    StrEq("The panel " + panels[1]->Label + " no longer has the size it was loaded with.")));
}

TEST(MosaicStitch, AMonoPanelGivesTheSameValuesToEveryChannelOfAColourMosaic) {
    const GeneratedSky sky;
    TempDir folder;
    const std::vector<std::shared_ptr<MosaicPanel>> panels{
        LoadPanelFromFile(sky.ColourPanel(folder, "a.fits", 0, 1), {}, {}, std::nullopt),
        LoadPanelFromFile(sky.Panel(folder, "b.fits", SkyWidth - PanelWidth, 0, 0, 2), {}, {}, std::nullopt)};
    ASSERT_EQ(panels[0]->PlaneCount, 3);
    MosaicOptions options = Plain();
    options.EqualizeBackground = false;
    options.MultiBandBlend = false;
    const MosaicResult result = Stitch(panels, options, {}, {}, {}, nullptr, nullptr);
    ASSERT_EQ(result.Planes.size(), 3u);
    // Where only the mono panel lies the channels differ by a constant (the pedestal alignment's shift of red and
    // blue), on a star as on the sky.
    std::size_t brightest = 0;
    for (int y = 30; y < result.Height - 30; ++y) {
        for (int x = result.Width - 150; x < result.Width - 20; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * result.Width + x;
            if (result.Planes[1][i] > result.Planes[1][brightest]) {
                brightest = i;
            }
        }
    }
    const std::size_t skyPixel = static_cast<std::size_t>(20) * result.Width + result.Width - 100;
    ASSERT_GT(result.Planes[1][brightest] - result.Planes[1][skyPixel], 0.05);
    for (const int c : {0, 2}) {
        EXPECT_NEAR(result.Planes[c][brightest] - result.Planes[1][brightest],
                    result.Planes[c][skyPixel] - result.Planes[1][skyPixel], 1e-5);
    }
}

TEST(MosaicStitch, APlannedLayoutIsKeptAndItsStarsHoldThePanels) {
    const GeneratedSky sky;
    TempDir folder;
    const std::vector<std::shared_ptr<MosaicPanel>> panels{
        LoadPanelFromFile(sky.Panel(folder, "a.fits", 0, 0, 0, 1), {}, {}, std::nullopt),
        LoadPanelFromFile(sky.Panel(folder, "b.fits", SkyWidth - PanelWidth, 3, 0, 2), {}, {}, std::nullopt)};
    const MosaicLayout planned = PlanLayout(panels, Plain());
    const PixelPoint overlap{SkyWidth - PanelWidth + Overlap / 2.0, SkyHeight / 2.0};
    const PixelPoint plannedPlace = panels[1]->ApplyCanvasRefinement(overlap.X, overlap.Y);
    ASSERT_GT(std::abs(plannedPlace.X - overlap.X), 2) << "the plan corrects the second panel's solution";
    const MosaicResult result = Stitch(panels, Plain(), {}, {}, {}, &planned, nullptr);
    EXPECT_EQ(result.Width, planned.Width);
    EXPECT_EQ(result.Height, planned.Height);
    EXPECT_EQ(result.Plate, planned.Plate);
    // Re-planned on the planned layout's stars, the panels land where the plan put them.
    EXPECT_NEAR(panels[1]->ApplyCanvasRefinement(overlap.X, overlap.Y).X, plannedPlace.X, 0.1);
    EXPECT_NEAR(panels[1]->ApplyCanvasRefinement(overlap.X, overlap.Y).Y, plannedPlace.Y, 0.1);
}

} // namespace
