/*
 * Checks the decisions made before a colour stack is started: whether a set has enough frames,
 * whether the stack fits in memory, which frames go in and which of them is the reference. The two
 * checks throw InvalidOperation with a text that names the set, and return quietly otherwise. The
 * choices work on pointers to measured frames, which the Frames helper owns for the length of a
 * test.
 */
#include "workflow/ColourStackPlanning.h"

#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "measure/FrameResult.h"
#include "stackrecords/StackOptions.h"
#include "workflow/StackReference.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// The LL suffix makes the constant 64 bits wide; 14 * Gigabyte would not fit in 32 bits.
constexpr std::int64_t Gigabyte = 1024LL * 1024 * 1024;

// Two frames are the least that pass. The last argument changes the wording alone: with
// AllFramesSet the message drops "good", since frames of any quality would have counted.
TEST(ColourStackPlanning, TooFewFramesNameTheSet) {
    EXPECT_THAT([] { ColourStackPlanning::CheckEnoughFrames("Ha", 1, 0); },
                ThrowsMessage<InvalidOperation>(
                    StrEq("Ha has fewer than two good, measured frames to stack: scan with Metrics on first.")));
    EXPECT_THAT([] { ColourStackPlanning::CheckEnoughFrames("OIII", 0, ColourStackPlanning::AllFramesSet); },
                ThrowsMessage<InvalidOperation>(
                    StrEq("OIII has fewer than two measured frames to stack: scan with Metrics on first.")));
    EXPECT_NO_THROW(ColourStackPlanning::CheckEnoughFrames("Ha", 2, 0));
}

struct MemoryCase {
    std::string Name;
    int Width;
    int Height;
    int Bin;
    std::optional<std::int64_t> Available;
    std::string Error; // empty when the stack fits
};

class ColourStackMemory : public testing::TestWithParam<MemoryCase> {};

TEST_P(ColourStackMemory, RefusesStacksThatDoNotFit) {
    FrameResult first;
    first.Width = GetParam().Width;
    first.Height = GetParam().Height;
    // A binned analysis reports the reduced size, so the check has to multiply back: 3000 x 2000
    // at bin 2 costs the same as 6000 x 4000 at bin 1 and is refused with the same 1.1 GB text. An
    // available amount of 0 counts as unknown, like no value, and skips the check.
    first.AnalysisBin = GetParam().Bin;
    const auto check = [&] {
        ColourStackPlanning::CheckMemory("Red", first, GetParam().Available, NumberCulture::Invariant());
    };
    if (GetParam().Error.empty()) {
        EXPECT_NO_THROW(check());
    } else {
        EXPECT_THAT(check, ThrowsMessage<InvalidOperation>(StrEq(GetParam().Error)));
    }
}

// 6000 x 4000 pixels x 48 bytes is about 1.07 GB, which needs about 1.34 GB available.
INSTANTIATE_TEST_SUITE_P(Frames, ColourStackMemory,
                         testing::Values(MemoryCase{"Fits", 6000, 4000, 1, 14 * Gigabyte / 10, ""},
                                         MemoryCase{"TooLittle", 6000, 4000, 1, 13 * Gigabyte / 10,
                                                    "Stacking the Red frames needs about 1.1 GB of free memory."},
                                         MemoryCase{"BinnedPlaneCountsFullSize", 3000, 2000, 2, 13 * Gigabyte / 10,
                                                    "Stacking the Red frames needs about 1.1 GB of free memory."},
                                         MemoryCase{"UnknownMemorySkips", 6000, 4000, 1, std::nullopt, ""},
                                         MemoryCase{"ZeroMemorySkips", 6000, 4000, 1, 0, ""}),
                         [](const auto& info) { return info.param.Name; });

