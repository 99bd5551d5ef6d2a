#include "viewmodels/MainViewModel.h"

#include "ViewModelFixture.h"

#include "measure/Elongation.h"
#include "support/SmallLight.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QColor>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Scattered stars of a 128 x 128 frame, moved by (dx, dy) and turned by `turnDeg` about the centre.
std::vector<Star> Field(double dx, double dy, double turnDeg) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(10, 118);
    const double turn = turnDeg * 3.14159265358979 / 180;
    std::vector<Star> stars;
    for (int i = 0; i < 30; ++i) {
        const double x = place(random) - 64;
        const double y = place(random) - 64;
        stars.push_back({.X = 64 + x * std::cos(turn) - y * std::sin(turn) + dx,
                         .Y = 64 + x * std::sin(turn) + y * std::cos(turn) + dy,
                         .Flux = 1000.0 + 100 * i,
                         .SigmaMajor = 1.5,
                         .SigmaMinor = 1.5,
                         .Fwhm = 3.5});
    }
    return stars;
}

class MainViewModelPreviewTest : public ViewModelFixture {
protected:
    FrameRow* Frame(const std::string& name, std::uint64_t seed = 1) {
        testing::WriteSmallLight(m_dir / name, seed);
        FrameResult result;
        result.Path = (m_dir / name).string();
        result.ImageType = "Light Frame";
        result.Measured = true;
        result.Object = "M31";
        result.Filter = "Ha";
        result.ExpTime = "300";
        result.NStars = 30;
        result.NShapeStars = 25;
        result.MedianFwhm = 3;
        result.CoherentEllip = 0.02;
        result.Width = 128;
        result.Height = 128;
        result.Stars = Field(0, 0, 0);
        return m_viewModel.InsertRow(result);
    }

    testing::TempDir m_dir;
};

TEST_F(MainViewModelPreviewTest, ThreeQuickSelectionsRenderTwiceAndShowOnlyTheLast) {
    auto& vm = m_viewModel;
    FrameRow* a = Frame("a.fits", 1);
    FrameRow* b = Frame("b.fits", 2);
    FrameRow* c = Frame("c.fits", 3);
    m_services.Settle();
    const auto before = vm.Preview()->PreviewCounts();
    vm.SetSelectedRow(a);
    vm.SetSelectedRow(b);
    vm.SetSelectedRow(c);
    EXPECT_EQ(vm.Preview()->PreviewCaption(), "Rendering…");
    int jobs = 0;
    while (m_services.PendingJobs() + m_services.PendingPosts() > 0) {
        jobs += m_services.RunBackground();
        m_services.RunPosted();
    }
    EXPECT_EQ(jobs, 2); // the first was in flight; the second was replaced while it waited
    EXPECT_EQ(vm.Preview()->PreviewCounts().Applied - before.Applied, 1);
    EXPECT_FALSE(vm.Preview()->Preview().isNull());
    EXPECT_EQ(vm.Preview()->Preview().width(), 128);
    EXPECT_EQ(vm.Preview()->PreviewCaption(),
              "Auto-stretched preview. Turn on Whiskers or Profile stars to see which stars were measured.");
    EXPECT_FALSE(vm.Preview()->HistogramCaption().isEmpty());
    EXPECT_TRUE(vm.Preview()->StretchAvailable());
}

TEST_F(MainViewModelPreviewTest, FiveStretchChangesWithin40MsRedrawOnce) {
    auto& vm = m_viewModel;
    vm.SetSelectedRow(Frame("a.fits"));
    m_services.Settle();
    const QImage first = vm.Preview()->Preview();
    for (int i = 1; i <= 5; ++i) {
        vm.Preview()->SetStretchStrength(0.1 + 0.05 * i);
        m_services.Advance(5ms);
        m_services.Settle();
    }
    EXPECT_EQ(vm.Preview()->PreviewCounts().Restretched, 0);
    m_services.Advance(40ms);
    m_services.Settle();
    EXPECT_EQ(vm.Preview()->PreviewCounts().Restretched, 1);
    EXPECT_NE(vm.Preview()->Preview().cacheKey(), first.cacheKey());
    EXPECT_EQ(vm.Preview()->HeroDisplay().cacheKey(), vm.Preview()->Preview().cacheKey());
    EXPECT_FALSE(vm.Preview()->StretchIsAuto());
    EXPECT_EQ(vm.Preview()->StretchStrengthText(), "35 %");
}

