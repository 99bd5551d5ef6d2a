/*
 * Tests the report of one observing night, from small text rules up to the finished plain text.
 * NightFixture owns the frames and passes SessionReport::Build rows that borrow them, along with a
 * function that names the night of a frame. Most tests add a few frames, build the report and read
 * one figure or text, while the static helpers are tested straight from tables of cases. Kept and
 * lost time follow from each frame's verdict, and the cause of a loss from its issue class or the
 * manual mark. The last tests change verdicts after the build and compare Recount with a report
 * built anew.
 */
#include "workflow/report/SessionReport.h"

#include "measure/FrameResult.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace halvorn {
namespace {

// Frames of a night, kept alive for the rows that borrow them.
class NightFixture {
public:
    // Adds a good frame and returns a reference, so a test can change further fields in the same
    // statement. The reference stays valid as more frames are added, because a deque does not move
    // its elements when it grows at the end.
    FrameResult& Add(std::string path, std::string dateObs, std::string exposure = "300", std::string filter = "L") {
        FrameResult& frame = m_frames.emplace_back();
        frame.Path = std::move(path);
        frame.DateObs = std::move(dateObs);
        frame.ExpTime = std::move(exposure);
        frame.Filter = std::move(filter);
        frame.Verdict = "good";
        return frame;
    }

    std::vector<ReportRow> Rows() const {
        std::vector<ReportRow> rows;
        for (const FrameResult& frame : m_frames) {
            // The manual mark is kept by the frame's address, apart from the frame itself. Rows
            // made before MarkManual do not see it; they have to be asked for again.
            rows.push_back({&frame, m_manual.contains(&frame)});
        }
        return rows;
    }

    void MarkManual(const FrameResult& frame) { m_manual[&frame] = true; }

    // Builds from all frames, also those of other nights; the report picks out the night it was
    // asked for. The frames stay owned by this fixture, so it must outlive the report.
    std::optional<SessionReport> Build(std::string night = "2024-03-14") const {
        const std::vector<ReportRow> rows = Rows();
        return SessionReport::Build("M 94", std::move(night), rows, NightKey, 0);
    }

    // The night of a frame: the date of its start less 12 hours; "?" without one.
    static std::string NightKey(const ReportRow& row) {
        const std::optional<UtcTime> utc = SessionReport::Utc(row);
        if (!utc) {
            return "?";
        }
        // Taking off 12 hours puts the evening and the following morning under one date:
        // 2024-03-15T02:00 becomes 2024-03-14T14:00, and the first ten characters are
        // "2024-03-14".
        return SessionReport::UtcSeconds(*utc - std::chrono::hours(12)).substr(0, 10);
    }

private:
    std::deque<FrameResult> m_frames;
    std::map<const FrameResult*, bool> m_manual;
};

// Sets both fields a loss is read from: the verdict decides that the frame is lost, the class
// decides why.
void Reject(FrameResult& frame, IssueClass kind) {
    frame.Verdict = "bad";
    frame.RejectedFor = kind;
}

TEST(SessionReport, DurationRoundsMinutesHalfToEven) {
    // Halves go to the even minute: 150 s is 2.5 and gives 2, 3630 s is 60.5 and gives 60, 3690 s
    // is 61.5 and gives 62. 3570 s is 59.5 and rounds up to 60, which must then read as "1 h 00
    // min" and not "60 min". Any time above zero that rounds to 0 shows as "< 1 min".
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0 min"},          {29, "< 1 min"},        {30, "< 1 min"},        {89, "1 min"},          {150, "2 min"},
        {2700, "45 min"},      {3539, "59 min"},       {3570, "1 h 00 min"},   {3630, "1 h 00 min"},
        {3690, "1 h 02 min"},  {3900, "1 h 05 min"},   {36000, "10 h 00 min"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(SessionReport::Duration(seconds), text) << seconds;
    }
}

// A loss never reads as none: with 30 s of 5 min 10 s rejected the kept time is not the whole's "5 min".
TEST(SessionReport, KeptTimeNeverReadsAsTheWholeWhenSomethingWasLost) {
    // The "<" appears when something was lost and both times round to the same text: 280 s and 310
    // s both give 5 min. For 3600 of 3690 s the texts differ already, 1 h 00 against 1 h 02, so
    // the kept time stands as it is. With nothing lost, 300 of 300, there is no mark either.
    const std::vector<std::tuple<double, double, std::string>> cases = {
        {280, 310, "< 5 min"}, {240, 300, "4 min"}, {300, 300, "5 min"}, {0, 30, "0 min"}, {3600, 3690, "1 h 00 min"},
        {3600, 3610, "< 1 h 00 min"}};
    for (const auto& [kept, total, text] : cases) {
        EXPECT_EQ(SessionReport::KeptDuration(kept, total), text) << kept << " of " << total;
    }
}

TEST(SessionReport, NightLabelsAcrossMonthsAndYears) {
    // A night is labelled with its evening and the next morning, so month ends, year ends and leap
    // years matter: 28 February leads to the 29th in 2024 and to 1 March in 2023. A text that is
    // no strict or no real date, such as "2024-3-14" or 30 February, comes back unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2024-03-14", "14/15 Mar"},  {"2024-03-31", "31 Mar/1 Apr"}, {"2024-12-31", "31 Dec/1 Jan"},
        {"2024-02-28", "28/29 Feb"},  {"2023-02-28", "28 Feb/1 Mar"}, {"2024-3-14", "2024-3-14"},
        {"2024-02-30", "2024-02-30"}, {"tonight", "tonight"},         {"", ""},
    };
    for (const auto& [night, label] : cases) {
        EXPECT_EQ(SessionReport::NightLabel(night), label) << night;
    }
}