// Owns the frames behind the pointers that the planning functions take. It must outlive every list
// built from it, so each test declares it first.
class Frames {
public:
    const FrameResult* Make(const std::string& path, int stars, double fwhm) {
        FrameResult& frame = m_frames.emplace_back();
        frame.Path = path;
        frame.NStars = stars;
        frame.MedianFwhm = fwhm;
        // A size of 0 stands for a frame that was not measured.
        frame.Measured = fwhm > 0;
        return &frame;
    }

private:
    // A deque keeps its elements in place when more are added at the end; a vector could move them
    // and leave earlier pointers dangling.
    std::deque<FrameResult> m_frames;
};

std::vector<std::string> PathsOf(const std::vector<const FrameResult*>& frames) {
    std::vector<std::string> paths;
    for (const FrameResult* frame : frames) {
        paths.push_back(frame->Path);
    }
    return paths;
}

// With a cap of 3, /c and /b at 2 and /a at 4 are kept, and the unmeasured /d is dropped although
// its 0 is the smallest number. The result is then put in path order, not in order of sharpness.
TEST(ColourStackPlanning, ACapKeepsTheSharpestThenOrdersByPath) {
    Frames make;
    const std::vector<const FrameResult*> frames{make.Make("/c", 50, 2), make.Make("/a", 50, 4), make.Make("/d", 50, 0),
                                                 make.Make("/b", 50, 2)};
    EXPECT_EQ(PathsOf(ColourStackPlanning::FramesToStack(frames, 3)), (std::vector<std::string>{"/a", "/b", "/c"}));
    // A cap below two means no cap, since one frame makes no stack. A cap equal to or above the
    // number of frames drops nothing, so even the unmeasured frame stays.
    for (const int uncapped : {0, 1, 4, 9}) {
        EXPECT_EQ(PathsOf(ColourStackPlanning::FramesToStack(frames, uncapped)),
                  (std::vector<std::string>{"/a", "/b", "/c", "/d"}))
            << uncapped;
    }
}

TEST(ColourStackPlanning, TheReferenceIsTheSharpestWithEnoughStars) {
    Frames make;
    // Median star count 100: the sharpest frame has too few stars, the unmeasured one no size.
    EXPECT_EQ(ColourStackPlanning::ReferenceIndex({make.Make("/a", 100, 3), make.Make("/b", 60, 1.5),
                                                   make.Make("/c", 120, 2.5), make.Make("/d", 100, 0)}),
              2);
    // Equal sharpness goes to the earlier frame. With nothing measured, or no frames at all, the
    // answer is also 0, so a caller must know that the list is not empty before it uses the index.
    EXPECT_EQ(ColourStackPlanning::ReferenceIndex({make.Make("/a", 100, 2), make.Make("/b", 100, 2)}), 0);
    EXPECT_EQ(ColourStackPlanning::ReferenceIndex({make.Make("/a", 100, 0), make.Make("/b", 100, 0)}), 0);
    EXPECT_EQ(ColourStackPlanning::ReferenceIndex({}), 0);
}

// A colour picture's stacks choose their reference as the window's stacks do: in a sparse night the sharpest frame
// with fewer stars than the registration's floor asks for is passed over, so the others can register to the one
// chosen (the sharpest-only rule chose /b, and frames that share too few stars with it dropped out).
TEST(ColourStackPlanning, TheReferenceIsOneTheOthersCanRegisterTo) {
    Frames make;
    const std::vector<const FrameResult*> frames{make.Make("/a", 30, 3), make.Make("/b", 22, 1.5),
                                                 make.Make("/c", 30, 2.5), make.Make("/d", 30, 2.8)};
    // Choose takes the frames by value in one list, so they are copied in the same order to keep
    // the two indexes comparable. If one rule changes without the other, the last check fails.
    std::vector<FrameResult> lights;
    for (const FrameResult* frame : frames) {
        lights.push_back(*frame);
    }
    EXPECT_EQ(ColourStackPlanning::ReferenceIndex(frames), 2);
    EXPECT_EQ(ColourStackPlanning::ReferenceIndex(frames), StackReference::Choose(lights, StackOptions{}.MinMatches));
}

} // namespace
} // namespace halvorn
