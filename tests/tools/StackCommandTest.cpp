#include "pictures/FitsReader.h"
#include "support/Process.h"
#include "support/SanitizedBuild.h"
#include "support/SyntheticSession.h"
#include "support/TempDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace halvorn {
namespace {

using namespace halvorn::testing;
using Json = nlohmann::json;

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every progress line "<phase> n/t" counts a frame or slab of its total: n from 1 to t.
void ExpectProgressWithinTotals(const std::string& errors) {
    const std::regex line(R"((.*) (\d+)/(\d+)( \(\d+ skipped\))?)");
    std::istringstream lines(errors);
    int counted = 0;
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        if (std::regex_match(text, match, line)) {
            EXPECT_GE(std::stoi(match[2]), 1) << text;
            EXPECT_LE(std::stoi(match[2]), std::stoi(match[3])) << text;
            ++counted;
        }
    }
    EXPECT_GT(counted, 0) << errors;
}

class StackCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<TempDir>();
        WriteSynthSession(s_folder->Path() / "mono",
                          // Small shifts in a frame large enough that its edges of fewer frames stay under the
                          // well-covered region's 2 % of short samples per row and column.
                          SynthSession{.Light = {.Width = 768, .Height = 768, .Seed = 9, .Stars = 120},
                                       .Frames = 6,
                                       .ShiftPx = 1,
                                       .RotationDeg = 0.1,
                                       .DimmedFrame = true,
                                       .DimmedShare = 1 / 5.5});
        WriteSynthSession(
            s_folder->Path() / "colour",
            SynthSession{.Light = {.Width = 640, .Height = 512, .Seed = 9, .Bayer = "RGGB", .Stars = 90}, .Frames = 5});
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    static inline std::unique_ptr<TempDir> s_folder;
    TempDir m_out;
};

