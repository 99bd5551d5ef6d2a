/*
 * Checks a complete RC-Astro job against a fake program: the picture is scaled and written to a
 * run folder, the program runs, and its result is read back and returned in the picture's own
 * units. The fixture steers the fake through environment variables, which must be set before the
 * program starts; FAKE_MODE selects its behaviour and the others name files for it. The tests then
 * compare the logged arguments, the picture the program saw, the planes returned and the reported
 * progress. Many of them also check that no run folder is left behind, after failures and stops as
 * well.
 */
#include "process/tools/RcAstroRun.h"

#include "common/OperationErrors.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "process/tools/OutsideTools.h"
#include "process/tools/RcAstroException.h"
#include "process/tools/SkyLevels.h"
#include "support/Eventually.h"
#include "support/FakeProgram.h"
#include "support/ProcessAlive.h"
#include "support/TempDir.h"
#include "support/ToolFakes.h"
#include "support/UserFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::ScopedVariable;
using halvorn::testing::TempDir;
using halvorn::testing::WriteFakeProgram;
using ::testing::ElementsAre;
using ::testing::ThrowsMessage;

constexpr int Width = 40;
constexpr int Height = 30;

// A file that cannot be opened gives an empty list, so a log that was never written shows up as a
// wrong number of lines.
std::vector<std::string> Lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Values from 0.01 to 0.25 with an empty pixel (0) and one without a number.
std::vector<float> Faint() {
    std::vector<float> plane(static_cast<std::size_t>(Width) * Height);
    for (std::size_t i = 0; i < plane.size(); ++i) {
        plane[i] = 0.01F + 0.24F * static_cast<float>(i) / static_cast<float>(plane.size() - 1);
    }
    plane[3] = 0;
    plane[4] = std::nanf("");
    return plane;
}

// Gives each test its own folder, tools and record of callbacks. Members are built in the order
// they are declared, so m_folder has to come before m_temp and the variables whose paths start
// from it; they are destroyed in reverse, with the folder last.
class RcAstroRun : public ::testing::Test {
protected:
    // With all search roots empty, an RC-Astro installed on the machine cannot be picked up, and
    // only the path set here counts. m_temp has to be created because TMPDIR names it and
    // TemporaryFoldersLeft() reads it.
    RcAstroRun() : m_tools({.Home = {}, .SystemFolders = {}, .RcAstroFolders = {}, .PathVariable = {}}) {
        m_tools.SetRcAstroCustomPath(WriteFakeProgram(m_folder / "bin" / "rc-astro", testing::FakeRcAstro).string());
        fs::create_directories(m_temp);
    }

    // Runs one job with the fake in the given mode; the variable lasts only for this call. A peak
    // of 0 lets the picture's own values set the scale. The callbacks take the lock, so they may
    // arrive on different threads.
    RcResult Run(const std::vector<std::span<const float>>& planes, const std::string& mode,
                 const std::vector<std::string>& arguments = {}, bool stars = false, double peak = 0,
                 std::string_view id = "bxt", std::stop_token stop = {}) {
        const ScopedVariable modeVariable("FAKE_MODE", mode);
        return RcAstro::Run(
            id, planes, Width, Height, arguments, stars,
            [this](double fraction) {
                const std::lock_guard lock(m_mutex);
                m_progress.push_back(fraction);
            },
            [this](std::string_view text) {
                const std::lock_guard lock(m_mutex);
                m_statuses.emplace_back(text);
            },
            m_tools, std::move(stop), peak);
    }

    // Writes the picture that the result mode hands back. It must exist before Run, and the
    // default name is the one FAKE_RESULT points to.
    void WriteResult(const std::vector<std::span<const float>>& planes, const FitsWriter::Cards& cards,
                     const std::string& name = "result.fits") const {
        FitsWriter::WritePlanes(m_folder / name, planes, Width, Height, &cards);
    }

    // Run folders are created directly under m_temp, so one left entry means that a job did not
    // tidy up.
    bool TemporaryFoldersLeft() const { return !fs::is_empty(m_temp); }

