/*
 * Checks how one filter's mosaic is made from its panels. Stitch asks the request's Stack callback
 * for the file of each panel that has frames, loads the panels, and joins them on a canvas kept in
 * a layout cache, so that a later filter with the same options lands on the same canvas. The
 * fixture supplies panels cut from one generated sky and records which stacks were asked for, the
 * progress and the status texts. Separate tests cover the frame cap and the cache with its key.
 */
#include "workflow/PanelMosaic.h"

#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "support/MosaicSky.h"
#include "support/TempDir.h"
#include "workflow/MosaicLayoutCache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace halvorn {
namespace {

using ::testing::ElementsAre;
using testing::MosaicSky;
using testing::PanelWidth;
using testing::SkyWidth;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

struct CapCase {
    std::string Name;
    std::vector<int> Counts;
    int Cap;
};

class EqualisedCapTest : public ::testing::TestWithParam<CapCase> {};

TEST_P(EqualisedCapTest, TakesTheSmallestCountWhenTheyDiffer) {
    EXPECT_EQ(PanelMosaic::EqualisedCap(GetParam().Counts), GetParam().Cap);
}

// A cap of 0 means no cap. Counts of 0 or 1 are ignored, so {40, 1, 60} gives 40, while {0, 25, 1}
// leaves a single count with nothing to differ from and gives 0.
INSTANTIATE_TEST_SUITE_P(Counts, EqualisedCapTest,
                         ::testing::Values(CapCase{"ThreePanels", {40, 25, 60}, 25},
                                           CapCase{"EqualCounts", {30, 30}, 0}, CapCase{"OnePanel", {40}, 0},
                                           CapCase{"NoPanels", {}, 0}, CapCase{"OneFrameCountsAsNone", {40, 1, 60}, 40},
                                           CapCase{"OnlyOneAboveOne", {0, 25, 1}, 0}),
                         [](const auto& info) { return info.param.Name; });

struct KeyCase {
    std::string Name;
    MosaicOptions Options;
    std::string Separator;
    std::string Key;
};

class LayoutKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(LayoutKeyTest, NamesProjectionScaleAndSize) {
    NumberCulture culture;
    culture.DecimalSeparator = GetParam().Separator;
    EXPECT_EQ(MosaicLayoutCache::KeyOf(GetParam().Options, culture), GetParam().Key);
}

// The scale is written with two decimals, so 0.756 becomes 0.76, and with the culture's separator.
// The feather is left out of the key, so changing it still finds the same canvas.
INSTANTIATE_TEST_SUITE_P(
    Options, LayoutKeyTest,
    ::testing::Values(
        KeyCase{"Defaults", {}, ".", "GnomonicTan|1.00|12000"},
        KeyCase{"Stereographic",
                {.Projection = MosaicProjection::Stereographic,
                 .ScaleFactor = 0.5,
                 .MaxOutputDimension = 2048,
                 .PanelTrims = {}},
                ".",
                "Stereographic|0.50|2048"},
        KeyCase{"RoundedScale", {.ScaleFactor = 0.756, .PanelTrims = {}}, ".", "GnomonicTan|0.76|12000"},
        KeyCase{"CommaCulture", {.ScaleFactor = 1.25, .PanelTrims = {}}, ",", "GnomonicTan|1,25|12000"},
        KeyCase{"FeatherIsNotPartOfIt", {.FeatherFraction = 0.4, .PanelTrims = {}}, ".", "GnomonicTan|1.00|12000"}),
    [](const auto& info) { return info.param.Name; });

TEST(MosaicLayoutCache, TheFirstCanvasOfAKeyStays) {
    MosaicLayoutCache cache;
    EXPECT_EQ(cache.Find("k"), nullptr);
    const auto first = std::make_shared<MosaicLayout>(MosaicLayout{.Panels = {}, .Plate = {}, .Width = 10});
    const auto second = std::make_shared<MosaicLayout>(MosaicLayout{.Panels = {}, .Plate = {}, .Width = 20});
    EXPECT_EQ(cache.Add("k", first), first);
    // Add returns the canvas that is in force, not always the one passed in, so a caller must go
    // on with the returned pointer.
    EXPECT_EQ(cache.Add("k", second), first);
    EXPECT_EQ(cache.Find("k"), first);
    // Adding a null canvas under a new key returns null, and a later lookup still finds nothing.
    EXPECT_EQ(cache.Add("other", nullptr), nullptr);
    EXPECT_EQ(cache.Find("other"), nullptr);
}

class PanelMosaicTest : public ::testing::Test {
protected:
    // Flattening and edge cropping are switched off, so the tests work with the panels as they
    // were cut.
    static MosaicOptions Plain() { return {.FlattenPanelsFirst = false, .PanelTrims = {}, .EdgeCropFraction = 0}; }

