/*
 * Drives the wrapper around an outside star removal program from end to end, with a fake script in
 * the program's place. A run writes the picture to a temporary folder, starts the program there,
 * reads its result and removes the folder, also after a failure or a stop. Environment variables
 * tell the fake how to behave and where to leave its records, so the tests can look at what was
 * sent after the folder is gone. The later tests cover the search for the program, its version,
 * and the sky and pedestal helpers without a full run.
 */
#include "process/tools/StarNetAstro.h"

#include "common/OperationErrors.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "process/tools/OutsideTools.h"
#include "process/tools/RcAstroException.h"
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
#include <thread>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::ScopedVariable;
using halvorn::testing::TempDir;
using halvorn::testing::WriteFakeProgram;
using ::testing::ElementsAre;
using ::testing::ThrowsMessage;

std::vector<std::string> Lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// With no folder to search, a program installed on the test machine cannot be found by accident; a
// test gets just the path it sets.
ProgramSearchRoots Nowhere() {
    return {.Home = {}, .SystemFolders = {}, .RcAstroFolders = {}, .PathVariable = {}};
}

// Holds the folders, variables and records that one run of the fake needs. Everything the fake
// writes for the tests lies beside the temporary folder, not in it.
class StarNetRun : public ::testing::Test {
protected:
    // The members below are built in their declared order before this body runs, so the folder and
    // TMPDIR are ready here.
    StarNetRun() : m_tools(Nowhere()) {
        m_tools.SetStarNetCustomPath(WriteFakeProgram(m_folder / "bin" / "starnet2", testing::FakeStarNet).string());
        fs::create_directories(m_temp);
    }

    // The mode reaches the fake through the environment and applies to this one run. The callbacks
    // lock because they may come from another thread; the tests read both lists once the run has
    // returned.
    RcResult Run(const std::vector<std::span<const float>>& planes, int width, int height, const std::string& mode,
                 bool stars = false, double strength = 1, std::stop_token stop = {}) {
        const ScopedVariable modeVariable("FAKE_MODE", mode);
        return StarNetAstro::StarNet().Run(
            planes, width, height, stars, strength,
            [this](double fraction) {
                const std::lock_guard lock(m_mutex);
                m_progress.push_back(fraction);
            },
            [this](std::string_view text) {
                const std::lock_guard lock(m_mutex);
                m_statuses.emplace_back(text);
            },
            m_tools, std::move(stop), 0);
    }

    void WriteResult(std::span<const float> plane, int width, int height) const {
        FitsWriter::WritePlanes(m_folder / "result.fits", std::vector<std::span<const float>>{plane}, width, height);
    }

    // The writer stores NaN as 0, as the program's own files would not: one sample of the result is made NaN by
    // hand (big-endian quiet NaN after the header's 2880-byte blocks).
    void MakeResultSampleNaN(std::size_t index) const {
        // The header is a row of 80-byte cards closed by END and padded to a multiple of 2880
        // bytes, with the samples right after it. With 35 cards before END it fills 2880 bytes
        // exactly; one more card makes it 5760. Counting the cards finds the first sample whatever
        // the writer put in the header.
        std::fstream file(m_folder / "result.fits", std::ios::in | std::ios::out | std::ios::binary);
        std::string card(80, ' ');
        std::size_t cards = 0;
        while (file.read(card.data(), 80) && !card.starts_with("END ")) {
            ++cards;
        }
        const std::size_t header = ((cards + 1) * 80 + 2879) / 2880 * 2880;
        file.seekp(static_cast<std::streamoff>(header + 4 * index));
        // Quiet NaN as a 32-bit float, high byte first as FITS stores it. The cast is needed
        // because 0xc0 does not fit a signed char and would be a narrowing error in the braces.
        const char nan[4] = {0x7f, static_cast<char>(0xc0), 0, 0};
        file.write(nan, 4);
    }

    // TMPDIR points at this folder, so a run folder that was not removed shows up here.
    bool TemporaryFoldersLeft() const { return !fs::is_empty(m_temp); }

