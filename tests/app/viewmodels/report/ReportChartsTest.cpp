/*
 * Checks the painters of the session report by painting into pictures in memory and reading back
 * the returned geometry and single pixels. The fixture builds a SessionReport from frames it owns;
 * the ribbon, the small charts, the field charts and the share card are then painted from it or
 * from values made in the test. RibbonKept paints the same report through a RibbonCanvas that
 * lives as long as the test and compares it with a whole paint after each change. Many expected
 * positions are plain numbers taken from the layout, so moving a part of a chart means working
 * them out again.
 */
#include "viewmodels/report/paint/FieldCharts.h"
#include "viewmodels/report/paint/ReportInk.h"
#include "viewmodels/report/paint/RibbonCanvas.h"
#include "viewmodels/report/paint/RibbonPainter.h"
#include "viewmodels/report/paint/ShareCard.h"
#include "viewmodels/report/paint/SmallCharts.h"

#include "common/NumberCulture.h"
#include "measure/FieldOptics.h"
#include "measure/FrameResult.h"
#include "services/NightVision.h"
#include "workflow/report/SessionReport.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using namespace std::chrono;

// Hours and minutes are added as durations, so values past 59 carry over: hour 5 with minute 110
// is 06:50.
UtcTime At(int year, unsigned month, unsigned day, int hour, int minute, int second = 0) {
    return time_point_cast<UtcTicks>(sys_days{std::chrono::year(year) / month / day} + hours(hour) + minutes(minute) +
                                     seconds(second));
}

// Cuts the fractions off, which gives the pixel that contains the point, for example (10.9, 198.0)
// reads pixel (10, 198).
QColor Pixel(const QImage& image, double x, double y) {
    return image.pixelColor(static_cast<int>(x), static_cast<int>(y));
}

// Frames made on the spot and the report of them, built field by field as the report's builder would leave it;
// the painters paint onto a fresh picture.
class ReportChartsTest : public ::testing::Test {
protected:
    // One frame: its start, exposure, star size in arcseconds (0 for none) and verdict.
    void AddFrame(UtcTime utc, double exposure, double fwhmArcsec, bool kept = true, std::string filter = "Ha") {
        auto result = std::make_unique<FrameResult>();
        // The count of results so far keeps the paths distinct.
        result->Path = "/n/f" + std::to_string(m_results.size()) + ".fits";
        result->Verdict = kept ? "good" : "bad";
        result->Measured = fwhmArcsec > 0;
        result->MedianFwhm = fwhmArcsec;
        // At one arcsecond per pixel the size in pixels and in arcseconds is the same number.
        // Without a size the scale is missing too, so nothing can be turned into arcseconds.
        result->PixelScale = fwhmArcsec > 0 ? std::optional<double>(1.0) : std::nullopt;
        m_results.push_back(std::move(result));
        // The row keeps a plain pointer to the result. m_results holds the results by unique_ptr,
        // so they stay where they are when the vector grows, and it must not be cleared while
        // frames still point into it.
        m_report.Frames.push_back(
            {.Row = {m_results.back().get(), false}, .Filter = std::move(filter), .Exposure = exposure, .Utc = utc});
    }
    // Five-minute frames from 23:00 UTC on, star sizes as given.
    void AddNight(std::initializer_list<double> sizes) {
        int i = 0;
        for (const double size : sizes) {
            // The clock starts at 23:00 on each call, so a second night laid over the first would
            // overlap it; tests that call this twice clear the frames in between.
            AddFrame(At(2024, 3, 14, 23, 5 * i++), 300, size);
        }
    }
    QImage Picture(double width, double height) const {
        QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels. After this fill, an alpha of 0 in a test means that
        // nothing was painted there.
        image.fill(Qt::transparent);
        return image;
    }
    RibbonPainter::Drawn PaintRibbon(QImage& image, int selected = -1) const {
        QPainter painter(&image);
        // The painter ends with this function, so callers read a finished picture.
        return RibbonPainter::Paint(painter, image.size(), &m_report, selected, m_ink);
    }

    // m_ink is built from m_day, so m_day has to come first. The tests set to day colours rely on
    // the false here.
    NightVision m_day{false};
    ReportInk m_ink{m_day, NumberCulture::Invariant()};
    std::vector<std::unique_ptr<FrameResult>> m_results;
    SessionReport m_report;
};

