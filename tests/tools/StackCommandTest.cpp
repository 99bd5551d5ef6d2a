#include "NightStacks.h"
#include "pictures/FitsReader.h"
#include "support/Cr3Boxes.h"
#include "support/Eventually.h"
#include "support/FileOpenWatch.h"
#include "support/FrozenProcess.h"
#include "support/Process.h"
#include "support/PictureMeasures.h"
#include "support/ProcessWatch.h"
#include "support/SanitizedBuild.h"
#include "support/SyntheticSession.h"
#include "support/TempDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <string>
#include <thread>
#include <vector>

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

// Starts hvtool with these arguments (the first is its path), its error output written to `errors`; its pid, or 0
// when it could not start.
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& errors = "/dev/null") {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, HVTOOL_PATH, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : 0;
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
                                 report.string(), "--buildup", (m_out / "buildup").string(), "--cpu", "--reference",
                                 "0"});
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
    EXPECT_TRUE(broken.Errors.starts_with("The reference frame " + (m_out / "broken.fits").string() +
                                          " could not be read: "))
        << broken.Errors;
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
            // The three integrated planes come down, and go up again for the colour stack's luminance.
            constexpr std::uint64_t planes = 3 * 320 * 256 * sizeof(float);
            const Json& integration = transfers["Stage5_SlabIntegration"];
            EXPECT_GE(integration["BytesToHost"].get<std::uint64_t>(), planes);
            EXPECT_GE(integration["BytesToDevice"].get<std::uint64_t>(), planes);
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
    const pid_t pid = Spawn(arguments, errors);
    ASSERT_GT(pid, 0);
    // The signal comes once the stack is under way (an event, not a time), read while the stack is held still: a
    // small stack on a loaded machine could otherwise end between the reading and the signal.
    const std::string signalled = testing::SignalWhenUnderWay(
        pid, SIGTERM, [&] { return ReadText(errors).find("Calibrating and aligning 2/") != std::string::npos; });
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_EQ(signalled, "") << "at the second frame: " << ReadText(errors);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_TRUE(ReadText(errors).ends_with("The stack was cancelled.\n")) << ReadText(errors);
    EXPECT_FALSE(std::filesystem::exists(stack));
    EXPECT_FALSE(std::filesystem::exists(stack.string() + ".part"));
}