TEST_F(StackCommand, StacksAFolderWithItsReportHeaderAndBuildUp) {
    const auto stack = m_out / "stack.fits";
    const auto report = m_out / "report.json";
    const ProcessResult run =
        RunProcess(HVTOOL_PATH, {"stack", (s_folder->Path() / "mono").string(), "--out", stack.string(), "--report",
                                 report.string(), "--buildup", (m_out / "buildup").string(), "--cpu"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_NE(run.Errors.find("Calibrating and aligning 6/6"), std::string::npos) << run.Errors;
    EXPECT_NE(run.Errors.find("Rejecting outliers 5/5"), std::string::npos) << run.Errors;

    const FitsImage picture = FitsReader::Read(stack);
    EXPECT_EQ(picture.Width, 768);
    EXPECT_EQ(picture.Height, 768);
    EXPECT_EQ(picture.Header.at("NCOMBINE"), "5");
    EXPECT_EQ(picture.Header.at("EXPTIME"), "300");
    EXPECT_EQ(picture.Header.at("IMAGETYP"), "Master Light");
    EXPECT_TRUE(picture.Header.contains("XKCOVX0"));
    EXPECT_FALSE(picture.Header.contains("XKGAINR"));

    const Json json = Json::parse(ReadText(report));
    ASSERT_EQ(json["Frames"].size(), 6u);
    EXPECT_EQ(json["Frames"][0]["Step"], 0);
    EXPECT_EQ(json["Frames"][0]["Registration"]["Transform"], Json::array({1.0, 0.0, 0.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(json["Frames"][5]["Used"], false);
    EXPECT_EQ(json["Frames"][5]["Step"], nullptr);
    EXPECT_EQ(json["Frames"][5]["Reason"],
              "its stars are 0.2x the reference's brightness - cloud or a different exposure");
    EXPECT_EQ(json["Frames"][4]["Step"], 4);
    EXPECT_TRUE(json["Timings"].contains("2 resample+reject"));
    EXPECT_GT(json["PeakMemoryBytes"].get<std::int64_t>(), 0);

    const Json steps = Json::parse(ReadText(m_out / "buildup" / "steps.json"));
    ASSERT_EQ(steps["Steps"].size(), 6u); // five frames added and the final step
    EXPECT_EQ(steps["Steps"][5]["Added"], 5);
    EXPECT_EQ(steps["Rejections"].size(), 5u);
    EXPECT_TRUE(std::filesystem::exists(m_out / "buildup" / "step-005-crop.png"));
    EXPECT_TRUE(std::filesystem::exists(m_out / "buildup" / "step-000-preview.png"));
}

TEST_F(StackCommand, WritesAColourStackWithItsGainsAndLayout) {
    const auto stack = m_out / "colour.fits";
    const ProcessResult run =
        RunProcess(HVTOOL_PATH, {"stack", (s_folder->Path() / "colour").string(), "--out", stack.string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const FitsImage picture = FitsReader::Read(stack);
    EXPECT_EQ(picture.Planes.size(), 3u);
    EXPECT_EQ(picture.Width, 320);
    EXPECT_EQ(picture.Header.at("XKBAYER"), "RGGB");
    for (const char* gain : {"XKGAINR", "XKGAING", "XKGAINB"}) {
        EXPECT_TRUE(picture.Header.contains(gain)) << gain;
    }
}

TEST_F(StackCommand, RefusesWhatCannotBeStackedAndWritesNothing) {
    const auto stack = m_out / "stack.fits";
    std::filesystem::create_directories(m_out / "empty");
    const ProcessResult none = RunProcess(HVTOOL_PATH, {"stack", (m_out / "empty").string(), "--out", stack.string()});
    EXPECT_EQ(none.ExitCode, 1);
    EXPECT_EQ(none.Errors, "No frames to stack.\n");

    std::ofstream(m_out / "broken.fits") << "not a picture\n";
    const ProcessResult broken =
        RunProcess(HVTOOL_PATH, {"stack", (m_out / "broken.fits").string(), "--out", stack.string()});
    EXPECT_EQ(broken.ExitCode, 1);
    EXPECT_TRUE(broken.Errors.starts_with("The reference frame could not be read: ")) << broken.Errors;
    EXPECT_FALSE(std::filesystem::exists(stack));
    EXPECT_FALSE(std::filesystem::exists(stack.string() + ".part"));
}

// --gpu takes the graphics card (PoCL, allowed here), --cpu the processor; slab seams force the scratch files,
// which are gone afterwards.
TEST_F(StackCommand, StacksOnTheCardOrTheProcessorAsAsked) {
    ::setenv("HALVORN_GPU_ALLOW_CPU_OPENCL", "1", 1);
    TempDir scratch;
    const char* temporary = std::getenv("TMPDIR");
    const std::optional<std::string> previous = temporary ? std::optional<std::string>(temporary) : std::nullopt;
    struct Case {
        std::vector<std::string> Options;
        const char* StackedOn;
    };
    for (const Case& c :
         {Case{{"--cpu"}, "processor"},
          Case{{"--gpu", "--slab-rows", "64", "--slab-device-budget", "0", "--slab-host-limit", "0"}, "gpu"}}) {
        std::vector<std::string> arguments = {"stack", (s_folder->Path() / "colour").string(), "--out",
                                              (m_out / "stack.fits").string(), "--report",
                                              (m_out / "report.json").string()};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        ::setenv("TMPDIR", scratch.Path().c_str(), 1);
        const ProcessResult run = RunProcess(HVTOOL_PATH, arguments);
        if (previous) {
            ::setenv("TMPDIR", previous->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        ExpectProgressWithinTotals(run.Errors);
        const Json summary = Json::parse(run.Output);
        EXPECT_EQ(summary["StackedOn"], c.StackedOn);
        EXPECT_EQ(summary["UsedFrames"], 5);
        // The card's report counts the copies between host and device of each stage, both ways; the processor
        // copies nothing.
        const Json transfers = Json::parse(ReadText(m_out / "report.json"))["Transfers"];
        if (std::string(c.StackedOn) == "gpu") {
            const Json& ingest = transfers["Stage1_IngestCalibrateDebayer"];
            EXPECT_GT(ingest["BytesToDevice"].get<std::uint64_t>(), 5 * 640 * 512 * sizeof(std::uint16_t) - 1);
            EXPECT_GE(ingest["CopiesToDevice"].get<std::uint64_t>(), 5u);
            const Json& integration = transfers["Stage5_SlabIntegration"];
            EXPECT_GT(integration["BytesToHost"].get<std::uint64_t>(), 0u);
            EXPECT_GT(integration["CopiesToHost"].get<std::uint64_t>(), 0u);
            for (const auto& [stage, counts] : transfers.items()) {
                EXPECT_EQ(counts["BytesToDevice"] == 0, counts["CopiesToDevice"] == 0) << stage;
                EXPECT_EQ(counts["BytesToHost"] == 0, counts["CopiesToHost"] == 0) << stage;
            }
        } else {
            EXPECT_TRUE(transfers.empty()) << transfers.dump();
        }
        EXPECT_TRUE(std::filesystem::is_empty(scratch.Path())) << "no scratch folder is left";
    }
    ::unsetenv("HALVORN_GPU_ALLOW_CPU_OPENCL");
}

TEST_F(StackCommand, TerminationCancelsWithoutWritingAnything) {
    const auto stack = m_out / "stack.fits";
    const std::string errors = (m_out / "errors.txt").string();
    const std::vector<std::string> arguments = {HVTOOL_PATH, "stack",        (s_folder->Path() / "colour").string(),
                                                "--out",     stack.string(), "--cpu"};
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, HVTOOL_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Waits for the stack to be under way (an event, not a time).
    while (ReadText(errors).find("Calibrating and aligning 2/") == std::string::npos) {
        std::this_thread::yield();
    }
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_TRUE(ReadText(errors).ends_with("The stack was cancelled.\n")) << ReadText(errors);
    EXPECT_FALSE(std::filesystem::exists(stack));
    EXPECT_FALSE(std::filesystem::exists(stack.string() + ".part"));
}

// The running sums are the only full-size accumulators and at most two frames are in flight: 32 frames take no more
// memory than 8 (the process's peak, as the report gives it). One worker thread: with many, the allocator's
// per-thread arenas keep a few hundred kilobytes more after each frame, which is not the stack's own memory. Even on
// one worker the frames' reading threads leave the allocator a few megabytes that vary from run to run, so the 24
// frames more may add less than three frames' worth; holding every frame would add 24.
TEST_F(StackCommand, MemoryDoesNotGrowWithTheNumberOfFrames) {
    if (SanitizedBuild) {
        GTEST_SKIP() << "AddressSanitizer holds freed memory in quarantine, so the peak grows with the work done";
    }
    TempDir night;
    WriteSynthSession(night.Path(),
                      SynthSession{.Light = {.Width = 768, .Height = 768, .Seed = 4, .Stars = 100}, .Frames = 32});
    std::vector<std::string> frames;
    for (int i = 0; i < 32; ++i) {
        frames.push_back((night.Path() / fmt::format("light_{:03d}.fits", i)).string());
    }
    const auto peak = [&](std::size_t count) {
        std::vector<std::string> arguments{"stack",
                                           "--out",
                                           (m_out / "stack.fits").string(),
                                           "--report",
                                           (m_out / "report.json").string(),
                                           "--threads",
                                           "1",
                                           "--cpu"};
        arguments.insert(arguments.end(), frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(count));
        const ProcessResult run = RunProcess(HVTOOL_PATH, arguments);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors;
        const Json report = Json::parse(ReadText(m_out / "report.json"));
        EXPECT_EQ(report["UsedFrames"], count);
        return report["PeakMemoryBytes"].get<double>();
    };
    const double few = peak(8);
    const double many = peak(32);
    constexpr double FrameBytes = 768.0 * 768.0 * sizeof(float);
    EXPECT_LT(many - few, 3 * FrameBytes) << few << " bytes for 8 frames, " << many << " for 32";
}

// The real M 94 night: a sparse field whose frames hold 12 to 16 stars the stacker finds. Every frame is used at
// the default options: one whose brightest star stays below a quarter of the 16-bit range is no 14-bit frame, so
// its bright stars are not taken for saturated ones and left out of the matches.
TEST(StackCommandRealFrames, StacksTheM94NightWithEveryFrameUsed) {
    const std::string folder = SharedDataFolder("osc-m94");
    if (folder.empty()) {
        GTEST_SKIP() << "the shared M 94 frames are absent";
    }
    TempDir out;
    std::vector<std::string> arguments{
        "stack", "--out", (out / "m94.fits").string(), "--report", (out / "m94.json").string()};
    std::vector<std::string> frames;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        frames.push_back(entry.path().string());
    }
    std::sort(frames.begin(), frames.end());
    arguments.insert(arguments.end(), frames.begin(), frames.end());
    const ProcessResult run = RunProcess(HVTOOL_PATH, arguments);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const Json report = Json::parse(ReadText(out / "m94.json"));
    EXPECT_EQ(report["UsedFrames"], frames.size());
    EXPECT_EQ(report["Planes"], 3);
}

} // namespace
} // namespace halvorn