TEST(SessionReport, NightWithYearTakesTheYearOfTheMorning) {
    NightFixture night;
    // Two in the morning on 1 January belongs to the night of 31 December, so this frame falls
    // into the night asked for.
    night.Add("/n/a_0001.fits", "2025-01-01T02:00:00");
    const std::optional<SessionReport> report = night.Build("2024-12-31");
    ASSERT_TRUE(report);
    // The night's key says 2024, but the year shown is that of the morning after.
    EXPECT_EQ(report->NightWithYear(), "Night of 31 Dec/1 Jan 2025");
}

TEST(SessionReport, FrameNumberIsTheTrailingDigitsOfTheName) {
    // Leading zeros are kept, since the number is text and not a value. A name that does not end
    // in a digit has no number, even with digits further in as in "12a", and the whole name
    // without its extension is used.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/x/M31_Light_0042.fits", "0042"},
        {"/x/M31_Light_final.fits", "M31_Light_final"},
        {"/x/0007.fit", "0007"},
        {"/x/M31_Light_.fits", "M31_Light_"},
        {"/x/M31_Light_12a.fits", "M31_Light_12a"},
    };
    for (const auto& [path, number] : cases) {
        FrameResult result;
        result.Path = path;
        const ReportFrame frame{.Row = {&result, false}};
        EXPECT_EQ(frame.Number(), number) << path;
    }
}

TEST(SessionReport, FrameTitleNamesFilterExposureAndPier) {
    FrameResult result;
    result.Path = "/x/M31_Light_0042.fits";
    result.PierSide = "pierEast";
    ReportFrame frame{.Row = {&result, false}, .Filter = "Ha", .Exposure = 300};
    EXPECT_EQ(frame.Title(), "Frame 0042, Ha, 300 s, pier east");
    // "-" stands for no filter and "unknown" for no pier side, and both are left out of the title
    // with their commas. The row points to the result, so the change of PierSide made below is
    // seen without setting up the frame again.
    frame.Filter = "-";
    frame.Exposure = 2.5;
    result.PierSide = "unknown";
    EXPECT_EQ(frame.Title(), "Frame 0042, 2.5 s");
}