TEST_F(ReportChartsTest, RibbonWithoutFramesOrRoomShowsOnlyItsGround) {
    for (const bool withFrames : {false, true}) {
        if (withFrames) {
            AddNight({2.0, 2.2});
        }
        // The first round has room but no frames; the second has two frames but a width of 49,
        // which is too narrow for bars.
        QImage image = Picture(withFrames ? 49 : 400, 240);
        const auto drawn = PaintRibbon(image);
        EXPECT_TRUE(drawn.Bars.empty());
        for (const QPoint point : {QPoint(0, 0), QPoint(20, 120), QPoint(40, 230)}) {
            EXPECT_EQ(image.pixelColor(point), QColor("#070A10")) << withFrames;
        }
    }
}

TEST_F(ReportChartsTest, RibbonWithoutSizesDrawsEveryBarAtSixtyPercent) {
    AddNight({0, 0, 0});
    QImage image = Picture(600, 240);
    const auto drawn = PaintRibbon(image);
    EXPECT_FALSE(drawn.Scale.has_value());
    ASSERT_EQ(drawn.Bars.size(), 3u);
    // The plot ends 42 above the lower edge, at 198. It starts at 54 and is 144 high, so a bar of
    // sixty percent is 86.4 high and its top lies at 111.6.
    const double bottom = 240 - 42;
    for (const auto& bar : drawn.Bars) {
        EXPECT_DOUBLE_EQ(bar.Top, 54 + 0.4 * (bottom - 54));
    }
    // A kept bar's middle is the kept green over the ground.
    const QColor middle = Pixel(image, drawn.Bars[1].X + drawn.Bars[1].Width / 2, bottom - 10);
    EXPECT_GT(middle.green(), 140);
    EXPECT_LT(middle.red(), 80);
}

TEST_F(ReportChartsTest, RibbonSizeOverTheCappedScaleReachesThePlotTopWithStrokes) {
    AddNight({2.0, 2.0, 2.0, 9.0});
    QImage image = Picture(600, 240);
    const auto drawn = PaintRibbon(image);
    ASSERT_TRUE(drawn.Scale.has_value());
    EXPECT_DOUBLE_EQ(drawn.Scale->Median, 2.0);
    // The top of the scale is held at 2.2 times the median plus five percent: 2.2 * 2.0 * 1.05 =
    // 4.62. The size of 9.0 lies far above that, so its bar is cut at the plot's top instead of
    // flattening the others.
    EXPECT_NEAR(drawn.Scale->Hi, 2.2 * 2.0 * 1.05, 1e-9);
    EXPECT_DOUBLE_EQ(drawn.Bars[3].Top, RibbonPainter::PlotTop);
    EXPECT_LT(drawn.Bars[0].Top, 240 - 42);
    // The dark strokes cross the bar's top: a pixel under the first stroke is the ground's colour.
    const auto& bar = drawn.Bars[3];
    const QColor stroke = Pixel(image, bar.X + bar.Width / 2, bar.Top + 3.5);
    EXPECT_LT(stroke.green(), 40);
}

TEST_F(ReportChartsTest, RibbonHitsTheBarUnderThePointerAndOutlinesTheChosenOne) {
    AddNight({2.0, 2.1, 2.2});
    QImage image = Picture(600, 240);
    const auto drawn = PaintRibbon(image, 1);
    const auto& bar = drawn.Bars[1];
    // The pointer has to be inside the plot both ways: y = 150 hits, while y = 20 is above the
    // plot's start at 54 and gives -1 although x is right.
    EXPECT_EQ(drawn.FrameAt(QPointF(bar.X + 1, 150)), 1);
    EXPECT_EQ(drawn.FrameAt(QPointF(bar.X + 1, 20)), -1); // above the plot
    EXPECT_EQ(drawn.FrameAt(QPointF(2, 150)), -1);        // before the first frame
    // The outline is white at the chosen bar's left edge.
    const QColor edge = Pixel(image, bar.X, 190);
    // A kept bar is green with little red, so strong red and blue together show the outline and
    // not the bar.
    EXPECT_GT(edge.red(), 200);
    EXPECT_GT(edge.blue(), 200);
}