    // Declared first because the members below build their paths from it; it is also destroyed
    // last, after the variables that point into it.
    TempDir m_folder;
    fs::path m_temp = m_folder / "tmp";
    ScopedVariable m_tmpdir{"TMPDIR", m_temp.string()};
    ScopedVariable m_log{"FAKE_LOG", (m_folder / "arguments.txt").string()};
    ScopedVariable m_pwd{"FAKE_PWD", (m_folder / "pwd.txt").string()};
    ScopedVariable m_seen{"FAKE_SEEN", (m_folder / "seen.fits").string()};
    ScopedVariable m_child{"FAKE_CHILD", (m_folder / "child.txt").string()};
    ScopedVariable m_result{"FAKE_RESULT", (m_folder / "result.fits").string()};
    OutsideTools m_tools;
    std::mutex m_mutex;
    std::vector<double> m_progress;
    std::vector<std::string> m_statuses;
};

// A side under 512 is filled up to 512 before sending, and the answer is cut back to 300 by 200.
// The picture's brightest sample, 0.798, is not 1, so the scaling is visible too.
TEST_F(StarNetRun, PadsASmallPictureAndCutsTheResultBack) {
    std::vector<float> plane(300 * 200);
    for (std::size_t i = 0; i < plane.size(); ++i) {
        plane[i] = 0.2F + 0.6F * static_cast<float>(i % 300) / 300;
    }
    plane[1] = 0;
    const RcResult result = Run({plane}, 300, 200, "copy");

    const std::vector<std::string> arguments = Lines(m_folder / "arguments.txt");
    // An assert, since the next line reads the second argument and would run past the end of a
    // shorter list.
    ASSERT_EQ(arguments.size(), 7u);
    const fs::path runFolder = fs::path(arguments[1]).parent_path();
    EXPECT_TRUE(runFolder.filename().string().starts_with("veldrin-starnet2-"));
    // The 17 characters of the prefix and 12 more that tell runs apart.
    EXPECT_EQ(runFolder.filename().string().size(), 29u);
    EXPECT_THAT(arguments, ElementsAre("-i", (runFolder / "in.fits").string(), "-o", (runFolder / "out.fits").string(),
                                       "--linear", "--machine-progress", "-q"));
    EXPECT_EQ(Lines(m_folder / "pwd.txt"), std::vector<std::string>{runFolder.string()});
    EXPECT_FALSE(TemporaryFoldersLeft());

    const FitsImage sent = FitsReader::Read(m_folder / "seen.fits");
    ASSERT_EQ(sent.Width, 512);
    ASSERT_EQ(sent.Height, 512);
    // Sample 1 is empty in the picture, sample 400 lies right of it and 512 * 300 below it. All
    // three must carry the same fill value, so the program sees no hard zero in either place.
    EXPECT_EQ(sent.Data[1], sent.Data[400]);
    EXPECT_EQ(sent.Data[400], sent.Data[512 * 300]);
    // Sample 299 is the brightest and must arrive as about 1: the picture is divided by its
    // maximum before it is sent, and the result is multiplied back.
    EXPECT_NEAR(sent.Data[299] * (0.2F + 0.6F * 299 / 300), 0.2F + 0.6F * 299 / 300, 1e-5);

    ASSERT_EQ(result.Planes[0]->size(), plane.size());
    EXPECT_NEAR((*result.Planes[0])[299], plane[299], 1e-6);
    // The empty pixel was filled for the program but comes back as exactly 0, so it still counts
    // as having no data.
    EXPECT_EQ((*result.Planes[0])[1], 0.0F);
    EXPECT_EQ(result.Device, "cpu");
    // The fractions are compared in order of arrival. They are passed on as they come, so a caller
    // cannot rely on them growing.
    EXPECT_EQ(m_progress, (std::vector<double>{1.0, 0.42}));
    EXPECT_EQ(m_statuses, (std::vector<std::string>{"Writing the picture\u2026", "StarNet2 is working\u2026",
                                                    "Reading the result\u2026"}));
}