TEST(SessionReport, SamplingThresholdsRestOnTheSmallestStar) {
    struct Case {
        double smallest;
        std::string advice;
    };
    // The limits are 2 and 4 pixels, and each belongs to the upper class. They are compared before
    // rounding: 3.99 prints as 4.0 but still counts as well sampled, and 1.99 prints as 2.0 but is
    // undersampled. The sizes in the binning advice are halved, 4.0-5.0 becoming 2.0-2.5.
    const std::vector<Case> cases = {
        {3.99, "Stars span 4.0-5.0 px: well sampled - don't bin."},
        {4.0,
         "Stars span 4.0-5.0 px: oversampled. Binning 2×2 keeps the detail (2.0-2.5 px), doubles the "
         "signal-to-noise per pixel and quarters the files."},
        {1.99, "Stars span 2.0-5.0 px: undersampled, stars look blocky - drizzle when stacking."},
        {2.0, "Stars span 2.0-5.0 px: well sampled - don't bin."},
    };
    for (const Case& c : cases) {
        std::deque<FrameResult> results(2);
        // Both frames must be marked as measured, or their sizes would be no measurements to go
        // by.
        results[0].Measured = results[1].Measured = true;
        results[0].MedianFwhm = c.smallest;
        // The largest star stays at 5.0 in all cases, so what changes the advice is the smallest
        // one alone.
        results[1].MedianFwhm = 5.0;
        const std::vector<ReportFrame> frames = {{.Row = {&results[0], false}}, {.Row = {&results[1], false}}};
        EXPECT_EQ(SessionReport::Sampling(frames), c.advice) << c.smallest;
    }
}

TEST(SessionReport, SamplingCountsKeptFramesOnlyWhenThereAreAny) {
    std::deque<FrameResult> results(2);
    for (FrameResult& result : results) {
        result.Measured = true;
    }
    results[0].MedianFwhm = 1.5;
    results[0].Verdict = "bad";
    results[1].MedianFwhm = 3.0;
    const std::vector<ReportFrame> frames = {{.Row = {&results[0], false}}, {.Row = {&results[1], false}}};
    // The rejected frame's 1.5 px would have called for drizzling. With it left out, the range
    // starts and ends at the kept frame's 3.0.
    EXPECT_EQ(SessionReport::Sampling(frames), "Stars span 3.0-3.0 px: well sampled - don't bin.");
    // Without frames there is no advice, and the text is empty.
    EXPECT_EQ(SessionReport::Sampling({}), "");
}

TEST(SessionReport, ColourFrameSizesAreInTheCameraPixels) {
    NightFixture night;
    FrameResult& frame = night.Add("/n/a_0001.fits", "2024-03-15T02:00:00");
    frame.Measured = true;
    // The frame was measured at half size, so one measured pixel is two camera pixels. The size
    // doubles, 1.5 to 3.0 px, and the scale halves, 4.79 to 2.395. Leaving out the first step
    // would report the stars as undersampled at 1.5 px.
    frame.AnalysisBin = 2;
    frame.MedianFwhm = 1.5;
    frame.PixelScale = 4.79;
    const std::optional<SessionReport> report = night.Build();
    ASSERT_TRUE(report);
    EXPECT_DOUBLE_EQ(*report->Frames[0].FwhmPx(), 3.0);
    EXPECT_DOUBLE_EQ(*report->PixelScale, 2.395);
    EXPECT_EQ(report->Frames[0].StarSize(), "3.0 px");
    EXPECT_EQ(report->SamplingText, "Stars span 3.0-3.0 px: well sampled - don't bin.");
}

TEST(SessionReport, LossCauseFollowsManualThenTheIssueClass) {
    // Each single class has its own cause. No class, or several at once, gives Other, because no
    // one cause can be named. The manual mark goes first: a clouded frame turned down by hand
    // counts as manual.
    const std::vector<std::tuple<IssueClass, bool, LossKind>> cases = {
        {IssueClass::Roundness, false, LossKind::Trailing},
        {IssueClass::Soft, false, LossKind::Soft},
        {IssueClass::Clouds, false, LossKind::Cloud},
        {IssueClass::BrightSky, false, LossKind::BrightSky},
        {IssueClass::LowAltitude, false, LossKind::LowAltitude},
        {IssueClass::None, false, LossKind::Other},
        {IssueClass::Roundness | IssueClass::Soft, false, LossKind::Other},
        {IssueClass::All, false, LossKind::Other},
        {IssueClass::Clouds, true, LossKind::Manual},
    };
    for (const auto& [issue, manual, kind] : cases) {
        FrameResult result;
        result.RejectedFor = issue;
        EXPECT_EQ(Loss::Of({&result, manual}), kind) << ToString(issue) << manual;
    }
    // A value outside the enumeration must still give a label, so the lookup needs a fallback.
    EXPECT_EQ(Loss::Label(static_cast<LossKind>(42)), "Other");
    EXPECT_EQ(Loss::Colour(LossKind::Other), Loss::Colour(LossKind::Manual));
}

