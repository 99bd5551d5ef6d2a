#include "workflow/StackNight.h"

#include "grading/RuleSettings.h"
#include "stacking/StackCancelled.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "workflow/FrameScan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;

// The frames of a shared real night copied into the folder, a tile-compressed one without its ".fz" so that it
// carries a frame extension; empty when the data is absent.
std::vector<std::string> CopyNight(const std::string& night, const fs::path& folder) {
    const std::string data = testing::SharedDataFolder(night);
    std::vector<std::string> frames;
    if (data.empty()) {
        return frames;
    }
    for (const auto& entry : fs::directory_iterator(data)) {
        const fs::path name = entry.path().extension() == ".fz" ? entry.path().stem() : entry.path().filename();
        fs::copy_file(entry.path(), folder / name);
        frames.push_back((folder / name).string());
    }
    std::ranges::sort(frames);
    return frames;
}

StackNight::Outcome StackOnProcessor(StackNight::Request request) {
    request.Options.UseGpu = false;
    return StackNight::Run(request, nullptr, {}, nullptr, nullptr);
}

struct RealNight {
    const char* Folder;
    int Frames;
};

class StackNightOfARealNight : public ::testing::TestWithParam<RealNight> {};

// At the defaults (super-pixel colour, the reference chosen from the frames' measurements) every frame of each real
// night in the data is aligned and used: a sparse field's sharpest frame holds only as many stars as the
// registration needs to match, and is not the reference.
TEST_P(StackNightOfARealNight, UsesEveryFrame) {
    const testing::TempDir folder;
    const std::vector<std::string> frames = CopyNight(GetParam().Folder, folder.Path());
    if (frames.empty()) {
        GTEST_SKIP() << "the frames of " << GetParam().Folder << " are not here";
    }
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(GetParam().Frames));
    const StackNight::Outcome outcome =
        StackOnProcessor({.Inputs = {folder.Path()}, .Out = folder / "stack.fits", .ChooseReference = true});
    EXPECT_EQ(outcome.Result.UsedFrames(), GetParam().Frames);
    EXPECT_EQ(outcome.Steps[static_cast<std::size_t>(outcome.Reference)], 0);
}

INSTANTIATE_TEST_SUITE_P(Data, StackNightOfARealNight,
                         ::testing::Values(RealNight{"osc-m94", 32}, RealNight{"osc-ngc7023", 6}),
                         [](const ::testing::TestParamInfo<RealNight>& info) {
                             return std::string(info.param.Folder) == "osc-m94" ? "M94" : "Ngc7023";
                         });

// When the measurements mislead (the frame they make the best holds too few stars for the others), the frames that
// could not be aligned to it are stacked again on the next choice, and the stack says so.
TEST(StackNightReference, TooManyUnalignedFramesAreStackedAgainOnAnotherReference) {
    const testing::TempDir folder;
    const std::vector<std::string> frames = CopyNight("osc-m94", folder.Path());
    if (frames.empty()) {
        GTEST_SKIP() << "the M 94 frames are not here";
    }
    std::vector<FrameResult> lights;
    for (const std::string& frame : frames) {
        lights.push_back(FrameScan::MeasureFrame(frame, RuleSettings{}, NumberCulture::Invariant()));
    }
    const auto sparse = std::ranges::find_if(
        lights, [](const FrameResult& light) { return light.Path.ends_with("20250326-212221.fit"); });
    ASSERT_NE(sparse, lights.end());
    ASSERT_EQ(sparse->NStars, 12);
    const int sparseIndex = static_cast<int>(sparse - lights.begin());
    sparse->NStars = 20; // as if it were the richest frame of the night, and the sharpest
    sparse->PsfFwhm = 0.5;

    const StackNight::Outcome outcome =
        StackOnProcessor({.Lights = lights, .Out = folder / "stack.fits", .ChooseReference = true});
    EXPECT_NE(outcome.Reference, sparseIndex);
    EXPECT_EQ(outcome.Result.UsedFrames(), 32);
    EXPECT_THAT(outcome.Result.Notes,
                Contains(HasSubstr("frames could not be aligned to Light_M 94_10.0s_IRCUT_20250326-212221.fit: "
                                   "stacked again on Light_M 94_10.0s_IRCUT_20250326-")));

    // Named, the reference is kept whatever it leaves out.
    StackNight::Request named{.Lights = lights, .Out = folder / "named.fits"};
    named.Options.ReferenceIndex = sparseIndex;
    const StackNight::Outcome kept = StackOnProcessor(named);
    EXPECT_EQ(kept.Reference, sparseIndex);
    EXPECT_LT(kept.Result.UsedFrames(), 16);
}

} // namespace
} // namespace halvorn