    // Panels cut from the one sky at these columns; each asked stack is counted.
    PanelMosaic::Request RequestOf(char letter, const std::vector<int>& columns, std::vector<bool> hasFrames = {}) {
        PanelMosaic::Request request{.Letter = letter, .Options = Plain()};
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const std::string name = "M 94 Panel " + std::to_string(i + 1);
            // An empty hasFrames means that every panel has frames; otherwise it needs one entry
            // for each column.
            request.Panels.push_back(
                {.Name = name, .FilterLabel = "Ha", .HasFrames = hasFrames.empty() || hasFrames[i]});
            // A file is written for every panel, even one without frames, so that the index given
            // to Stack always matches its path.
            paths.push_back(sky.Panel(folder, std::string(1, letter) + std::to_string(i) + ".fits", columns[i], 0, 0,
                                      static_cast<unsigned>(i + 1)));
        }
        // The paths are captured by value because the local vector ends with this function. The
        // fixture is captured by pointer, so the request must not outlive it.
        request.Stack = [this, paths](std::size_t index, const StatusReceiver&, std::stop_token) {
            asked.push_back(index);
            return std::filesystem::path(paths.at(index));
        };
        return request;
    }

    MosaicResult Run(const PanelMosaic::Request& request, std::stop_token stop = {}) {
        // The cache and the recorded lists belong to the fixture: they carry over from one Run to
        // the next within a test and start empty in each new test.
        return PanelMosaic::Stitch(
            request, {.Culture = NumberCulture::Invariant(), .Layouts = layouts},
            [this](double f) { fractions.push_back(f); }, [this](std::string_view text) { texts.emplace_back(text); },
            stop);
    }

    const MosaicSky sky;
    testing::TempDir folder;
    MosaicLayoutCache layouts;
    std::vector<std::size_t> asked;
    std::vector<double> fractions;
    std::vector<std::string> texts;
};

TEST_F(PanelMosaicTest, PanelsAreStackedLoadedAndStitchedWithTheBarInTwoShares) {
    const MosaicResult result = Run(RequestOf('H', {0, SkyWidth - PanelWidth}));
    EXPECT_THAT(asked, ElementsAre(0u, 1u));
    EXPECT_GT(result.Width, PanelWidth);
    ASSERT_GE(fractions.size(), 3u);
    // Getting the panels takes the first 0.35 of the bar in equal steps, here 0.35 / 2 = 0.175 and
    // then 0.35; the stitching fills the rest up to 1.
    EXPECT_DOUBLE_EQ(fractions[0], 0.175);
    EXPECT_DOUBLE_EQ(fractions[1], 0.35);
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(std::ranges::is_sorted(fractions));
    EXPECT_EQ(texts.front(), "Panel 1/2 (M 94 Panel 1 \u00b7 Ha): ensuring stack\u2026");
    EXPECT_NE(std::ranges::find(texts, "Panel 2/2 (M 94 Panel 2 \u00b7 Ha): solving & loading panel\u2026"),
              texts.end());
    EXPECT_NE(layouts.Find(MosaicLayoutCache::KeyOf(Plain(), NumberCulture::Invariant())), nullptr);
}