TEST_F(MainViewModelPreviewTest, AFailedOrUnreadableFrameSaysWhy) {
    auto& vm = m_viewModel;
    FrameResult failed;
    failed.Path = (m_dir / "x.fits").string();
    failed.ImageType = "Light Frame";
    failed.Error = "Truncated FITS data";
    vm.SetSelectedRow(vm.InsertRow(failed));
    m_services.Settle();
    EXPECT_EQ(vm.Preview()->PreviewCaption(), "Truncated FITS data");
    EXPECT_TRUE(vm.Preview()->Preview().isNull());

    FrameRow* gone = Frame("gone.fits");
    fs::remove(m_dir / "gone.fits");
    vm.SetSelectedRow(gone);
    m_services.Settle();
    EXPECT_TRUE(vm.Preview()->PreviewCaption().startsWith("Preview unavailable: ")) << vm.Preview()->PreviewCaption().toStdString();
    EXPECT_TRUE(vm.Preview()->Preview().isNull());
}

TEST_F(MainViewModelPreviewTest, StretchTextsAndTheAutomaticStretch) {
    auto& vm = m_viewModel;
    EXPECT_TRUE(vm.Preview()->StretchIsAuto());
    EXPECT_EQ(vm.Preview()->CurrentStretch().ToString(), "0.100/-2.80/1.0000");
    vm.Preview()->SetStretchBlack(-2.80000001);
    EXPECT_TRUE(vm.Preview()->StretchIsAuto());
    vm.Preview()->SetStretchWhite(0);
    EXPECT_EQ(vm.Preview()->StretchWhiteText(), "0.1 %");
    vm.Preview()->SetStretchWhite(0.999);
    EXPECT_EQ(vm.Preview()->StretchWhiteText(), "max");
    EXPECT_EQ(vm.Preview()->StretchBlackText(), "-2.8 σ");
    vm.Preview()->ResetStretch();
    EXPECT_EQ(vm.Preview()->CurrentStretch(), StretchSetting{});
    EXPECT_EQ(vm.Preview()->RenderSignature(),
              "False|False|" + QString::fromStdString(NumberCulture::Invariant().Format(vm.Screening()->TrailThreshold(), "0.000")) +
                  "|False|0.100/-2.80/1.0000");
}

TEST(PlayCache, The25thPictureEvictsTheOldestAndTheShownOneStaysValid) {
    PlayCache cache;
    EXPECT_TRUE(cache.Lookup("/f0", "sig").isNull());
    QImage shown;
    for (int i = 0; i < 25; ++i) {
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(i);
        const QImage kept = cache.Remember("/f" + std::to_string(i), picture);
        if (i == 0) {
            shown = kept; // the window shows the first picture
        }
    }
    EXPECT_EQ(cache.Size(), 24u);
    EXPECT_FALSE(cache.Contains("/f0"));
    EXPECT_TRUE(cache.Contains("/f24"));
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixel(0, 0), QImage(shown).pixel(0, 0));

    QImage again(4, 4, QImage::Format_ARGB32);
    EXPECT_NE(cache.Remember("/f1", again).cacheKey(), again.cacheKey()); // the cached one wins
    EXPECT_TRUE(cache.Lookup("/f1", "other").isNull());                   // a new look empties the cache
    EXPECT_EQ(cache.Size(), 0u);
}

TEST_F(MainViewModelPreviewTest, TheBestFrameIsSoughtAmongTheFramesOfTheCorrectedTarget) {
    auto& vm = m_viewModel;
    FrameRow* bad = Frame("a.fits");
    FrameRow* other = Frame("b.fits");
    bad->SharedResult()->Verdict = "bad";
    other->SharedResult()->Object = "Big Galaxy";
    vm.Rail()->RebuildTargets();
    EXPECT_EQ(vm.Preview()->BestInSession(bad), nullptr);
    vm.Rail()->RenameTarget("Big Galaxy", bad->TargetName());
    m_services.Settle();
    EXPECT_EQ(vm.Preview()->BestInSession(bad), other);
}

