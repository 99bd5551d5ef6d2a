/*
 * Checks how a panel file becomes a panel: its label, frames, exposure, noise and covered
 * rectangle come from the header cards and pixels, while the planes are read later through
 * LoadPlanes. Each test writes a small FITS file into its own temporary folder and loads it back.
 * Further tests cover the masking of the empty border, the colour gains applied about each sky,
 * and pixels kept from loading for one later use.
 */
#include "mosaic/PanelLoading.h"

#include "common/OperationErrors.h"
#include "pictures/FitsWriter.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace halvorn;
using namespace halvorn::MosaicStitcher;
using halvorn::testing::TempDir;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

constexpr int Width = 200;
constexpr int Height = 120;

// A sky of `level` with faint noise and a few stars, the outer `border` pixels black as a stack's empty edge.
std::vector<float> Sky(float level, int border, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0, 0.002f);
    std::vector<float> plane(static_cast<std::size_t>(Width) * Height);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const bool edge = x < border || y < border || x >= Width - border || y >= Height - border;
            // Noise is drawn only for pixels inside the border, so the same level, border and seed
            // rebuild the very same plane, while another border shifts the whole sequence. Tests
            // below rely on this to recompute what they wrote to a file.
            plane[static_cast<std::size_t>(y) * Width + x] = edge ? 0 : level + noise(random);
        }
    }
    return plane;
}

std::string Write(const TempDir& folder, const std::string& name, const std::vector<std::vector<float>>& planes,
                  const FitsWriter::Cards& cards) {
    // WritePlanes takes views, not copies, so `planes` has to live until the file is written.
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    const std::string path = (folder / name).string();
    FitsWriter::WritePlanes(path, spans, Width, Height, &cards);
    return path;
}

// One set of header cards and the rectangle expected from it. The four bounds are compared only
// when Covered is true; in the other cases their zeros are fillers.
struct CoverageCase {
    std::string Name;
    FitsWriter::Cards Cards;
    bool Covered;
    int X0, Y0, X1, Y1;
};

class PanelCoverage : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(PanelCoverage, TakesOnlyARectangleThatCoversMoreThanHalfThePanel) {
    TempDir folder;
    const std::string path = Write(folder, "p.fits", {Sky(0.1f, 0, 1)}, GetParam().Cards);
    const auto panel = LoadPanelFromFile(path, {}, {}, std::nullopt);
    EXPECT_EQ(panel->HasCoverage, GetParam().Covered);
    if (GetParam().Covered) {
        EXPECT_EQ(panel->CoverageX0, GetParam().X0);
        EXPECT_EQ(panel->CoverageY0, GetParam().Y0);
        EXPECT_EQ(panel->CoverageX1, GetParam().X1);
        EXPECT_EQ(panel->CoverageY1, GetParam().Y1);
    }
}

// Takes the bounds as text, so that signs, blanks and values that are not numbers reach the reader
// as a header would hold them.
FitsWriter::Cards Rect(std::string x0, std::string y0, std::string x1, std::string y1) {
    return {{"XKCOVX0", x0}, {"XKCOVY0", y0}, {"XKCOVX1", x1}, {"XKCOVY1", y1}};
}

