/*
 * Checks the report on a camera's optics, built from the star-shape maps of many frames. Build
 * takes a reference frame, a night and a list of items, picks the frames that match the reference,
 * and combines them night by night; an optional cache lets a later build reuse nights whose frames
 * are unchanged. Further tests feed figures straight into OpticsNight and Describe to check the
 * wording and colours. OpticsNights collects the frames and items for the tests that build a
 * report.
 */
#include "workflow/report/OpticsReport.h"

#include "measure/FrameResult.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace halvorn {
namespace {

// A usable frame of an even field: a 3 × 3 map of equal star sizes and round stars.
FrameResult EvenFrame(double pixelScale = 1.5, int stars = 100) {
    FrameResult frame;
    frame.Measured = true;
    frame.MedianFwhm = 3;
    frame.NStars = stars;
    frame.Instrument = "Cam";
    frame.PixelScale = pixelScale;
    // Each vector has nine entries, one for each cell of the 3 × 3 grid stored row by row, so they
    // must change together with Cols and Rows.
    frame.Field = FieldShape{.Cols = 3,
                             .Rows = 3,
                             .Fwhm = std::vector<double>(9, 1.0),
                             .E1 = std::vector<double>(9, 0.0),
                             .E2 = std::vector<double>(9, 0.0),
                             .Count = std::vector<int>(9, 20)};
    return frame;
}

class OpticsNights {
public:
    void Add(const std::string& night, int count, FrameResult frame = EvenFrame(), std::optional<bool> kept = true) {
        for (int i = 0; i < count; ++i) {
            // The item points at the stored copy of the frame, not at the parameter, which is gone
            // when Add returns.
            m_items.push_back({&m_frames.emplace_back(frame), kept, night});
        }
    }
    std::optional<OpticsReport> Build(const std::string& night, OpticsReport::NightCache* cache = nullptr) const {
        // The reference is always the default even frame, from camera "Cam" at a scale of 1.5, so
        // frames with another camera or scale are judged against that.
        const FrameResult reference = EvenFrame();
        return OpticsReport::Build(reference, night, m_items, cache);
    }
    // A verdict pass's change: the frame offered as kept or not.
    void SetKept(std::size_t item, bool kept) { m_items.at(item).Kept = kept; }

private:
    // A deque keeps its elements in place when more are added at the end, so the pointers in
    // m_items stay valid; a vector would move them as it grows.
    std::deque<FrameResult> m_frames;
    std::vector<OpticsReport::Item> m_items;
};

TEST(OpticsReport, NeedsFiveFramesOfTheNight) {
    OpticsNights nights;
    // Four frames give no report, and the fifth, added to the same object, tips it over the limit.
    nights.Add("2024-03-14", 4);
    EXPECT_FALSE(nights.Build("2024-03-14"));
    nights.Add("2024-03-14", 1);
    const std::optional<OpticsReport> report = nights.Build("2024-03-14");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Nights.size(), 1u);
    EXPECT_EQ(report->Nights[0].Frames, 5);
    EXPECT_EQ(report->Camera, "Cam at 1.50″/px");
    // A report on a single night has nothing to compare it with, so it offers no list of nights.
    EXPECT_FALSE(report->HasNights());
}

TEST(OpticsReport, CombinesOnlyFramesOfTheSameRig) {
    struct Case {
        double scale;
        std::string camera;
        std::optional<bool> kept;
        bool combined;
    };
    // The scale may differ from the reference by a little: 1.9% off is still combined, 2.1% off is
    // not. A frame turned down is left out, but one without a verdict counts.
    const std::vector<Case> cases = {
        {1.5 * 1.019, "Cam", true, true},   {1.5 * 1.021, "Cam", true, false}, {1.5, "Other", true, false},
        {1.5, "Cam", false, false},          {1.5, "Cam", std::nullopt, true},
    };
    for (const Case& c : cases) {
        OpticsNights nights;
        // Four matching frames are one short of a report, so whether one appears shows directly
        // whether the fifth frame was accepted.
        nights.Add("2024-03-14", 4);
        FrameResult frame = EvenFrame(c.scale);
        frame.Instrument = c.camera;
        nights.Add("2024-03-14", 1, frame, c.kept);
        EXPECT_EQ(nights.Build("2024-03-14").has_value(), c.combined) << c.scale << " " << c.camera;
    }
}