TEST_F(MainViewModelPreviewTest, TheBestFrameIsOnTheSamePierSideWhenThereIsOne) {
    auto& vm = m_viewModel;
    FrameRow* bad = Frame("a.fits");
    FrameRow* east = Frame("b.fits");
    FrameRow* west = Frame("c.fits");
    bad->SharedResult()->PierSide = "West";
    bad->SharedResult()->Verdict = "bad";
    east->SharedResult()->PierSide = "East";
    east->SharedResult()->NStars = 90;
    west->SharedResult()->PierSide = "West";
    EXPECT_EQ(vm.Preview()->BestInSession(bad), west);
    west->SharedResult()->Verdict = "bad";
    EXPECT_EQ(vm.Preview()->BestInSession(bad), east);
    east->SharedResult()->Verdict = "bad";
    EXPECT_EQ(vm.Preview()->BestInSession(bad), nullptr);
    vm.SetSelectedRow(bad);
    m_services.Settle();
    vm.Preview()->PinBest();
    m_services.Settle();
    EXPECT_FALSE(vm.Preview()->ReferencePath().has_value());
}

struct AlignCase {
    const char* Name;
    double Dx;
    double Dy;
    double TurnDeg;
    int ReferenceWidth;
    const char* Text;
    bool Aligned;
};

