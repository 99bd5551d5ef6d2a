/*
 * Runs a two-role colour build end to end on generated star fields and checks what it leaves on
 * disk, reports and throws. PlannedRole writes a session and measures its frames, the fixture
 * joins two such plans into a request, and Run stacks each plan in order before it lines the
 * stacks up and combines them. Stacks go to their Destination, so a later stop or failure does not
 * undo an earlier one. The parameterized suite at the end checks the progress arithmetic alone,
 * without files.
 */
#include "workflow/ColourPictureBuild.h"

#include "colour/ColourCombine.h"
#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "measure/FrameAnalyzer.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "support/SyntheticSession.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// One role's plan over a generated session of the same field (the seed makes the stars), measured as a scan would.
ColourStackPlan PlannedRole(const fs::path& folder, char role, const std::string& filter, const fs::path& out,
                            int stars = 60) {
    // Each role uses the same seed, so two roles show the same stars and their stacks can be lined
    // up. The frames are shifted and turned a little, which gives the stacker something to align.
    testing::WriteSynthSession(folder, {.Light = {.Width = 200, .Height = 200, .Seed = 7, .Stars = stars},
                                        .Frames = 4,
                                        .ShiftPx = 3,
                                        .RotationDeg = 0.2});
    ColourStackPlan plan{.Role = role, .Filter = filter, .Key = std::string(1, role), .Destination = out.string()};
    std::vector<fs::path> frames;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".fits") {
            frames.push_back(entry.path());
        }
    }
    // A directory iterator promises no order, so the sort gives the plan the same frame order on
    // every run.
    std::ranges::sort(frames);
    for (const fs::path& frame : frames) {
        plan.Frames.push_back(FrameAnalyzer::Analyze(FitsReader::Read(frame), frame));
    }
    return plan;
}

class ColourPictureBuildTest : public ::testing::Test {
protected:
    // Each call generates and measures both sessions again, so a test calls it once and keeps the
    // result if it needs the paths later. The plan order matters: H is index 0 and O is index 1 in
    // the callbacks and in the result.
    ColourPictureBuild::Request HooRequest() {
        return {.Palette = ColourPalette::Hoo,
                .Plans = {PlannedRole(dir.Path() / "ha", 'H', "Ha", dir.Path() / "store" / "ha.fits"),
                          PlannedRole(dir.Path() / "oiii", 'O', "OIII", dir.Path() / "store" / "oiii.fits")},
                .Filters = {{'H', "Ha"}, {'O', "OIII"}}};
    }

    testing::TempDir dir;
    const ColourCombine combine{nullptr, nullptr, NumberCulture::Invariant()};
};

TEST_F(ColourPictureBuildTest, EachRoleIsStackedThenLinedUpAndCombined) {
    std::vector<int> started;
    std::vector<double> bar;
    std::vector<std::string> statuses;
    const ColourPictureBuild::Sinks sinks{.PlanStarted = [&](int plan) { started.push_back(plan); },
                                          .Overall = [&](double f) { bar.push_back(f); },
                                          .Status = [&](const std::string& text) { statuses.push_back(text); }};
    const auto result = ColourPictureBuild::Run(HooRequest(), combine, NumberCulture::Invariant(), sinks, {});
    EXPECT_EQ(started, (std::vector<int>{0, 1}));
    ASSERT_EQ(result.Stacks.size(), 2u);
    EXPECT_EQ(result.Stacks[0].Role, 'H');
    EXPECT_EQ(result.Stacks[1].UsedFrames, 4);
    EXPECT_TRUE(fs::exists(result.Files.at('H')));
    EXPECT_TRUE(fs::exists(result.Files.at('O')));
    // A finished stack must exist under its final name alone; the .part name belongs to a file
    // still being written.
    EXPECT_FALSE(fs::exists(result.Files.at('O') + ".part"));
    EXPECT_EQ(result.Combined.Width, FitsReader::ReadHeaderOnly(result.Files.at('H')).Width);
    EXPECT_EQ(result.Combined.Combined.Linear.size(), 3u);
    EXPECT_FALSE(result.Combined.AnchorStars.empty());
    EXPECT_THAT(statuses, Contains(StrEq("Color picture: lining up the OIII stack\u2026")));
    EXPECT_THAT(statuses, Contains(StrEq("Color picture: combining HOO (Ha + OIII)\u2026")));
    // The bar must not step back when the second plan starts or when the work goes from stacking
    // to combining. The stacks together end at 0.94, so the last value here, 0.976, belongs to the
    // steps after them.
    EXPECT_TRUE(std::ranges::is_sorted(bar));
    EXPECT_DOUBLE_EQ(bar.back(), 0.976);
}

TEST_F(ColourPictureBuildTest, AStopDuringTheSecondRoleKeepsTheFirstStackFile) {
    std::stop_source stop;
    // The stop is requested from inside the run, at the moment plan 1 is announced. The first
    // stack is finished by then and the second has written nothing, which makes the test
    // independent of timing.
    const ColourPictureBuild::Sinks sinks{.PlanStarted = [&](int plan) {
        if (plan == 1) {
            stop.request_stop();
        }
    }};
    const auto request = HooRequest();
    EXPECT_THROW(ColourPictureBuild::Run(request, combine, NumberCulture::Invariant(), sinks, stop.get_token()),
                 Cancelled);
    EXPECT_TRUE(fs::exists(request.Plans[0].Destination));
    EXPECT_FALSE(fs::exists(request.Plans[1].Destination));
    EXPECT_FALSE(fs::exists(request.Plans[1].Destination + ".part"));
}