TEST(OpticsReport, StoredFramesWithFewStarsAreDropped) {
    OpticsNights nights;
    // These five frames have no verdict. The 40-star frame added next is marked as kept, yet it is
    // dropped beside them, so the night counts five.
    nights.Add("2024-03-14", 5, EvenFrame(1.5, 100), std::nullopt);
    nights.Add("2024-03-14", 1, EvenFrame(1.5, 40), true);
    ASSERT_TRUE(nights.Build("2024-03-14"));
    EXPECT_EQ(nights.Build("2024-03-14")->Nights[0].Frames, 5);
    OpticsNights rows;
    // The same star counts again, but now with a verdict on every frame: the 40-star frame stays
    // and the night counts six.
    rows.Add("2024-03-14", 5, EvenFrame(1.5, 100));
    rows.Add("2024-03-14", 1, EvenFrame(1.5, 40));
    EXPECT_EQ(rows.Build("2024-03-14")->Nights[0].Frames, 6);
}

TEST(OpticsReport, ListsTheNightAndTenBeforeIt) {
    OpticsNights nights;
    for (int day = 1; day <= 13; ++day) {
        // The day is padded to two digits so that the night names have the form of a date and sort
        // by time as text.
        nights.Add("2024-03-" + std::string(day < 10 ? "0" : "") + std::to_string(day), 5);
    }
    // This night lies after the one asked for and must not appear in the report.
    nights.Add("2024-03-20", 5);
    const std::optional<OpticsReport> report = nights.Build("2024-03-13");
    ASSERT_TRUE(report);
    // The 13th and the ten nights before it reach back to the 3rd, newest first; the 1st and 2nd
    // drop off the end.
    ASSERT_EQ(report->Nights.size(), 11u);
    EXPECT_EQ(report->Nights.front().Night, "2024-03-13");
    EXPECT_TRUE(report->Nights.front().IsCurrent);
    EXPECT_EQ(report->Nights.back().Night, "2024-03-03");
    EXPECT_EQ(report->Nights.front().NightText(), "13/14 Mar 2024");
    EXPECT_TRUE(report->HasNights());
    EXPECT_EQ(report->NightsTitle(), "Cam at 1.50″/px, night by night");
}

// A frame whose stars grow towards the right, by the given fraction across the map.
FrameResult TiltedFrame(double tilt) {
    FrameResult frame = EvenFrame();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // The middle column stays at 1.0 and the outer ones move by the tilt to either side: a
            // tilt of 0.2 gives 0.8, 1.0 and 1.2.
            frame.Field->Fwhm[static_cast<std::size_t>(row * 3 + col)] = 1.0 + tilt * (col - 1);
        }
    }
    return frame;
}

void ExpectSameReport(const std::optional<OpticsReport>& cached, const std::optional<OpticsReport>& whole) {
    // A failed ASSERT leaves only this helper, not the test that called it, so a caller that goes
    // on to read the report needs a check of its own.
    ASSERT_EQ(cached.has_value(), whole.has_value());
    if (!whole) {
        return;
    }
    EXPECT_EQ(cached->Optics, whole->Optics);
    EXPECT_EQ(cached->Camera, whole->Camera);
    EXPECT_EQ(cached->Notes, whole->Notes);
    ASSERT_EQ(cached->Nights.size(), whole->Nights.size());
    for (std::size_t i = 0; i < whole->Nights.size(); ++i) {
        EXPECT_EQ(cached->Nights[i].Night, whole->Nights[i].Night);
        EXPECT_EQ(cached->Nights[i].Optics, whole->Nights[i].Optics) << whole->Nights[i].Night;
        EXPECT_EQ(cached->Nights[i].Frames, whole->Nights[i].Frames);
        EXPECT_EQ(cached->Nights[i].IsCurrent, whole->Nights[i].IsCurrent);
    }
}

TEST(OpticsReport, ARebuildCombinesOnlyTheNightsWhoseFramesChangedToTheSameResult) {
    OpticsNights nights;
    // These calls fix the item numbers used below: 0 to 5 are the first night, 6 to 11 the second,
    // 12 to 15 tonight's tilted frames and 16 to 19 tonight's even ones.
    nights.Add("2024-03-12", 6, TiltedFrame(0.2));
    nights.Add("2024-03-13", 6, TiltedFrame(0.1));
    nights.Add("2024-03-14", 4, TiltedFrame(0.3));
    nights.Add("2024-03-14", 4, EvenFrame());
    OpticsReport::NightCache cache;
    ExpectSameReport(nights.Build("2024-03-14", &cache), nights.Build("2024-03-14"));
    // The count covers the latest build with this cache and is not a running total, as the later
    // values 0, 1 and 2 show. The builds without a cache leave it alone.
    EXPECT_EQ(cache.Combined(), 3);

    // Nothing changed: no night is combined again.
    ExpectSameReport(nights.Build("2024-03-14", &cache), nights.Build("2024-03-14"));
    EXPECT_EQ(cache.Combined(), 0);

    // A verdict pass turns down two of tonight's tilted frames: tonight alone is combined again, and the report is
    // the one a whole rebuild makes.
    nights.SetKept(12, false);
    nights.SetKept(13, false);
    const std::optional<OpticsReport> changed = nights.Build("2024-03-14", &cache);
    EXPECT_EQ(cache.Combined(), 1);
    ExpectSameReport(changed, nights.Build("2024-03-14"));
    ASSERT_TRUE(changed);
    // Eight frames less the two turned down leaves six.
    EXPECT_EQ(changed->Nights.front().Frames, 6);

    // One of tonight's frames kept again and one of the first night's turned down: those two nights.
    nights.SetKept(12, true);
    // The first night keeps five of its six frames.
    nights.SetKept(0, false);
    ExpectSameReport(nights.Build("2024-03-14", &cache), nights.Build("2024-03-14"));
    EXPECT_EQ(cache.Combined(), 2);
}