class MainViewModelAlign : public MainViewModelPreviewTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(MainViewModelAlign, TheReferenceIsLaidOntoTheShownFrame) {
    auto& vm = m_viewModel;
    const auto& test = GetParam();
    FrameRow* reference = Frame("ref.fits", 5);
    FrameResult& pinned = *reference->SharedResult();
    pinned.Stars = Field(test.Dx, test.Dy, test.TurnDeg);
    pinned.Width = test.ReferenceWidth;
    FrameRow* shown = Frame("shown.fits", 6);
    vm.SetSelectedRow(reference);
    m_services.Settle();
    vm.Preview()->SetReference();
    EXPECT_EQ(vm.Preview()->ReferenceLabel(), "ref: " + reference->ShortName());
    vm.SetSelectedRow(shown);
    m_services.Settle();
    vm.Preview()->AlignReference();
    EXPECT_EQ(vm.Preview()->BlinkAlignText(), "aligning…");
    m_services.Settle();
    EXPECT_EQ(vm.Preview()->BlinkAlignText(), test.Text);
    EXPECT_EQ(vm.Preview()->ReferenceAlign().has_value(), test.Aligned);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainViewModelAlign,
                         ::testing::Values(AlignCase{"Already", 0.3, 0, 0.01, 128, "already aligned", true},
                                           AlignCase{"Moved", 3, 4, 0, 128, "aligned (moved 5 px)", true},
                                           AlignCase{"OtherSize", 0, 0, 0, 256, "different sizes: not aligned", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

TEST_F(MainViewModelPreviewTest, WhilePlayingTheViewerShowsCachedPlaybackPicturesAndAStretchChangeEmptiesTheCache) {
    auto& vm = m_viewModel;
    FrameRow* a = Frame("a.fits", 1);
    FrameRow* b = Frame("b.fits", 2);
    m_services.Settle();
    vm.Preview()->SetIsPlaying(true);
    EXPECT_FALSE(vm.Preview()->StretchAvailable());
    EXPECT_EQ(vm.Preview()->StretchNote(), "The stretch is applied to the frames as they play.");
    vm.SetSelectedRow(a);
    m_services.Settle();
    EXPECT_EQ(vm.Preview()->PreviewCaption(), "Playing - " + a->ShortName());
    EXPECT_TRUE(vm.Preview()->PlayPictures().Contains(a->Result().Path));
    vm.Preview()->PrefetchAround(a, 6); // only one other row is listed
    m_services.Settle();
    EXPECT_EQ(vm.Preview()->PlayPictures().Size(), 2u);
    vm.Preview()->SetStretchStrength(0.3);
    vm.SetSelectedRow(b);
    m_services.Settle();
    EXPECT_EQ(vm.Preview()->PlayPictures().Size(), 1u); // the look changed: the cache started again
    vm.Preview()->SetIsPlaying(false);
    m_services.Settle();
    EXPECT_TRUE(vm.Preview()->PreviewCaption().startsWith("Auto-stretched preview")) << vm.Preview()->PreviewCaption().toStdString();
}

TEST_F(MainViewModelPreviewTest, SliderDefaultsComeFromTheBalancedProfile) {
    auto& vm = m_viewModel;
    EXPECT_EQ(vm.DefaultOf("StretchBlack"), -2.8);
    EXPECT_EQ(vm.DefaultOf("SkyHorizon"), 0.6);
    ASSERT_TRUE(vm.DefaultOf("MaxFwhm").has_value());
    ASSERT_TRUE(vm.DefaultOf("TrailPercentLimit").has_value());
    EXPECT_EQ(*vm.DefaultOf("TrailPercentLimit"), std::nearbyint(*vm.DefaultOf("TrailPercentLimit")));
    EXPECT_FALSE(vm.DefaultOf("NoSuchSlider").has_value());
    EXPECT_FALSE(vm.DefaultValueOf("NoSuchSlider").isValid());
}

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

TEST(MainViewModelElongation, TellsTheShapeOfTheAveragedStar) {
    const auto& invariant = NumberCulture::Invariant();
    FrameResult result;
    EXPECT_EQ(PreviewPanel::DescribeElongation(result, 0, invariant), "Not enough measured stars to stack a profile.");
    result.CoherentEllip = 0.01;
    EXPECT_EQ(PreviewPanel::DescribeElongation(result, 25, invariant), "Mean of 25 stars - round.");
    result.CoherentEllip = 0.2;
    result.TrailAngle = 44.6;
    EXPECT_EQ(PreviewPanel::DescribeElongation(result, 3, invariant).toStdString(),
              "Mean of 3 stars - " + invariant.Format(Elongation::Percent(0.2), "0") + "% longer than wide at 45°.");
}

TEST_F(MainViewModelPreviewTest, AFrameWithoutWellMeasuredStarsHasNoProfile) {
    auto& vm = m_viewModel;
    vm.SetSelectedRow(Frame("a.fits"));
    m_services.Settle();
    EXPECT_TRUE(vm.Preview()->StarProfile().isNull());
    EXPECT_EQ(vm.Preview()->StarProfileCaption(), "Not enough measured stars to stack a profile.");
}

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

// Measured stars (with their weighted size and shape) spread over a square of the 128 x 128 frame: `perSide` x
// `perSide` of them from `from` to `to` on both axes.
std::vector<Star> MeasuredStars(int perSide, double from, double to) {
    std::vector<Star> stars;
    for (int i = 0; i < perSide; ++i) {
        for (int j = 0; j < perSide; ++j) {
            stars.push_back({.X = from + (to - from) * i / (perSide - 1),
                             .Y = from + (to - from) * j / (perSide - 1),
                             .Flux = 1000,
                             .SigmaMajor = 1.5,
                             .SigmaMinor = 1.5,
                             .Fwhm = 3.5,
                             .WEllip = 0.05,
                             .WFwhm = 3});
        }
    }
    return stars;
}

struct OpticsCase {
    const char* Name;
    int PerSide;
    double From;
    double To;
    std::optional<double> PixelScale;
    bool Map;
    bool Tiles;
    const char* LabelEnd; // of the first tile's size
};

class MainViewModelOptics : public MainViewModelPreviewTest, public ::testing::WithParamInterface<OpticsCase> {};

TEST_P(MainViewModelOptics, TheShownFrameTellsItsStarsAcrossTheField) {
    auto& vm = m_viewModel;
    const auto& test = GetParam();
    FrameRow* row = Frame("a.fits");
    row->SharedResult()->Stars = MeasuredStars(test.PerSide, test.From, test.To);
    row->SharedResult()->PixelScale = test.PixelScale;
    vm.SetSelectedRow(row);
    m_services.Settle();
    EXPECT_EQ(vm.Preview()->FieldMap().has_value(), test.Map);
    EXPECT_EQ(vm.Preview()->RegionTiles().size(), test.Tiles ? 9u : 0u);
    EXPECT_EQ(vm.Preview()->HasOptics(), test.Map || test.Tiles);
    EXPECT_EQ(vm.Preview()->FieldMapValues().isEmpty(), !test.Map);
    if (test.Map) {
        EXPECT_EQ(vm.Preview()->OpticsCaption().toStdString(), vm.Preview()->FieldMap()->Text);
        EXPECT_FALSE(vm.Preview()->OpticsCaption().isEmpty());
    } else {
        EXPECT_EQ(vm.Preview()->OpticsCaption(), test.Tiles ? "" : "Too few measured stars to map the field.");
    }
    if (test.Tiles) {
        const RegionTile& first = vm.Preview()->RegionTiles().front();
        EXPECT_FALSE(first.Image.isNull());
        EXPECT_TRUE(first.Label.section(" · ", 0, 0).endsWith(test.LabelEnd)) << first.Label.toStdString();
        EXPECT_EQ(vm.Preview()->RegionTileValues().size(), 9);
    }

    // Playing a series shows no optics; neither does an empty selection.
    vm.Preview()->SetIsPlaying(true);
    vm.SetSelectedRow(Frame("b.fits", 2));
    m_services.Settle();
    EXPECT_FALSE(vm.Preview()->HasOptics());
    EXPECT_EQ(vm.Preview()->OpticsCaption(), "");
    vm.Preview()->SetIsPlaying(false);
    vm.SetSelectedRow(nullptr);
    m_services.Settle();
    EXPECT_FALSE(vm.Preview()->HasOptics());
    EXPECT_EQ(vm.Preview()->OpticsCaption(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, MainViewModelOptics,
                         ::testing::Values(OpticsCase{"MappedInPixels", 7, 14, 114, std::nullopt, true, true, " px"},
                                           OpticsCase{"MappedInArcseconds", 7, 14, 114, 1.5, true, true, "″"},
                                           OpticsCase{"TilesWithoutAMap", 5, 14, 114, std::nullopt, false, true, " px"},
                                           OpticsCase{"OneCornerOnly", 5, 14, 40, std::nullopt, false, false, ""}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MainViewModelPreviewTest, TheHistogramTextsFollowTheShownFrame) {
    auto& vm = m_viewModel;
    EXPECT_TRUE(std::isnan(vm.Preview()->HistogramBlack()));
    EXPECT_TRUE(std::isnan(vm.Preview()->HistogramSky()));
    EXPECT_FALSE(vm.Preview()->HistogramHasFile());
    vm.SetSelectedRow(Frame("a.fits"));
    m_services.Settle();
    EXPECT_TRUE(vm.Preview()->HistogramHasFile());
    EXPECT_EQ(vm.Preview()->HistogramStretchedLabel(), "After the stretch");
    for (const double mark : {vm.Preview()->HistogramBlack(), vm.Preview()->HistogramMid(), vm.Preview()->HistogramWhite(), vm.Preview()->HistogramSky()}) {
        EXPECT_TRUE(std::isfinite(mark));
    }
    EXPECT_LT(vm.Preview()->HistogramBlack(), vm.Preview()->HistogramMid());
    EXPECT_LT(vm.Preview()->HistogramMid(), vm.Preview()->HistogramWhite());
    vm.SetSelectedRow(nullptr);
    m_services.Settle();
    EXPECT_TRUE(std::isnan(vm.Preview()->HistogramMid()));
    EXPECT_FALSE(vm.Preview()->HistogramHasFile());
}

TEST(MainViewModelPictureHistogram, CountsTheScreenPicturesColoursAndNothingWithoutPixels) {
    EXPECT_FALSE(PreviewPanel::PictureHistogram(QImage()).has_value());
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(200, 100, 20));
    const auto histogram = PreviewPanel::PictureHistogram(picture.convertToFormat(QImage::Format_RGB888));
    ASSERT_TRUE(histogram.has_value());
    EXPECT_TRUE(histogram->IsPicture);
    ASSERT_TRUE(histogram->Channels.has_value());
    EXPECT_EQ(HistogramData::MedianLevel((*histogram->Channels)[0]), 200);
    EXPECT_EQ(HistogramData::MedianLevel((*histogram->Channels)[1]), 100);
    EXPECT_EQ(HistogramData::MedianLevel((*histogram->Channels)[2]), 20);
}

TEST_F(MainViewModelPreviewTest, SwitchingFullResolutionTrimsMemoryLaterAndDrawsTheFrameAtItsSize) {
    std::vector<std::pair<std::function<bool()>, std::chrono::milliseconds>> trims;
    MainViewModel vm(m_settings, ScanCache::TryOpen(), m_services.Services(), m_night,
                     {.TrimMemory = [&](std::function<bool()> condition, std::chrono::milliseconds delay) {
                         trims.emplace_back(std::move(condition), delay);
                     }});
    testing::WriteSmallLight(m_dir / "wide.fits", 1, {.Width = 2600, .Height = 40, .Stars = 1});
    FrameResult wide;
    wide.Path = (m_dir / "wide.fits").string();
    wide.ImageType = "Light Frame";
    vm.SetSelectedRow(vm.InsertRow(wide));
    m_services.Settle();
    EXPECT_LE(vm.Preview()->Preview().width(), 2400);
    vm.Preview()->SetFullResolution(true);
    m_services.Settle();
    EXPECT_EQ(vm.Preview()->Preview().width(), 2600);
    vm.Preview()->SetFullResolution(true);
    ASSERT_EQ(trims.size(), 1u);
    EXPECT_EQ(trims[0].second, 4000ms);
    EXPECT_TRUE(trims[0].first()); // no scan runs
    vm.Preview()->SetFullResolution(false);
    m_services.Settle();
    EXPECT_EQ(trims.size(), 2u);
    EXPECT_LE(vm.Preview()->Preview().width(), 2400);
}

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

struct ReferenceFrame {
    const char* Name;
    const char* Filter;
    const char* Verdict;
    int Stars;
    double Sky;
};

struct ReferencesCase {
    const char* Name;
    std::vector<ReferenceFrame> Frames;
    std::optional<std::string> Pinned;
    std::map<std::string, std::string> Expected; // filter to the chosen frame's name
};

class MainViewModelStretchReferences : public MainViewModelPreviewTest,
                                       public ::testing::WithParamInterface<ReferencesCase> {};

TEST_P(MainViewModelStretchReferences, EachSessionSharesTheStretchOfOneFrame) {
    const auto& test = GetParam();
    std::vector<FrameRow*> rows;
    std::map<std::string, std::string> filters; // session key to filter
    for (const auto& frame : test.Frames) {
        FrameResult result;
        result.Path = (m_dir / frame.Name).string();
        result.ImageType = "Light Frame";
        result.Measured = true;
        result.Object = "M31";
        result.Filter = frame.Filter;
        result.ExpTime = "300";
        result.NStars = frame.Stars;
        result.SkyLevel = frame.Sky;
        if (std::string(frame.Verdict) == "error") {
            result.Error = "Truncated FITS data";
        }
        rows.push_back(m_viewModel.InsertRow(result));
        rows.back()->SharedResult()->Verdict = frame.Verdict; // as the grading left it
        filters[rows.back()->SessionKey()] = frame.Filter;
    }
    const auto pinned = test.Pinned ? std::optional((m_dir / *test.Pinned).string()) : std::nullopt;
    std::map<std::string, std::string> chosen;
    for (const auto& [key, path] : PreviewPanel::StretchReferencesOf(rows, pinned)) {
        chosen[filters.at(key)] = fs::path(path).filename().string();
    }
    EXPECT_EQ(chosen, test.Expected);
}

const double NoSky = std::nan("");

INSTANTIATE_TEST_SUITE_P(
    Cases, MainViewModelStretchReferences,
    ::testing::Values(
        ReferencesCase{
            "MostStarsAmongTheGood",
            {{"a.fits", "Ha", "good", 40, 10}, {"b.fits", "Ha", "bad", 90, 5}, {"c.fits", "Ha", "good", 60, 20}},
            std::nullopt,
            {{"Ha", "c.fits"}}},
        ReferencesCase{
            "LowestSkyOnATie",
            {{"a.fits", "Ha", "good", 60, 30}, {"b.fits", "Ha", "good", 60, 20}, {"c.fits", "Ha", "good", 60, 20}},
            std::nullopt,
            {{"Ha", "b.fits"}}},
        ReferencesCase{
            "AnyFrameWithoutErrorWhenNoneIsGood",
            {{"a.fits", "Ha", "bad", 40, 10}, {"b.fits", "Ha", "error", 90, 5}, {"c.fits", "Ha", "bad", 50, NoSky}},
            std::nullopt,
            {{"Ha", "c.fits"}}},
        ReferencesCase{"ThePinnedFrameInItsSessionOnly",
                       {{"a.fits", "Ha", "good", 90, 10},
                        {"b.fits", "Ha", "bad", 10, 50},
                        {"c.fits", "OIII", "good", 30, 10},
                        {"d.fits", "OIII", "good", 20, 10}},
                       "b.fits",
                       {{"Ha", "b.fits"}, {"OIII", "c.fits"}}},
        ReferencesCase{"ASessionOfFailedFramesHasNone", {{"a.fits", "Ha", "error", 0, 0}}, std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MainViewModelPreviewTest, PrefetchingTenFromTheLastOfFiveRowsFetchesTheOtherFourFromTheTop) {
    auto& vm = m_viewModel;
    std::vector<FrameRow*> rows;
    for (int i = 1; i <= 5; ++i) {
        rows.push_back(Frame("f" + std::to_string(i) + ".fits", static_cast<std::uint64_t>(i)));
    }
    m_services.Settle();
    vm.Preview()->PrefetchAround(rows.back(), 10);
    m_services.Settle();
    std::vector<std::string> expected;
    for (int i = 0; i < 4; ++i) {
        expected.push_back(rows[static_cast<std::size_t>(i)]->Result().Path);
    }
    EXPECT_EQ(std::vector<std::string>(vm.Preview()->PlayPictures().Order().begin(), vm.Preview()->PlayPictures().Order().end()), expected);
    EXPECT_FALSE(vm.Preview()->IsPrefetching());
    vm.ClearResults(); // the playback pictures of rows that are gone are let go
    EXPECT_EQ(vm.Preview()->PlayPictures().Size(), 0u);
}

TEST_F(MainViewModelPreviewTest, APinnedReferenceIsDrawnAgainWithANewStretch) {
    auto& vm = m_viewModel;
    FrameRow* reference = Frame("ref.fits", 5);
    FrameRow* shown = Frame("shown.fits", 6);
    vm.SetSelectedRow(reference);
    m_services.Settle();
    vm.Preview()->SetReference();
    const QImage pinned = vm.Preview()->ReferencePreview();
    vm.SetSelectedRow(shown);
    m_services.Settle();
    EXPECT_EQ(vm.Preview()->ReferencePreview().cacheKey(), pinned.cacheKey()); // the look did not change
    vm.Preview()->SetStretchStrength(0.4);
    m_services.Advance(40ms);
    m_services.Settle();
    EXPECT_NE(vm.Preview()->ReferencePreview().cacheKey(), pinned.cacheKey());
    EXPECT_EQ(vm.Preview()->ReferencePath(), reference->Result().Path);
}

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

TEST_F(MainViewModelPreviewTest, ThresholdChangesRedrawTheShownFrameOnce250MsAfterTheLast) {
    auto& vm = m_viewModel;
    vm.Preview()->SetShowWhiskers(true); // whiskers are coloured by the trail threshold
    vm.SetSelectedRow(Frame("a.fits"));
    m_services.Settle();
    EXPECT_EQ(vm.Preview()->StretchNote(), "");
    const int before = vm.Preview()->PreviewCounts().Applied;
    for (int i = 1; i <= 3; ++i) {
        vm.Screening()->SetTrailThreshold(0.2 + 0.05 * i);
        m_services.Advance(100ms);
        m_services.Settle();
    }
    m_services.Advance(149ms);
    m_services.Settle();
    EXPECT_EQ(vm.Preview()->PreviewCounts().Applied, before);
    m_services.Advance(1ms);
    m_services.Settle();
    EXPECT_EQ(vm.Preview()->PreviewCounts().Applied, before + 1);
    EXPECT_TRUE(vm.Preview()->RenderSignature().contains("|0.350|"));
}

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

TEST_F(MainViewModelPreviewTest, ABestFrameThatCannotBeReadChangesNoReference) {
    auto& vm = m_viewModel;
    FrameRow* bad = Frame("a.fits", 1);
    FrameRow* best = Frame("b.fits", 2);
    bad->SharedResult()->Verdict = "bad";
    vm.SetSelectedRow(bad);
    m_services.Settle();
    fs::remove(m_dir / "b.fits");
    vm.Preview()->PinBest();
    m_services.Settle();
    EXPECT_TRUE(vm.Status().startsWith("Could not read the best frame: ")) << vm.Status().toStdString();
    EXPECT_FALSE(vm.Preview()->ReferencePath().has_value());
    EXPECT_TRUE(vm.Preview()->ReferencePreview().isNull());

    testing::WriteSmallLight(m_dir / "b.fits", 2);
    vm.Preview()->PinBest();
    m_services.Settle();
    EXPECT_EQ(vm.Preview()->ReferencePath(), best->Result().Path);
    EXPECT_EQ(vm.Preview()->ReferenceLabel(), "best: " + best->ShortName());
    EXPECT_FALSE(vm.Preview()->ReferencePreview().isNull());
}

} // namespace
} // namespace halvorn::app