TEST(SessionReport, MainLossCauseNeedsSixTenthsForMostly) {
    struct Case {
        double cloudSeconds;
        double trailSeconds;
        std::string text;
    };
    // Every case loses 160 s in all. 100 of them is 0.625 and earns "mostly"; 90 is 0.5625, below
    // six tenths, and is just "the most". With 80 each the causes tie, and cloud is named.
    const std::vector<Case> cases = {
        {100, 60, "mostly cloud or haze"},
        {90, 70, "cloud or haze the most"},
        {60, 100, "mostly trailing"},
        {80, 80, "cloud or haze the most"},
    };
    for (const Case& c : cases) {
        NightFixture night;
        // to_string writes "100.000000", which the report reads as an exposure like any other.
        Reject(night.Add("/n/a_0001.fits", "2024-03-15T01:00:00", std::to_string(c.cloudSeconds)), IssueClass::Clouds);
        Reject(night.Add("/n/a_0002.fits", "2024-03-15T02:00:00", std::to_string(c.trailSeconds)),
               IssueClass::Roundness);
        const std::optional<SessionReport> report = night.Build();
        ASSERT_TRUE(report);
        EXPECT_EQ(report->LostCauseText(), c.text) << c.cloudSeconds << " " << c.trailSeconds;
    }
    NightFixture clear;
    clear.Add("/n/a_0001.fits", "2024-03-15T01:00:00");
    // With nothing lost, both texts change to words of their own instead of naming a cause with
    // zero time.
    EXPECT_EQ(clear.Build()->LostCauseText(), "every frame was kept");
    EXPECT_EQ(clear.Build()->LostTimeText(), "none");
}

TEST(SessionReport, OnlyTheExactVerdictBadIsLost) {
    // The comparison is exact, so "Bad" with a capital still counts as kept, as does a verdict
    // that is unknown.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"good", true}, {"unknown", true}, {"Bad", true}, {"bad", false}};
    for (const auto& [verdict, kept] : cases) {
        FrameResult result;
        result.Verdict = verdict;
        EXPECT_EQ((ReportFrame{.Row = {&result, false}}.Kept()), kept) << verdict;
    }
}

TEST(SessionReport, FiltersFollowTheFilterOrder) {
    NightFixture night;
    // The frames are added out of order, with a missing filter name, one not in the fixed order,
    // and two spellings of Ha.
    const std::vector<std::string> filters = {"OIII", "Ha", "ha", "B", "", "Z", "L", "SII", "R"};
    int minute = 0;
    for (const std::string& filter : filters) {
        night.Add("/n/f_" + std::to_string(minute) + ".fits",
                  "2024-03-15T01:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00", "60",
                  filter);
        ++minute;
    }
    const std::optional<SessionReport> report = night.Build();
    ASSERT_TRUE(report);
    std::vector<std::string> order;
    for (const FilterKept& filter : report->Filters) {
        order.push_back(filter.Filter);
    }
    // The familiar filters come first in a fixed order, whatever the order of the frames. "Ha" and
    // "ha" stay two entries beside each other. The empty name shows as "-" and stands after the
    // known filters, here before "Z".
    EXPECT_EQ(order, (std::vector<std::string>{"L", "R", "B", "Ha", "ha", "OIII", "SII", "-", "Z"}));
}