    TempDir m_folder;
    fs::path m_temp = m_folder / "tmp";
    // Moves the run folder into m_temp, where the test can watch it.
    ScopedVariable m_tmpdir{"TMPDIR", m_temp.string()};
    ScopedVariable m_log{"FAKE_LOG", (m_folder / "arguments.txt").string()};
    ScopedVariable m_seen{"FAKE_SEEN", (m_folder / "seen.fits").string()};
    ScopedVariable m_child{"FAKE_CHILD", (m_folder / "child.txt").string()};
    ScopedVariable m_result{"FAKE_RESULT", (m_folder / "result.fits").string()};
    ScopedVariable m_stars{"FAKE_STARS", std::nullopt};
    OutsideTools m_tools;
    // Guards the two lists below while the callbacks fill them; the tests read them without it,
    // once Run has returned.
    std::mutex m_mutex;
    std::vector<double> m_progress;
    std::vector<std::string> m_statuses;
};

TEST_F(RcAstroRun, SendsTheScaledPictureAndGivesItBackInDataUnits) {
    const std::vector<float> plane = Faint();
    const RcResult result = Run({plane}, "copy", {"--ss", "0.9"});

    const std::vector<std::string> arguments = Lines(m_folder / "arguments.txt");
    // Stops here on a wrong count, because the next line reads the second argument.
    ASSERT_EQ(arguments.size(), 8u);
    const fs::path runFolder = fs::path(arguments[1]).parent_path();
    EXPECT_EQ(runFolder.parent_path(), m_temp);
    EXPECT_TRUE(runFolder.filename().string().starts_with("veldrin-rc-"));
    // The prefix has 11 characters, so 12 more follow that make up the rest of the folder's name.
    EXPECT_EQ(runFolder.filename().string().size(), 23u);
    // The order is fixed: tool, input, output, the two general switches, and the caller's own
    // arguments last.
    EXPECT_THAT(arguments, ElementsAre("bxt", (runFolder / "in.fits").string(), "-o", (runFolder / "out.fits").string(),
                                       "--json", "--no-banner", "--ss", "0.9"));
    EXPECT_FALSE(TemporaryFoldersLeft());

    // Scaled by 4 (range 0.25), the empty pixel and the one without a number at the scaled median.
    const FitsImage sent = FitsReader::Read(m_folder / "seen.fits");
    EXPECT_EQ(sent.Get({"ROWORDER"}), "BOTTOM-UP");
    EXPECT_NEAR(sent.Data[100], plane[100] * 4, 1e-6);
    EXPECT_NEAR(sent.Data[plane.size() - 1], 1.0, 1e-6);
    EXPECT_EQ(sent.Data[3], sent.Data[4]);
    // The ramp's middle value is about 0.13, and 0.13 * 4 = 0.52.
    EXPECT_NEAR(sent.Data[3], 0.52, 0.01);

    ASSERT_EQ(result.Planes.size(), 1u);
    const std::vector<float>& back = *result.Planes[0];
    EXPECT_NEAR(back[100], plane[100], 1e-7);
    // The two special pixels come back differently: the empty one is exactly 0 again, while the
    // one without a number keeps what the program made of it, about 0.52 / 4 = 0.13.
    EXPECT_EQ(back[3], 0.0F);
    EXPECT_NEAR(back[4], sent.Data[4] / 4, 1e-7);
    EXPECT_FALSE(result.Stars);
    EXPECT_EQ(result.Device, "cuda:0");
    // Progress is passed on as it comes and may fall, here from 1 to 0. An empty status text is
    // passed on too.
    EXPECT_EQ(m_progress, (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(m_statuses, (std::vector<std::string>{"Writing the picture\u2026", "Loading the model\u2026", "",
                                                    "Downloading the model (first use)\u2026", "Saving\u2026",
                                                    "Reading the result\u2026"}));
}

TEST_F(RcAstroRun, AReferencePeakAndNegativeValuesSetTheScale) {
    const std::vector<float> plane = Faint();
    // A reference peak of 1 replaces the picture's own 0.25 as the top of the range, so the values
    // are sent unscaled.
    Run({plane}, "copy", {}, false, 1.0);
    EXPECT_FLOAT_EQ(FitsReader::Read(m_folder / "seen.fits").Data[100], plane[100]);

    std::vector<float> lifted = Faint();
    // The values now run from -0.25 to 0.25. They are lifted by 0.25 and doubled to fill 0..1:
    // pixel 10 becomes 0 and pixel 100, about 0.03, becomes 0.56. The way back halves and lowers
    // them again.
    lifted[10] = -0.25F;
    const RcResult result = Run({lifted}, "copy");
    const FitsImage sent = FitsReader::Read(m_folder / "seen.fits");
    EXPECT_EQ(sent.Data[10], 0.0F);
    EXPECT_NEAR(sent.Data[100], (lifted[100] + 0.25) * 2, 1e-6);
    EXPECT_NEAR((*result.Planes[0])[10], -0.25, 1e-6);
    EXPECT_NEAR((*result.Planes[0])[100], lifted[100], 1e-6);
}

// Card is the ROWORDER value to write, or no value for a file without that card.
struct RowOrderCase {
    const char* Name;
    std::optional<std::string> Card;
    bool Flipped;
};

// Joins the fixture with a parameter, so RcAstroRun itself stays usable for tests that have none.
class RcAstroRowOrder : public RcAstroRun, public ::testing::WithParamInterface<RowOrderCase> {};

TEST_P(RcAstroRowOrder, TurnsResultsWhoseRowsRunFromTheTop) {
    std::vector<float> plane(static_cast<std::size_t>(Width) * Height);
    for (std::size_t i = 0; i < plane.size(); ++i) {
        // The whole-number division i / Width gives the row, so each row holds one value, from 0.1
        // in the first to about 0.873 in the last. A flip therefore shows in the very first pixel.
        plane[i] = 0.1F + 0.8F * static_cast<float>(i / Width) / Height;
    }
    FitsWriter::Cards cards;
    if (GetParam().Card) {
        cards.emplace_back("ROWORDER", *GetParam().Card);
    }
    WriteResult({plane}, cards);
    // The file holds the program's values in 0..1; a reference peak of 0.9 makes them 0.9 times as large.
    const RcResult result = Run({plane}, "result", {}, false, 0.9);
    const std::size_t top = static_cast<std::size_t>(Height - 1) * Width;
    // Turned over, the first pixel is 0.9 * 0.873 = 0.786; otherwise it is 0.9 * 0.1 = 0.09.
    EXPECT_NEAR((*result.Planes[0])[0], 0.9 * (GetParam().Flipped ? plane[top] : plane[0]), 1e-6);
}

// The card is compared without regard to case, and a file without it is taken as running from the
// bottom.
INSTANTIATE_TEST_SUITE_P(Cards, RcAstroRowOrder,
                         ::testing::Values(RowOrderCase{"TopDown", "TOP-DOWN", true},
                                           RowOrderCase{"AnyCase", "top-down", true},
                                           RowOrderCase{"BottomUp", "BOTTOM-UP", false},
                                           RowOrderCase{"NoCard", std::nullopt, false}),
                         [](const auto& info) { return info.param.Name; });

TEST_F(RcAstroRun, StarsComeBackWithoutTheirFloorAndMustBeThere) {
    const std::vector<float> plane = Faint();
    const RcResult result = Run({plane}, "copy", {"--unscreen"}, true, 0, "sxt");
    EXPECT_THAT(Lines(m_folder / "arguments.txt"),
                ::testing::IsSupersetOf({std::string("sxt"), std::string("--stars"), std::string("--unscreen")}));
    // Stars is optional and is read just below, so the test must end here if it is absent.
    ASSERT_TRUE(result.Stars);
    ASSERT_EQ(result.Stars->size(), 1u);
    const std::vector<float>& stars = *(*result.Stars)[0];
    // The floor is taken off the stars picture: its first pixel ends at exactly 0, and the last
    // one lies below the same pixel of the input.
    EXPECT_EQ(stars[0], 0.0F);
    EXPECT_LT(stars[plane.size() - 1], plane[plane.size() - 1]);
    // Once stars were asked for, a run that brings none is a failure, even if the main picture is
    // there.
    EXPECT_THAT([&] { Run({plane}, "nostars", {}, true, 0, "sxt"); },
                ThrowsMessage<RcAstroException>("StarXTerminator gave no stars picture."));
    EXPECT_FALSE(TemporaryFoldersLeft());
}

TEST_F(RcAstroRun, AColourPictureKeepsItsSkyAndRefusesAMonoResult) {
    // The planes get different sky levels by scaling two of them, so a mix-up of planes or a
    // common sky level would show. The spans below point into these vectors, which must not be
    // resized afterwards.
    std::vector<std::vector<float>> colour(3, Faint());
    for (std::size_t i = 0; i < colour[0].size(); ++i) {
        colour[0][i] *= 0.5F;
        colour[2][i] *= 0.8F;
    }
    const std::vector<std::span<const float>> planes{colour[0], colour[1], colour[2]};
    const RcResult result = Run(planes, "copy");
    ASSERT_EQ(result.Planes.size(), 3u);
    EXPECT_NEAR((*result.Planes[2])[200], colour[2][200], 1e-6);
    // A result of the same width and height but with one plane instead of three counts as a
    // picture of another size.
    WriteResult({colour[0]}, {});
    EXPECT_THAT([&] { Run(planes, "result"); },
                ThrowsMessage<RcAstroException>("The tool gave back a picture of another size."));
    EXPECT_FALSE(TemporaryFoldersLeft());
}

// Pairs a mode of the fake with the exact message expected; the mode also serves as the test's
// name.
struct FailureCase {
    const char* Mode;
    const char* Message;
};

class RcAstroFailure : public RcAstroRun, public ::testing::WithParamInterface<FailureCase> {};

// The exception has to carry the specific text, and the run folder must be gone although the job
// failed half-way.
TEST_P(RcAstroFailure, SaysWhatTheProgramSaid) {
    const std::vector<float> plane = Faint();
    EXPECT_THAT([&] { Run({plane}, GetParam().Mode); }, ThrowsMessage<RcAstroException>(GetParam().Message));
    EXPECT_FALSE(TemporaryFoldersLeft());
}

INSTANTIATE_TEST_SUITE_P(Exits, RcAstroFailure,
                         ::testing::Values(FailureCase{"error", "The licence has expired."},
                                           FailureCase{"code", "RC-Astro stopped with code 3."},
                                           FailureCase{"stderr", "first problem"}),
                         [](const auto& info) { return std::string(info.param.Mode); });

// The message depends on the tool: bxt gives the plain one about the missing installation, while
// sxt, with star removal set to RC-Astro, also names the alternative and the place to choose it.
TEST_F(RcAstroRun, AMissingProgramFailsWithTheToolsMessage) {
    m_tools.SetRcAstroCustomPath((m_folder / "nowhere").string());
    const std::vector<float> plane = Faint();
    EXPECT_THAT([&] { Run({plane}, "copy", {}, false, 0, "bxt"); },
                ThrowsMessage<RcAstroException>("RC-Astro is not installed on this computer."));
    m_tools.SetStarRemovalChoice(ToolChoice::RcAstro);
    EXPECT_THAT([&] { Run({plane}, "copy", {}, false, 0, "sxt"); },
                ThrowsMessage<RcAstroException>(
                    "Star removal needs StarXTerminator (RC-Astro) or StarNet2; choose it in Settings."));
}

TEST_F(RcAstroRun, AStopKillsTheProgramWithItsChildrenAndRemovesTheFolder) {
    const std::vector<float> plane = Faint();
    std::stop_source stop;
    // The stopper thread writes this and the time below, so both are read only after the join.
    bool childStarted = false;
    std::chrono::steady_clock::time_point stopped;
    std::jthread stopper([&] {
        // An event: the program has started its child.
        childStarted = testing::Eventually([&] { return fs::exists(m_folder / "child.txt"); });
        stopped = std::chrono::steady_clock::now();
        // Requested even if the child never appeared, so that Run ends and the check after the
        // join can report it.
        stop.request_stop();
    });
    EXPECT_THROW(Run({plane}, "sleep", {}, false, 0, "bxt", stop.get_token()), Cancelled);
    // Taken before the join, so the recorded time covers only the way from the stop to the end of
    // Run.
    const auto ended = std::chrono::steady_clock::now();
    stopper.join();
    ASSERT_TRUE(childStarted) << "the program never started its child";
    RecordProperty("StopToEndMs",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(ended - stopped).count()));
    EXPECT_FALSE(TemporaryFoldersLeft());
    const std::vector<std::string> child = Lines(m_folder / "child.txt");
    ASSERT_EQ(child.size(), 1u);
    // The grandchild got the group's signal and ends.
    const int grandchild = std::stoi(child[0]);
    EXPECT_TRUE(testing::Eventually([&] { return !testing::ProcessAlive(grandchild); }, std::chrono::seconds(10)));
}

// Calls RcAstro::Run directly, because the fixture's helper is tied to its small Width and Height.
TEST_F(RcAstroRun, PutsAColourSkyBackWhereItWasBeforeTheTool) {
    constexpr int Side = 256;
    std::mt19937 random(9);
    std::normal_distribution<float> noise(0, 0.002F);
    std::vector<std::vector<float>> colour(3, std::vector<float>(Side * Side));
    // The levels lie at least 40 noise widths above 0, so no negative value shifts the scale.
    const float levels[3] = {0.12F, 0.1F, 0.08F};
    for (std::size_t p = 0; p < 3; ++p) {
        for (float& value : colour[p]) {
            value = levels[p] + noise(random);
        }
        // One bright pixel per plane fixes the top of the range at 0.9, the divisor used for the
        // program's picture below.
        colour[p][0] = 0.9F;
    }
    const std::vector<std::span<const float>> planes{colour[0], colour[1], colour[2]};
    // The tool brightens the whole sky by 0.05 of the scaled range.
    std::vector<std::vector<float>> brighter = colour;
    for (auto& plane : brighter) {
        for (float& value : plane) {
            // A sky of 0.1 becomes 0.1 / 0.9 + 0.05 = 0.161, which is 0.145 in the picture's
            // units. Left uncorrected, the sky would come back 0.045 too bright, far beyond the
            // tolerance of 1e-5.
            value = value / 0.9F + 0.05F;
        }
    }
    FitsWriter::WritePlanes(m_folder / "result.fits",
                            std::vector<std::span<const float>>{brighter[0], brighter[1], brighter[2]}, Side, Side);
    const ScopedVariable modeVariable("FAKE_MODE", "result");
    // Progress and status callbacks may be empty.
    const RcResult result = RcAstro::Run("bxt", planes, Side, Side, {}, false, {}, {}, m_tools, {}, 0);
    const std::vector<std::span<const float>> back{*result.Planes[0], *result.Planes[1], *result.Planes[2]};
    // Both pictures are measured by the same function, so the comparison shows only what the run
    // changed.
    const std::array<double, 3> before = RcAstro::JointDarkSkyMedians(planes, Side, Side);
    const std::array<double, 3> after = RcAstro::JointDarkSkyMedians(back, Side, Side);
    for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_NEAR(after[p], before[p], 1e-5) << p;
    }
}