TEST_F(PanelMosaicTest, APanelWithoutFramesIsSkippedAndTooFewPanelsFail) {
    const PanelMosaic::Request request = RequestOf('O', {0, 200, SkyWidth - PanelWidth}, {true, false, true});
    const MosaicResult result = Run(request);
    // The skipped panel's stack is never asked for, and the third panel keeps its own index 2.
    EXPECT_THAT(asked, ElementsAre(0u, 2u));
    EXPECT_GT(result.Width, PanelWidth);
    EXPECT_EQ(texts.front(), "Panel 1/3 (M 94 Panel 1 \u00b7 Ha): ensuring stack\u2026");
    // The skipped panel reports no progress of its own, so the bar goes from the first share
    // straight to the third.
    EXPECT_DOUBLE_EQ(fractions[0], 0.35 / 3);
    EXPECT_DOUBLE_EQ(fractions[1], 0.35); // the third panel's share: (2 + 1) × 0.35 / 3

    // Two panels are requested, but only one has frames, and the limit counts those that remain.
    const PanelMosaic::Request lonely = RequestOf('O', {0, 200}, {true, false});
    EXPECT_THAT([&] { Run(lonely); }, ThrowsMessage<InvalidOperation>(
                                          StrEq("Fewer than 2 mosaic panels have enough frames for filter 'O'.")));
}

TEST_F(PanelMosaicTest, TheSecondFilterIsStitchedOnTheFirstFiltersCanvas) {
    const MosaicResult first = Run(RequestOf('H', {0, SkyWidth - PanelWidth}));
    // Alone, these two panels would plan a narrower canvas.
    const MosaicResult second = Run(RequestOf('O', {0, 250}));
    // Both runs use the fixture's cache and the same options, and so the same key; the first
    // filter's canvas is found again and sets the size and centre.
    EXPECT_EQ(second.Width, first.Width);
    EXPECT_EQ(second.Height, first.Height);
    EXPECT_DOUBLE_EQ(second.Layout->CenterRa, first.Layout->CenterRa);

    // With an empty cache the same two panels plan their own canvas, which proves that the width
    // above came from the cache. Empty progress and status callbacks are accepted here.
    MosaicLayoutCache fresh;
    const MosaicResult own = PanelMosaic::Stitch(RequestOf('O', {0, 250}),
                                                 {.Culture = NumberCulture::Invariant(), .Layouts = fresh}, {}, {}, {});
    EXPECT_LT(own.Width, first.Width);
}

TEST_F(PanelMosaicTest, AFailedPanelStackFailsTheMosaicUnchangedAndAStopEndsItBeforeTheNextPanel) {
    PanelMosaic::Request request = RequestOf('H', {0, SkyWidth - PanelWidth});
    // This replaces the recording callback, so the failing run adds nothing to asked and the check
    // at the end sees only the stopped run.
    request.Stack = [](std::size_t, const StatusReceiver&, std::stop_token) -> std::filesystem::path {
        throw InvalidOperation("The main window is busy: try again when it has finished.");
    };
    EXPECT_THAT([&] { Run(request); },
                ThrowsMessage<InvalidOperation>(StrEq("The main window is busy: try again when it has finished.")));

    std::stop_source stop;
    PanelMosaic::Request stopping = RequestOf('H', {0, SkyWidth - PanelWidth});
    stopping.Stack = [&](std::size_t index, const StatusReceiver&, std::stop_token) {
        asked.push_back(index);
        // The stop comes while the first panel is being stacked, and a valid file is still
        // returned, so the run must end through its own check of the token and not through a
        // failed stack.
        stop.request_stop();
        return std::filesystem::path(sky.Panel(folder, "s.fits", 0, 0, 0, 9));
    };
    EXPECT_THROW(Run(stopping, stop.get_token()), Cancelled);
    EXPECT_THAT(asked, ElementsAre(0u));
}

} // namespace
} // namespace halvorn