TEST_F(ColourPictureBuildTest, StacksOfAnotherSizeAreNotCombined) {
    const auto write = [&](const std::string& name, int width, int height) {
        const std::vector<float> plane(static_cast<std::size_t>(width * height), 100.0f);
        const fs::path path = dir.Path() / name;
        FitsWriter::WritePlanes(path, std::vector<std::span<const float>>{plane}, width, height);
        return path.string();
    };
    // With Reused paths and no Plans nothing is stacked, so the run goes straight to comparing the
    // sizes of the files. The empty sinks further down also require that Run copes with callbacks
    // that are not set.
    const ColourPictureBuild::Request request{.Palette = ColourPalette::Hoo,
                                              .Reused = {{'H', write("h.fits", 40, 30)}, {'O', write("o.fits", 30, 20)}},
                                              .Filters = {{'H', "Ha"}, {'O', "OIII"}}};
    EXPECT_THAT([&] { ColourPictureBuild::Run(request, combine, NumberCulture::Invariant(), {}, {}); },
                ThrowsMessage<InvalidOperation>(
                    StrEq("The OIII stack is 30x20, the others 40x30: stacks of another size cannot be combined.")));
}

// With several stacks in a row, the stacker's message about "the reference frame" says which stack it is.
TEST_F(ColourPictureBuildTest, AStackThatFailsIsNamedBeforeTheStackersMessage) {
    ColourPictureBuild::Request request = HooRequest();
    // Five stars in place of sixty leave the reference frame too few to align with. The H plan
    // stays good, so the failure comes after one stack is already written.
    request.Plans[1] = PlannedRole(dir.Path() / "sparse", 'O', "OIII", dir.Path() / "store" / "oiii.fits", 5);
    request.Plans[1].NightCount = 2;
    // The pattern accepts any one-digit star count, because how many of the five stars are usable
    // depends on the measurement.
    EXPECT_THAT([&] { ColourPictureBuild::Run(request, combine, NumberCulture::Invariant(), {}, {}); },
                ThrowsMessage<InvalidOperation>(::testing::MatchesRegex(
                    "The OIII stack \\(4 frames of 2 nights\\) could not be made: The reference frame has only [0-9] "
                    "usable stars to align the others with\\.")));
    EXPECT_TRUE(fs::exists(request.Plans[0].Destination)) << "the stack made before stays";
    // One night is not mentioned at all, and one frame takes the singular, unlike the "4 frames of
    // 2 nights" above.
    request.Plans[1].NightCount = 1;
    request.Plans[1].Frames.resize(1);
    EXPECT_EQ(ColourPictureBuild::StackName(request.Plans[1]), "The OIII stack (1 frame)");
}

// Before counts the frames of the plans already done, Frames those of the current plan and All
// those of the whole request. Reject says whether the plan makes a second pass, which halves what
// the aligning pass is worth.
struct BarCase {
    StackProgress::Pass Phase;
    int Done;
    int Total;
    bool Reject;
    int Before;
    int Frames;
    int All;
    double Expected;
};

class ColourPictureBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(ColourPictureBar, APlansProgressTakesItsShareOfTheFrames) {
    const BarCase& c = GetParam();
    EXPECT_NEAR(ColourPictureBuild::OverallOf({.Phase = c.Phase, .Done = c.Done, .Total = c.Total}, c.Reject,
                                              c.Before, c.Frames, c.All),
                c.Expected, 1e-9);
}

// The stacks fill 0.94 of the bar, shared by frame count. Aligning 10 of 10 with rejection to come
// is half a plan: 0.94 * (10 * 0.5) / 20 = 0.235. Without rejection, 5 of 10 after 10 earlier
// frames gives 0.94 * (10 + 5) / 20 = 0.705. A Total of 0 must not divide by zero: it counts as no
// progress in that pass, so the rejecting case stays at 0.705.
INSTANTIATE_TEST_SUITE_P(Cases, ColourPictureBar,
                         ::testing::Values(BarCase{StackProgress::Pass::Aligning, 0, 10, true, 0, 10, 20, 0},
                                           BarCase{StackProgress::Pass::Aligning, 10, 10, true, 0, 10, 20, 0.235},
                                           BarCase{StackProgress::Pass::Rejecting, 10, 10, true, 0, 10, 20, 0.47},
                                           BarCase{StackProgress::Pass::Aligning, 5, 10, false, 10, 10, 20, 0.705},
                                           BarCase{StackProgress::Pass::Rejecting, 0, 0, true, 10, 10, 20, 0.705},
                                           BarCase{StackProgress::Pass::Aligning, 10, 10, false, 10, 10, 20, 0.94}));

} // namespace
} // namespace halvorn
