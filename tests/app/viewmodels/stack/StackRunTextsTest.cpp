/*
 * Checks the figures and sentences a stacking run shows: memory and scratch needs with their
 * refusals, progress, captions and closing status. The functions under test are static and get
 * their input as arguments, so the tests share no state and can run in any order. A refusal comes
 * back as an optional text, where nullopt means the run may go ahead. The expected texts are
 * compared whole, so a change of wording, rounding or separator has to be made here as well.
 */
#include "viewmodels/stack/StackRunTexts.h"

#include "measure/FrameResult.h"
#include "stackrecords/StackProgress.h"
#include "viewmodels/records/StackFrameSets.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace halvorn::app {
namespace {

FrameResult Analysed(int width, int height, int bin) {
    FrameResult frame;
    frame.Width = width;
    frame.Height = height;
    frame.AnalysisBin = bin;
    return frame;
}

constexpr std::int64_t Gigabyte = std::int64_t{1} << 30;

TEST(StackRunTexts, MemoryNeedDoesNotDependOnTheFrameCount) {
    // The frame has 12 million pixels, so bin 1 comes to 48 bytes a pixel whatever the flag. At
    // bin 2 the flag matters: 320 bytes a pixel with it, 192 without.
    EXPECT_EQ(StackRunTexts::MemoryNeed(Analysed(4000, 3000, 1), false), 576'000'000);
    EXPECT_EQ(StackRunTexts::MemoryNeed(Analysed(4000, 3000, 1), true), 576'000'000);
    EXPECT_EQ(StackRunTexts::MemoryNeed(Analysed(4000, 3000, 2), true), 3'840'000'000);
    EXPECT_EQ(StackRunTexts::MemoryNeed(Analysed(4000, 3000, 2), false), 2'304'000'000);
}

TEST(StackRunTexts, MemoryIsRefusedAboveEightyPercentOfWhatIsAvailable) {
    const FrameResult frame = Analysed(4000, 3000, 2);
    // The need is 3.84e9 bytes, shown as 3.6 GB because a GB here is 2^30 bytes. Eighty percent of
    // 4 GB is about 3.44e9, which is too little; of 5 GB it is about 4.29e9, which is enough.
    EXPECT_EQ(StackRunTexts::MemoryRefusal(frame, true, 4 * Gigabyte),
              "Stacking 4000x3000 frames needs about 3.6 GB of free memory; this machine has 4.0 GB.");
    EXPECT_EQ(StackRunTexts::MemoryRefusal(frame, true, 5 * Gigabyte), std::nullopt);
    EXPECT_EQ(StackRunTexts::MemoryRefusal(frame, true, 0), std::nullopt); // unknown
}

TEST(StackRunTexts, ScratchSpaceKeepsFivePercentHeadroom) {
    // 3000 x 2000 pixels x 100 frames x 12 bytes gives 7.2e9. With 5% on top that is 7.56e9, so
    // 7.5e9 free is refused and exactly 7.56e9 passes: the limit itself is allowed. A free space
    // of -1 gives no refusal either.
    const std::int64_t need = StackRunTexts::ScratchBytes(Analysed(3000, 2000, 2), 100);
    EXPECT_EQ(need, 7'200'000'000);
    EXPECT_EQ(StackRunTexts::ScratchRefusal(need, 7'500'000'000, "/tmp"),
              "This stack needs about 6.7 GB of scratch space, and the temporary folder (/tmp) has 7.0 GB free. "
              "Choose another temporary folder below (on a disk with room), or switch the GPU off.");
    EXPECT_EQ(StackRunTexts::ScratchRefusal(need, 7'560'000'000, "/tmp"), std::nullopt);
    EXPECT_EQ(StackRunTexts::ScratchRefusal(need, -1, "/tmp"), std::nullopt);
    // A stack whose scratch fits in 2^31 bytes needs no check.
    EXPECT_EQ(StackRunTexts::ScratchBytes(Analysed(1000, 1000, 1), 500), 0);
}

struct ProgressCase {
    StackProgress::Pass Phase;
    bool OnGpu;
    int Done;
    int Total;
    bool Reject;
    double Bar;
    const char* Text;
};

TEST(StackRunTexts, PhaseAndBarFollowThePasses) {
    constexpr auto Aligning = StackProgress::Pass::Aligning;
    constexpr auto Rejecting = StackProgress::Pass::Rejecting;
    // With rejection each pass fills half of the bar: 10 of 20 is 0.25 while aligning and 0.5 +
    // 0.25 while rejecting. Without it aligning has the whole bar. The text names the frame in
    // work, Done + 1, but never beyond Total, so 20 of 20 stays at 20. A Total of 0 gives a full
    // bar instead of a division by zero.
    const std::vector<ProgressCase> cases{
        {Aligning, false, 0, 19, true, 0.0, "Calibrating and aligning - frame 1 of 19"},
        {Aligning, false, 6, 19, false, 6.0 / 19, "Calibrating and aligning - frame 7 of 19"},
        {Aligning, false, 10, 20, true, 0.25, "Calibrating and aligning - frame 11 of 20"},
        {Rejecting, false, 10, 20, true, 0.75, "Rejecting outliers - frame 11 of 20"},
        {Rejecting, true, 20, 20, true, 1.0, "Rejecting outliers (GPU) - frame 20 of 20"},
        {Aligning, true, 3, 0, false, 1.0, "Calibrating and aligning (GPU) - frame 0 of 0"},
    };
    for (const ProgressCase& test : cases) {
        const StackProgress report{.Phase = test.Phase, .OnGpu = test.OnGpu, .Done = test.Done, .Total = test.Total};
        EXPECT_DOUBLE_EQ(StackRunTexts::ProgressOf(report, test.Reject), test.Bar) << test.Text;
        EXPECT_EQ(StackRunTexts::PhaseText(report), test.Text);
    }
    EXPECT_EQ(StackRunTexts::MeasuringText(2, 5), "Measuring the frames - 3 of 5");
    EXPECT_EQ(StackRunTexts::MeasuringText(5, 5), "Measuring the frames - 5 of 5");
}

struct CaptionCase {
    int Used;
    int Set;
    std::optional<QString> Kept;
    QStringList LeftOut;
    const char* Caption;
};

TEST(StackRunTexts, CaptionsNameTheFramesMastersTimeAndPlace) {
    // The good set is the default and gets no bracket. Left-out frames follow the caption after a
    // \x1f, one to a line. That literal is split after "\x1f" because a hex escape takes in every
    // hex digit that follows, and the "a" of "a.fits" is one.
    const std::vector<CaptionCase> cases{
        {19, StackFrameSets::Good, QString("M94_stack.fits"), {}, "Stack of 19 frames · no masters · 4 s · saved as "
                                                                   "Stacks/M94_stack.fits"},
        {1, StackFrameSets::All, std::nullopt, {"a.fits (too few stars)", "b.fits (another size)"},
         "Stack of 1 frame (all frames) · no masters · 4 s · temporary\x1f" "a.fits (too few stars)\nb.fits (another "
         "size)"},
        // A matched stack is stored as a chosen one.
        {5, StackFrameSets::Matched, std::nullopt, {}, "Stack of 5 frames (chosen frames) · no masters · 4 s · "
                                                       "temporary"},
    };
    for (const CaptionCase& test : cases) {
        // 3.6 seconds is written as 4 s, and the 4.2 seconds below as well: times are rounded to
        // whole seconds.
        EXPECT_EQ(StackRunTexts::Caption(test.Used, test.Set, "no masters", 3.6, test.Kept, test.LeftOut),
                  QString::fromUtf8(test.Caption));
    }
    EXPECT_EQ(StackRunTexts::FinishedStatus(19, 4.2, QString("/night/Stacks")),
              "Stacked 19 frames in 4 s - saved in /night/Stacks.");
    EXPECT_EQ(StackRunTexts::FinishedStatus(19, 4.2, std::nullopt), "Stacked 19 frames in 4 s (temporary).");
}

TEST(StackRunTexts, MastersTextListsTheKindsApplied) {
    EXPECT_EQ(StackRunTexts::MastersText(false, false, false, false, false), "no masters");
    // The kinds are listed in the order of the flags. The fifth flag is no kind of its own but
    // adds "per night" after the list.
    EXPECT_EQ(StackRunTexts::MastersText(true, true, true, true, false), "dark, bias, flat, dark flat applied");
    EXPECT_EQ(StackRunTexts::MastersText(true, false, true, false, true), "dark, flat per night applied");
}

} // namespace
} // namespace halvorn::app
