/*
 * Checks the rules by which FramePass keeps a frame or leaves it out, with no files or pixels
 * involved. PassOver runs the pass over the fixed Paths in a given order of frame numbers, and
 * ScriptedSteps answers each step from the script of the frame it is asked about. The pass hands
 * its verdicts back through Add and LeaveOut, which fill the maps the tests read after Run returns
 * or throws. Frame 0 comes first in each order used here and so serves as the reference.
 */
#include "stackrecords/FramePass.h"

#include "common/ReaderErrors.h"
#include "measure/QualityWeightAndSkyFit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>

namespace halvorn {
namespace {

// A frame as the scripted back end gives it to the pass.
struct ScriptedFrame {
    // An empty function tests as false, so a frame with no script here is read normally.
    std::function<void()> ReadFails{}; // throws when set
    // The same default for every frame, so a test makes a mismatch with the reference by changing
    // a single field.
    FrameShape Shape{.Width = 100, .Height = 80, .Planes = 1, .DataUnit = 1};
    std::function<void()> CalibrateFails{}; // throws when set
    FrameLook Look{.Sky = 10, .Noise = 2, .Fwhm = 3, .PlaneSky = {10}};
    // Well above FramePass::FewestReferenceStars, so a reference passes unless its script lowers
    // this.
    int ReferenceStars = 40; // for the reference
    bool Registers = true;   // for the others
    double Scale = 1;
};

// A back end whose steps do no work: each gives what its frame's script says, and every call is written down.
class ScriptedSteps : public FramePassSteps {
public:
    explicit ScriptedSteps(std::vector<ScriptedFrame> frames) : m_frames(std::move(frames)) {}

    std::vector<std::string> Calls;
    // One entry for each call of Starting, so the index is the position in the order and not the
    // frame number.
    std::vector<int> SkippedSeen;
    // Keyed by frame number, so a frame added twice would still count once in the size.
    std::map<int, FrameKept> Kept;
    std::map<int, FrameLeftOut> LeftOut;