TEST(SessionReport, FilterBarsHoldKeptTimeThenLossesInCauseOrder) {
    NightFixture night;
    night.Add("/n/a_1.fits", "2024-03-15T01:00:00", "120", "Ha");
    Reject(night.Add("/n/a_2.fits", "2024-03-15T01:05:00", "300", "Ha"), IssueClass::Roundness);
    Reject(night.Add("/n/a_3.fits", "2024-03-15T01:10:00", "300", "Ha"), IssueClass::Clouds);
    Reject(night.Add("/n/a_4.fits", "2024-03-15T01:15:00", "60", "L"), IssueClass::Clouds);
    const std::optional<SessionReport> report = night.Build();
    ASSERT_TRUE(report);
    ASSERT_EQ(report->Filters.size(), 2u);
    // Index 1, because L sorts before Ha although the Ha frames came first.
    const FilterKept& ha = report->Filters[1];
    // Cloud stands before trailing even though the trailed frame was taken earlier: the order is
    // that of the causes, not of time.
    EXPECT_EQ(ha.Segments, (std::vector<ReportSegment>{{"#3FB950", 120}, {"#F85149", 300}, {"#C2477A", 300}}));
    // The kept part is there even at 0 seconds, so the first segment can be relied on to be kept
    // time.
    EXPECT_EQ(report->Filters[0].Segments, (std::vector<ReportSegment>{{"#3FB950", 0}, {"#F85149", 60}}));
    // The largest total of any filter, Ha with 120 + 300 + 300 = 720 s. The L filter carries it as
    // well, so all bars can be drawn to one scale.
    EXPECT_DOUBLE_EQ(report->Filters[0].MaxSeconds, 720);
    // The legend adds up over all filters: 300 s of Ha and 60 s of L lost to cloud make 6 min.
    EXPECT_EQ(report->Losses, (std::vector<LegendItem>{{"Cloud or haze, 6 min", "#F85149"}, {"Trailing, 5 min", "#C2477A"}}));
    EXPECT_EQ(report->RejectKinds[0].Text, "cloud or haze");
}

TEST(SessionReport, UtcOffsetFromDateLocToTheQuarterHour) {
    struct Case {
        std::string dateObs;
        std::string dateLoc;
        int minutes;
    };
    // The difference between local and universal time is rounded to a quarter of an hour: 67
    // minutes give 60, so a clock a few minutes off does no harm. Offsets that are no whole hour
    // survive, as 330 does. Quotes around a header value are ignored, and an unreadable date gives
    // 0.
    const std::vector<Case> cases = {
        {"2024-03-14T22:00:00", "2024-03-14T23:07", 60},
        {"2024-03-14T22:00:00", "'2024-03-14T17:00:00'", -300},
        {"2024-03-14T22:00:00", "2024-03-15T03:30:00", 330},
        {"2024-03-14T22:00:00", "not a date", 0},
    };
    for (const Case& c : cases) {
        NightFixture night;
        night.Add("/n/a_1.fits", c.dateObs).Header["DATE-LOC"] = c.dateLoc;
        const std::optional<SessionReport> report = night.Build();
        ASSERT_TRUE(report);
        EXPECT_EQ(report->UtcOffsetMinutes, c.minutes) << c.dateLoc;
    }
}

TEST(SessionReport, FlipLiesHalfWayBetweenTheSides) {
    NightFixture night;
    night.Add("/n/a_1.fits", "2024-03-14T23:50:00", "120").PierSide = "East";
    night.Add("/n/a_2.fits", "2024-03-14T23:56:00", "120").PierSide = "East";
    night.Add("/n/a_3.fits", "2024-03-15T00:04:00", "120").PierSide = "West";
    // This frame has no pier side, and it must not count as a flip away from West.
    night.Add("/n/a_4.fits", "2024-03-15T00:08:00", "120");
    const std::optional<SessionReport> report = night.Build();
    ASSERT_TRUE(report);
    ASSERT_EQ(report->Flips.size(), 1u);
    EXPECT_EQ(report->Flips[0].Before, "East");
    EXPECT_EQ(report->Flips[0].After, "West");
    // The last frame on the east side ends at 23:56 plus 120 s, which is 23:58, and the first on
    // the west side starts at 00:04. The middle is 00:01. Measured from start to start it would be
    // 00:00.
    EXPECT_EQ(SessionReport::UtcSeconds(report->Flips[0].Utc), "2024-03-15T00:01:00Z");
    EXPECT_TRUE(report->HasPierSide);
}