// Both sides of the first picture are over 512, so nothing is added to it.
TEST_F(StarNetRun, ALargePictureIsSentAtItsOwnSizeAndAResultOfAnotherSizeFails) {
    const std::vector<float> plane(600 * 520, 0.3F);
    Run({plane}, 600, 520, "copy");
    EXPECT_EQ(FitsReader::Read(m_folder / "seen.fits").Width, 600);
    const std::vector<float> small(300 * 200, 0.3F);
    // The file has the size of the picture itself, yet it must be refused: the program was sent
    // 512 by 512 and has to answer at that size.
    WriteResult(small, 300, 200);
    EXPECT_THAT([&] { Run({small}, 300, 200, "result"); },
                ThrowsMessage<RcAstroException>("StarNet2 gave back a picture of another size."));
    EXPECT_FALSE(TemporaryFoldersLeft());
}

// At 512 by 512 nothing is padded, and one sample of 1 makes the scale 1, so the fake's numbers
// can be compared directly with the picture's.
TEST_F(StarNetRun, BlendsByTheStrengthAndKeepsWhatTheProgramTookAsStars) {
    std::vector<float> plane(512 * 512, 0.5F);
    plane[0] = 1;
    plane[5] = 0;
    std::vector<float> answer(plane.size(), 0.3F);
    answer[5] = 0.7F;
    WriteResult(answer, 512, 512);
    MakeResultSampleNaN(9);
    const RcResult blended = Run({plane}, 512, 512, "result", true, 0.9);
    // 0.9 of the answer's 0.3 and 0.1 of the picture's 0.5 give 0.27 + 0.05.
    EXPECT_NEAR((*blended.Planes[0])[7], 0.32, 1e-6);
    // The answer has no number here, so the picture's own sample stays instead of a NaN spreading
    // through the blend.
    EXPECT_EQ((*blended.Planes[0])[9], 0.5F);
    // The answer says 0.7, but a pixel that was empty going in stays empty.
    EXPECT_EQ((*blended.Planes[0])[5], 0.0F);
    ASSERT_TRUE(blended.Stars);
    // The stars picture is 0.2 everywhere the program took something: all of it is the pedestal.
    EXPECT_EQ((*(*blended.Stars)[0])[9], 0.0F);
    const RcResult unchanged = Run({plane}, 512, 512, "result", false, 0);
    EXPECT_NEAR((*unchanged.Planes[0])[7], 0.5, 1e-6);
}

// The mode doubles as the test's name, so it must be unique and made of letters and digits.
struct FailureCase {
    const char* Mode;
    const char* Message;
};

// The fixture is already a gtest Test, so the parameter comes through the bare interface;
// TestWithParam would bring in a second Test base.
class StarNetFailure : public StarNetRun, public ::testing::WithParamInterface<FailureCase> {};

// The message must match in full, and each way of failing must still remove the run's folder.
TEST_P(StarNetFailure, SaysWhatTheProgramSaid) {
    const std::vector<float> plane(64 * 64, 0.3F);
    EXPECT_THAT([&] { Run({plane}, 64, 64, GetParam().Mode); }, ThrowsMessage<RcAstroException>(GetParam().Message));
    EXPECT_FALSE(TemporaryFoldersLeft());
}

INSTANTIATE_TEST_SUITE_P(Exits, StarNetFailure,
                         ::testing::Values(FailureCase{"error", "StarNet2: out of memory"},
                                           FailureCase{"plain", "StarNet2: first plain line"},
                                           FailureCase{"code", "StarNet2 stopped with code 5."},
                                           FailureCase{"segv", "StarNet2 was stopped by signal 11 (Segmentation fault)."},
                                           FailureCase{"same", "StarNet2 gave back the picture it was sent, unchanged. "
                                                               "Check in Settings that the program chosen for it is "
                                                               "StarNet2, then try again."},
                                           FailureCase{"none", "StarNet2 finished without writing its result. Check "
                                                               "in Settings that the program chosen for it is "
                                                               "StarNet2 and that it runs on its own, then try again."},
                                           FailureCase{"text", "StarNet2 gave back a result that cannot be read (Not "
                                                               "a FITS file). Check that StarNet2 is up to date, then "
                                                               "try again."}),
                         [](const auto& info) { return std::string(info.param.Mode); });