// Bounds are first clamped to the 200 x 120 panel, so -4 becomes 0 and 250 becomes 199. The extent
// is the difference of the bounds: 0 to 100 is 100 columns, exactly half and so not enough, though
// both ends included would make 101. The bounds near the integer limit differ by -4294967200,
// which does not fit in 32 bits and must still be refused. One missing or malformed bound discards
// the whole rectangle.
INSTANTIATE_TEST_SUITE_P(
    Cases, PanelCoverage,
    ::testing::Values(
        CoverageCase{"Covered", Rect("10", "5", "189", "110"), true, 10, 5, 189, 110},
        CoverageCase{"SignAndBlanksClampedToThePanel", Rect(" -4", "+3 ", "250", "119"), true, 0, 3, 199, 119},
        CoverageCase{"ExactlyHalfTheWidth", Rect("0", "0", "100", "119"), false, 0, 0, 0, 0},
        CoverageCase{"Reversed", Rect("150", "0", "10", "119"), false, 0, 0, 0, 0},
        CoverageCase{"WhollyOutside", Rect("400", "0", "900", "119"), false, 0, 0, 0, 0},
        CoverageCase{"NearTheIntegerLimit", Rect("2147483600", "0", "-2147483600", "119"), false, 0, 0, 0, 0},
        CoverageCase{"NotAnInteger", Rect("1.5", "0", "190", "119"), false, 0, 0, 0, 0},
        CoverageCase{"OneKeyMissing", {{"XKCOVX0", "0"}, {"XKCOVY0", "0"}, {"XKCOVX1", "190"}}, false, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<CoverageCase>& info) { return info.param.Name; });

TEST(PanelLoading, ReadsTheLabelFramesAndExposureAndKeepsOnlyALoader) {
    TempDir folder;
    const std::string path = Write(folder, "panel_a.fits", {Sky(0.1f, 0, 2)},
                                   {{"OBJECT", " M31 "}, {"FILTER", "Ha"}, {"NCOMBINE", "12"}, {"EXPTIME", "3600"}});
    std::vector<std::string> reports;
    const auto panel = LoadPanelFromFile(
        path, {}, [&](std::string_view text) { reports.emplace_back(text); }, std::nullopt);
    // Object and filter are joined after the blanks around the object name are trimmed.
    EXPECT_EQ(panel->Label, "M31 · Ha");
    EXPECT_EQ(panel->Path, path);
    EXPECT_EQ(panel->SourcePath, path);
    EXPECT_EQ(panel->FrameCount, 12);
    // The exposure card holds the total, so 3600 s over 12 frames is 300 s each.
    EXPECT_EQ(panel->ExposurePerFrame(), 300);
    EXPECT_EQ(panel->PlaneCount, 1);
    EXPECT_FALSE(panel->Plate);
    EXPECT_FALSE(panel->IsPicture);
    // The estimate has to find the noise of 0.002 that Sky put in, undisturbed by the sky level.
    EXPECT_NEAR(panel->Noise, 0.002, 0.0005);
    // The progress text uses the file name without its extension, not the label from the header.
    EXPECT_EQ(reports, std::vector<std::string>{"Reading panel_a…"});
    // The file still exists here, so the planes can be read from it on demand.
    EXPECT_EQ(panel->LoadPlanes({}).size(), 1u);

    // A name given by the caller wins over the object and filter cards.
    const auto named = LoadPanelFromFile(path, {}, {}, std::string("North"));
    EXPECT_EQ(named->Label, "North");
}

TEST(PanelLoading, MalformedNumbersAreIgnored) {
    TempDir folder;
    const std::string path =
        Write(folder, "p.fits", {Sky(0.1f, 0, 3)}, {{"NCOMBINE", "twelve"}, {"EXPTIME", "-30"}, {"OBJECT", "  "}});
    // Neither a word nor a negative exposure is accepted, so both values stay at 0, which stands
    // for unknown. A blank object name counts as missing, and the label falls back to the file
    // name "p".
    const auto panel = LoadPanelFromFile(path, {}, {}, std::nullopt);
    EXPECT_EQ(panel->FrameCount, 0);
    EXPECT_EQ(panel->TotalExposure, 0);
    EXPECT_EQ(panel->Label, "p");
}

TEST(PanelLoading, AnOrdinaryPictureNothingDecodesFailsClearly) {
    TempDir folder;
    const std::string path = (folder / "panel.png").string();
    // The content is a valid FITS file, but the .png name sends it to the picture decoder, and
    // none is given here.
    Write(folder, "panel.png", {Sky(0.1f, 0, 4)}, {});
    EXPECT_THAT([&] { LoadPanelFromFile(path, {}, {}, std::nullopt); },
                ThrowsMessage<InvalidData>(StrEq("The picture could not be decoded.")));
    // A decoder that is present but returns nothing must end in the same message as having no
    // decoder.
    const PanelSources refusing{.Pictures = [](const std::filesystem::path&) { return std::optional<FitsImage>{}; }};
    EXPECT_THAT([&] { LoadPanelFromFile(path, refusing, {}, std::nullopt); },
                ThrowsMessage<InvalidData>(StrEq("The picture could not be decoded.")));
}

TEST(PanelLoading, EmptyBorderBecomesNaNWhileAnInnerHoleStaysZero) {
    std::vector<float> plane = Sky(0.1f, 3, 5);
    plane[60 * Width + 100] = 0; // a hole inside
    plane[50 * Width + 50] = std::numeric_limits<float>::infinity();
    // With a border of 3, rows 0 to 2 and the last columns are empty and become NaN, while (3, 3)
    // is the first sky pixel and must survive. A zero surrounded by sky stays 0, but an infinite
    // value becomes NaN wherever it lies.
    MaskEmptyBorder(plane, Width, Height);
    EXPECT_TRUE(std::isnan(plane[0]));
    EXPECT_TRUE(std::isnan(plane[2 * Width + 100]));
    EXPECT_TRUE(std::isnan(plane[100 * Width + Width - 1]));
    EXPECT_EQ(plane[60 * Width + 100], 0);
    EXPECT_TRUE(std::isnan(plane[50 * Width + 50]));
    EXPECT_FALSE(std::isnan(plane[3 * Width + 3]));
}

TEST(PanelLoading, GainsApplyAboutEachSkyAndMoveTheChannelsOntoGreen) {
    TempDir folder;
    const std::string path = Write(folder, "rgb.fits", {Sky(0.2f, 2, 6), Sky(0.1f, 2, 7), Sky(0.3f, 2, 8)},
                                   {{"XKGAING", "2"}, {"XKGAINR", "nonsense"}});
    // Each value becomes green sky + gain x (value - own sky). A green pixel of 0.103 with gain 2
    // turns into 0.106; a red one of 0.203 turns into 0.103, because its unreadable gain counts as
    // 1. Blue has no gain card and just moves from 0.3 to 0.1.
    const PanelPlanes planes = ReadBalancedPlanes(path, {});
    ASSERT_EQ(planes.size(), 3u);
    const std::size_t inside = 60 * Width + 100;
    const std::vector<float> red = Sky(0.2f, 2, 6);
    const std::vector<float> green = Sky(0.1f, 2, 7);
    // Red keeps its contrast (gain 1) and sits on the green sky; green's deviations double.
    EXPECT_NEAR(planes[0][inside] - 0.1f, red[inside] - 0.2f, 0.003);
    EXPECT_NEAR(planes[1][inside] - 0.1f, 2 * (green[inside] - 0.1f), 0.003);
    EXPECT_NEAR(planes[2][Width * 30 + 30], 0.1, 0.01);
    // The empty border is masked in this read too, so it does not turn into a false level when the
    // channels are moved.
    EXPECT_TRUE(std::isnan(planes[0][0]));

    const std::string plain = Write(folder, "plain.fits", {Sky(0.2f, 0, 6), Sky(0.1f, 0, 7), Sky(0.3f, 0, 8)}, {});
    // Without any gain card nothing is balanced: blue keeps its exact values around 0.3 instead of
    // moving onto green.
    EXPECT_EQ(ReadBalancedPlanes(plain, {})[2][inside], Sky(0.3f, 0, 8)[inside]);
}

// A caller that stitches right after loading has each file read once: the first load hands out the pixels read to
// load the panel, balanced as a fresh read balances them; the next reads the file, here gone.
TEST(PanelLoading, KeptPixelsAreTheBalancedReadHandedOutOnce) {
    TempDir folder;
    const std::string path = Write(folder, "rgb.fits", {Sky(0.2f, 2, 6), Sky(0.1f, 2, 7), Sky(0.3f, 2, 8)},
                                   {{"XKGAING", "2"}, {"XKGAINB", "0.5"}});
    // All three reads have to come before the file is removed; this one gives the planes that the
    // kept pixels must equal.
    const PanelPlanes fresh = ReadBalancedPlanes(path, {});
    const auto panel = LoadPanelFromFile(path, {.Pictures = {}, .Solver = nullptr, .KeepPixels = true}, {}, {});
    const auto unkept = LoadPanelFromFile(path, {}, {}, {});
    // With the file gone, any planes handed out below can only come from memory.
    std::filesystem::remove(path);

    const PanelPlanes kept = panel->LoadPlanes({});
    ASSERT_EQ(kept.size(), fresh.size());
    for (std::size_t c = 0; c < kept.size(); ++c) {
        ASSERT_EQ(kept[c].size(), fresh[c].size());
        for (std::size_t i = 0; i < kept[c].size(); ++i) {
            // NaN where the border was masked, the same value everywhere else.
            ASSERT_TRUE(kept[c][i] == fresh[c][i] || (std::isnan(kept[c][i]) && std::isnan(fresh[c][i])))
                << "plane " << c << " pixel " << i;
        }
    }
    // The first call gave the kept pixels away, so this one turns to the missing file and throws.
    // The panel loaded without KeepPixels already does so on its first call.
    EXPECT_ANY_THROW(panel->LoadPlanes({}));
    EXPECT_ANY_THROW(unkept->LoadPlanes({}));
}

} // namespace