    void Starting(int position, int skipped) override {
        Calls.push_back("start " + std::to_string(position));
        SkippedSeen.push_back(skipped);
    }
    FrameShape Read(int frame, int /*position*/) override {
        // Written down before the script may throw, so a read that fails still shows in Calls.
        Calls.push_back("read " + std::to_string(frame));
        if (m_frames[frame].ReadFails) {
            m_frames[frame].ReadFails();
        }
        return m_frames[frame].Shape;
    }
    // Calibrate, Measure and Register leave no entry in Calls; the exact list at the end of the
    // last test depends on that.
    void Calibrate(int frame, bool /*reference*/) override {
        if (m_frames[frame].CalibrateFails) {
            m_frames[frame].CalibrateFails();
        }
    }
    FrameLook Measure(int frame) override { return m_frames[frame].Look; }
    RegistrationResult TakeAsReference(int frame, const FrameLook& /*look*/) override {
        Calls.push_back("reference " + std::to_string(frame));
        // The star count travels as Inliers, which is what the pass holds against its floor for a
        // reference.
        return RegistrationResult{.Transform = {}, .Inliers = m_frames[frame].ReferenceStars, .FluxRatio = 1};
    }
    std::optional<RegistrationResult> Register(int frame) override {
        if (!m_frames[frame].Registers) {
            // An empty result means the frame could not be aligned; it is not an error and does
            // not throw.
            return std::nullopt;
        }
        return RegistrationResult{.Transform = {}, .Inliers = 30, .RmsPx = 0.2, .FluxRatio = m_frames[frame].Scale};
    }
    double Scale(int frame, const RegistrationResult& /*registration*/) override {
        // This entry is how a test can tell that the pass never asked for a scale.
        Calls.push_back("scale " + std::to_string(frame));
        return m_frames[frame].Scale;
    }
    void Add(int frame, const FrameKept& kept) override { Kept[frame] = kept; }
    void LeaveOut(int frame, const FrameLeftOut& left) override { LeftOut[frame] = left; }

private:
    std::vector<ScriptedFrame> m_frames;
};

const std::vector<std::string> Paths = {"/n/ref.fits", "/n/a.fits", "/n/b.fits", "/n/c.fits",
                                        "/n/d.fits",   "/n/e.fits", "/n/f.fits", "/n/g.fits"};

// The order holds frame numbers: with {0, 2, 1} the pass starts position 1 and reads frame 2.
void PassOver(ScriptedSteps& steps, const StackOptions& options, std::vector<int> order) {
    FramePass(steps, Paths, options, NumberCulture::Invariant()).Run(order);
}

// Every way a frame other than the reference is left out, the reason it is given, and the frames kept with their
// scales and weights: one set of rules, whichever back end does the steps.
TEST(FramePass, KeepsOrLeavesOutEachFrameByOneSetOfRules) {
    std::vector<ScriptedFrame> frames(8);
    frames[1].ReadFails = [] { throw InvalidDataException("Unexpected EOF in the data"); };
    frames[2].Shape.Planes = 3;
    frames[3].Shape.Width = 120;
    frames[4].CalibrateFails = [] { throw NotSupportedException("a 24-bit frame is not read"); };
    frames[5].Registers = false;
    // Differs from the default noise of 2, so the check below can only pass with this frame's own
    // measurement.
    frames[5].Look.Noise = 7;
    // The reason states the inverse of the scale: 1 / 0.1 gives the 10.0x expected below.
    frames[6].Scale = 0.1;
    frames[7].Scale = 1.25;
    frames[7].Look = {.Sky = 12, .Noise = 3, .Fwhm = 4, .PlaneSky = {12}};
    ScriptedSteps steps(frames);
    PassOver(steps, StackOptions{}, {0, 1, 2, 3, 4, 5, 6, 7});

    EXPECT_EQ(steps.LeftOut.at(1).Reason, "Unexpected EOF in the data");
    EXPECT_EQ(steps.LeftOut.at(2).Reason, "a color frame among mono ones (or the other way round)");
    EXPECT_EQ(steps.LeftOut.at(3).Reason, "size 120x80 differs from the reference's 100x80");
    EXPECT_EQ(steps.LeftOut.at(4).Reason, "a 24-bit frame is not read");
    EXPECT_EQ(steps.LeftOut.at(5).Reason, "could not be aligned to the reference (too few matching stars)");
    // An assertion, as the next line dereferences the optional.
    ASSERT_TRUE(steps.LeftOut.at(5).Look);
    EXPECT_EQ(steps.LeftOut.at(5).Look->Noise, 7) << "what was measured goes with the reason";
    EXPECT_EQ(steps.LeftOut.at(6).Reason,
              "its stars are 10.0x the reference's brightness - cloud or a different exposure");
    EXPECT_EQ(steps.LeftOut.at(6).Scale, 0.1);
    EXPECT_TRUE(steps.LeftOut.at(6).Registration);
    for (const auto& [frame, left] : steps.LeftOut) {
        EXPECT_EQ(left.NotAligned, frame == 5) << frame;
    }

    ASSERT_EQ(steps.Kept.size(), 2u);
    EXPECT_EQ(steps.Kept.at(0).Scale, 1);
    EXPECT_EQ(steps.Kept.at(7).Scale, 1.25);
    // 2 and 3 are the reference's default noise and star size, 1.25 is the scale, and 3 and 4 are
    // frame 7's own noise and star size.
    EXPECT_EQ(steps.Kept.at(7).Weight, QualityWeightAndSkyFit::ComputeQualityWeight(2, 3, 1.25, 3, 4, true, 1))
        << "weighed against the reference's noise and star size";
    // Each start reports the frames left out before it. Frame 1 fails after position 1 has
    // started, so position 2 is the first to see 1, and position 7 sees 6.
    EXPECT_EQ(steps.SkippedSeen, (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(steps.Calls.front(), "start 0");
    EXPECT_EQ(steps.Calls[2], "reference 0");
}

TEST(FramePass, AReferenceThatCannotBeReadOrHasTooFewStarsEndsTheStack) {
    {
        std::vector<ScriptedFrame> frames(2);
        // The same exception only leaves out a later frame; from the reference it comes back as a
        // runtime_error that names the path.
        frames[0].ReadFails = [] { throw InvalidDataException("Unexpected EOF in the data"); };
        ScriptedSteps steps(frames);
        EXPECT_THAT(
            [&] {
                PassOver(steps, StackOptions{}, {0, 1});
            },
            ::testing::ThrowsMessage<std::runtime_error>(
                ::testing::StrEq("The reference frame /n/ref.fits could not be read: Unexpected EOF in the data")));
    }
    {
        std::vector<ScriptedFrame> frames(2);
        // The floor is 12, so this gives the 11 in the message. MinMatches is set to 4 below,
        // which 11 would satisfy, so only the floor can refuse.
        frames[0].ReferenceStars = FramePass::FewestReferenceStars - 1;
        ScriptedSteps steps(frames);
        EXPECT_THAT(
            [&] {
                PassOver(steps, StackOptions{.MinMatches = 4}, {0, 1});
            },
            ::testing::ThrowsMessage<std::runtime_error>(
                ::testing::StrEq("The reference frame has only 11 usable stars to align the others with.")))
            << "the floor holds whatever the matches a registration needs";
    }
    {
        std::vector<ScriptedFrame> frames(2);
        // Unlike a failed read, a failed calibration of the reference keeps its own exception
        // type.
        frames[0].CalibrateFails = [] { throw NotSupportedException("a 24-bit frame is not read"); };
        ScriptedSteps steps(frames);
        EXPECT_THROW(PassOver(steps, StackOptions{}, {0, 1}), NotSupportedException);
    }
    {
        // A failure that is no reading of a file (a fault, a stop) ends the stack from any frame.
        std::vector<ScriptedFrame> frames(3);
        frames[2].ReadFails = [] { throw std::logic_error("out of slots"); };
        ScriptedSteps steps(frames);
        EXPECT_THROW(PassOver(steps, StackOptions{}, {0, 1, 2}), std::logic_error);
        // Frames 0 and 1 were added before frame 2 threw, and they stay added.
        EXPECT_EQ(steps.Kept.size(), 2u);
    }
}

TEST(FramePass, WithoutNormalisingNoFrameIsScaledOrRefusedForItsBrightness) {
    std::vector<ScriptedFrame> frames(3);
    // Further from 1 than the 0.1 that is refused when frames are normalised.
    frames[1].Scale = 0.01;
    frames[2].Scale = 50;
    ScriptedSteps steps(frames);
    // Frame 2 goes before frame 1, so the list below tells positions from frame numbers.
    PassOver(steps, StackOptions{.Normalize = false}, {0, 2, 1});
    EXPECT_EQ(steps.Kept.size(), 3u);
    EXPECT_TRUE(steps.LeftOut.empty());
    for (const auto& [frame, kept] : steps.Kept) {
        EXPECT_EQ(kept.Scale, 1) << frame;
    }
    EXPECT_THAT(steps.Calls, ::testing::Not(::testing::Contains(::testing::StartsWith("scale"))));
    EXPECT_THAT(steps.Calls,
                ::testing::ElementsAre("start 0", "read 0", "reference 0", "start 1", "read 2", "start 2", "read 1"));
}

} // namespace
} // namespace halvorn
