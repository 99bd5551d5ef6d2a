// Grading a night again: after a change of the thresholds, and as copies whose outcome goes back to the records.
#include "workflow/NightGrading.h"

#include "common/NumberCulture.h"
#include "grading/RuleSettings.h"
#include "measure/FrameAnalyzer.h"
#include "pictures/FitsReader.h"
#include "support/GeneratedNight.h"
#include "support/RecordPrinters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>

#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

constexpr int Bloated = 2; // its stars are far larger than the session's

// Six exposures of one session, measured as a scan measures them (once for the whole suite).
const std::vector<FrameResult>& Night() {
    // A function-local static is filled on the first call and shared by the later ones, so the
    // slow writing and measuring happens once. The temporary folder lives only inside the lambda;
    // the tests afterwards work from the measured results alone.
    static const std::vector<FrameResult> night = [] {
        const TempDir folder;
        std::vector<FrameResult> frames;
        for (int index = 0; index < 6; ++index) {
            const auto path = folder / ("light_" + std::to_string(index) + ".fits");
            // Five frames get a star size of 3.5 and the one at index 2 gets 6.0, which is what
            // makes it stand out from its session.
            WriteNightExposure(path, {.Index = index, .Fwhm = index == Bloated ? 6.0 : 3.5});
            FitsImage image = FitsReader::Read(path, {.Pooled = true});
            frames.push_back(FrameAnalyzer::Analyze(image, path));
            // The analysis reads the image, so it may be released only after the result has been
            // stored.
            image.Release();
        }
        return frames;
    }();
    return night;
}

std::vector<FrameResult> GradedOnce(const RuleSettings& settings) {
    // Regrade changes the frames in place, so it works on a copy and the shared night stays
    // ungraded for the other tests.
    std::vector<FrameResult> frames = Night();
    NightGrading::Regrade(frames, settings, {}, NumberCulture::Invariant());
    return frames;
}

TEST(NightGrading, GradingAgainGivesWhatGradingOnceGives) {
    const RuleSettings settings;
    std::vector<FrameResult> twice = GradedOnce(settings);
    // These two checks give the comparison its meaning: without a bad frame that carries reasons,
    // doubled reasons could not show up.
    ASSERT_EQ(twice[Bloated].Verdict, "bad");
    ASSERT_FALSE(twice[Bloated].Reasons.empty());
    NightGrading::Regrade(twice, settings, {}, NumberCulture::Invariant());
    EXPECT_EQ(twice, GradedOnce(settings)); // no reason of the first grading is kept or doubled
}

TEST(NightGrading, GradingAgainAppliesTheNewThresholdsToEachFrame) {
    RuleSettings strict;
    // Both generated star sizes, 3.5 and 6.0, lie above a limit of 2, so the strict pass must turn
    // down all six frames.
    strict.MaxFwhm = 2;
    strict.MaxFwhmInPixels = true;
    std::vector<FrameResult> frames = GradedOnce(strict);
    for (const auto& frame : frames) {
        ASSERT_EQ(frame.Verdict, "bad") << frame.Path;
    }
    const RuleSettings usual;
    NightGrading::Regrade(frames, usual, {}, NumberCulture::Invariant());
    EXPECT_EQ(frames, GradedOnce(usual));
    // The equality above would also hold if both gradings were wrong in the same way; this pins
    // down that a frame turned down by the strict limit really becomes good again.
    EXPECT_EQ(frames[0].Verdict, "good");
}

TEST(NightGrading, TheOutcomeOfAGradedCopyMakesTheRecordEqualToIt) {
    RuleSettings strict;
    strict.MaxFwhm = 2;
    strict.MaxFwhmInPixels = true;
    std::vector<FrameResult> records = GradedOnce(strict);
    // The copies start out with the strict outcome and are then graded with the usual settings, so
    // records and copies differ before the outcome is carried over.
    std::vector<FrameResult> copies = records;
    NightGrading::Regrade(copies, RuleSettings{}, {}, NumberCulture::Invariant());
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The graded copy is the source and comes first, the record is the target. A field that
        // grading changes but CopyOutcome leaves out would make the comparison below fail.
        NightGrading::CopyOutcome(copies[i], records[i]);
    }
    EXPECT_EQ(records, copies);
}

// M 94's place, and a field of half a degree around it.
PlateSolution AtM94() {
    return PlateSolution{.RaDeg = 192.7775, .DecDeg = 41.1168, .FovWidthDeg = 0.5, .FovHeightDeg = 0.35};
}

std::vector<std::string> TargetWarnings(const FrameResult& frame) {
    std::vector<std::string> found;
    // Only the two kinds of target warning are picked out, in their order, so other warnings on
    // the frame cannot disturb the comparison.
    std::ranges::copy_if(frame.Warnings, std::back_inserter(found), [](const std::string& warning) {
        return warning.starts_with("target ") || warning.starts_with("no target name");
    });
    return found;
}

TEST(NightGrading, EveryPassChecksEachSolvedFrameAgainstItsTargetName) {
    struct Case {
        const char* Name;
        std::optional<std::string> Object;
        bool Solved;
        std::vector<std::string> Expected;
    };
    const std::vector<Case> cases = {
        {"named elsewhere",
         "M 31",
         true,
         {"target M31 is not in this frame - it shows M94 (Croc's Eye Galaxy); check the OBJECT name or the pointing"}},
        {"named right", "M 94", true, {}},
        {"unnamed", std::nullopt, true, {"no target name - this frame looks like M94 (Croc's Eye Galaxy)"}},
        {"unsolved", "M 31", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<FrameResult> frames = Night();
        // Assigning the optional also clears a name the generated exposure may carry, which the
        // unnamed case depends on.
        frames[0].Object = c.Object;
        // Without a plate solution there is no position to compare with the name, so the unsolved
        // case expects no warning even though its name is the wrong one of the first case.
        if (c.Solved) {
            frames[0].Plate = AtM94();
        }
        NightGrading::Regrade(frames, RuleSettings{}, {}, NumberCulture::Invariant());
        EXPECT_EQ(TargetWarnings(frames[0]), c.Expected) << c.Name;
        // A second pass finds the same and adds nothing.
        NightGrading::Regrade(frames, RuleSettings{}, {}, NumberCulture::Invariant());
        EXPECT_EQ(TargetWarnings(frames[0]), c.Expected) << c.Name << ", graded again";
    }
}

} // namespace
} // namespace halvorn