TEST(SessionReport, RigLineSeparatesTheMountFromTheOptics) {
    struct Case {
        std::map<std::string, std::string> header;
        std::optional<double> scale;
        std::string line;
    };
    // The telescope field may hold a mount's name instead, and such a name moves to the end behind
    // "on". Without a focal ratio it is worked out from the aperture, 250 / 51 = 4.9. The aperture
    // of 5 would give f/50 and is not believed, yet a ratio of 50 written in the header itself is
    // shown. Blank and unreadable values drop out together with their separators.
    const std::vector<Case> cases = {
        {{{"TELESCOP", "EQ6-R Pro"}, {"INSTRUME", "ZWO ASI533MC Pro"}, {"FOCALLEN", "250"}, {"FOCRATIO", "5"}},
         2.39,
         "250 mm f/5 · ZWO ASI533MC Pro · 2.39″ per pixel · on EQ6-R Pro"},
        {{{"TELESCOP", "'RedCat 51'"}, {"FOCALLEN", "250."}, {"APTDIA", "51"}, {"OBSERVAT", "Backyard"}},
         std::nullopt,
         "RedCat 51, 250 mm f/4.9 · Backyard"},
        {{{"FOCALLEN", "250"}, {"APERTURE", "5."}}, std::nullopt, "250 mm"},
        {{{"FOCALLEN", "250"}, {"FOCRATIO", "50"}}, std::nullopt, "250 mm f/50"},
        {{{"TELESCOP", "iOptron CEM26"}, {"INSTRUME", "Cam"}}, std::nullopt, "Cam · on iOptron CEM26"},
        {{{"TELESCOP", "Telescope Simulator"}}, std::nullopt, "on Telescope Simulator"},
        {{{"TELESCOP", "Esprit 100"}}, std::nullopt, "Esprit 100"},
        {{{"TELESCOP", "  "}, {"FOCALLEN", "abc"}}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // A new result for each case, so no header of one case is left over in the next.
        FrameResult result;
        for (const auto& [key, value] : c.header) {
            result.Header[key] = value;
        }
        EXPECT_EQ(SessionReport::RigLine({&result, false}, c.scale), c.line) << c.line;
    }
}

TEST(SessionReport, FramesWithoutStartTimeOrWithErrorsAreLeftOut) {
    NightFixture night;
    night.Add("/n/a_1.fits", "garbage");
    night.Add("/n/a_2.fits", "2024-03-15T01:00:00").Error = "Truncated FITS data";
    // A frame without a readable start and one with an error leave nothing to report, so there is
    // no report at all instead of an empty one.
    EXPECT_FALSE(night.Build());
    night.Add("/n/a_3.fits", "2024-03-15T01:10:00");
    const std::optional<SessionReport> report = night.Build();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Frames.size(), 1u);
    // The frame with the unreadable start has the night "?" and counts as a second night in this
    // line, though it is not among the report's frames. The frame with the error adds no time, so
    // 5 + 5 min remain.
    EXPECT_EQ(report->AllNights, "All 2 nights: 10 min kept of 10 min.");
}

TEST(SessionReport, AllNightsOnlyForSeveralNights) {
    NightFixture night;
    night.Add("/n/a_1.fits", "2024-03-15T01:00:00");
    // With a single night the line would repeat the night's own figures, so it is empty.
    EXPECT_EQ(night.Build()->AllNights, "");
    Reject(night.Add("/n/b_1.fits", "2024-03-16T01:00:00", "600"), IssueClass::Clouds);
    // The second frame falls into the next night: its 10 min enter the total of 15 but not the
    // kept 5.
    EXPECT_EQ(night.Build()->AllNights, "All 2 nights: 5 min kept of 15 min.");
}

TEST(SessionReport, ZeroAndUnreadableExposuresCountAsNothing) {
    NightFixture night;
    night.Add("/n/a_1.fits", "2024-03-15T01:00:00", "0");
    night.Add("/n/a_2.fits", "2024-03-15T01:01:00", "-5");
    night.Add("/n/a_3.fits", "2024-03-15T01:02:00", "1,5");
    night.Add("/n/a_4.fits", "2024-03-15T01:03:00", "nan");
    const std::optional<SessionReport> report = night.Build();
    ASSERT_TRUE(report);
    // The frames stay in the report with an exposure of 0. "nan" needs the same care as the
    // others, since it can be read as a number and would spoil every sum.
    for (const ReportFrame& frame : report->Frames) {
        EXPECT_EQ(frame.Exposure, 0) << frame.Row.Result->Path;
    }
    // There is no time to take a share of, so the share is counted in frames. This avoids a
    // division by zero.
    EXPECT_EQ(report->KeptShareText(), "100% of frames");
    EXPECT_EQ(report->MedianFwhmText(), "-");
    EXPECT_EQ(report->BestFwhmText(), "no star sizes");
}

