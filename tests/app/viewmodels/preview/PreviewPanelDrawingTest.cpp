/*
 * Tests what the preview panel draws and says for the selected frame: picture, stretch, histogram,
 * star shape, optics, playback cache and pinned reference. Most tests add frames, select one, call
 * Settle to run the queued work and then read the panel; checks placed before Settle see the state
 * while work is still waiting. Delayed work needs Advance first, to move the manual clock. Images
 * are compared by cacheKey, which tells whether a picture was drawn anew or is the same data.
 * Static helpers of the panel and the play cache are tested without the fixture.
 */
#include "viewmodels/preview/PreviewPanel.h"

#include "PreviewPanelFixture.h"
#include "viewmodels/common/PlayCache.h"

#include "ScatteredStars.h"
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
#include <string>
#include <utility>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The viewer over frames whose stars were measured: each a measured, good light frame of 30 scattered stars.
class PreviewPanelDrawingTest : public PreviewPanelFixture {
protected:
    // Hides the fixture's Frame and fills in the measurements on the row's shared result, so they
    // must be in place before the row is selected. ScatteredStars(0, 0, 0) is the unmoved star
    // field; the alignment cases shift and turn the same field.
    FrameRow* Frame(const std::string& name, std::uint64_t seed = 1) {
        FrameRow* row = PreviewPanelFixture::Frame(name, seed);
        FrameResult& result = *row->SharedResult();
        result.ExpTime = "300";
        result.NShapeStars = 25;
        result.MedianFwhm = 3;
        result.CoherentEllip = 0.02;
        result.Stars = testing::ScatteredStars(0, 0, 0);
        return row;
    }
};

// The first render runs at once, the second waits and is replaced by the third, so two jobs run
// for three selections. The result for a.fits is outdated when it arrives and is not applied,
// which leaves one applied picture.
TEST_F(PreviewPanelDrawingTest, ThreeQuickSelectionsRenderTwiceAndShowOnlyTheLast) {
    FrameRow* a = Frame("a.fits", 1);
    FrameRow* b = Frame("b.fits", 2);
    FrameRow* c = Frame("c.fits", 3);
    // Settles work left from adding the frames, so that the counts below belong to the three
    // selections.
    m_services.Settle();
    const auto before = m_panel.PreviewCounts();
    Select(a);
    Select(b);
    Select(c);
    EXPECT_EQ(m_panel.PreviewCaption(), "Rendering…");
    int jobs = 0;
    // Jobs and posted results are run in turns until both queues are empty, because a posted
    // result can start the render that was waiting.
    while (m_services.PendingJobs() + m_services.PendingPosts() > 0) {
        jobs += m_services.RunBackground();
        m_services.RunPosted();
    }
    EXPECT_EQ(jobs, 2); // the first was in flight; the second was replaced while it waited
    EXPECT_EQ(m_panel.PreviewCounts().Applied - before.Applied, 1);
    EXPECT_FALSE(m_panel.Preview().isNull());
    EXPECT_EQ(m_panel.Preview().width(), 128);
    EXPECT_EQ(m_panel.PreviewCaption(),
              "Auto-stretched preview. Turn on Whiskers or Profile stars to see which stars were measured.");
    EXPECT_FALSE(m_panel.HistogramCaption().isEmpty());
    EXPECT_TRUE(m_panel.StretchAvailable());
}

// The five changes take 5 x 5 = 25 ms of manual time, less than the 40 ms delay, so nothing is
// redrawn until the clock moves on. The last value, 0.1 + 0.05 x 5 = 0.35, is the one that shows
// as "35 %".
TEST_F(PreviewPanelDrawingTest, FiveStretchChangesWithin40MsRedrawOnce) {
    Select(Frame("a.fits"));
    m_services.Settle();
    const QImage first = m_panel.Preview();
    for (int i = 1; i <= 5; ++i) {
        m_panel.SetStretchStrength(0.1 + 0.05 * i);
        m_services.Advance(5ms);
        m_services.Settle();
    }
    EXPECT_EQ(m_panel.PreviewCounts().Restretched, 0);
    m_services.Advance(40ms);
    m_services.Settle();
    EXPECT_EQ(m_panel.PreviewCounts().Restretched, 1);
    EXPECT_NE(m_panel.Preview().cacheKey(), first.cacheKey());
    // Equal keys mean that both getters hand out the same image data, not two drawings of it.
    EXPECT_EQ(m_panel.HeroDisplay().cacheKey(), m_panel.Preview().cacheKey());
    EXPECT_FALSE(m_panel.StretchIsAuto());
    EXPECT_EQ(m_panel.StretchStrengthText(), "35 %");
}