TEST_F(ReportChartsTest, RibbonMarksRecordedFlipsAndPredictsTheMeridianOnlyWithoutPierSides) {
    // M 94 from a site at 40° N, 75° W: it culminates near 06:30 UTC in mid-March.
    for (int i = 0; i < 12; ++i) {
        // Twelve frames start from 05:00 to 06:50 UTC, so the culmination falls within the ribbon
        // and can be marked.
        AddFrame(At(2024, 3, 15, 5, 10 * i), 300, 2.0);
    }
    m_report.Latitude = 40;
    m_report.Longitude = -75;
    m_report.RaDeg = 192.72;
    m_report.DecDeg = 41.12;
    // Four hours behind UTC: the flips at 06:00 and 06:40 UTC below are written as 02:00 and
    // 02:40.
    m_report.UtcOffsetMinutes = -240;
    QImage image = Picture(800, 240);
    auto drawn = PaintRibbon(image);
    ASSERT_EQ(drawn.Meridian.size(), 1u);
    EXPECT_EQ(drawn.Meridian[0].Kind, "predicted");
    EXPECT_TRUE(drawn.Meridian[0].Text.startsWith("On the meridian "));
    EXPECT_NEAR(RibbonPainter::HourAngle(drawn.Meridian[0].Utc + minutes(1), m_report), 0, 0.3);
    EXPECT_TRUE(drawn.AltitudeText.endsWith("° up")) << drawn.AltitudeText.toStdString();

    // Once pier sides are recorded the prediction is dropped, and without a recorded flip no mark
    // takes its place.
    m_report.HasPierSide = true;
    QImage sides = Picture(800, 240);
    EXPECT_TRUE(PaintRibbon(sides).Meridian.empty());

    m_report.Flips = {{.Before = "East", .After = "West", .Utc = At(2024, 3, 15, 6, 0)},
                      {.Before = "West", .After = "East", .Utc = At(2024, 3, 15, 6, 40)}};
    QImage flips = Picture(800, 240);
    drawn = PaintRibbon(flips);
    // Both recorded flips are marked, and no predicted mark joins them.
    ASSERT_EQ(drawn.Meridian.size(), 2u);
    EXPECT_EQ(drawn.Meridian[0].Kind, "flip");
    EXPECT_EQ(drawn.Meridian[0].Text, "Meridian flip 02:00");
    EXPECT_EQ(drawn.Meridian[1].Text, "Meridian flip 02:40");
}

TEST_F(ReportChartsTest, RibbonShowsDuskAndDawnOfAWholeNight) {
    // A night in Greenwich from 18:00 to 05:40 UTC in March: astronomical dusk near 20:00, dawn near 04:30.
    for (int i = 0; i < 24; ++i) {
        // The last of the 24 frames starts 690 minutes after the first, at 05:30, and its 600
        // seconds end at 05:40.
        AddFrame(At(2024, 3, 14, 18, 0) + minutes(30 * i), 600, 2.0);
    }
    m_report.Latitude = 51.5;
    m_report.Longitude = 0;
    QImage image = Picture(900, 240);
    const auto drawn = PaintRibbon(image);
    ASSERT_EQ(drawn.Twilight.size(), 2u);
    EXPECT_EQ(drawn.Twilight[0].Kind, "dusk");
    // Accepts 19:50 to 20:09, so a small change in how the Sun is worked out does not fail the
    // test.
    EXPECT_TRUE(drawn.Twilight[0].Text.startsWith("Astronomical dusk 19:5") ||
                drawn.Twilight[0].Text.startsWith("Astronomical dusk 20:0"))
        << drawn.Twilight[0].Text.toStdString();
    EXPECT_EQ(drawn.Twilight[1].Kind, "dawn");
    // The sky is darker in the middle of the night than at its start.
    EXPECT_LT(Pixel(image, 450, 30).blue(), Pixel(image, 2, 30).blue());
}

TEST_F(ReportChartsTest, RibbonLabelsLocalWholeHoursAtAHalfHourOffset) {
    AddNight({2.0, 2.0, 2.0, 2.0});
    // At five and a half hours ahead, local whole hours fall on UTC half hours: 23:30 UTC is
    // 05:00. Labels placed by UTC hours would end in :30.
    m_report.UtcOffsetMinutes = 330;
    QImage image = Picture(600, 240);
    const auto drawn = PaintRibbon(image);
    ASSERT_FALSE(drawn.Ticks.empty());
    int labelled = 0;
    for (const auto& tick : drawn.Ticks) {
        // The offset is a multiple of 30 minutes, so local hours and half hours both lie on
        // multiples of 30 in UTC as well.
        EXPECT_EQ(duration_cast<minutes>(tick.Utc.time_since_epoch()).count() % 30, 0);
        if (!tick.Text.isEmpty()) {
            ++labelled;
            EXPECT_TRUE(tick.Text.endsWith(":00")) << tick.Text.toStdString();
        }
    }
    EXPECT_GE(labelled, 1);
}

struct LaneCase {
    const char* Name;
    std::vector<std::pair<int, double>> Frames; // start in seconds after 23:00, exposure
    // For each frame, its lane counted from 0 and the number of lanes that share the width there.
    std::vector<std::pair<int, int>> Lanes;
};