TEST(SessionReport, ReasonsBecomeSentencesOfTheNight) {
    // The first letter is made large, "session's" becomes "night's" after "this" or "the", and a
    // full stop is added unless the text already ends in a stop or a question mark. An empty
    // reason comes out as a lone full stop.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"stars 30% larger than this session's median", "Stars 30% larger than the night's median."},
        {"the session's sky was bright.", "The night's sky was bright."},
        {"cloud?", "Cloud?"},
        {"", "."},
    };
    for (const auto& [text, sentence] : cases) {
        EXPECT_EQ(ReportFrame::Sentence(text), sentence) << text;
    }
    FrameResult result;
    result.Verdict = "bad";
    result.RejectedFor = IssueClass::Roundness;
    result.Reasons = {"trailed stars"};
    // The first warning is left out of the reasons and the second is shown. Reasons take the
    // colour of the loss's cause, here trailing, and warnings have a colour of their own.
    result.Warnings = {"halo not checked", "glow"};
    const ReportFrame frame{.Row = {&result, false}};
    EXPECT_EQ(frame.Reasons(),
              (std::vector<ReportReason>{{"Trailed stars.", "#C2477A"}, {"Glow.", "#E3B341"}}));
}

TEST(SessionReport, PlainTextForAForumPost) {
    NightFixture night;
    FrameResult& first = night.Add("/n/M94_0001.fits", "2024-03-15T01:00:00", "1800", "Ha");
    first.Header["TELESCOP"] = "Esprit 100";
    first.Header["INSTRUME"] = "ASI2600MM";
    first.Measured = true;
    first.MedianFwhm = 2.0;
    first.PixelScale = 1.2;
    // Rejected and without a measured size: it adds to the total and lost time but not to the star
    // sizes.
    Reject(night.Add("/n/M94_0002.fits", "2024-03-15T01:30:00", "1500", "Ha"), IssueClass::Clouds);
    night.Add("/n/M94_0003.fits", "2024-03-15T02:00:00", "600", "L");
    const std::optional<SessionReport> report = night.Build();
    ASSERT_TRUE(report);
    // Kept are 1800 + 600 s, 40 min, out of 3900 s, 1 h 05 min. The one measured frame gives 2.0
    // px × 1.2″ = 2.4″, shown here with one decimal and in the text below with two.
    EXPECT_EQ(report->Summary, "14/15 Mar · 2 of 3 frames kept · 40 min of 1 h 05 min · median FWHM 2.4″");
    // Lines end in a carriage return and a line feed, the last one too. The equipment comes from
    // the first frame's header, the filters stand in the fixed order and not in order of time, and
    // median and best agree because a single frame was measured.
    EXPECT_EQ(report->ToText(),
              "M 94 - Night of 14/15 Mar 2024\r\n"
              "Esprit 100 · ASI2600MM · 1.20″ per pixel\r\n"
              "Kept 2 of 3 frames: 40 min of 1 h 05 min. Median FWHM of the kept frames 2.40″ (best 2.40″).\r\n"
              "  L: 10 min of 10 min\r\n"
              "  Ha: 30 min of 55 min\r\n"
              "Lost: Cloud or haze, 25 min\r\n"
              "Stars span 2.0-2.0 px: well sampled - don't bin.\r\n"
              "Graded with Veldrin\r\n");
}

// Frames of two nights in two filters, a few lost; then a verdict pass turns some, one of them by hand.
class SessionReportRecount : public ::testing::Test {
protected:
    SessionReportRecount() {
        // The first four frames start at 20 to 23 h and the others at 04 to 07 h on the next date,
        // so all eight belong to the night of 14 March. Even numbers are L, odd ones Ha.
        for (int i = 0; i < 8; ++i) {
            m_frames.push_back(&m_night.Add("/n/f" + std::to_string(i) + ".fits",
                                            (i < 4 ? "2024-03-14T2" : "2024-03-15T0") + std::to_string(i) + ":00:00",
                                            "300", i % 2 == 0 ? "L" : "Ha"));
        }
        // Frame 8 falls on the night before, so it counts toward the line about all nights and not
        // toward this night's frames.
        m_frames.push_back(&m_night.Add("/n/g.fits", "2024-03-13T23:00:00", "600"));
        Reject(Frame(2), IssueClass::Clouds);
    }
    FrameResult& Frame(std::size_t i) { return *m_frames[i]; }
    // Moves verdicts in both directions: 5 and 7 are lost, 7 by hand, and 2 is kept again. Frame 2
    // still holds its old class Clouds, so a count that went by the class and not by the verdict
    // would be wrong.
    void TurnVerdicts() {
        Reject(Frame(5), IssueClass::Roundness);
        Frame(2).Verdict = "good";
        Reject(Frame(7), IssueClass::Soft);
        m_night.MarkManual(Frame(7));
        Reject(Frame(8), IssueClass::Clouds); // on the other night
    }

