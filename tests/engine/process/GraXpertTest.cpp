/*
 * Runs the GraXpert bridge against a shell script that takes the program's place, then tests its
 * log parser and medians on their own. The fixture makes the script the one program that can be
 * found, gives it a temporary folder of its own and names its files through environment variables.
 * A test writes the background to be returned, calls Run with a mode and then reads what the
 * script recorded. Failures are expected as exceptions whose message is compared, mostly word for
 * word.
 */
#include "process/tools/GraXpert.h"

#include "common/OperationErrors.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "process/Gradients.h"
#include "process/tools/GraXpertException.h"
#include "process/tools/GraXpertOutput.h"
#include "process/tools/OutsideTools.h"
#include "process/tools/ToolFolder.h"
#include "support/Eventually.h"
#include "support/FakeProgram.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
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

// A stand-in for GraXpert speaking its command line: it logs its arguments, its folder, process group and
// descriptors, keeps a copy of the picture it was sent and writes the background it was given, as FAKE_GX_MODE
// says.
constexpr const char* FakeGraXpert = R"(
if [ "$1" = "-v" ]; then echo "GraXpert version: 3.0.2"; exit 0; fi
out=""; prev=""; last=""
for a in "$@"; do
  if [ "$prev" = "-output" ]; then out="$a"; fi
  prev="$a"; last="$a"
  echo "$a" >> "$FAKE_GX_LOG"
done
cp "$last" "$FAKE_GX_SEEN"
cut -d' ' -f5 /proc/$$/stat > "$FAKE_GX_GROUP"
ls /proc/$$/fd > "$FAKE_GX_FDS"
echo "2024-05-01 10:00:01 background_extraction INFO   Executing background extraction"
echo "chatter on the error stream" >&2
case "$FAKE_GX_MODE" in
  error) echo "2024-05-01 10:00:02 main ERROR   Could not read the picture  " >&2; exit 1 ;;
  onnx) echo "2024-05-01 10:00:02 main ERROR onnxruntime says hello" >&2; exit 4 ;;
  code) exit 3 ;;
  nobg) exit 0 ;;
  nobg-error) echo "Traceback (most recent call last):" >&2; exit 0 ;;
  sleep) sleep 100 & echo "waiting"; wait; exit 0 ;;
  segv) kill -SEGV $$ ;;
  echo) cp "$last" "${out}_background.fits"; exit 0 ;;
  text) echo "no picture" > "${out}_background.fits"; exit 0 ;;
esac
cp "$FAKE_GX_BACKGROUND" "${out}_background.fits"
)";