// Two kinds of failure are told apart: an error already stored in the result leaves the caption
// empty, while a file that fails to load is explained in the caption.
TEST_F(PreviewPanelDrawingTest, AFailedOrUnreadableFrameSaysWhy) {
    FrameResult failed;
    failed.Path = (m_dir / "x.fits").string();
    failed.ImageType = "Light Frame";
    failed.Error = "Truncated FITS data";
    Select(Add(failed));
    m_services.Settle();
    EXPECT_EQ(m_panel.PreviewCaption(), "")
        << "the frame's reasons line tells its error; the caption does not repeat it";
    EXPECT_TRUE(m_panel.Preview().isNull());

    FrameRow* gone = Frame("gone.fits");
    // The file is removed after its row was made, so the row looks healthy and the failure first
    // appears when the preview is read.
    fs::remove(m_dir / "gone.fits");
    Select(gone);
    m_services.Settle();
    EXPECT_TRUE(m_panel.PreviewCaption().startsWith("Preview unavailable: ")) << m_panel.PreviewCaption().toStdString();
    EXPECT_TRUE(m_panel.Preview().isNull());
}

TEST_F(PreviewPanelDrawingTest, StretchTextsAndTheAutomaticStretch) {
    EXPECT_TRUE(m_panel.StretchIsAuto());
    EXPECT_EQ(m_panel.CurrentStretch().ToString(), "0.100/-2.80/1.0000");
    // A difference this small still counts as automatic, so the comparison has a tolerance and
    // rounding in a slider does not switch the automatic stretch off.
    m_panel.SetStretchBlack(-2.80000001);
    EXPECT_TRUE(m_panel.StretchIsAuto());
    // The ends of the white range have their own texts: 0 reads as "0.1 %" and 0.999 already as
    // "max".
    m_panel.SetStretchWhite(0);
    EXPECT_EQ(m_panel.StretchWhiteText(), "0.1 %");
    m_panel.SetStretchWhite(0.999);
    EXPECT_EQ(m_panel.StretchWhiteText(), "max");
    EXPECT_EQ(m_panel.StretchBlackText(), "-2.8 σ");
    m_panel.ResetStretch();
    EXPECT_EQ(m_panel.CurrentStretch(), StretchSetting{});
    // The signature ends with the stretch text checked above, so a new stretch gives a new
    // signature. The threshold is formatted with the invariant culture, which keeps it independent
    // of the user's decimal sign.
    EXPECT_EQ(m_panel.RenderSignature(),
              "False|False|" +
                  QString::fromStdString(NumberCulture::Invariant().Format(m_screening.TrailThreshold(), "0.000")) +
                  "|False|0.100/-2.80/1.0000");
}

// The cache holds 24 pictures. Adding /f0 to /f24 makes 25, so /f0 is dropped. QImage shares its
// data by reference count, so the copy in `shown` keeps the pixels alive after the cache lets go
// of them.
TEST(PlayCache, The25thPictureEvictsTheOldestAndTheShownOneStaysValid) {
    PlayCache cache;
    // Besides finding nothing, this lookup sets the look "sig" that the pictures below belong to;
    // the lookup with "other" at the end differs from it and clears them.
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
    // Callers must use the returned image rather than the one they passed in, since a path that is
    // already cached keeps its first picture.
    EXPECT_NE(cache.Remember("/f1", again).cacheKey(), again.cacheKey()); // the cached one wins
    EXPECT_TRUE(cache.Lookup("/f1", "other").isNull());                   // a new look empties the cache
    EXPECT_EQ(cache.Size(), 0u);
}