    NightFixture m_night;
    // Pointers into the night's frames, by number; they stay valid because the fixture's deque is
    // never shortened.
    std::vector<FrameResult*> m_frames;
};

TEST_F(SessionReportRecount, CountsWhatTheVerdictsDecideAsABuildAnewWould) {
    std::optional<SessionReport> counted = m_night.Build();
    ASSERT_TRUE(counted);
    const std::string before = counted->ToText();
    TurnVerdicts();
    // The rows are made anew, which brings in the manual mark, but they point to the same frames
    // in the same order, as Recount requires.
    ASSERT_TRUE(counted->Recount(m_night.Rows()));
    const std::optional<SessionReport> built = m_night.Build();
    ASSERT_TRUE(built);
    // Makes sure the verdicts changed something; otherwise a Recount that did nothing could pass
    // the comparisons below.
    EXPECT_NE(counted->ToText(), before);
    EXPECT_EQ(counted->ToText(), built->ToText());
    EXPECT_EQ(counted->Summary, built->Summary);
    EXPECT_EQ(counted->AllNights, built->AllNights);
    EXPECT_EQ(counted->SamplingText, built->SamplingText);
    EXPECT_EQ(counted->Losses, built->Losses);
    EXPECT_EQ(counted->RejectKinds, built->RejectKinds);
    // Asserted before the loop, which uses one index for both lists.
    ASSERT_EQ(counted->Filters.size(), built->Filters.size());
    for (std::size_t i = 0; i < built->Filters.size(); ++i) {
        EXPECT_EQ(counted->Filters[i].Segments, built->Filters[i].Segments) << built->Filters[i].Filter;
        EXPECT_EQ(counted->Filters[i].KeptSeconds, built->Filters[i].KeptSeconds) << built->Filters[i].Filter;
    }
    ASSERT_EQ(counted->Frames.size(), built->Frames.size());
    for (std::size_t i = 0; i < built->Frames.size(); ++i) {
        EXPECT_EQ(counted->Frames[i].Row.IsManual, built->Frames[i].Row.IsManual) << i;
        EXPECT_EQ(counted->Frames[i].LossOf(), built->Frames[i].LossOf()) << i;
    }
}

TEST_F(SessionReportRecount, RowsOtherThanThoseBuiltFromAreRefusedAndChangeNothing) {
    std::optional<SessionReport> report = m_night.Build();
    ASSERT_TRUE(report);
    const std::string summary = report->Summary;
    const std::string allNights = report->AllNights;
    const std::vector<LegendItem> losses = report->Losses;
    // The verdicts are turned before the refused calls, so a Recount that went ahead in spite of
    // its answer would show in the texts.
    TurnVerdicts();
    std::vector<ReportRow> fewer = m_night.Rows();
    fewer.pop_back();
    std::vector<ReportRow> swapped = m_night.Rows();
    std::swap(swapped[0], swapped[1]);
    // A copy with equal contents at another address: rows are recognized by the frame they point
    // to, not by what it holds.
    FrameResult stranger = Frame(3);
    std::vector<ReportRow> replaced = m_night.Rows();
    replaced[3].Result = &stranger;
    // One row too few, two rows exchanged and one row of a foreign frame: each must be found
    // before anything is written, so that a refusal leaves the report whole.
    for (const auto* rows : {&fewer, &swapped, &replaced}) {
        EXPECT_FALSE(report->Recount(*rows));
        EXPECT_EQ(report->Summary, summary);
        EXPECT_EQ(report->AllNights, allNights);
        EXPECT_EQ(report->Losses, losses);
        // The night's last frame is number 7, which is now marked by hand. The report still holds
        // the mark from its build, so not even the rows were taken over.
        EXPECT_FALSE(report->Frames.back().Row.IsManual);
    }
}

} // namespace
} // namespace halvorn