TEST(OpticsReport, NightTexts) {
    struct Case {
        double tilt;
        double edges;
        double corners;
        std::string tiltText;
        std::string edgesText;
        std::string cornersText;
    };
    // The direction of a tilt is named at 3% but not at 2%. The edges always carry a sign, with a
    // true minus sign rather than a hyphen and a plus for zero. For the corners the sign picks the
    // word: negative is sideways, positive is to centre, and 0.005 still counts as round.
    const std::vector<Case> cases = {
        {0.02, -0.08, 0.005, "2%", "\u22128%", "round"},
        {0.03, 0, -0.05, "3% right", "+0%", "5% sideways"},
        {0.12, 0.031, 0.05, "12% right", "+3%", "5% to centre"},
    };
    for (const Case& c : cases) {
        OpticsNight night{.Night = "2024-03-14", .Optics = {}};
        night.Optics.Tilt = c.tilt;
        night.Optics.Edges = c.edges;
        night.Optics.CornerStretch = c.corners;
        EXPECT_EQ(night.TiltText(), c.tiltText);
        EXPECT_EQ(night.EdgesText(), c.edgesText);
        EXPECT_EQ(night.CornersText(), c.cornersText);
    }
}

// A night's figure is amber where that fault holds up in both halves of its frames, light grey otherwise.
TEST(OpticsReport, NightColoursMarkTheFaultsThatHoldUp) {
    struct Case {
        bool tilt;
        bool curvature;
        bool corners;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
                          Case{false, false, true}, Case{true, true, true}}) {
        // The figures keep their defaults, so the colours can follow only from the flags. The
        // curvature flag is the one behind the edges' colour.
        OpticsNight night{.Night = "2024-03-14", .Optics = {}};
        night.Optics.TiltConfirmed = c.tilt;
        night.Optics.CurvatureConfirmed = c.curvature;
        night.Optics.CornersConfirmed = c.corners;
        EXPECT_EQ(night.TiltColour(), c.tilt ? "#E3B341" : "#C9D3DD");
        EXPECT_EQ(night.EdgesColour(), c.curvature ? "#E3B341" : "#C9D3DD");
        EXPECT_EQ(night.CornersColour(), c.corners ? "#E3B341" : "#C9D3DD");
    }
}

TEST(OpticsReport, DescribesWhatHoldsUp) {
    FieldOptics even;
    even.Tilt = 0.02;
    even.Edges = -0.01;
    even.CentreEllipticity = 0.1;
    const std::vector<OpticsNote> evenNotes = OpticsReport::Describe(even);
    ASSERT_EQ(evenNotes.size(), 2u);
    EXPECT_EQ(evenNotes[0].Title, "Same stretch everywhere");
    EXPECT_EQ(evenNotes[1].Title, "Even field");
    EXPECT_EQ(evenNotes[1].Colour, "#3FB950");
    // The text gives sizes without their sign: the tilt of 0.02 reads as 2% and the edges of -0.01
    // as 1%.
    EXPECT_NE(evenNotes[1].Text.find("within 2%), the corners within 1% of"), std::string::npos);

    // The copy keeps the centre ellipticity of 0.1, which gave the first note above, yet once the
    // three faults are confirmed only their own notes are expected.
    FieldOptics faulty = even;
    faulty.TiltConfirmed = true;
    faulty.CurvatureConfirmed = true;
    faulty.CornersConfirmed = true;
    faulty.Tilt = 0.12;
    faulty.TiltAngle = 135;
    faulty.CornerStretch = -0.1;
    std::vector<std::string> titles;
    for (const OpticsNote& note : OpticsReport::Describe(faulty)) {
        titles.push_back(note.Title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Tilt", "Soft centre", "Stretched corners"}));
    // An angle of 135 degrees, counted counter-clockwise from the right, points to the top-left,
    // and the tilt of 0.12 becomes 12%.
    EXPECT_NE(OpticsReport::Describe(faulty)[0].Text.find("towards the top-left are 12% larger"), std::string::npos);
}

} // namespace
} // namespace halvorn