// The choice narrows in steps: a usable frame on the same pier side, then one on the other side,
// then none. The verdicts are changed one at a time to walk through these steps.
TEST_F(PreviewPanelDrawingTest, TheBestFrameIsOnTheSamePierSideWhenThereIsOne) {
    FrameRow* bad = Frame("a.fits");
    FrameRow* east = Frame("b.fits");
    FrameRow* west = Frame("c.fits");
    bad->SharedResult()->PierSide = "West";
    bad->SharedResult()->Verdict = "bad";
    east->SharedResult()->PierSide = "East";
    // The 90 stars are given to the frame on the other side, yet the West frame is chosen: the
    // pier side is weighed before the star count.
    east->SharedResult()->NStars = 90;
    west->SharedResult()->PierSide = "West";
    EXPECT_EQ(m_panel.BestInSession(bad), west);
    west->SharedResult()->Verdict = "bad";
    EXPECT_EQ(m_panel.BestInSession(bad), east);
    east->SharedResult()->Verdict = "bad";
    EXPECT_EQ(m_panel.BestInSession(bad), nullptr);
    Select(bad);
    m_services.Settle();
    // With no best frame left, pinning must leave the reference unset instead of pinning the
    // selected bad frame.
    m_panel.PinBest();
    m_services.Settle();
    EXPECT_FALSE(m_panel.ReferencePath().has_value());
}

// One alignment case: how the reference's stars are shifted (pixels) and turned (degrees) against
// the shown frame, and the text and outcome expected.
struct AlignCase {
    const char* Name;
    double Dx;
    double Dy;
    double TurnDeg;
    // Written into the result alone; the file and its stars stay as they are. The shown frame is
    // 128 wide, so 256 forces the size mismatch.
    int ReferenceWidth;
    const char* Text;
    // Whether an alignment exists afterwards. It does for "already aligned" too, so the text and
    // this flag are separate outcomes.
    bool Aligned;
};

class PreviewPanelAlign : public PreviewPanelDrawingTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(PreviewPanelAlign, TheReferenceIsLaidOntoTheShownFrame) {
    const auto& test = GetParam();
    FrameRow* reference = Frame("ref.fits", 5);
    FrameResult& pinned = *reference->SharedResult();
    pinned.Stars = testing::ScatteredStars(test.Dx, test.Dy, test.TurnDeg);
    pinned.Width = test.ReferenceWidth;
    FrameRow* shown = Frame("shown.fits", 6);
    // SetReference pins the frame on show, so the reference has to be selected and drawn before
    // the other frame is.
    Select(reference);
    m_services.Settle();
    m_panel.SetReference();
    EXPECT_EQ(m_panel.ReferenceLabel(), "ref: " + reference->ShortName());
    Select(shown);
    m_services.Settle();
    m_panel.AlignReference();
    // Read before Settle, while the alignment is still queued; the final text replaces this one
    // when the job is done.
    EXPECT_EQ(m_panel.BlinkAlignText(), "aligning…");
    m_services.Settle();
    EXPECT_EQ(m_panel.BlinkAlignText(), test.Text);
    EXPECT_EQ(m_panel.ReferenceAlign().has_value(), test.Aligned);
}

