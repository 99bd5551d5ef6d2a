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

#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

constexpr int Bloated = 2; // its stars are far larger than the session's

// Six exposures of one session, measured as a scan measures them (once for the whole suite).
const std::vector<FrameResult>& Night() {
    static const std::vector<FrameResult> night = [] {
        const TempDir folder;
        std::vector<FrameResult> frames;
        for (int index = 0; index < 6; ++index) {
            const auto path = folder / ("light_" + std::to_string(index) + ".fits");
            WriteNightExposure(path, {.Index = index, .Fwhm = index == Bloated ? 6.0 : 3.5});
            FitsImage image = FitsReader::Read(path, {.Pooled = true});
            frames.push_back(FrameAnalyzer::Analyze(image, path));
            image.Release();
        }
        return frames;
    }();
    return night;
}

std::vector<FrameResult> GradedOnce(const RuleSettings& settings) {
    std::vector<FrameResult> frames = Night();
    NightGrading::Regrade(frames, settings, {}, NumberCulture::Invariant());
    return frames;
}

TEST(NightGrading, GradingAgainGivesWhatGradingOnceGives) {
    const RuleSettings settings;
    std::vector<FrameResult> twice = GradedOnce(settings);
    ASSERT_EQ(twice[Bloated].Verdict, "bad");
    ASSERT_FALSE(twice[Bloated].Reasons.empty());
    NightGrading::Regrade(twice, settings, {}, NumberCulture::Invariant());
    EXPECT_EQ(twice, GradedOnce(settings)); // no reason of the first grading is kept or doubled
}

TEST(NightGrading, GradingAgainAppliesTheNewThresholdsToEachFrame) {
    RuleSettings strict;
    strict.MaxFwhm = 2;
    strict.MaxFwhmInPixels = true;
    std::vector<FrameResult> frames = GradedOnce(strict);
    for (const auto& frame : frames) {
        ASSERT_EQ(frame.Verdict, "bad") << frame.Path;
    }
    const RuleSettings usual;
    NightGrading::Regrade(frames, usual, {}, NumberCulture::Invariant());
    EXPECT_EQ(frames, GradedOnce(usual));
    EXPECT_EQ(frames[0].Verdict, "good");
}

TEST(NightGrading, TheOutcomeOfAGradedCopyMakesTheRecordEqualToIt) {
    RuleSettings strict;
    strict.MaxFwhm = 2;
    strict.MaxFwhmInPixels = true;
    std::vector<FrameResult> records = GradedOnce(strict);
    std::vector<FrameResult> copies = records;
    NightGrading::Regrade(copies, RuleSettings{}, {}, NumberCulture::Invariant());
    for (std::size_t i = 0; i < records.size(); ++i) {
        NightGrading::CopyOutcome(copies[i], records[i]);
    }
    EXPECT_EQ(records, copies);
}

} // namespace
} // namespace halvorn