// ReportChartsTest is a plain fixture, so the parameter comes in through WithParamInterface.
class RibbonLanes : public ReportChartsTest, public ::testing::WithParamInterface<LaneCase> {};

TEST_P(RibbonLanes, OverlappingExposuresStandSideBySide) {
    for (const auto& [start, exposure] : GetParam().Frames) {
        AddFrame(At(2024, 3, 14, 23, 0) + seconds(start), exposure, 2.0);
    }
    EXPECT_EQ(RibbonPainter::Lanes(m_report.Frames), GetParam().Lanes);
}

// An overlap of up to a tenth of the exposure is let pass. With 300 s exposures that is 30 s: a
// start at 280 overlaps by 20 s and stays in one lane, a start at 200 overlaps by 100 s and needs
// two.
INSTANTIATE_TEST_SUITE_P(
    Cases, RibbonLanes,
    ::testing::Values(LaneCase{"TwoCamerasAtOnce", {{0, 300}, {0, 300}}, {{0, 2}, {1, 2}}},
                      LaneCase{"TouchingWithinTheFreeTenth", {{0, 300}, {280, 300}}, {{0, 1}, {0, 1}}},
                      LaneCase{"OverlappingPastTheFreeTenth", {{0, 300}, {200, 300}}, {{0, 2}, {1, 2}}},
                      LaneCase{"OneAfterTheOther", {{0, 60}, {60, 60}, {120, 60}}, {{0, 1}, {0, 1}, {0, 1}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The kept ribbon against a whole paint, at a screen's scale and a height that does or does not fall on a pixel.
struct CanvasCase {
    const char* Name;
    // Picture pixels per unit of layout.
    double Scale;
    double Height;
};

// Kept paints through m_canvas, which carries its state from one call to the next, while Whole
// paints everything afresh and leaves the canvas alone. The order of the Kept calls in a test is
// therefore part of what is tested.
class RibbonKept : public ReportChartsTest, public ::testing::WithParamInterface<CanvasCase> {
protected:
    // Forty frames of M 94 from a site at 40° N with their star brightness, the sixth lost, the last far too soft
    // for the scale.
    RibbonKept() {
        m_report.Target = "M 94";
        m_report.Latitude = 40;
        m_report.Longitude = -75;
        m_report.RaDeg = 192.7;
        m_report.DecDeg = 41.1;
        for (int i = 0; i < 40; ++i) {
            // Frames start 150 s apart and last 120 s, so none overlap and each bar has its own
            // place. The sizes run from 2.0 to 2.3 in steps of 0.05, apart from the last.
            AddFrame(At(2024, 3, 15, 2, 0) + seconds(150 * i), 120, i == 39 ? 9.0 : 2.0 + 0.05 * (i % 7), i != 5,
                     i < 20 ? "L" : "Ha");
            m_results.back()->Transparency = 0.8 + 0.005 * i;
        }
        m_results[5]->RejectedFor = IssueClass::Clouds;
    }
    QImage Paint(const std::function<void(QPainter&)>& paint) const {
        const double scale = GetParam().Scale;
        // Rounded up so that a part of a pixel at the edge still gets a row: 233.3 * 1.5 = 349.95
        // gives 350 rows.
        QImage image(static_cast<int>(std::ceil(Width * scale)), static_cast<int>(std::ceil(GetParam().Height * scale)),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(scale, scale);
        paint(painter);
        return image;
    }
    QImage Whole(int selected) const {
        return Paint([&](QPainter& painter) {
            RibbonPainter::Paint(painter, Size(), &m_report, selected, m_ink);
        });
    }
    QImage Kept(int selected) {
        // Keeps the geometry of the latest kept paint, which DifferOnlyAt and the hit test read
        // afterwards.
        return Paint([&](QPainter& painter) { m_drawn = m_canvas.Paint(painter, Size(), &m_report, selected, m_ink); });
    }
    QSizeF Size() const { return {Width, GetParam().Height}; }
    // Whether every pixel that differs between two pictures lies within a frame's bar and its outline's reach.
    bool DifferOnlyAt(const QImage& a, const QImage& b, int frame) const {
        // Uses the bars of the last Kept call, so at least one has to come before.
        const RibbonPainter::Bar& bar = m_drawn.Bars[static_cast<std::size_t>(frame)];
        const double scale = GetParam().Scale;
        // Allows 3 units around the bar for the outline. The height of 1000 reaches past the lower
        // edge of the picture, so anything below the bar's top in that column is accepted.
        const QRectF within(bar.X - 3, bar.Top - 3, bar.Width + 6, 1000);
        bool changed = false;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    // Turns the middle of a pixel back into layout units: at scale 1.5, pixel 3
                    // lies at 3.5 / 1.5 = 2.33.
                    if (!within.contains(QPointF((x + 0.5) / scale, (y + 0.5) / scale))) {
                        return false;
                    }
                    changed = true;
                }
            }
        }
        // Two equal pictures give false, so a change that fails to show up does not pass as a
        // small one.
        return changed;
    }

    static constexpr double Width = 900;
    RibbonCanvas m_canvas;
    RibbonPainter::Drawn m_drawn;
};

TEST_P(RibbonKept, AVerdictChangeRedrawsThatFramesBarAloneAndShowsWhatAWholePaintShows) {
    const QImage first = Kept(-1);
    // BarsChanged gives -1 when the whole ribbon was drawn, as on this first paint, and otherwise
    // the number of bars drawn again.
    EXPECT_EQ(m_canvas.BarsChanged(), -1);
    EXPECT_EQ(first, Whole(-1));

    // A verdict pass turns frame 12: its bar takes the loss's colour, every other pixel stays.
    m_results[12]->Verdict = "bad";
    m_results[12]->RejectedFor = IssueClass::Roundness;
    const QImage turned = Kept(-1);
    EXPECT_EQ(m_canvas.BarsChanged(), 1);
    EXPECT_EQ(turned, Whole(-1));
    EXPECT_TRUE(DifferOnlyAt(first, turned, 12));

    // Choosing a frame outlines its bar; choosing the next moves the outline.
    const QImage chosen = Kept(30);
    // Nothing was chosen before, so one bar changes: the one that gains the outline.
    EXPECT_EQ(m_canvas.BarsChanged(), 1);
    EXPECT_EQ(chosen, Whole(30));
    EXPECT_TRUE(DifferOnlyAt(turned, chosen, 30));
    EXPECT_EQ(Kept(31), Whole(31));
    // Two bars change: 30 loses the outline and 31 gains it.
    EXPECT_EQ(m_canvas.BarsChanged(), 2);
    EXPECT_EQ(Kept(39), Whole(39)); // the soft one, with its strokes
    EXPECT_EQ(Kept(39), Whole(39));
    // The second of two equal paints draws no bar again and still has to match a whole paint.
    EXPECT_EQ(m_canvas.BarsChanged(), 0);
    EXPECT_EQ(m_drawn.FrameAt(QPointF(m_drawn.Bars[12].X + 1, 150)), 12);

    // What the layers around the bars show changes: the whole ribbon is drawn again.
    m_results[20]->Transparency = 0.75;
    EXPECT_EQ(Kept(39), Whole(39));
    EXPECT_EQ(m_canvas.BarsChanged(), -1);
    // A size below all the others moves the scale, and with it the height of bars whose own frames
    // have not changed.
    m_results[3]->MedianFwhm = 1.0; // a new scale
    EXPECT_EQ(Kept(39), Whole(39));
    EXPECT_EQ(m_canvas.BarsChanged(), -1);
}

// Fractional scales and heights put edges between pixels, where a bar painted a second time over
// its old soft edge would differ from a whole paint.
INSTANTIATE_TEST_SUITE_P(Screens, RibbonKept,
                         ::testing::Values(CanvasCase{"Plain", 1, 240}, CanvasCase{"Double", 2, 240},
                                           CanvasCase{"BetweenPixels", 1, 240.5},
                                           CanvasCase{"OneAndAHalf", 1.5, 233.3}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RibbonHelpers, NiceStepIsOneTwoOrFiveTimesAPowerOfTen) {
    // The step is the smallest of 1, 2 or 5 times a power of ten that is not below x, so 1.2 gives
    // 2 and 25 gives 50. Zero and negative input give 1.
    const std::pair<double, double> cases[] = {{0, 1}, {-3, 1}, {0.07, 0.1}, {0.15, 0.2}, {0.3, 0.5},
                                               {1, 1},  {1.2, 2}, {4, 5},      {7, 10},     {25, 50}};
    for (const auto& [x, step] : cases) {
        EXPECT_NEAR(RibbonPainter::NiceStep(x), step, 1e-12) << x;
    }
}

TEST(RibbonHelpers, SkyColourRunsFromNightToDayByTheSun) {
    EXPECT_EQ(RibbonPainter::SkyColour(-30), QColor(7, 10, 16));
    EXPECT_EQ(RibbonPainter::SkyColour(-12), QColor(16, 28, 50));
    // Between the fixed colours the shade is mixed, and at -9 each channel lies between its values
    // at -12 and at 10.
    EXPECT_EQ(RibbonPainter::SkyColour(-9), QColor(23, 39, 68));
    EXPECT_EQ(RibbonPainter::SkyColour(10), QColor(58, 86, 128));
}

TEST_F(ReportChartsTest, HoverNamesFilterExposureAndClock) {
    AddFrame(At(2024, 3, 14, 23, 14, 5), 300, 2.0);
    const QString text = RibbonPainter::HoverText(m_report.Frames[0], m_ink);
    EXPECT_TRUE(text.startsWith("Ha · 300 s exposure · ")) << text.toStdString();
    // The frame starts five seconds past the minute, so this ending shows that the clock keeps its
    // seconds.
    EXPECT_TRUE(text.endsWith(":05")) << text.toStdString();
}

TEST_F(ReportChartsTest, SparkBarsKeepAGapOnlyInSlotsWiderThanThree) {
    const std::vector<SparkPoint> four(4, SparkPoint{.Value = 1.0, .Colour = "#3FB950"});
    QImage wide = Picture(40, 10);
    {
        // The painter has a block of its own, here and in the tests below, so that painting has
        // ended before the pixels are read.
        QPainter painter(&wide);
        SmallCharts::Sparkline(painter, wide.size(), four, SparkMode::Bars, {}, m_ink);
    }
    EXPECT_EQ(wide.pixelColor(8, 5), QColor("#3FB950"));
    // Four points on 40 pixels give slots of 10, and the last pixel of the first slot, x = 9,
    // stays empty.
    EXPECT_EQ(wide.pixelColor(9, 5).alpha(), 0);
    const std::vector<SparkPoint> many(12, SparkPoint{.Value = 1.0, .Colour = "#3FB950"});
    QImage narrow = Picture(36, 10);
    {
        QPainter painter(&narrow);
        SmallCharts::Sparkline(painter, narrow.size(), many, SparkMode::Bars, {}, m_ink);
    }
    // Twelve points on 36 pixels give slots of 3. The bars then fill them completely, so no column
    // may be empty.
    for (int x = 0; x < 36; ++x) {
        EXPECT_EQ(narrow.pixelColor(x, 5), QColor("#3FB950")) << x;
    }
}

TEST_F(ReportChartsTest, SparkLineOfOnePointIsADotInTheMiddle) {
    const std::vector<SparkPoint> one{{.Value = 2.0, .Colour = "#4C8DFF"}};
    QImage image = Picture(40, 20);
    {
        QPainter painter(&image);
        SmallCharts::Sparkline(painter, image.size(), one, SparkMode::Line, "#4C8DFF", m_ink);
    }
    EXPECT_GT(image.pixelColor(20, 17).alpha(), 100); // all values equal: the line's bottom, h - 3
    EXPECT_EQ(image.pixelColor(5, 17).alpha(), 0);
}

TEST_F(ReportChartsTest, SparkLineBreaksAtPointsWithoutValue) {
    const std::vector<SparkPoint> points{{.Value = 1.0, .Colour = ""},
                                         {.Value = std::nullopt, .Colour = ""},
                                         {.Value = 1.0, .Colour = ""}};
    QImage image = Picture(46, 20);
    {
        QPainter painter(&image);
        SmallCharts::Sparkline(painter, image.size(), points, SparkMode::Line, "#FFFFFF", m_ink);
    }
    for (int x = 0; x < 46; ++x) {
        // Row 17 is where equal values lie in a picture 20 high. The missing value must not be
        // bridged, and the single points left on either side draw no dot, unlike a series that has
        // just one point.
        EXPECT_EQ(image.pixelColor(x, 17).alpha(), 0) << x;
    }
}

TEST_F(ReportChartsTest, SegmentBarFillsItsShareOfTheNightsLongestFilter) {
    FilterKept half{.Filter = "Ha",
                    .Segments = {{.Colour = "#3FB950", .Seconds = 300}, {.Colour = "#F85149", .Seconds = 300}},
                    .ShotSeconds = 600,
                    .KeptSeconds = 300,
                    .MaxSeconds = 1200};
    FilterKept empty = half;
    // With no longest filter there is nothing to divide by, and the bar has to show its ground
    // alone.
    empty.MaxSeconds = 0;
    for (const auto* item : {&half, &empty}) {
        QImage image = Picture(200, 16);
        {
            QPainter painter(&image);
            SmallCharts::SegmentBar(painter, image.size(), item, m_ink);
        }
        const bool filled = item->MaxSeconds > 0;
        // At 1200 s for 200 pixels, 300 s take 50: green from 0 to 50, red from 50 to 100, then
        // the ground. The three pixels read lie one in each part.
        EXPECT_EQ(image.pixelColor(20, 8), filled ? QColor("#3FB950") : QColor("#1A202B"));
        EXPECT_EQ(image.pixelColor(70, 8), filled ? QColor("#F85149") : QColor("#1A202B"));
        EXPECT_EQ(image.pixelColor(150, 8), QColor("#1A202B"));
    }
}

TEST(FieldChartsMath, GaugeBinsAreQuarterPixelsAndBinningHalves) {
    const std::vector<double> shot{2.3};
    const std::vector<double> binned{1.15};
    // The key is the size divided by 0.25 and cut to a whole number: 2.3 gives 9 and 1.15 gives 4.
    EXPECT_EQ(FieldCharts::Histogram(shot), (std::map<long long, int>{{9, 1}}));   // 2.25 - 2.5 px
    EXPECT_EQ(FieldCharts::Histogram(binned), (std::map<long long, int>{{4, 1}})); // 1.0 - 1.25 px
    EXPECT_DOUBLE_EQ(FieldCharts::GaugeX(0.5, 750), 0);
    // 12 lies past the right end and is held at the edge. The middle below fits a straight scale
    // from 0.5 to 9 pixels: (0.5 + 9) / 2 = 4.75.
    EXPECT_DOUBLE_EQ(FieldCharts::GaugeX(12, 750), 750);
    EXPECT_DOUBLE_EQ(FieldCharts::GaugeX(4.75, 750), 375);
}

TEST(FieldChartsMath, SticksGrowWithTheStretchUpToACap) {
    // Below a stretch of 2 there is no stick. From there to 17 the half length goes from 0.12 to
    // 0.42, and 40 gets no more than that.
    EXPECT_EQ(FieldCharts::StickHalfLength(1.9), 0);
    EXPECT_NEAR(FieldCharts::StickHalfLength(2), 0.12, 1e-12);
    EXPECT_NEAR(FieldCharts::StickHalfLength(17), 0.42, 1e-12);
    EXPECT_NEAR(FieldCharts::StickHalfLength(40), 0.42, 1e-12);
}

TEST_F(ReportChartsTest, SticksLieAlongTheStretch) {
    FieldOptics optics;
    // Nine regions in three rows of three, read from the top left. On 300 pixels each is 100 wide,
    // so index 0 is centred at (50, 50), 4 at (150, 150) and 8 at (250, 250).
    optics.E1.assign(9, 0);
    optics.E2.assign(9, 0);
    optics.E1[4] = 0.15; // the centre: horizontal
    optics.E2[0] = 0.15; // top left: rising to the right at 45°
    QImage image = Picture(300, 300);
    {
        QPainter painter(&image);
        FieldCharts::Sticks(painter, image.size(), &optics, m_ink);
    }
    EXPECT_GT(image.pixelColor(150 + 20, 150).red(), 200); // along the centre's stick
    EXPECT_EQ(image.pixelColor(150, 150 + 20).alpha(), 0); // not across it
    // Picture rows count downwards, so rising to the right means a larger x and a smaller y.
    EXPECT_GT(image.pixelColor(50 + 14, 50 - 14).red(), 200);
    EXPECT_EQ(image.pixelColor(50 + 14, 50 + 14).alpha(), 0);
    EXPECT_GT(image.pixelColor(250, 250).red(), 200); // a round region's dot
    EXPECT_EQ(image.pixelColor(250 + 12, 250).alpha(), 0);
}

TEST_F(ReportChartsTest, GaugeDrawsNothingWithoutSizesAndItsScaleWithThem) {
    AddNight({0, 0});
    QImage none = Picture(500, 150);
    {
        QPainter painter(&none);
        FieldCharts::SamplingGauge(painter, none.size(), &m_report, m_ink);
    }
    EXPECT_EQ(none.pixelColor(250, 87).alpha(), 0);
    // Drops the frames without sizes, which would otherwise stay in the report beside the new
    // ones.
    m_report.Frames.clear();
    AddNight({2.0, 2.1});
    QImage gauge = Picture(500, 150);
    {
        QPainter painter(&gauge);
        FieldCharts::SamplingGauge(painter, gauge.size(), &m_report, m_ink);
    }
    EXPECT_EQ(gauge.pixelColor(250, 87).alpha(), 255);
    // The as-shot column of 2.0-2.25 px stands on y = 74, its full height 44.
    const int x = static_cast<int>(FieldCharts::GaugeX(2.1, 500));
    // The sizes 2.0 and 2.1 fall into the same quarter-pixel bin, so one column holds both and has
    // the full height, from y = 30 to 74; y = 60 lies inside it.
    EXPECT_GT(gauge.pixelColor(x, 60).alpha(), 150);
    EXPECT_EQ(gauge.pixelColor(x, 77).alpha(), 0);
}

TEST(ShareCardSize, IsTwiceTheLaidOutSizeRoundedUp) {
    EXPECT_EQ(ShareCard::Pixels(ShareCard::Width), 2400);
    // Twice 812.3 is 1624.6, and rounding up to 1625 keeps the last part of a row on the card.
    EXPECT_EQ(ShareCard::Pixels(812.3), 1625);
    EXPECT_EQ(ShareCard::Pixels(800), 1600);
}

TEST_F(ReportChartsTest, ShareCardHidesTheSizeTileWithoutArcsecondSizes) {
    AddNight({0, 0, 0});
    m_report.Target = "M 31";
    const auto without = ShareCard::Lay(m_report, m_ink);
    // Without sizes in arcseconds the size tile is left out, and the remaining three spread over
    // the same width, as the check of the right edges shows.
    EXPECT_EQ(without.Tiles.size(), 3u);
    m_report.Frames.clear();
    AddNight({2.0, 2.1, 2.2});
    const auto with = ShareCard::Lay(m_report, m_ink);
    ASSERT_EQ(with.Tiles.size(), 4u);
    // The shown tiles share the inner width, every one as tall as the tallest (those with a spark).
    EXPECT_NEAR(with.Tiles.back().right(), ShareCard::Width - 40, 1e-9);
    EXPECT_NEAR(without.Tiles.back().right(), ShareCard::Width - 40, 1e-9);
    EXPECT_DOUBLE_EQ(with.Tiles[1].height(), with.Tiles[3].height());
    // The parts follow one another down the card.
    EXPECT_LT(with.Header.bottom(), with.Tiles[0].top());
    EXPECT_LT(with.Tiles[0].bottom(), with.Ribbon.top());
    EXPECT_DOUBLE_EQ(with.Ribbon.height(), 260);
    EXPECT_LT(with.Ribbon.bottom(), with.Legend.top());
    EXPECT_LT(with.Legend.bottom(), with.Kept.top());
    // The two blocks stand side by side, so they share their top and height instead of following
    // one another.
    EXPECT_DOUBLE_EQ(with.Kept.top(), with.Sampling.top());
    EXPECT_DOUBLE_EQ(with.Kept.height(), with.Sampling.height());
    EXPECT_LT(with.Kept.bottom(), with.Footer.top());
    EXPECT_DOUBLE_EQ(with.Height, with.Footer.bottom() + 26);

    const QImage card = ShareCard::Render(m_report, m_ink);
    EXPECT_EQ(card.width(), 2400);
    // Render has to arrive at the same height as Lay, otherwise the footer would be cut off or
    // leave an empty strip.
    EXPECT_EQ(card.height(), ShareCard::Pixels(with.Height));
}

TEST_F(ReportChartsTest, ShareCardFooterCarriesTheProgramsPicture) {
    AddNight({2.0, 2.1, 2.2});
    ShareCard::Blocks blocks;
    const QImage card = ShareCard::Render(m_report, m_ink, &blocks).convertToFormat(QImage::Format_ARGB32);
    // The mark's middle, in pixels: the program's picture is the start page's violet sky, not the plain ground.
    const QPointF middle = (blocks.Footer.topLeft() + QPointF(14, 14)) * ShareCard::PixelRatio;
    const QColor colour = card.pixelColor(middle.toPoint());
    EXPECT_GT(colour.blue(), colour.green() + 30) << colour.name().toStdString();
    EXPECT_GT(colour.red(), colour.green()) << colour.name().toStdString();
}

TEST_F(ReportChartsTest, ShareCardAtNightHasNoGreenOrBluePixel) {
    AddNight({2.0, 2.1, 2.2});
    m_report.Target = "M 31";
    // The fixture's ink is built on the day setting, so this test makes its own for the night.
    const NightVision night(true);
    const ReportInk ink(night, NumberCulture::Invariant());
    const QImage card = ShareCard::Render(m_report, ink).convertToFormat(QImage::Format_ARGB32);
    // Reads every third pixel in both directions, about a ninth of the card. ASSERT ends the test
    // at the first bad pixel instead of reporting thousands.
    for (int y = 0; y < card.height(); y += 3) {
        for (int x = 0; x < card.width(); x += 3) {
            const QColor colour = card.pixelColor(x, y);
            ASSERT_EQ(colour.green(), 0) << x << "," << y;
            ASSERT_EQ(colour.blue(), 0) << x << "," << y;
        }
    }
}

} // namespace
} // namespace halvorn::app