// A missing file gives an empty text, on which the callers' std::stoi throws, so the test fails
// there.
std::string ReadText(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The script echoes one argument per line, so lines count arguments as long as none holds a line
// break. A missing file gives an empty list.
std::vector<std::string> Lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The order of the members matters: m_temp and the variables are built from m_folder, so it comes
// first. Destruction runs in reverse, so the variables go before the folder they point into.
class GraXpertBridge : public ::testing::Test {
protected:
    // With empty search roots the custom path is the one way to find a program, so a GraXpert
    // installed on the machine cannot slip into the tests.
    GraXpertBridge() : m_tools(ProgramSearchRoots{.Home = {}, .SystemFolders = {}, .RcAstroFolders = {}, .PathVariable = {}}) {
        m_tools.SetGraXpertCustomPath(WriteFakeProgram(m_folder / "bin" / "GraXpert", FakeGraXpert).string());
        // TMPDIR points here, and fs::is_empty throws on a missing path, so the folder has to
        // exist before a run.
        fs::create_directories(m_temp);
    }

    // A normalised background of `planes` planes: 0.25 rising to 0.35 across the columns.
    void Background(int planes, int width = Width, int height = Height) const {
        std::vector<FloatBuffer> values(static_cast<std::size_t>(planes),
                                        FloatBuffer(static_cast<std::size_t>(width) * height));
        for (auto& plane : values) {
            for (std::size_t i = 0; i < plane.size(); ++i) {
                // i % width is the column, so all rows are alike. Column 20 of 40 gets 0.25 + 0.1
                // * 20 / 40 = 0.30, the last column 0.3475.
                plane[i] = 0.25F + 0.1F * static_cast<float>(i % width) / static_cast<float>(width);
            }
        }
        // FAKE_GX_BACKGROUND names this file and the script copies it last, so mode "ok" fails
        // unless this was called first.
        FitsWriter::WritePlanes(m_folder / "bg.fits", values, width, height);
    }

    // A picture from 1 to 3 with blank pixels at 0 and 1.
    static std::vector<float> Picture(float offset) {
        std::vector<float> plane(static_cast<std::size_t>(Width) * Height);
        for (std::size_t i = 0; i < plane.size(); ++i) {
            plane[i] = offset + 1.0F + 2.0F * static_cast<float>(i) / static_cast<float>(plane.size() - 1);
        }
        // The blanks replace the two lowest values, so the minimum of the data is pixel 2: offset
        // + 1 + 4 / 1199, about 1.0033 for offset 0. Tests take plane[2] as the minimum for that
        // reason.
        plane[0] = 0;
        plane[1] = std::numeric_limits<float>::quiet_NaN();
        return plane;
    }

    GradientResult Run(std::span<const std::span<const float>> planes, const GradientOptions& options,
                       const std::string& mode = "ok", std::stop_token stop = {}) {
        // The variable needs a name: an unnamed temporary would end with this line, before the
        // script starts and reads its mode.
        const ScopedVariable modeVariable("FAKE_GX_MODE", mode);
        return GraXpert::RemoveGradient(planes, Width, Height, options, m_tools, Status(), std::move(stop));
    }

    // The lock lets the receiver be called from another thread during a run. The text is copied
    // because a string_view does not own its characters. Tests read m_statuses without the lock,
    // so they do it only once the run has returned.
    StatusReceiver Status() {
        return [this](std::string_view text) {
            const std::lock_guard lock(m_mutex);
            m_statuses.emplace_back(text);
        };
    }

    bool TemporaryFoldersLeft() const { return !fs::is_empty(m_temp); }

    TempDir m_folder;
    fs::path m_temp = m_folder / "tmp";
    ScopedVariable m_tmpdir{"TMPDIR", m_temp.string()};
    ScopedVariable m_log{"FAKE_GX_LOG", (m_folder / "arguments.txt").string()};
    ScopedVariable m_seen{"FAKE_GX_SEEN", (m_folder / "seen.fits").string()};
    ScopedVariable m_group{"FAKE_GX_GROUP", (m_folder / "group.txt").string()};
    ScopedVariable m_fds{"FAKE_GX_FDS", (m_folder / "fds.txt").string()};
    ScopedVariable m_background{"FAKE_GX_BACKGROUND", (m_folder / "bg.fits").string()};
    OutsideTools m_tools;
    std::mutex m_mutex;
    std::vector<std::string> m_statuses;
};

TEST_F(GraXpertBridge, SendsTheCommandLineAndSubtractsTheBackgroundItGetsBack) {
    Background(1);
    const std::vector<float> plane = Picture(0);
    const std::vector<std::span<const float>> planes{plane};
    const GradientResult result = Run(planes, {.Method = GradientMethod::Ai, .Smoothing = 0.5});

    const std::vector<std::string> arguments = Lines(m_folder / "arguments.txt");
    // The assertion has to end the test, as back() on an empty list is undefined. A call with -v
    // exits before the script's logging loop and would add nothing to the thirteen.
    ASSERT_EQ(arguments.size(), 13u);
    const fs::path runFolder = fs::path(arguments.back()).parent_path();
    EXPECT_EQ(runFolder.parent_path(), m_temp);
    EXPECT_TRUE(runFolder.filename().string().starts_with("veldrin-gx-"));
    EXPECT_EQ(runFolder.filename().string().size(), 23u);
    EXPECT_THAT(arguments,
                ElementsAre("-cli", "-cmd", "background-extraction", "-output", (runFolder / "out").string(), "-bg",
                            "-interpolation", "AI", "-correction", "Subtraction", "-smoothing", "0.5",
                            (runFolder / "in.fits").string()));
    EXPECT_FALSE(TemporaryFoldersLeft());

    // What was sent: data mapped onto 0..1, blanks at the mapped data median.
    const FitsImage sent = FitsReader::Read(m_folder / "seen.fits");
    ASSERT_EQ(sent.Width, Width);
    EXPECT_FLOAT_EQ(sent.Data[2], 0.0F);
    EXPECT_FLOAT_EQ(sent.Data[plane.size() - 1], 1.0F);
    // On an even ramp the median lies halfway, so the zero and the NaN are both sent as about 0.5.
    EXPECT_NEAR(sent.Data[0], 0.5, 0.01);
    EXPECT_EQ(sent.Data[0], sent.Data[1]);

    // The model in data units and the picture less it, the sky kept at the background's median.
    const double minimum = plane[2];
    const double range = 3.0 - minimum;
    const std::vector<float>& model = *result.Model[0];
    // Pixel 5 is in column 5, where the background is 0.25 + 0.1 * 5 / 40 = 0.2625. With a minimum
    // of about 1.0033 and a range of 1.9967 that is about 1.5275 in data units.
    EXPECT_NEAR(model[5], minimum + (0.25 + 0.1 * 5 / Width) * range, 1e-5);
    std::vector<float> normalisedBackground(plane.size());
    for (std::size_t i = 0; i < plane.size(); ++i) {
        normalisedBackground[i] = 0.25F + 0.1F * static_cast<float>(i % Width) / Width;
    }
    // Each column's value occurs 30 times, so index 600 of the 1,200 sorted values falls in column
    // 20. The median is 0.30 and the target 0.30 * 1.9967 + 1.0033, about 1.6023.
    std::nth_element(normalisedBackground.begin(), normalisedBackground.begin() + plane.size() / 2,
                     normalisedBackground.end());
    const double target = normalisedBackground[plane.size() / 2] * range + minimum;
    const std::vector<float>& out = *result.Planes[0];
    EXPECT_NEAR(out[100], plane[100] - (model[100] - target), 1e-5);
    // Blanks come back as they were, not as the filler that was sent. NaN is unequal to itself,
    // hence isnan.
    EXPECT_EQ(out[0], 0.0F);
    EXPECT_TRUE(std::isnan(out[1]));
    EXPECT_THAT(m_statuses, ::testing::Contains("Writing the picture\u2026"));
    EXPECT_THAT(m_statuses, ::testing::Contains("Finding the gradient (GraXpert, first use downloads its model)\u2026"));
    // This status answers the script's line "Executing background extraction". Only the last
    // status has its place checked; the others just have to occur.
    EXPECT_THAT(m_statuses, ::testing::Contains("Finding the gradient (GraXpert)\u2026"));
    EXPECT_EQ(m_statuses.back(), "Reading the result\u2026");
}

TEST_F(GraXpertBridge, RunsInItsOwnGroupWithOnlyTheThreeDescriptors) {
    Background(1);
    const std::vector<float> plane = Picture(0);
    const std::vector<std::span<const float>> planes{plane};
    Run(planes, {.Method = GradientMethod::SampleFree});
    const std::vector<std::string> descriptors = Lines(m_folder / "fds.txt");
    // The shell keeps its script open above 9; nothing of this program reaches it.
    ASSERT_GE(descriptors.size(), 3u);
    for (const std::string& fd : descriptors) {
        const int number = std::stoi(fd);
        EXPECT_TRUE(number <= 2 || number >= 10) << fd;
    }
    // The script takes field 5 of its stat file in /proc, the process group. It cuts at spaces,
    // which works while the program's file name has none. With a group of its own the program can
    // be killed together with its children, without hitting this process.
    EXPECT_NE(std::stoi(ReadText(m_folder / "group.txt")), getpgrp());
}

TEST_F(GraXpertBridge, ColourSkiesMeetAtTheMiddleBackgroundWhenDividing) {
    Background(3);
    const std::vector<float> red = Picture(0.5F);
    const std::vector<float> green = Picture(0);
    const std::vector<float> blue = Picture(1.0F);
    const std::vector<std::span<const float>> planes{red, green, blue};
    const GradientResult result = Run(planes, {.Method = GradientMethod::SampleFree, .Divide = true});
    ASSERT_EQ(result.Planes.size(), 3u);
    // Each plane's background median in its own units: the red one lies between the others and is the target.
    const double redMinimum = red[2];
    // Column 20 holds the median, so red gives 0.30 * 1.9967 + 1.5033, about 2.1023. Green gives
    // 1.6023 and blue 2.6023, which makes red the middle one.
    const double target = (0.25 + 0.1 * 20.0 / Width) * (3.5 - redMinimum) + redMinimum;
    for (std::size_t p = 0; p < 3; ++p) {
        const double model = (*result.Model[p])[100];
        // Pixel 100 is in column 20. Green is about 1.1668 there and becomes 1.1668 * 2.1023 /
        // 1.6023, about 1.531, while red is multiplied by 1.
        EXPECT_NEAR((*result.Planes[p])[100], planes[p][100] * target / model, 1e-4) << p;
    }
    const std::vector<std::string> arguments = Lines(m_folder / "arguments.txt");
    // Skips the six arguments up to -bg and the input path at the end. The sample-free method gets
    // a degree and a smoothness in place of -smoothing.
    EXPECT_THAT(std::vector<std::string>(arguments.begin() + 6, arguments.end() - 1),
                ElementsAre("-interpolation", "sample_free", "-correction", "Division", "-sample_free_degree", "2",
                            "-sample_free_smoothness", "1"));
}

// Mode picks the script's branch, and Message has to equal the whole exception text. Name becomes
// part of the test's name, so it has to be unique and free of spaces and punctuation.
struct FailureCase {
    const char* Name;
    const char* Mode;
    int BackgroundPlanes;
    const char* Message;
};

// The fixture already derives from Test, so WithParamInterface adds just the parameter;
// TestWithParam would bring in a second Test base.
class GraXpertFailures : public GraXpertBridge, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(GraXpertFailures, ReachTheUserAsTheirMessageAndLeaveNoFolder) {
    const FailureCase& c = GetParam();
    Background(c.BackgroundPlanes);
    const std::vector<float> plane = Picture(0);
    const std::vector<std::span<const float>> planes{plane};
    EXPECT_THAT([&] { Run(planes, {.Method = GradientMethod::Ai}, c.Mode); },
                ThrowsMessage<GraXpertException>(c.Message));
    EXPECT_FALSE(TemporaryFoldersLeft());
}

// The cases show which message wins. An error line beats the exit code: "error" exits with 1, yet
// its text is reported. The onnxruntime line is no error, so code 4 is reported instead. After
// exit code 0 the background is looked for, and if it is missing an error line again beats the
// general message. A background that exists must still be readable, of the right size and
// different from the picture sent.
INSTANTIATE_TEST_SUITE_P(
    Runs, GraXpertFailures,
    ::testing::Values(FailureCase{"ErrorLine", "error", 1, "GraXpert: Could not read the picture"},
                      FailureCase{"RuntimeWarningsAreNoErrors", "onnx", 1, "GraXpert stopped with code 4."},
                      FailureCase{"ExitCode", "code", 1, "GraXpert stopped with code 3."},
                      FailureCase{"NoBackground", "nobg", 1, "GraXpert gave back no gradient."},
                      // Its first four words are taken for log columns, as in any log line.
                      FailureCase{"NoBackgroundAfterAnError", "nobg-error", 1, "GraXpert: last):"},
                      FailureCase{"ThreePlanesForAMonoPicture", "ok", 3,
                                  "GraXpert gave back a gradient of another size."},
                      FailureCase{"Crashed", "segv", 1, "GraXpert was stopped by signal 11 (Segmentation fault)."},
                      FailureCase{"ThePictureSentComesBack", "echo", 1,
                                  "GraXpert gave back the picture it was sent, unchanged. Check in Settings that the "
                                  "program chosen for it is GraXpert, then try again."},
                      FailureCase{"NotAPicture", "text", 1,
                                  "GraXpert gave back a gradient that cannot be read (Not a FITS file). Check that "
                                  "GraXpert is up to date, then try again."}),
    [](const auto& info) { return info.param.Name; });

TEST_F(GraXpertBridge, ABackgroundOfAnotherSizeIsRefused) {
    Background(1, Width + 1, Height);
    const std::vector<float> plane = Picture(0);
    const std::vector<std::span<const float>> planes{plane};
    EXPECT_THAT([&] { Run(planes, {.Method = GradientMethod::Ai}); },
                ThrowsMessage<GraXpertException>("GraXpert gave back a gradient of another size."));
}

TEST_F(GraXpertBridge, AFlatPlaneFailsBeforeTheProgramStarts) {
    Background(1);
    std::vector<float> plane(static_cast<std::size_t>(Width) * Height, 0.5F);
    // The zero is a blank. Counted as data it would give a range of 0 to 0.5, and the plane would
    // no longer be flat.
    plane[3] = 0;
    const std::vector<std::span<const float>> planes{plane};
    EXPECT_THAT([&] { Run(planes, {.Method = GradientMethod::Ai}); },
                ThrowsMessage<GraXpertException>("The picture is flat: there is no gradient to find."));
    EXPECT_FALSE(fs::exists(m_folder / "arguments.txt"));
    EXPECT_FALSE(TemporaryFoldersLeft());
}

TEST_F(GraXpertBridge, WithoutTheProgramItAsksTheUserToChooseIt) {
    m_tools.SetGraXpertCustomPath((m_folder / "nowhere").string());
    const std::vector<float> plane = Picture(0);
    const std::vector<std::span<const float>> planes{plane};
    EXPECT_THAT([&] { Run(planes, {.Method = GradientMethod::Ai}); },
                ThrowsMessage<GraXpertException>("GraXpert was not found. Choose it in Settings."));
}

TEST_F(GraXpertBridge, AProgramTheSystemRefusesGivesItsReason) {
    const fs::path broken = m_folder / "broken";
    // The literal is split because E is a hex digit: in one piece the escape would run on into it
    // and no longer fit a char. The temporary stream closes at the end of the line, so the file is
    // complete before it is run.
    std::ofstream(broken) << "\x7f" "ELF not really";
    // Without execute permission the start would be refused for that reason, whatever the file
    // holds.
    fs::permissions(broken, fs::perms::owner_all);
    const ToolFolder folder("veldrin-gx-");
    EXPECT_THAT([&] { GraXpert::RunProgram(broken, {}, {}, folder, std::chrono::seconds(60), {}); },
                ThrowsMessage<GraXpertException>(::testing::StartsWith("GraXpert did not start: ")));
}

TEST_F(GraXpertBridge, AStopKillsTheProgramAndRemovesTheFolder) {
    Background(1);
    const std::vector<float> plane = Picture(0);
    const std::vector<std::span<const float>> planes{plane};
    std::stop_source stop;
    bool started = false;
    std::thread stopper([&] {
        // The stand-in writes its descriptors once it runs; without them the run is stopped all the same.
        started = testing::Eventually([&] { return fs::exists(m_folder / "fds.txt"); });
        stop.request_stop();
    });
    // This must not be an ASSERT: leaving the test before join would destroy a joinable thread,
    // which terminates the whole process. After join, started can be read without a lock.
    EXPECT_THROW(Run(planes, {.Method = GradientMethod::Ai}, "sleep", stop.get_token()), Cancelled);
    stopper.join();
    ASSERT_TRUE(started) << "the stand-in never started";
    EXPECT_FALSE(TemporaryFoldersLeft());
    // The script writes group.txt before fds.txt, so the number is complete once the wait for
    // fds.txt has succeeded.
    const int group = std::stoi(ReadText(m_folder / "group.txt"));
    // Nobody of its group is left, once the orphans' new parent has reaped them.
    EXPECT_TRUE(testing::Eventually([&] { return ::kill(-group, 0) != 0; })) << "a process of its group is left";
}

TEST_F(GraXpertBridge, TellsTheVersionItAnswers) {
    EXPECT_EQ(GraXpert::Version(m_tools, {}), "3.0.2");
    m_tools.SetGraXpertCustomPath(WriteFakeProgram(m_folder / "quiet" / "GraXpert", "echo hello").string());
    // A program that runs but names no version gives nullopt, not an exception.
    EXPECT_EQ(GraXpert::Version(m_tools, {}), std::nullopt);
    m_tools.SetGraXpertCustomPath("");
    EXPECT_EQ(GraXpert::Version(m_tools, {}), std::nullopt);
}

TEST_F(GraXpertBridge, TheDispatcherSendsGraXpertMethodsThereAndFitsTheRestItself) {
    Background(1);
    const std::vector<float> plane = Picture(0);
    const std::vector<std::span<const float>> planes{plane};
    const GradientResult viaTool =
        Gradients::Remove(planes, Width, Height, {.Method = GradientMethod::Ai}, m_tools, Status(), {});
    EXPECT_EQ(viaTool.Planes.size(), 1u);
    EXPECT_TRUE(fs::exists(m_folder / "arguments.txt"));
    // Cleared so that the last comparison sees the second run alone, whose one status comes before
    // the fit refuses.
    m_statuses.clear();
    // 40 x 30 pixels give tiles of about one pixel, too few samples: the built-in fit refuses.
    EXPECT_THAT([&] { Gradients::Remove(planes, Width, Height, {}, m_tools, Status(), {}); },
                ThrowsMessage<InvalidOperation>("Too little of the picture is sky to find its gradient."));
    EXPECT_EQ(m_statuses, std::vector<std::string>{"Fitting the sky\u2026"});
}

struct LineCase {
    const char* Name;
    const char* Line;
    // nullopt means that the line is not an error at all.
    std::optional<std::string> Error;
};

class GraXpertErrorLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(GraXpertErrorLines, KeepTheTextAfterTheLogColumns) {
    EXPECT_EQ(GraXpert::OutputFollower::ErrorOf(GetParam().Line), GetParam().Error);
}

// From five words on, the first four are dropped as log columns and the rest is trimmed; "ERROR:
// disk full" has three words and stays whole. ERROR counts in capitals and as a word of its own.
// Lines naming onnxruntime, _py_warnings or NULL bytes are no errors although they contain it.
INSTANTIATE_TEST_SUITE_P(
    Lines, GraXpertErrorLines,
    ::testing::Values(LineCase{"FourColumns", "2024-05-01 10:00:02,114 main.py ERROR    No picture given ",
                               "No picture given"},
                      LineCase{"RuntimeWarning", "2024-05-01 10:00:02 x ERROR onnxruntime: provider missing",
                               std::nullopt},
                      LineCase{"LowerCaseAlone", "an error happened", std::nullopt},
                      LineCase{"InsideAWord", "NOERRORS here", std::nullopt},
                      LineCase{"Traceback", "Traceback (most recent call last):", "last):"},
                      LineCase{"TracebackAlone", "Traceback", "Traceback"},
                      LineCase{"PyWarnings", "ERROR in _py_warnings", std::nullopt},
                      LineCase{"NullBytes", "ERROR: line contains NULL bytes", std::nullopt},
                      LineCase{"ShortLineKeptWhole", "ERROR: disk full", "ERROR: disk full"}),
    [](const auto& info) { return info.param.Name; });

TEST(GraXpertOutputFollower, TurnsTheDownloadAndTheExtractionIntoStatusesAndKeepsTheLastError) {
    std::vector<std::string> statuses;
    GraXpert::OutputFollower follow([&](std::string_view text) { statuses.emplace_back(text); });
    // The two progress lines are recognised in spite of their mixed case. Blank, plain and error
    // lines give no status, and the second error replaces the first.
    for (const char* line : {"   ", "2024-05-01 10:00:01 ai_model INFO DOWNLOADING model 3.0.1 (12 MB)",
                             "2024-05-01 10:00:05 bg INFO executing BACKGROUND extraction",
                             "2024-05-01 10:00:06 main ERROR   first failure", "a plain line",
                             "2024-05-01 10:00:07 main ERROR   second failure"}) {
        follow(line);
    }
    EXPECT_THAT(statuses, ElementsAre("Downloading GraXpert's model (first use)\u2026",
                                      "Finding the gradient (GraXpert)\u2026"));
    EXPECT_EQ(follow.LastErrorLine(), "second failure");
    // Without a receiver only the error is kept.
    GraXpert::OutputFollower quiet({});
    // With a receiver this line would give a status, so the follower has to cope with having none.
    quiet("Downloading model");
    EXPECT_EQ(quiet.LastErrorLine(), "");
}

TEST(GraXpertMedians, SampleTheirValues) {
    const std::vector<float> plane{0, 0, 0, 1, 2, std::numeric_limits<float>::quiet_NaN()};
    // Zero and NaN are blank here, which leaves 1 and 2; of an even count the upper middle value
    // is taken. Median counts the zeros too, so the middle of 0, 0, 0, 1, 2 is 0.
    EXPECT_EQ(GraXpert::DataMedian(plane), 2);
    EXPECT_EQ(GraXpert::Median(plane), 0);
    // Without data the answer is 0, not a read from an empty list.
    EXPECT_EQ(GraXpert::DataMedian(std::vector<float>{0, 0}), 0);
}

} // namespace
} // namespace halvorn