TEST_F(StarNetRun, AResultWithoutANumberIsRefused) {
    const std::vector<float> plane(64 * 64, 0.3F);
    // The picture is 64 by 64 but is sent padded, so the answer needs 512 by 512 samples to pass
    // the size check and reach the check for numbers.
    const std::vector<float> ones(512 * 512, 1.0F);
    WriteResult(ones, 512, 512);
    std::fstream file(m_folder / "result.fits", std::ios::in | std::ios::out | std::ios::binary);
    // The samples start after a single header block here; the few cards of a plain picture fit in
    // its 2880 bytes.
    file.seekp(2880);
    const char nan[4] = {0x7f, static_cast<char>(0xc0), 0, 0};
    for (std::size_t i = 0; i < ones.size(); ++i) {
        file.write(nan, 4);
    }
    // Closing flushes the samples to disk before the fake hands the file on.
    file.close();
    EXPECT_THAT([&] { Run({plane}, 64, 64, "result"); },
                ThrowsMessage<RcAstroException>("StarNet2 gave back a result without any values (every sample is not "
                                                "a number). Check that StarNet2 is up to date, then try again."));
    EXPECT_FALSE(TemporaryFoldersLeft());
}

TEST_F(StarNetRun, AMissingProgramSaysToChooseIt) {
    // A chosen path that does not exist is no error in itself. The search goes on, finds nothing
    // in the empty roots, and the run reports the program as missing.
    m_tools.SetStarNetCustomPath((m_folder / "nowhere").string());
    const std::vector<float> plane(64 * 64, 0.3F);
    EXPECT_THAT([&] { Run({plane}, 64, 64, "copy"); },
                ThrowsMessage<RcAstroException>("StarNet2 is not on this computer: choose it in Settings."));
}

// The stop must come while the program runs and already has a child, or the test would not show
// that the child is ended too. The fake writes the child's process id to a file, and that file is
// the signal.
TEST_F(StarNetRun, AStopKillsTheProgramWithItsChildrenAndRemovesTheFolder) {
    const std::vector<float> plane(64 * 64, 0.3F);
    std::stop_source stop;
    bool started = false;
    std::jthread stopper([&] {
        // An event: the program has started its child.
        started = testing::Eventually([&] { return fs::exists(m_folder / "child.txt"); });
        // Requested even if the child never appeared, so the run ends and the test fails instead
        // of hanging.
        stop.request_stop();
    });
    EXPECT_THROW(Run({plane}, 64, 64, "sleep", false, 1, stop.get_token()), Cancelled);
    // The flag is written by the other thread without a lock; joining first makes the read below
    // well defined.
    stopper.join();
    ASSERT_TRUE(started) << "the program never started its child";
    EXPECT_FALSE(TemporaryFoldersLeft());
    const std::vector<std::string> child = Lines(m_folder / "child.txt");
    ASSERT_EQ(child.size(), 1u);
    // The grandchild got the group's signal; it ends on its own time.
    const pid_t grandchild = std::stoi(child[0]);
    // The signal is sent without waiting for the grandchild, so its end is polled for.
    EXPECT_TRUE(testing::Eventually([&] { return !testing::ProcessAlive(grandchild); }))
        << "the program's child outlived the stop";
}

