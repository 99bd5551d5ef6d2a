// Session grading of frames generated with known faults and measured the way a scan measures them.
#include "grading/SessionRules.h"

#include "common/NumberCulture.h"
#include "measure/FrameAnalyzer.h"
#include "pictures/FitsReader.h"
#include "support/FrameList.h"
#include "support/GeneratedNight.h"
#include "support/RecordPrinters.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tbb/global_control.h>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Frame indices run from 0 to 11, and each belongs to just one of the constants below. A change to
// this count means assigning the new indices too.
constexpr int FrameCount = 12;

// The night's exposures: one much dimmer, one under a far brighter sky, one with much larger stars, a run of three
// soft frames and one trailed frame whose stars are still sharp; the others are good.
constexpr int Bloated = 1;
constexpr int Dimmer = 3;
constexpr int BrightSky = 5;
// ExposureOf tests only the first and last entry as a range, so these indices must stay ascending
// and without gaps. The drift warning checked below also counts them as 3 frames in a row.
constexpr int SoftRun[] = {8, 9, 10};
constexpr int SharpTrail = 11;
constexpr int Good[] = {0, 2, 4, 6, 7};

// Each faulty frame departs from the NightExposure defaults in one property only, so a reason
// found later can be traced to that one change. An index that matches no branch gets the defaults.
NightExposure ExposureOf(int index) {
    NightExposure exposure{.Index = index};
    if (index == Bloated) {
        exposure.Fwhm = 6;
    } else if (index == Dimmer) {
        exposure.Transparency = 0.6;
    } else if (index == BrightSky) {
        exposure.Sky = 3200;
    } else if (index == SharpTrail) {
        exposure.Elongation = 1.21;
    } else if (index >= SoftRun[0] && index <= SoftRun[2]) {
        // Larger than the default but well below the 6 of the bloated frame: the test wants these
        // frames kept with a warning, while the bloated one is rejected.
        exposure.Fwhm = 4.2;
    }
    return exposure;
}

// The exposure written as a FITS file and measured as a scan measures it.
FrameResult MeasuredExposure(const TempDir& folder, int index) {
    const auto path = folder / ("light_" + std::to_string(index) + ".fits");
    WriteNightExposure(path, ExposureOf(index));
    FitsImage image = FitsReader::Read(path, {.Pooled = true});
    FrameResult record = FrameAnalyzer::Analyze(image, path);
    // Release comes after Analyze because the analysis still needs the image; the record is
    // returned without it.
    image.Release();
    return record;
}

// Both grading passes over the frames in the order given.
void Grade(std::vector<FrameResult>& frames) {
    const RuleSettings settings;
    // Every frame has its own verdict before Apply compares any of them with the others.
    for (auto& frame : frames) {
        SessionRules::ApplyFrameVerdict(frame, settings, NumberCulture::Invariant());
    }
    // The empty braces stand for the rig history, so nothing is compared with earlier nights.
    // Inside this namespace `testing::` finds halvorn::testing, which is why the gtest names above
    // are written with leading colons.
    SessionRules::Apply(testing::PointersTo(frames), settings, {}, NumberCulture::Invariant());
}

// Writing and measuring twelve frames happens once for the suite. The tests share the ungraded
// records through s_measured and grade copies, so none of them sees another's verdicts.
class SessionGradingFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const TempDir folder;
        s_measured = new std::vector<FrameResult>();
        for (int i = 0; i < FrameCount; ++i) {
            // The position in the vector equals the exposure's index, which lets the tests look
            // frames up by Bloated, Dimmer and the other constants.
            s_measured->push_back(MeasuredExposure(folder, i));
        }
    }
    static void TearDownTestSuite() {
        delete s_measured;
        s_measured = nullptr;
    }

    // The measured frames, freshly graded on at most `threads` threads, in the order they were taken.
    static std::vector<FrameResult> Graded(int threads, bool reversed = false) {
        // The limit holds as long as this object lives, so it has to be a named local that
        // outlasts the call to Grade. It is an upper bound and does not force that many threads to
        // run.
        const tbb::global_control width(tbb::global_control::max_allowed_parallelism, threads);
        std::vector<FrameResult> frames = *s_measured;
        if (reversed) {
            std::reverse(frames.begin(), frames.end());
        }
        Grade(frames);
        // Turning the frames back restores the index order, so a reversed run can be compared
        // element by element with a forward one.
        if (reversed) {
            std::reverse(frames.begin(), frames.end());
        }
        return frames;
    }

    static std::vector<FrameResult>* s_measured;
};