TEST_F(RcAstroRun, ARoutedJobGoesToTheStandInWithTheStrengthOfItsArguments) {
    m_tools.SetDeepSnrCustomPath(WriteFakeProgram(m_folder / "bin" / "deepsnr", testing::FakeStarNet).string());
    // Sends noise reduction to the other program, although the job is still asked for as nxt.
    m_tools.SetNoiseReductionChoice(ToolChoice::StarNetAstro);
    const ScopedVariable pwd("FAKE_PWD", (m_folder / "pwd.txt").string());
    std::vector<float> plane(512 * 512, 0.5F);
    plane[0] = 1;
    std::vector<float> answer(plane.size(), 0.3F);
    FitsWriter::WritePlanes(m_folder / "result.fits", std::vector<std::span<const float>>{answer}, 512, 512);
    const ScopedVariable modeVariable("FAKE_MODE", "result");
    const RcResult result = RcAstro::Run("nxt", std::vector<std::span<const float>>{plane}, 512, 512,
                                         {"--dn", "0.6"}, false, {}, {}, m_tools, {}, 0);
    // The strength from --dn blends input and answer: 0.6 of the way from 0.5 to 0.3 is 0.38.
    EXPECT_NEAR((*result.Planes[0])[7], 0.5 + (0.3 - 0.5) * 0.6, 1e-6);
    EXPECT_EQ(result.Device, "cpu");
    EXPECT_EQ(Lines(m_folder / "arguments.txt").front(), "-i");
}

} // namespace
} // namespace halvorn