// A build-up folder that stops taking files (a full disk; here a folder where the second step's picture goes) stops
// the build-up with a note; the stack itself is written.
TEST_F(StackCommand, ABuildUpFolderThatFailsStopsTheBuildUpNotTheStack) {
    const auto stack = m_out / "stack.fits";
    const auto report = m_out / "report.json";
    const auto blocked = m_out / "buildup" / "step-001-preview.png";
    std::filesystem::create_directories(blocked);
    const ProcessResult run = RunProcess(HVTOOL_PATH, {"stack", (s_folder->Path() / "mono").string(), "--out",
                                                       stack.string(), "--report", report.string(), "--buildup",
                                                       (m_out / "buildup").string(), "--cpu"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_TRUE(std::filesystem::exists(stack));
    // Said once, in the summary's notes and in the report's, naming the file that could not be written.
    const auto stoppedIn = [&](const Json& notes) {
        return std::count_if(notes.begin(), notes.end(), [&](const Json& note) {
            const std::string text = note.get<std::string>();
            return text.starts_with("The build-up stopped after 1 steps: ") &&
                   text.find(blocked.string()) != std::string::npos;
        });
    };
    EXPECT_EQ(stoppedIn(Json::parse(run.Output)["Notes"]), 1) << run.Output;
    EXPECT_EQ(stoppedIn(Json::parse(ReadText(report))["Notes"]), 1) << ReadText(report);
    EXPECT_TRUE(std::filesystem::exists(m_out / "buildup" / "step-000-crop.png"));
    EXPECT_FALSE(std::filesystem::exists(m_out / "buildup" / "step-002-preview.png"));
}

struct OutputCase {
    std::string Name;
    std::vector<std::string> Options; // "@" stands for the test's folder, "#" for the first frame
    std::string Message;              // the same stand-ins
};

// Where the stack or its report cannot go is said before any frame is read, naming the real cause; neither may
// replace an input of the stack or the other.
TEST_F(StackCommand, OutputsAreCheckedBeforeAnyFrameIsRead) {
    const std::string frame = (s_folder->Path() / "mono" / "light_000.fits").string();
    std::filesystem::create_directory(m_out / "folder");
    const std::vector<OutputCase> cases{
        {"MissingFolder", {"--out", "@/none/stack.fits"}, "The folder @/none for the stack file does not exist."},
        {"MissingReportFolder",
         {"--out", "@/stack.fits", "--report", "@/none/report.json"},
         "The folder @/none for the stack report does not exist."},
        {"OutIsAFolder", {"--out", "@/folder"}, "The stack file @/folder is a folder."},
        {"OutIsAFrame", {"--out", "#"}, "The stack file # would replace the frame of that name."},
        {"ReportIsTheFlat",
         {"--out", "@/stack.fits", "--report", "@/flat.fits", "--flat", "@/flat.fits"},
         "The stack report @/flat.fits would replace the flat master of that name."},
        {"ReportIsTheStack",
         {"--out", "@/stack.fits", "--report", "@/stack.fits"},
         "The stack file and its report cannot both be @/stack.fits."},
    };
    std::ofstream(m_out / "flat.fits") << "a master";
    const auto resolved = [&](const std::string& text) {
        std::string out;
        for (const char c : text) {
            out += c == '@' ? m_out.Path().string() : c == '#' ? frame : std::string(1, c);
        }
        return out;
    };
    for (const OutputCase& row : cases) {
        std::vector<std::string> arguments{"stack", (s_folder->Path() / "mono").string(), "--cpu"};
        for (const std::string& option : row.Options) {
            arguments.push_back(resolved(option));
        }
        const ProcessResult run = RunProcess(HVTOOL_PATH, arguments);
        EXPECT_EQ(run.ExitCode, 1) << row.Name;
        EXPECT_EQ(run.Errors, resolved(row.Message) + "\n") << row.Name;
    }
    EXPECT_EQ(ReadText(frame).substr(0, 6), "SIMPLE");
    EXPECT_EQ(ReadText(m_out / "flat.fits"), "a master");
}

// A write that fails midway (here at a file size limit, as a full disk would) names the file asked for and the
// system's reason, never the ".part" file's "Input/output error", and leaves neither file.
TEST_F(StackCommand, AFailedWriteNamesTheStackFileAndTheCause) {
    const auto stack = m_out / "stack.fits";
    const ProcessResult run = RunProcess(
        "/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 4; exec \"$@\"", "sh", HVTOOL_PATH, "stack",
                    (s_folder->Path() / "mono").string(), "--out", stack.string(), "--cpu"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Errors.substr(run.Errors.rfind('\n', run.Errors.size() - 2) + 1),
              "The stack file " + stack.string() + " could not be written: File too large.\n");
    EXPECT_FALSE(std::filesystem::exists(stack));
    EXPECT_FALSE(std::filesystem::exists(stack.string() + ".part"));
}

// The last frame is a CR3 on which the RAW decoder loops for ever (its handler box claims size 1). A stop kills the
// stuck decode at once and ends the stack with nothing written, though no frame is left to read; a killed hvtool
// takes the decoder with it.
TEST_F(StackCommand, AStopDuringAStuckLastDecodeEndsTheStackAndTheDecoder) {
    const auto stuck = m_out / "zz_stuck.cr3";
    std::ofstream(stuck, std::ios::binary) << Cr3(BoxSizedOne("hdlr", 25));
    for (const int signal : {SIGTERM, SIGKILL}) {
        const auto stack = m_out / "stack.fits";
        const std::vector<std::string> arguments = {
            HVTOOL_PATH, "stack", (s_folder->Path() / "mono").string(), stuck.string(), "--out", stack.string(),
            "--cpu"};
        const pid_t pid = Spawn(arguments);
        ASSERT_GT(pid, 0);
        pid_t decoder = 0; // an event: the stuck decode has started
        const bool decoding = testing::Eventually([&] { return (decoder = RawDecoderOf(pid)) != 0; });
        kill(pid, signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(decoding) << "the stuck decode never started, signal " << signal;
        if (signal == SIGTERM) {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 130);
        } else {
            EXPECT_TRUE(WIFSIGNALED(status));
        }
        EXPECT_TRUE(ProcessEnds(decoder)) << "the decoder outlived hvtool, signal " << signal;
        EXPECT_FALSE(std::filesystem::exists(stack)) << signal;
        EXPECT_FALSE(std::filesystem::exists(stack.string() + ".part")) << signal;
    }
}

// A stack killed while its file is written: the stack of that name is the one there before, or the new one whole,
// never a file cut short.
TEST_F(StackCommand, AStackKilledWhileItsFileIsWrittenLeavesTheOlderStackOrTheNewOneWhole) {
    const auto stack = m_out / "stack.fits";
    const std::vector<std::string> arguments = {HVTOOL_PATH, "stack", (s_folder->Path() / "mono").string(), "--out",
                                                stack.string(), "--cpu"};
    ASSERT_EQ(RunProcess(HVTOOL_PATH, {arguments.begin() + 1, arguments.end()}).ExitCode, 0);
    const std::string older = ReadText(stack);
    std::filesystem::remove(stack);
    std::ofstream(stack, std::ios::binary) << older;

    FileOpenWatch opens(m_out.Path());
    const pid_t pid = Spawn(arguments);
    ASSERT_GT(pid, 0);
    // An event: the stack's part file is opened for writing.
    const bool writing = testing::Eventually([&] { return opens.Opened().contains("stack.fits.part"); });
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(writing) << "the stack's file was never written";
    const std::string left = ReadText(stack);
    if (left != older) {
        const FitsImage picture = FitsReader::Read(stack);
        EXPECT_EQ(picture.Width, 768);
        EXPECT_EQ(picture.Header.at("IMAGETYP"), "Master Light");
    }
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
// its bright stars are not taken for saturated ones and left out of the matches. The picture is measured against
// its reference frame stacked alone (the same debayered, binned planes): the 32 frames' background noise is at
// most one frame's over √32 (registration's resampling smooths it further), and the stars are as sharp as the
// frame's. This is the suite's stack of the night: the tests that start from it run after this one.
TEST(StackCommandRealFrames, StacksTheM94NightWithEveryFrameUsed) {
    const std::vector<std::filesystem::path> frames = SharedDataFiles("osc-m94");
    if (frames.empty()) {
        GTEST_SKIP() << "the shared M 94 frames are absent";
    }
    const ProcessResult run = StackM94Night(HVTOOL_PATH);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const std::filesystem::path stack = M94NightStackPath();
    const Json report = Json::parse(ReadText(stack.parent_path() / "m94.json"));
    EXPECT_EQ(report["UsedFrames"], frames.size());
    EXPECT_EQ(report["Planes"], 3);

    TempDir out;
    const ProcessResult alone = RunProcess(HVTOOL_PATH, {"stack", "--out", (out / "one.fits").string(), frames.front()});
    ASSERT_EQ(alone.ExitCode, 0) << alone.Errors;
    const NoiseAndFwhm one = MeasureNoiseAndFwhm(out / "one.fits");
    const NoiseAndFwhm all = MeasureNoiseAndFwhm(stack);
    RecordProperty("NoiseOverOneFramesOverRootN", std::to_string(all.Noise / (one.Noise / std::sqrt(frames.size()))));
    RecordProperty("FwhmOverOneFrames", std::to_string(all.Fwhm / one.Fwhm));
    ASSERT_GT(one.Noise, 0);
    EXPECT_LT(all.Noise, 1.15 * one.Noise / std::sqrt(frames.size())) << "one frame " << one.Noise << ", stack " << all.Noise;
    ASSERT_GT(one.Fwhm, 0) << "the frame's stars are measured";
    ASSERT_GT(all.Fwhm, 0) << "the stack's stars are measured";
    EXPECT_GT(all.Fwhm, 0.8 * one.Fwhm);
    EXPECT_LT(all.Fwhm, 1.3 * one.Fwhm) << "one frame " << one.Fwhm << " px, stack " << all.Fwhm << " px";
}

} // namespace
} // namespace halvorn