std::vector<FrameResult>* SessionGradingFrames::s_measured = nullptr;

TEST_F(SessionGradingFrames, FindsEachFaultAndKeepsTheGoodFramesGood) {
    const auto frames = Graded(15);
    // The faulty frames count as members too: all twelve form one session, large enough to be
    // checked.
    for (const auto& frame : frames) {
        EXPECT_EQ(frame.SessionSize, FrameCount) << frame.Path;
        EXPECT_FALSE(frame.SessionUnchecked) << frame.Path;
    }
    for (const int good : Good) {
        SCOPED_TRACE(frames[good].Path);
        EXPECT_EQ(frames[good].Verdict, "good");
        EXPECT_THAT(frames[good].Reasons, IsEmpty());
        EXPECT_THAT(frames[good].Warnings, IsEmpty());
    }

    const auto& bloated = frames[Bloated];
    // ElementsAre allows one reason and no more, so this also proves that no other check fired on
    // the frame.
    EXPECT_THAT(bloated.Reasons, ElementsAre(StartsWith("bloated stars (FWHM ")));
    EXPECT_GT(bloated.FwhmRatio.value_or(0), 1.5);
    EXPECT_EQ(bloated.RejectedFor, IssueClass::Soft);
    EXPECT_EQ(bloated.Verdict, "bad");

    const auto& dimmer = frames[Dimmer];
    EXPECT_THAT(dimmer.Reasons,
                ElementsAre(AllOf(StartsWith("stars "),
                                  HasSubstr(" dimmer than this session's clear frames at this altitude"))));
    // The exposure passes 0.6 of the light, so the expected loss is 1 - 0.6 = 0.4. A missing value
    // turns into 0 and fails the check.
    EXPECT_NEAR(dimmer.TransparencyLoss.value_or(0), 0.4, 0.05);
    EXPECT_EQ(dimmer.RejectedFor, IssueClass::Clouds);
    EXPECT_FALSE(dimmer.Unusable);
    EXPECT_EQ(dimmer.Verdict, "bad");

    const auto& bright = frames[BrightSky];
    EXPECT_THAT(bright.Reasons, ElementsAre(StartsWith("bright sky (")));
    EXPECT_NEAR(bright.SkyBrightness().value_or(0), 4.0, 0.3);
    EXPECT_EQ(bright.RejectedFor, IssueClass::BrightSky);
    EXPECT_EQ(bright.Verdict, "bad");

    for (const int soft : SoftRun) {
        SCOPED_TRACE(frames[soft].Path);
        EXPECT_EQ(frames[soft].Verdict, "good");
        EXPECT_THAT(frames[soft].Reasons, IsEmpty());
        EXPECT_THAT(frames[soft].Warnings, ElementsAre(StartsWith("focus drift? 3 frames in a row ")));
    }

    const auto& trail = frames[SharpTrail];
    // Confirms that the measured trail really exceeds the default limit. Without this the good
    // verdict could simply mean that no trail was seen.
    EXPECT_GT(trail.CoherentEllip, RuleSettings{}.Trail);
    EXPECT_EQ(trail.Verdict, "good");
    EXPECT_THAT(trail.Reasons, IsEmpty());
    EXPECT_THAT(trail.Warnings, ElementsAre(AllOf(StartsWith("trailed stars ("),
                                                  HasSubstr(" - kept, the stars are no softer than the session's ("))));
    EXPECT_EQ(trail.RejectedFor, IssueClass::None);
    EXPECT_FALSE(trail.Unusable);
}

TEST_F(SessionGradingFrames, GivesTheSameVerdictsOnOneThreadOnManyAndOnASecondPass) {
    const auto one = Graded(1);
    EXPECT_EQ(Graded(15), one);
    EXPECT_EQ(Graded(15, true), one);

    // Here the input already carries verdicts, reasons and warnings. Equality shows that a pass
    // replaces them and does not append a second set.
    std::vector<FrameResult> again = one;
    Grade(again);
    EXPECT_EQ(again, one);
}

} // namespace
} // namespace halvorn