// The move is the length of the shift: 3 and 4 give the square root of 9 + 16, so 5 px. A shift of
// 0.3 px with a turn of 0.01 degrees is small enough to need no move. With different sizes even an
// exact star match is refused. The names become part of the test names, so they must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PreviewPanelAlign,
                         ::testing::Values(AlignCase{"Already", 0.3, 0, 0.01, 128, "already aligned", true},
                                           AlignCase{"Moved", 3, 4, 0, 128, "aligned (moved 5 px)", true},
                                           AlignCase{"OtherSize", 0, 0, 0, 256, "different sizes: not aligned", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

// During playback the rendered pictures go into the play cache, keyed by path and valid for one
// look. The numbers follow that: one picture after selecting a.fits, two after the prefetch, one
// after the stretch changed.
TEST_F(PreviewPanelDrawingTest, WhilePlayingTheViewerShowsCachedPlaybackPicturesAndAStretchChangeEmptiesTheCache) {
    FrameRow* a = Frame("a.fits", 1);
    FrameRow* b = Frame("b.fits", 2);
    m_services.Settle();
    // Switched on before the selection, so that a.fits is rendered for playback and lands in the
    // cache.
    m_panel.SetIsPlaying(true);
    EXPECT_FALSE(m_panel.StretchAvailable());
    EXPECT_EQ(m_panel.StretchNote(), "The stretch is applied to the frames as they play.");
    Select(a);
    m_services.Settle();
    EXPECT_EQ(m_panel.PreviewCaption(), "Playing - " + a->ShortName());
    EXPECT_TRUE(m_panel.PlayPictures().Contains(a->Result().Path));
    m_panel.PrefetchAround(a, 6); // only one other row is listed
    m_services.Settle();
    EXPECT_EQ(m_panel.PlayPictures().Size(), 2u);
    m_panel.SetStretchStrength(0.3);
    // b.fits was prefetched with the old stretch, so it is drawn again; the cache is emptied first
    // and then holds b.fits alone.
    Select(b);
    m_services.Settle();
    EXPECT_EQ(m_panel.PlayPictures().Size(), 1u); // the look changed: the cache started again
    m_panel.SetIsPlaying(false);
    m_services.Settle();
    EXPECT_TRUE(m_panel.PreviewCaption().startsWith("Auto-stretched preview"))
        << m_panel.PreviewCaption().toStdString();
}

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

TEST(PreviewPanelElongation, TellsTheShapeOfTheAveragedStar) {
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

// The result claims 25 shape stars, yet no profile is drawn: that number alone is not enough, the
// listed stars themselves must qualify. The caption is the one DescribeElongation gives for a
// count of zero.
TEST_F(PreviewPanelDrawingTest, AFrameWithoutWellMeasuredStarsHasNoProfile) {
    Select(Frame("a.fits"));
    m_services.Settle();
    EXPECT_TRUE(m_panel.StarProfile().isNull());
    EXPECT_EQ(m_panel.StarProfileCaption(), "Not enough measured stars to stack a profile.");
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
            // The first and last stars lie exactly on `from` and `to`: 7 per side from 14 to 114
            // gives steps of 100 / 6, about 16.7 px. perSide must be at least 2, because the step
            // divides by perSide - 1. The arithmetic is in doubles, so the steps are not cut to
            // whole pixels.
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

// One star layout and what can be made of it. The map and the tiles are separate results, since
// tiles may exist without a map.
struct OpticsCase {
    const char* Name;
    int PerSide;
    double From;
    double To;
    // Without a scale the sizes are given in pixels, with one in arcseconds; LabelEnd checks the
    // unit.
    std::optional<double> PixelScale;
    bool Map;
    bool Tiles;
    const char* LabelEnd; // of the first tile's size
};

class PreviewPanelOptics : public PreviewPanelDrawingTest, public ::testing::WithParamInterface<OpticsCase> {};

TEST_P(PreviewPanelOptics, TheShownFrameTellsItsStarsAcrossTheField) {
    const auto& test = GetParam();
    FrameRow* row = Frame("a.fits");
    // The stars of Frame are replaced before the selection, because the optics are worked out for
    // the frame when it is shown.
    row->SharedResult()->Stars = MeasuredStars(test.PerSide, test.From, test.To);
    row->SharedResult()->PixelScale = test.PixelScale;
    Select(row);
    m_services.Settle();
    EXPECT_EQ(m_panel.FieldMap().has_value(), test.Map);
    EXPECT_EQ(m_panel.RegionTiles().size(), test.Tiles ? 9u : 0u);
    EXPECT_EQ(m_panel.HasOptics(), test.Map || test.Tiles);
    EXPECT_EQ(m_panel.FieldMapValues().isEmpty(), !test.Map);
    if (test.Map) {
        EXPECT_EQ(m_panel.OpticsCaption().toStdString(), m_panel.FieldMap()->Text);
        EXPECT_FALSE(m_panel.OpticsCaption().isEmpty());
    } else {
        // The "too few" text is kept for frames that have neither map nor tiles; with tiles alone
        // the caption stays empty.
        EXPECT_EQ(m_panel.OpticsCaption(), test.Tiles ? "" : "Too few measured stars to map the field.");
    }
    if (test.Tiles) {
        const RegionTile& first = m_panel.RegionTiles().front();
        EXPECT_FALSE(first.Image.isNull());
        // The label joins several parts with " · " and the size is the first, so the unit is
        // looked for at the end of that part.
        EXPECT_TRUE(first.Label.section(" · ", 0, 0).endsWith(test.LabelEnd)) << first.Label.toStdString();
        EXPECT_EQ(m_panel.RegionTileValues().size(), 9);
    }

    // Playing a series shows no optics; neither does an empty selection.
    m_panel.SetIsPlaying(true);
    Select(Frame("b.fits", 2));
    m_services.Settle();
    EXPECT_FALSE(m_panel.HasOptics());
    EXPECT_EQ(m_panel.OpticsCaption(), "");
    m_panel.SetIsPlaying(false);
    Select(nullptr);
    m_services.Settle();
    EXPECT_FALSE(m_panel.HasOptics());
    EXPECT_EQ(m_panel.OpticsCaption(), "");
}

// 7 x 7 = 49 stars across the frame are enough for map and tiles, 5 x 5 = 25 give tiles but no
// map. The same 25 stars packed between 14 and 40 of 128 pixels cover one corner and give neither,
// so the spread counts as well as the number.
INSTANTIATE_TEST_SUITE_P(Cases, PreviewPanelOptics,
                         ::testing::Values(OpticsCase{"MappedInPixels", 7, 14, 114, std::nullopt, true, true, " px"},
                                           OpticsCase{"MappedInArcseconds", 7, 14, 114, 1.5, true, true, "″"},
                                           OpticsCase{"TilesWithoutAMap", 5, 14, 114, std::nullopt, false, true, " px"},
                                           OpticsCase{"OneCornerOnly", 5, 14, 40, std::nullopt, false, false, ""}),
                         [](const auto& info) { return std::string(info.param.Name); });

// NaN stands for "no mark": the marks have it before any frame is shown and again after the
// selection is cleared, so a reader of these values must test for it before drawing.
TEST_F(PreviewPanelDrawingTest, TheHistogramTextsFollowTheShownFrame) {
    EXPECT_TRUE(std::isnan(m_panel.HistogramBlack()));
    EXPECT_TRUE(std::isnan(m_panel.HistogramSky()));
    EXPECT_FALSE(m_panel.HistogramHasFile());
    Select(Frame("a.fits"));
    m_services.Settle();
    EXPECT_TRUE(m_panel.HistogramHasFile());
    EXPECT_EQ(m_panel.HistogramStretchedLabel(), "After the stretch");
    for (const double mark :
         {m_panel.HistogramBlack(), m_panel.HistogramMid(), m_panel.HistogramWhite(), m_panel.HistogramSky()}) {
        EXPECT_TRUE(std::isfinite(mark));
    }
    // Black, middle and white must rise in this order. The sky mark is checked for being finite
    // but has no fixed place among them.
    EXPECT_LT(m_panel.HistogramBlack(), m_panel.HistogramMid());
    EXPECT_LT(m_panel.HistogramMid(), m_panel.HistogramWhite());
    Select(nullptr);
    m_services.Settle();
    EXPECT_TRUE(std::isnan(m_panel.HistogramMid()));
    EXPECT_FALSE(m_panel.HistogramHasFile());
}

// A picture of one colour has that colour as the median of each channel, which makes 200, 100 and
// 20 exact. The conversion to RGB888 packs three bytes per pixel instead of four, so the count
// must follow the image's format.
TEST(PreviewPanelPictureHistogram, CountsTheScreenPicturesColoursAndNothingWithoutPixels) {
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

// A stack's histogram is counted on a worker: until it comes the last one counted shows, a picture shown while the
// count of another runs overtakes it, and a frame shown again takes its own histogram back.
TEST_F(PreviewPanelDrawingTest, AStackShownTwiceQuicklyShowsTheLastPicturesHistogram) {
    const auto picture = [](QColor colour) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    // Reads the histogram without checking it, so it may be called only once a histogram with
    // channels is known to exist.
    const auto medians = [this] {
        const auto& channels = *m_panel.Histogram()->Channels;
        return std::vector<int>{HistogramData::MedianLevel(channels[0]), HistogramData::MedianLevel(channels[1]),
                                HistogramData::MedianLevel(channels[2])};
    };
    int announced = 0;
    QObject::connect(&m_panel, &PreviewPanel::HistogramChanged, [&announced] { ++announced; });
    m_shownStack = picture(QColor(200, 100, 20));
    m_panel.FollowShownStack();
    // Checked before Settle: the count is waiting as a job, so there is no histogram yet.
    EXPECT_FALSE(m_panel.Histogram().has_value()) << "nothing counted yet, and not on the UI thread";
    // The second picture replaces the first while its count is pending. Medians of 50, 60 and 70
    // show that the late result for the first was not kept.
    m_shownStack = picture(QColor(50, 60, 70));
    m_panel.FollowShownStack();
    m_services.Settle();
    ASSERT_TRUE(m_panel.Histogram().has_value());
    EXPECT_TRUE(m_panel.Histogram()->IsPicture);
    EXPECT_EQ(medians(), (std::vector<int>{50, 60, 70})) << "the last picture's, not the first's";
    EXPECT_EQ(m_panel.HistogramCaption(), "sky level · red 50 · green 60 · blue 70 (of 255)");
    // A lower bound, so that additional change signals do not break the test.
    EXPECT_GE(announced, 3);

    // The same picture again is not counted again; another one shows the last count until its own comes.
    m_panel.FollowShownStack();
    // An unchanged stack must not queue any work, even though FollowShownStack is called again.
    EXPECT_EQ(m_services.PendingJobs(), 0u);
    m_shownStack = picture(QColor(10, 20, 30));
    m_panel.FollowShownStack();
    EXPECT_EQ(medians(), (std::vector<int>{50, 60, 70}));
    m_services.Settle();
    EXPECT_EQ(medians(), (std::vector<int>{10, 20, 30}));

    // Back to a frame while a count runs: the count is dropped and the frame's histogram shows.
    Select(Frame("a.fits"));
    m_services.Settle();
    m_shownStack = picture(QColor(90, 90, 90));
    m_panel.FollowShownStack();
    // A null image means that no stack is shown any more. The grey count is still queued at this
    // point, and Settle runs it, so its result must be recognised as outdated.
    m_shownStack = QImage();
    m_panel.FollowShownStack();
    m_services.Settle();
    ASSERT_TRUE(m_panel.Histogram().has_value());
    EXPECT_FALSE(m_panel.Histogram()->IsPicture) << "the frame's own histogram";
    EXPECT_TRUE(m_panel.HistogramHasFile());
}

// Without full resolution the preview is at most 2400 px wide, so a frame of 2600 px shows the
// difference; a height of 40 keeps it small.
TEST_F(PreviewPanelDrawingTest, SwitchingFullResolutionTrimsMemoryLaterAndDrawsTheFrameAtItsSize) {
    const auto& trims = m_trims;
    testing::WriteSmallLight(m_dir / "wide.fits", 1, {.Width = 2600, .Height = 40, .Stars = 1});
    FrameResult wide;
    wide.Path = (m_dir / "wide.fits").string();
    wide.ImageType = "Light Frame";
    Select(Add(wide));
    m_services.Settle();
    EXPECT_LE(m_panel.Preview().width(), 2400);
    m_panel.SetFullResolution(true);
    m_services.Settle();
    EXPECT_EQ(m_panel.Preview().width(), 2600);
    // Setting the value it already has schedules no second trim, hence one entry here and two
    // after the switch back.
    m_panel.SetFullResolution(true);
    ASSERT_EQ(trims.size(), 1u);
    // Each entry pairs a function with its delay. The function is asked when the delay is over and
    // answers whether trimming may go ahead.
    EXPECT_EQ(trims[0].second, 4000ms);
    EXPECT_TRUE(trims[0].first()); // no scan runs
    m_panel.SetFullResolution(false);
    m_services.Settle();
    EXPECT_EQ(trims.size(), 2u);
    EXPECT_LE(m_panel.Preview().width(), 2400);
}

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

// One frame of a case, reduced to what the choice of a stretch reference looks at. The verdict
// "error" also gives the result an error text.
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

class PreviewPanelStretchReferences : public PreviewPanelDrawingTest,
                                      public ::testing::WithParamInterface<ReferencesCase> {};

// Object and exposure are the same for all frames, so the filter is what splits them into
// sessions. The chosen paths come back by session key and are translated to filters and file names
// for the comparison.
TEST_P(PreviewPanelStretchReferences, EachSessionSharesTheStretchOfOneFrame) {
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
        rows.push_back(Add(result));
        // Set after Add, on the row's own shared result, so that this verdict is the one
        // StretchReferencesOf reads.
        rows.back()->SharedResult()->Verdict = frame.Verdict; // as the grading left it
        filters[rows.back()->SessionKey()] = frame.Filter;
    }
    const auto pinned = test.Pinned ? std::optional((m_dir / *test.Pinned).string()) : std::nullopt;
    std::map<std::string, std::string> chosen;
    for (const auto& [key, path] : PreviewPanel::StretchReferencesOf(rows, pinned)) {
        // at() throws for a session key that none of the rows has, so an invented session fails
        // the test.
        chosen[filters.at(key)] = fs::path(path).filename().string();
    }
    EXPECT_EQ(chosen, test.Expected);
}

const double NoSky = std::nan("");

// Good frames come first, by star count: 60 beats 40, while the bad frame's 90 is ignored. With 60
// stars each, a sky of 20 beats 30, and of two equal frames the earlier, b.fits, wins. With no
// good frame, c.fits wins with 50 over 40 even though its sky is NaN; the failed one stays out. A
// pinned frame wins in its own session although it is bad and has 10 stars, and OIII still picks
// by count. A session of failed frames has no entry at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewPanelStretchReferences,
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

// From the last row there is nothing further down, so the prefetch wraps to the top and takes f1
// to f4 in list order. Asking for ten neither repeats a row nor fetches the starting row itself.
TEST_F(PreviewPanelDrawingTest, PrefetchingTenFromTheLastOfFiveRowsFetchesTheOtherFourFromTheTop) {
    std::vector<FrameRow*> rows;
    for (int i = 1; i <= 5; ++i) {
        rows.push_back(Frame("f" + std::to_string(i) + ".fits", static_cast<std::uint64_t>(i)));
    }
    m_services.Settle();
    m_panel.PrefetchAround(rows.back(), 10);
    m_services.Settle();
    std::vector<std::string> expected;
    for (int i = 0; i < 4; ++i) {
        expected.push_back(rows[static_cast<std::size_t>(i)]->Result().Path);
    }
    EXPECT_EQ(std::vector<std::string>(m_panel.PlayPictures().Order().begin(), m_panel.PlayPictures().Order().end()),
              expected);
    EXPECT_FALSE(m_panel.IsPrefetching());
}

// Selecting another frame leaves the pinned picture untouched, as the equal key shows. A new
// stretch draws it again once the 40 ms delay has passed, while the pinned path stays the same.
TEST_F(PreviewPanelDrawingTest, APinnedReferenceIsDrawnAgainWithANewStretch) {
    FrameRow* reference = Frame("ref.fits", 5);
    FrameRow* shown = Frame("shown.fits", 6);
    Select(reference);
    m_services.Settle();
    m_panel.SetReference();
    const QImage pinned = m_panel.ReferencePreview();
    Select(shown);
    m_services.Settle();
    EXPECT_EQ(m_panel.ReferencePreview().cacheKey(), pinned.cacheKey()); // the look did not change
    m_panel.SetStretchStrength(0.4);
    m_services.Advance(40ms);
    m_services.Settle();
    EXPECT_NE(m_panel.ReferencePreview().cacheKey(), pinned.cacheKey());
    EXPECT_EQ(m_panel.ReferencePath(), reference->Result().Path);
}

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

// Pinning reads the best frame from disk in the background, so it can fail after the choice was
// made. A failure is told in the status and leaves path and picture unset together.
TEST_F(PreviewPanelDrawingTest, ABestFrameThatCannotBeReadChangesNoReference) {
    FrameRow* bad = Frame("a.fits", 1);
    FrameRow* best = Frame("b.fits", 2);
    bad->SharedResult()->Verdict = "bad";
    Select(bad);
    m_services.Settle();
    // Removed after Settle, so the row still stands as the best frame and the read is what fails.
    fs::remove(m_dir / "b.fits");
    m_panel.PinBest();
    m_services.Settle();
    EXPECT_TRUE(m_status.startsWith("Could not read the best frame: ")) << m_status.toStdString();
    EXPECT_FALSE(m_panel.ReferencePath().has_value());
    EXPECT_TRUE(m_panel.ReferencePreview().isNull());

    // With the file back, the same call succeeds, so a failed read is not remembered. The label
    // starts with "best: " here, whereas SetReference gives "ref: ".
    testing::WriteSmallLight(m_dir / "b.fits", 2);
    m_panel.PinBest();
    m_services.Settle();
    EXPECT_EQ(m_panel.ReferencePath(), best->Result().Path);
    EXPECT_EQ(m_panel.ReferenceLabel(), "best: " + best->ShortName());
    EXPECT_FALSE(m_panel.ReferencePreview().isNull());
}

} // namespace
} // namespace halvorn::app