// Each step adds a program in a place that ranks higher than the last one, so a changed answer
// proves the order: PATH, then the system folders, then the user's .local/bin, then the chosen
// path.
TEST(StarNetAstro, FindsTheChosenFileOrFolderThenTheStandardFoldersThenPath) {
    const TempDir home;
    const TempDir system;
    const TempDir path;
    OutsideTools tools({.Home = home.Path(), .SystemFolders = {system.Path()}, .RcAstroFolders = {},
                        .PathVariable = "relative:" + path.Path().string()});
    const StarNetAstro& starNet = StarNetAstro::StarNet();
    EXPECT_EQ(starNet.Find(tools), std::nullopt);

    // The .exe name is accepted too, and the relative entry ahead of this folder in PATH does not
    // disturb the search.
    const fs::path inPath = WriteFakeProgram(path / "starnet2.exe", "exit 0");
    EXPECT_EQ(starNet.Find(tools), inPath);
    // Downloads and the home folder itself are not searched.
    WriteFakeProgram(home / "Downloads" / "starnet2", "exit 0");
    WriteFakeProgram(home / "starnet2", "exit 0");
    EXPECT_EQ(starNet.Find(tools), inPath);

    // Sub-folders named after the program, the later path first whatever its case; hidden ones skipped.
    WriteFakeProgram(system / "StarNet2-v1" / "starnet2", "exit 0");
    const fs::path later = WriteFakeProgram(system / "starnet2-v2" / "starnet2", "exit 0");
    WriteFakeProgram(system / ".starnet2-v9" / "starnet2", "exit 0");
    EXPECT_EQ(starNet.Find(tools), later);
    const fs::path local = WriteFakeProgram(home / ".local" / "bin" / "starnet2", "exit 0");
    EXPECT_EQ(starNet.Find(tools), local);

    // Only runnable files count.
    const fs::path chosenFolder = home / "chosen";
    const fs::path chosen = WriteFakeProgram(chosenFolder / "starnet2", "exit 0");
    tools.SetStarNetCustomPath(chosenFolder.string());
    EXPECT_EQ(starNet.Find(tools), chosen);
    // Without the right to run, the chosen file is passed over and the search falls back to the
    // next best place instead of giving up.
    fs::permissions(chosen, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(starNet.Find(tools), local);
    // The two programs are searched for by their own names: the many starnet2 files do not count
    // for the other one.
    EXPECT_EQ(StarNetAstro::DeepSnr().Find(tools), std::nullopt);
}

TEST(StarNetAstro, AsksForTheVersion) {
    const TempDir folder;
    OutsideTools tools(Nowhere());
    tools.SetDeepSnrCustomPath(WriteFakeProgram(folder / "deepsnr", testing::FakeStarNet).string());
    {
        const ScopedVariable mode("FAKE_MODE", "ok");
        EXPECT_EQ(StarNetAstro::DeepSnr().Version(tools, {}), "2.1.0");
    }
    // A program that runs but reports no version gives an empty answer, not an error. The last
    // check gets the same answer because no path was set for that program at all.
    const ScopedVariable mode("FAKE_MODE", "silent");
    EXPECT_EQ(StarNetAstro::DeepSnr().Version(tools, {}), std::nullopt);
    EXPECT_EQ(StarNetAstro::StarNet().Version(tools, {}), std::nullopt);
}

// Both helpers change the planes in place through the spans, so the second works on what the first
// left behind.
TEST(StarNetAstro, PutsTheSkyBackAndTakesTheStarsFloorOut) {
    constexpr int Side = 64;
    std::vector<std::vector<float>> planes(3, std::vector<float>(Side * Side, 0.2F));
    // One sample in five is bright, and the sky must still be read as 0.2 from the other four.
    for (std::size_t i = 0; i < planes[0].size(); i += 5) {
        planes[1][i] = 0.9F;
    }
    planes[2][0] = 0;
    std::vector<std::span<float>> spans(planes.begin(), planes.end());
    // The second plane's target equals its present sky, so its bright samples stay at 0.9; the
    // empty sample of the third stays 0 although its sky rises to 0.3.
    StarNetAstro::RestoreSkies(spans, {0.25, 0.2, 0.3}, Side, Side);
    EXPECT_NEAR(planes[0][1], 0.25, 1e-6);
    EXPECT_NEAR(planes[1][1], 0.2, 1e-6);
    EXPECT_EQ(planes[2][0], 0.0F);
    EXPECT_NEAR(planes[2][1], 0.3, 1e-6);
    StarNetAstro::ZeroStarsPedestal(spans, Side, Side);
    EXPECT_EQ(planes[0][1], 0.0F);
    // The plane's floor of 0.2 is taken from 0.9; the star keeps its height above the sky.
    EXPECT_NEAR(planes[1][0], 0.7, 1e-6);
}

} // namespace
} // namespace halvorn
