/*
 * Checks what a row makes of one frame's result: its names, cells, verdict, reason texts and tips,
 * and when it asks for pictures. Most tests fill a result, wrap it in a row and compare the exact
 * text, so separators, blanks and signs matter. The row shares the result with the test, and later
 * edits to it are announced by Refresh. Pictures take another way: the row asks the source set in
 * the look, and SetImages brings the answer.
 */
#include "viewmodels/common/FrameRow.h"

#include "measure/Elongation.h"
#include "viewmodels/common/FrameImageSource.h"
#include "viewmodels/common/ReasonTags.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace halvorn::app {
namespace {

// A measured light frame with no error and no star count set; each test adds just the fields its
// texts depend on. The result is shared, so a test can change it after a row was built on it.
std::shared_ptr<FrameResult> Light(const std::string& path) {
    auto result = std::make_shared<FrameResult>();
    result->Path = path;
    result->ImageType = "Light Frame";
    result->Measured = true;
    return result;
}

// The look has no picture source by default; the tests about pictures set their own. m_night comes
// first because the look is built from it.
class FrameRowTest : public ::testing::Test {
protected:
    NightVision m_night{false};
    FrameRowLook m_look{m_night};
};

// The number is the digit group at the end of the file name. With a number the time is cut to
// minutes in the short name, while the tip keeps the seconds. The filter's trailing blank is
// trimmed, and the exposure reads "300s" in the names but "300 s" in its own text.
TEST_F(FrameRowTest, ShortNameAndTipComeFromNumberTimeFilterAndExposure) {
    auto result = Light("/n/M31_Light_0042.fits");
    result->DateObs = "2024-09-01T22:14:05";
    result->Filter = "L ";
    result->ExpTime = "300";
    const FrameRow row(result, m_look);
    EXPECT_EQ(row.ShortName(), "#0042 · 22:14 · L · 300s");
    EXPECT_EQ(row.NameTip(), "/n/M31_Light_0042.fits\nTaken 2024-09-01 22:14:05 UTC\nL · 300s");
    EXPECT_EQ(row.ListLabel(), "#0042 · 22:14 · L · 300s");
    // The same row answers differently right away, without a Refresh: it reads the look when the
    // label is asked for. The look must therefore outlive its rows.
    m_look.SetListShows(false, false);
    EXPECT_EQ(row.ListLabel(), "#0042 · 22:14");
    EXPECT_EQ(row.ExposureText(), "300 s");
}

// Neither the seven digits of frame_1234567 nor the 42 of M31_x42 count as a frame number. The
// first falls back to the time, now with seconds to tell neighbouring frames apart; the second has
// no date either and shows its file stem.
TEST_F(FrameRowTest, WithoutANumberTheTimeHasSecondsAndWithoutADateTheStemIsShown) {
    auto dated = Light("/n/frame_1234567.fits");
    dated->DateObs = "2024-09-01T22:14:05";
    EXPECT_EQ(FrameRow(dated, m_look).ShortName(), "22:14:05");
    auto plain = Light("/n/M31_x42.fits");
    // An exposure that is no number is left out of the name's pieces but shown as it stands in
    // ExposureText. Zero is a number and is not taken for a missing value.
    plain->ExpTime = "abc";
    const FrameRow row(plain, m_look);
    EXPECT_EQ(row.ShortName(), "M31_x42");
    EXPECT_EQ(row.Pieces().Exp, "");
    EXPECT_EQ(row.ExposureText(), "abc");
    auto zero = Light("/n/a.fits");
    zero->ExpTime = "0";
    EXPECT_EQ(FrameRow(zero, m_look).ExposureText(), "0 s");
}

TEST_F(FrameRowTest, TrailAndFwhmCellsShowADashWithoutStars) {
    // Trail and Fwhm hang on the star count, StarsText on whether the frame was measured. That
    // keeps "measured, none found" (0) apart from "never measured" (a dash).
    struct Case {
        const char* Name;
        bool Measured;
        int Stars;
        const char* Trail;
        const char* Fwhm;
        const char* StarsText;
    };
    const Case cases[] = {
        {"measured with stars", true, 40, "7%", "3.00 px", "40"},
        {"measured, no star found", true, 0, "-", "-", "0"},
        {"headers only", false, 0, "-", "-", "-"},
    };
    for (const Case& c : cases) {
        auto result = Light("/n/a.fits");
        result->Measured = c.Measured;
        result->NStars = c.Stars;
        result->CoherentEllip = c.Stars > 0 ? 0.07 : 0.0;
        result->MedianFwhm = c.Measured ? 3 : 0; // a measurement without stars may still carry a width
        const FrameRow row(result, m_look);
        EXPECT_EQ(row.TrailPercent(), c.Trail) << c.Name;
        EXPECT_EQ(row.FwhmCell(), c.Fwhm) << c.Name;
        EXPECT_EQ(row.StarsCell(), c.StarsText) << c.Name << ": never 0 beside a dash";
    }
}

// The local date wins over DateObs, is stripped of its blanks and quotes, and is shown
// unconverted: 00:14:05 on the 2nd, not 22:14:05 on the 1st. With no filter and no exposure the
// tip has no third line.
TEST_F(FrameRowTest, AQuotedLocalDateIsLocalTime) {
    auto result = Light("/n/a_0001.fits");
    result->Header["DATE-LOC"] = " '2024-09-02T00:14:05' ";
    result->DateObs = "2024-09-01T22:14:05";
    EXPECT_EQ(FrameRow(result, m_look).NameTip(), "/n/a_0001.fits\nTaken 2024-09-02 00:14:05 local time");
}

TEST_F(FrameRowTest, PercentRoundsHalfToEvenAndNeverGoesNegative) {
    // -0.4 rounds to zero and must not keep its minus sign.
    EXPECT_EQ(FrameRow::Percent(-0.004), "0%");
    // 0.125 is exact in binary, so 12.5 is a true tie: half to even gives 12, where rounding half
    // away from zero would give 13.
    EXPECT_EQ(FrameRow::Percent(0.125), "12%");
    EXPECT_EQ(FrameRow::Percent(0.123), "12%");
}

TEST_F(FrameRowTest, AManualRejectShowsItsMarkAndDistinctTags) {
    auto result = Light("/n/a.fits");
    result->Verdict = "bad";
    // The two sky reasons differ only in their number. Their tags differ too, so both are kept;
    // only identical tags would fold into one.
    result->Reasons = {"soft stars (FWHM 4.1″)", "bright sky (1.8×)", "bright sky (1.9×)"};
    FrameRow row(result, m_look);
    row.SetIsManual(true);
    EXPECT_EQ(row.VerdictText(), "REJECTED ✎");
    EXPECT_EQ(row.ReasonTagText(), "Soft 4.1″ · Bright sky 1.8× · Bright sky 1.9×");
    // The tip lists the full sentences joined by "; ", while the tag text joins the short forms
    // with " · ".
    EXPECT_EQ(row.VerdictTip(), "Rejected - set by you: soft stars (FWHM 4.1″); bright sky (1.8×); bright sky (1.9×)");
    EXPECT_EQ(row.VerdictForeground(), m_look.Red());
}

// A trailed frame kept for its sharp stars was judged by its long axis: its Trail cell says it was kept, so it never
// reads as the same kind of number as a rejected frame's.
TEST_F(FrameRowTest, TheTrailCellOfAKeptTrailedFrameSaysItWasKept) {
    // Both frames carry a trailed sentence, one among its Reasons and the other among its
    // Warnings. Only the warning that says the frame was kept adds the word to the cell.
    auto rejected = Light("/n/a.fits");
    rejected->NStars = 30;
    rejected->CoherentEllip = 0.2;
    rejected->Reasons = {"trailed stars (22% longer than wide, at 40°)"};
    auto kept = Light("/n/b.fits");
    kept->NStars = 30;
    kept->CoherentEllip = 0.21;
    kept->Warnings = {"trailed stars (24% longer than wide, at 40°) - kept, the stars are no softer than the "
                      "session's (3.1 px long axis, usual 3.0)"};
    const QString rejectedCell = FrameRow(rejected, m_look).TrailPercent();
    EXPECT_FALSE(rejectedCell.contains("kept")) << rejectedCell.toStdString();
    // The cell shows how much longer than wide the stars are, which is not the ellipticity times
    // 100, so the expected number goes through Elongation::Percent.
    EXPECT_EQ(FrameRow(kept, m_look).TrailPercent(),
              QString::number(std::lround(Elongation::Percent(0.21))) + "%, kept");
}

// A verdict of the rig's baseline can change when another night of the camera is scanned: the tips say why,
// right after that reason; other reasons stand alone.
TEST_F(FrameRowTest, ARigBaselineReasonSaysTheRigsHistoryJudgesIt) {
    auto soft = Light("/n/M94_0001.fits");
    soft->Verdict = "bad";
    soft->Reasons = {"soft for this rig (FWHM 12.0″, 11.5″ allowing for altitude - 1.61× its best of 7.1″)",
                     "bloated stars (FWHM 1.6× session)"};
    const FrameRow row(soft, m_look);
    // The note follows the first reason directly and not the end of the list, so it cannot be read
    // as belonging to the bloated stars.
    const QString expected = QString::fromStdString(soft->Reasons[0]) + "\n" + FrameRow::RigHistoryNote + "\n" +
                             QString::fromStdString(soft->Reasons[1]);
    EXPECT_EQ(row.ReasonsFullTip().toString(), expected);
    EXPECT_EQ(row.ReasonsTip().toString(), expected);

    auto bloated = Light("/n/M94_0002.fits");
    bloated->Reasons = {"bloated stars (FWHM 1.6× session)"};
    EXPECT_EQ(FrameRow(bloated, m_look).ReasonsFullTip().toString().toStdString(), bloated->Reasons[0]);
}

// Each sentence is matched by its wording, so a change to a reason's text where it is written has
// to be followed by the tags.
TEST(ReasonTags, ShortenSentences) {
    EXPECT_EQ(ReasonTags::Tag("cloud glow not checked - only 3 frames - not checked"), "No cloud-glow check");
    EXPECT_EQ(ReasonTags::Tag("clouds, bright sky or haze not checked - not checked"), "Session too small");
    EXPECT_EQ(ReasonTags::Tag("trailed stars (23% longer than wide)"), "Trailed 23%");
    EXPECT_EQ(ReasonTags::Tag("low altitude (12° above the horizon)"), "Low 12°");
    // The tag carries a real minus sign, not a hyphen; a comparison with "-30%" would fail.
    EXPECT_EQ(ReasonTags::Tag("stars 30% dimmer than this session"), "Cloud −30%");
    EXPECT_EQ(ReasonTags::Tag("something short"), "something short");
    // An unknown sentence that is too long is cut at a word's end and given an ellipsis; a short
    // one passes unchanged.
    EXPECT_EQ(ReasonTags::Tag("a sentence of more than twenty letters"), "a sentence of more…");
    // Both sentences shorten to the same tag, and Join shows it once.
    EXPECT_EQ(ReasonTags::Join({"no stars found", "no stars at all"}), "No stars");
}

TEST_F(FrameRowTest, RefreshAnnouncesOnlyWhenItsInputsChanged) {
    auto result = Light("/n/a.fits");
    FrameRow row(result, m_look);
    QSignalSpy refreshed(&row, &FrameRow::Refreshed);
    QSignalSpy reasons(&row, &FrameRow::ReasonsChanged);
    // The first Refresh announces even though nothing changed since the row was built; the second
    // finds the same inputs and stays silent.
    row.Refresh();
    row.Refresh();
    EXPECT_EQ(refreshed.count(), 1);
    // Editing the shared result announces nothing by itself. The next Refresh compares and then
    // emits both signals; ReasonsChanged was not emitted by the first one, as its count of 1
    // shows.
    result->Verdict = "bad";
    result->Reasons = {"no stars"};
    row.Refresh();
    EXPECT_EQ(refreshed.count(), 2);
    EXPECT_EQ(reasons.count(), 1);
    EXPECT_EQ(row.Reasons(), "no stars");
    row.Refresh();
    EXPECT_EQ(refreshed.count(), 2);
}

TEST_F(FrameRowTest, AFailedFrameAndAnEmptyObjectLight) {
    auto failed = Light("/n/broken.fits");
    // Light marks the frame as measured, but the error takes precedence: the cells show dashes
    // instead of a zero.
    failed->Error = "Truncated FITS data";
    const FrameRow broken(failed, m_look);
    EXPECT_EQ(broken.VerdictText(), "ERROR");
    EXPECT_EQ(broken.VerdictMark(), "!");
    EXPECT_EQ(broken.ReasonsBrief(), "Truncated FITS data");
    EXPECT_EQ(broken.StarsCell(), "-");
    EXPECT_EQ(broken.SnrCell(), "-");

    auto guessed = Light("/data/Rosette/frame_0001.fits");
    const FrameRow row(guessed, m_look);
    // Building the row has a side effect: with no object in the result, it writes the name of the
    // file's folder into the shared result, where other holders of it see it too.
    EXPECT_EQ(guessed->Object.value_or(""), "Rosette");
    EXPECT_EQ(row.TargetName(), "Rosette");
    // The first argument searches without regard to case and the second filters by verdict; an
    // empty one lets the row through.
    EXPECT_TRUE(row.Matches("FRAME", ""));
    EXPECT_FALSE(row.Matches("", "good"));
}

// A loader that only counts what it is asked; the test answers for it.
class CountingImages final : public FrameImageSource {
public:
    // Never calls SetImages, so a row's request stays outstanding until the test answers it.
    void Request(FrameRow&) override { ++Requests; }
    int Requests = 0;
};

TEST_F(FrameRowTest, PicturesAreAskedForOnceUntilTheLoaderAnswers) {
    CountingImages images;
    m_look.Images = &images;
    auto result = Light("/n/a_0001.fits");
    // The two star counts differ so that the tip's "35 stars" can only come from NShapeStars.
    result->NStars = 40;
    result->NShapeStars = 35;
    result->CoherentEllip = 0.02;
    FrameRow row(result, m_look);
    QSignalSpy thumbnail(&row, &FrameRow::ThumbnailChanged);
    QSignalSpy profile(&row, &FrameRow::ProfileChanged);
    EXPECT_TRUE(row.ProfilePending());
    EXPECT_TRUE(row.ThumbnailPending());
    EXPECT_EQ(row.ProfileTip(), "Star profile renders when the frame is shown.");
    EXPECT_TRUE(row.Thumbnail().isNull());
    EXPECT_TRUE(row.Profile().isNull());
    // Several reads of both pictures lead to one request, because a single request covers the
    // thumbnail and the profile.
    EXPECT_EQ(images.Requests, 1);

    QImage picture(8, 8, QImage::Format_ARGB32);
    row.SetImages(picture, picture, true);
    EXPECT_FALSE(row.IsRequestOutstanding());
    EXPECT_TRUE(row.IsThumbnailLoaded());
    EXPECT_TRUE(row.HasProfile());
    EXPECT_FALSE(row.ShowNoProfile());
    EXPECT_EQ(row.ProfileTip(), "Mean of 35 stars - round.");
    EXPECT_EQ(thumbnail.count(), 1);
    EXPECT_EQ(profile.count(), 1);

    // The thumbnail goes with the profile kept: reading the thumbnail asks again, the profile stays delivered.
    row.ReleaseThumbnail();
    EXPECT_FALSE(row.IsThumbnailLoaded());
    row.Thumbnail();
    EXPECT_EQ(images.Requests, 2);
    EXPECT_TRUE(row.ThumbnailPending()) << "asked for again";
    // Empty pictures are an answer too. They end the wait and replace the profile delivered
    // earlier, and reading the profile afterwards must not ask again, or a frame without one would
    // be requested endlessly.
    row.SetImages({}, {}, true);
    EXPECT_FALSE(row.ThumbnailPending()) << "the loader answered without one: no endless wait";
    EXPECT_FALSE(row.ProfilePending());
    EXPECT_TRUE(row.ShowNoProfile());
    EXPECT_EQ(row.ProfileTip(), "No star profile - too few usable stars in this frame.");
    row.Profile();
    EXPECT_EQ(images.Requests, 2);
}

TEST_F(FrameRowTest, AFailedFrameNeverAsksForPicturesAndItsTipIsTheError) {
    CountingImages images;
    m_look.Images = &images;
    auto result = Light("/n/broken.fits");
    result->Error = "Truncated FITS data";
    // With stars present, only the error can be what keeps the row from asking.
    result->NStars = 10;
    FrameRow row(result, m_look);
    row.Thumbnail();
    row.Profile();
    EXPECT_EQ(images.Requests, 0);
    EXPECT_FALSE(row.ProfilePending());
    EXPECT_FALSE(row.ThumbnailPending()) << "an unreadable frame's tile waits for no picture";
    EXPECT_EQ(row.ProfileTip(), "Truncated FITS data");
}

TEST_F(FrameRowTest, AnOvalProfileTellsItsElongationAndSmear) {
    auto result = Light("/n/a_0001.fits");
    result->NStars = 40;
    result->NShapeStars = 12;
    // Ellipticity turns 25% longer than wide into the stored measure, and the tip has to turn it
    // back into 25%. The angle 44.6 is rounded to 45, and a tail along positive x with no y part
    // reads as "right".
    result->CoherentEllip = Elongation::Ellipticity(25);
    result->TrailAngle = 44.6;
    result->TailShift = 0.3;
    result->TailDx = 1;
    result->TailDy = 0;
    FrameRow row(result, m_look);
    QImage picture(8, 8, QImage::Format_ARGB32);
    row.SetImages(picture, picture, true);
    EXPECT_EQ(row.ProfileTip(), "Mean of 12 stars - 25% longer than wide at 45°. Lopsided: a tail right.");
}

} // namespace
} // namespace halvorn::app
