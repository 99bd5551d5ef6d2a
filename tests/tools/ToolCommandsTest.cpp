/*
 * Drives hvtool's picture commands (deconvolve, denoise, sharpen, remove-stars and tools) as child
 * processes and checks their JSON report, their messages on standard error and the pictures they
 * write. Outside programs are replaced by fakes written into a temporary folder, which take their
 * orders from FAKE_ environment variables. The fixture sets these variables before a test body
 * runs, and hvtool and the fakes inherit them. Several tests stop a run midway, by signal or time
 * limit, and then look for surviving processes and leftover files. The last one compares the
 * engine's sky measurement with a separate numpy version.
 */
#include "common/ChildProcess.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "process/tools/SkyLevels.h"
#include "support/Eventually.h"
#include "support/FakeProgram.h"
#include "support/Process.h"
#include "support/ProcessAlive.h"
#include "support/TempDir.h"
#include "support/ToolFakes.h"
#include "support/UserFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <csignal>
#include <random>
#include <sstream>
#include <thread>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using namespace halvorn::testing;
using Json = nlohmann::json;
using ::testing::HasSubstr;

// StarField, the default size in WritePicture and the pixel indices in the tests all rest on this
// one side length.
constexpr int Side = 256;

// Round Gaussian stars of the given FWHM on a grid, on a sky of 0.1 with a little noise.
std::vector<float> StarField(double fwhm) {
    // The FWHM of a Gaussian is 2.3548 sigma, so a width of 4 pixels gives a sigma of about 1.70.
    const double sigma = fwhm / 2.3548;
    std::vector<float> plane(static_cast<std::size_t>(Side) * Side);
    // The fixed seed gives the same noise on each run, so the tolerances of the tests do not meet
    // a new picture every time.
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0.1F, 0.001F);
    for (float& value : plane) {
        value = noise(random);
    }
    // Centres run 24, 56, ... 216, seven each way and 49 stars in all. The patches reach 12 pixels
    // out, so they span 12 to 228 and never leave the plane, and at a spacing of 32 they do not
    // overlap.
    for (int cy = 24; cy < Side - 20; cy += 32) {
        for (int cx = 24; cx < Side - 20; cx += 32) {
            for (int y = cy - 12; y <= cy + 12; ++y) {
                for (int x = cx - 12; x <= cx + 12; ++x) {
                    // The true centre lies 0.3 pixel right of and 0.2 pixel before the grid point,
                    // so no star is symmetric about its brightest pixel.
                    const double r2 = (x - cx - 0.3) * (x - cx - 0.3) + (y - cy + 0.2) * (y - cy + 0.2);
                    // The star is added to the sky already there. At the grid point r2 is 0.13, so
                    // with a FWHM of 4 the pixel gets about 0.39 and ends near 0.49.
                    plane[static_cast<std::size_t>(y) * Side + x] += static_cast<float>(0.4 * std::exp(-r2 / (2 * sigma * sigma)));
                }
            }
        }
    }
    return plane;
}

// Each plane must hold width * height values; nothing here checks it. Callers with another size
// than Side have to pass both numbers.
std::string WritePicture(const TempDir& folder, const std::string& name, const std::vector<std::vector<float>>& planes,
                         int width = Side, int height = Side) {
    // The spans only view the caller's planes, which stay alive until the picture is written.
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    // Tests read this card back from the output to see that the header came through the command.
    const FitsWriter::Cards cards{{"OBJECT", "M 51"}};
    const std::string path = (folder / name).string();
    FitsWriter::WritePlanes(path, spans, width, height, &cards);
    return path;
}

// A file that is not there gives an empty text, which LineWritten relies on to answer false while
// it waits.
std::string ReadText(const fs::path& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), {});
}

// A number a fake wrote with echo is whole once its line ends: the shell makes the file before it writes the line.
bool LineWritten(const fs::path& path) {
    // Without this check a reader could catch 12 of a process number 1234 and go on to watch the
    // wrong process.
    const std::string text = ReadText(path);
    return !text.empty() && text.back() == '\n';
}

// The fakes' files, HOME and PATH pointed where nothing else is found, and a temporary folder to watch.
class OutsideToolCommand : public ::testing::Test {
protected:
    // The folder must exist before a test starts: hvtool gets it as TMPDIR, and fs::is_empty
    // throws on a path that is missing.
    OutsideToolCommand() { fs::create_directories(m_temp); }

    // The bin folder is not on the PATH set below, so a test has to hand the returned path to
    // hvtool through an option such as --rc-astro.
    fs::path Fake(const std::string& name, const char* body) const { return WriteFakeProgram(m_folder / "bin" / name, body); }

    // Declared first because the members below build their paths from it. They are also destroyed
    // before it, so no variable of the fixture outlives the folder it points into.
    TempDir m_folder;
    fs::path m_temp = m_folder / "tmp";
    ScopedVariable m_tmpdir{"TMPDIR", m_temp.string()};
    ScopedVariable m_home{"HOME", (m_folder / "home").string()};
    ScopedVariable m_path{"PATH", "/usr/bin:/bin"};
    ScopedVariable m_log{"FAKE_LOG", (m_folder / "arguments.txt").string()};
    ScopedVariable m_pwd{"FAKE_PWD", (m_folder / "pwd.txt").string()};
    ScopedVariable m_seen{"FAKE_SEEN", (m_folder / "seen.fits").string()};
    // The fake writes its child's process number here, and its own to the same name with .tool
    // added. The tests wait for the file as the sign that the tool is running.
    ScopedVariable m_child{"FAKE_CHILD", (m_folder / "child.txt").string()};
    // The mode for an ordinary run. A test that needs sleep, linger or result declares its own
    // ScopedVariable, which holds for that scope.
    ScopedVariable m_mode{"FAKE_MODE", "copy"};
};

TEST(DeconvolveCommand, MeasuresTheStarWidthAndSharpens) {
    const TempDir folder;
    const std::vector<float> stars = StarField(4);
    const std::string in = WritePicture(folder, "stars.fits", {stars});
    const std::string out = (folder / "sharp.fits").string();
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"deconvolve", in, out});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json json = Json::parse(result.Output);
    // No width was given, so the command measures the stars itself; the result may lie between 3.4
    // and 4.6 for the 4 drawn.
    EXPECT_TRUE(json["Measured"]);
    EXPECT_NEAR(json["Fwhm"].get<double>(), 4, 0.6);
    EXPECT_EQ(json["Iterations"], 20);
    // Progress goes to standard error, which leaves standard output as one JSON text that can be
    // parsed whole.
    EXPECT_THAT(result.Errors, HasSubstr("progress 1.00"));
    const FitsImage sharp = FitsReader::Read(out);
    EXPECT_EQ(sharp.Get({"OBJECT"}), "M 51");
    // Sharpening draws a star's light together, so the pixel at its centre, index 24 * 256 + 24 =
    // 6168, must rise.
    EXPECT_GT(sharp.Data[24 * Side + 24], stars[24 * Side + 24]);

    // A width of 20 is cut to the limit of 12, and strength 0 still runs 4 iterations. The output
    // already exists from the first run and may be written again.
    const ProcessResult given = RunProcess(HVTOOL_PATH, {"deconvolve", in, out, "--fwhm", "20", "--strength", "0"});
    ASSERT_EQ(given.ExitCode, 0) << given.Errors;
    const Json clamped = Json::parse(given.Output);
    EXPECT_EQ(clamped["Fwhm"], 12);
    EXPECT_EQ(clamped["Measured"], false);
    EXPECT_EQ(clamped["Iterations"], 4);
}

TEST(DenoiseCommand, ReducesNoiseWithTheWaveletsAndStepDefaults) {
    const TempDir folder;
    std::vector<float> plane(static_cast<std::size_t>(Side) * Side);
    std::mt19937 random(2);
    std::normal_distribution<float> noise(0.1F, 0.01F);
    for (float& value : plane) {
        value = noise(random);
    }
    const std::string in = WritePicture(folder, "noisy.fits", {plane});
    const std::string out = (folder / "quiet.fits").string();
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"denoise", in, out});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json json = Json::parse(result.Output);
    // The built-in wavelets report the same tool id, nxt, as the outside noise reduction; the
    // program's name tells them apart.
    EXPECT_EQ(json["Tool"], "nxt");
    EXPECT_EQ(json["Program"], "Veldrin wavelets");
    EXPECT_EQ(json["Device"], "cpu");
    EXPECT_EQ(json["Description"], "HF intensity 0.35, HF color 0.55, LF intensity 0.15, LF color 0.50, scale 30 px");
    const FitsImage quiet = FitsReader::Read(out);
    double before = 0;
    double after = 0;
    for (std::size_t i = 0; i < plane.size(); ++i) {
        // Both sums run over the same pixels, so they can be compared without dividing. A sum
        // below 0.8 of the first means the spread fell below about 0.89 of what it was.
        before += (plane[i] - 0.1) * (plane[i] - 0.1);
        after += (quiet.Data[i] - 0.1) * (quiet.Data[i] - 0.1);
    }
    EXPECT_LT(after, 0.8 * before);

    // With both separations off, a single strength is left and the description shrinks to it. Zero
    // is accepted as a strength and not refused.
    const ProcessResult none = RunProcess(HVTOOL_PATH, {"denoise", in, out, "--options", R"({"Strength":0,"SeparateColor":false,"SeparateFrequency":false})"});
    ASSERT_EQ(none.ExitCode, 0) << none.Errors;
    EXPECT_EQ(Json::parse(none.Output)["Description"], "strength 0.00");
}

// Name ends up in the test's name, so it must be unique and made of letters, digits or
// underscores. A word in Arguments that starts with @ stands for a file in the test's folder, and
// Message need only be a part of what is printed.
struct RefusalCase {
    const char* Name;
    std::vector<std::string> Arguments;
    const char* Message;
};

class ToolCommandRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ToolCommandRefusals, SayWhyAndWriteNothing) {
    const TempDir folder;
    std::vector<std::vector<float>> two(2, std::vector<float>(64 * 64, 0.2F));
    WritePicture(folder, "two.fits", two, 64, 64);
    WritePicture(folder, "mono.fits", {std::vector<float>(64 * 64, 0.2F)}, 64, 64);
    // Neither folder exists, so a tool really installed on the computer that runs the test cannot
    // be found and change the outcome.
    const ScopedVariable home("HOME", (folder / "home").string());
    const ScopedVariable path("PATH", (folder / "nothing").string());
    std::vector<std::string> arguments;
    for (const std::string& word : GetParam().Arguments) {
        // The cases are built when the tests are registered, before there is a temporary folder,
        // so the path is put in here: @out.fits becomes out.fits inside this test's folder.
        arguments.push_back(word.starts_with("@") ? (folder / word.substr(1)).string() : word);
    }
    const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_THAT(result.Errors, HasSubstr(GetParam().Message));
    EXPECT_FALSE(fs::exists(folder / "out.fits"));
}

// The last argument names each test by its case, which gives
// Inputs/ToolCommandRefusals.SayWhyAndWriteNothing/TwoPlanes. The choice starnetastro stands for
// DeepSNR in noise reduction and for StarNet2 in star removal, so the expected messages differ.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ToolCommandRefusals,
    ::testing::Values(
        RefusalCase{"TwoPlanes", {"deconvolve", "@two.fits", "@out.fits"}, "The picture has 2 planes"},
        RefusalCase{"Unreadable", {"denoise", "@missing.fits", "@out.fits"}, "missing.fits"},
        RefusalCase{"NoRcAstro", {"sharpen", "@mono.fits", "@out.fits"}, "RC-Astro is not installed on this computer."},
        RefusalCase{"NoStarRemover",
                    {"remove-stars", "@mono.fits", "@out.fits"},
                    "Star removal needs StarXTerminator (RC-Astro) or StarNet2; choose it in Settings."},
        RefusalCase{"ChosenStandInMissing",
                    {"denoise", "@mono.fits", "@out.fits", "--outside", "--noise-reduction", "starnetastro"},
                    "DeepSNR is not on this computer: choose it in Settings."},
        RefusalCase{"OutputOverInput", {"deconvolve", "@mono.fits", "@mono.fits"}, "would replace the picture of that name"},
        RefusalCase{"StarsOverOutput",
                    {"remove-stars", "@mono.fits", "@out.fits", "--stars", "@out.fits"},
                    "The picture and its stars cannot both be"},
        RefusalCase{"BadChoice", {"sharpen", "@mono.fits", "@out.fits", "--star-removal", "maybe"}, "auto, rcastro or starnetastro"},
        RefusalCase{"UnknownOption", {"sharpen", "@mono.fits", "@out.fits", "--options", R"({"Sharpness":1})"}, "unknown option Sharpness"}),
    [](const auto& info) { return info.param.Name; });

TEST_F(OutsideToolCommand, SharpensThroughRcAstroWithTheOptionsGiven) {
    const fs::path rcAstro = Fake("rc-astro", FakeRcAstro);
    const std::string in = WritePicture(m_folder, "in.fits", {StarField(3)});
    const std::string out = (m_folder / "out.fits").string();
    const ProcessResult result = RunProcess(
        HVTOOL_PATH, {"sharpen", in, out, "--rc-astro", rcAstro.string(), "--options", R"({"SharpenStars":0.9})"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json json = Json::parse(result.Output);
    EXPECT_EQ(json["Tool"], "bxt");
    EXPECT_EQ(json["Program"], "BlurXTerminator");
    // Just the option that was given reaches the tool, as --ss; the report lists no defaults
    // beside it.
    EXPECT_EQ(json["Arguments"], Json::parse(R"(["--ss","0.9"])"));
    EXPECT_EQ(json["Device"], "cuda:0");
    // The line ends inside the text pin the order. Progress reaches 1.00 while the model loads and
    // then starts again at 0.00, so it may fall during a run.
    EXPECT_THAT(result.Errors, HasSubstr("Writing the picture\u2026\nLoading the model\u2026\nprogress 1.00\nprogress 0.00\n"));
    EXPECT_THAT(result.Errors, HasSubstr("Reading the result\u2026"));
    EXPECT_EQ(FitsReader::Read(out).Get({"OBJECT"}), "M 51");
    // The run keeps its exchange files under TMPDIR and must have removed them by the time it
    // exits.
    EXPECT_TRUE(fs::is_empty(m_temp));
}

TEST_F(OutsideToolCommand, RemovesStarsWithStarNetAndWritesTheStars) {
    const fs::path starNet = Fake("starnet2", FakeStarNet);
    const std::string in = WritePicture(m_folder, "in.fits", {StarField(3)});
    const std::string out = (m_folder / "out.fits").string();
    const std::string stars = (m_folder / "stars.fits").string();
    // --starnet gets the folder that holds the program here, while
    // ToolsShowsTheStandInsAndEveryRoute passes the program itself; both have to work.
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"remove-stars", in, out, "--stars", stars, "--starnet",
                                                          starNet.parent_path().string(), "--star-removal", "starnetastro"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json json = Json::parse(result.Output);
    EXPECT_EQ(json["Tool"], "sxt");
    EXPECT_EQ(json["Program"], "StarNet2");
    EXPECT_EQ(json["Device"], "cpu");
    EXPECT_EQ(json["Arguments"], Json::array());
    EXPECT_THAT(result.Errors, HasSubstr("StarNet2 is working\u2026"));
    EXPECT_THAT(result.Errors, HasSubstr("progress 0.42"));
    EXPECT_EQ(FitsReader::Read(stars).Width, Side);
    EXPECT_TRUE(fs::is_empty(m_temp));
}

TEST_F(OutsideToolCommand, DenoisesOutsideWithDeepSnrWhenRcAstroIsMissing) {
    // One fake serves for both StarNet2 and DeepSNR; the option that carries its path decides
    // which of them hvtool takes it for.
    const fs::path deepSnr = Fake("deepsnr", FakeStarNet);
    const std::string in = WritePicture(m_folder, "in.fits", {StarField(3)});
    const std::string out = (m_folder / "out.fits").string();
    const ProcessResult result =
        RunProcess(HVTOOL_PATH, {"denoise", in, out, "--outside", "--deepsnr", deepSnr.string(), "--options",
                                 R"({"SeparateColor":false,"SeparateFrequency":false,"Strength":0.6,"Iterations":2})"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json json = Json::parse(result.Output);
    EXPECT_EQ(json["Program"], "DeepSNR");
    // The strength travels as --dn, while the iterations appear in the description and not among
    // the arguments.
    EXPECT_EQ(json["Arguments"], Json::parse(R"(["--dn","0.6"])"));
    EXPECT_EQ(json["Description"], "strength 0.60, 2 iterations");
}

TEST_F(OutsideToolCommand, ASigintKillsTheToolWithItsChildrenAndWritesNothing) {
    const fs::path rcAstro = Fake("rc-astro", FakeRcAstro);
    const std::string in = WritePicture(m_folder, "in.fits", {StarField(3)});
    const std::string out = (m_folder / "out.fits").string();
    const ScopedVariable sleeping("FAKE_MODE", "sleep");
    ChildProcess hvtool(HVTOOL_PATH, {"sharpen", in, out, "--rc-astro", rcAstro.string()});
    bool childStarted = false;
    std::chrono::steady_clock::time_point interrupted;
    // Finish holds this thread until hvtool ends, so the signal has to come from a second one. It
    // is sent even if the child never started, because otherwise Finish would wait on a tool that
    // sleeps.
    std::thread interrupter([&] {
        // An event: the tool has started its child.
        childStarted = Eventually([&] { return LineWritten(m_folder / "child.txt"); });
        interrupted = std::chrono::steady_clock::now();
        ::kill(hvtool.Id(), SIGINT);
    });
    const ChildExit exit = hvtool.Finish({}, {}, {});
    const auto ended = std::chrono::steady_clock::now();
    // The join comes before the first ASSERT, which may return early: a thread destroyed while
    // still joinable ends the whole test program. It also makes the values written by the thread
    // readable here.
    interrupter.join();
    ASSERT_TRUE(childStarted) << "the tool never started its child";
    // 130 is 128 plus 2, the number of SIGINT. hvtool catches the signal and exits by itself,
    // which gives it time to clear up.
    EXPECT_EQ(exit.ExitCode, 130) << exit.Errors;
    // The time is recorded with the test result and not checked, so a slow computer does not fail
    // the test.
    RecordProperty("InterruptToExitMs", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                             ended - interrupted)
                                                             .count()));
    EXPECT_THAT(exit.Errors, HasSubstr("Cancelled."));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(fs::is_empty(m_temp));
}

TEST_F(OutsideToolCommand, AToolThatHangsIsStoppedAtItsTimeLimit) {
    const fs::path rcAstro = Fake("rc-astro", FakeRcAstro);
    const std::string in = WritePicture(m_folder, "in.fits", {StarField(3)});
    const std::string out = (m_folder / "out.fits").string();
    const ScopedVariable sleeping("FAKE_MODE", "sleep");
    const ProcessResult result =
        RunProcess(HVTOOL_PATH, {"sharpen", in, out, "--rc-astro", rcAstro.string(), "--time-limit", "1"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_THAT(result.Errors, HasSubstr("RC-Astro did not finish within 1 second: it was stopped."));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(fs::is_empty(m_temp));
    // The fake wrote this number before it began to sleep. An empty file would make stoi throw and
    // fail the test.
    const pid_t child = std::stoi(ReadText(m_folder / "child.txt"));
    // A killed process can stay visible for a moment, so the check is repeated for a while instead
    // of made once.
    EXPECT_TRUE(Eventually([&] { return !ProcessAlive(child); })) << "the tool's child outlived its stop";
}

// hvtool killed outright while a tool runs: the tool dies with it, and what the tool left (a child in a session of
// its own, the run's folder with the picture sent) is gone after the next start of a tool.
TEST_F(OutsideToolCommand, AToolOfAKilledRunDiesWithItAndTheNextStartReclaimsWhatItLeft) {
    const fs::path rcAstro = Fake("rc-astro", FakeRcAstro);
    const std::string in = WritePicture(m_folder, "in.fits", {StarField(3)});
    const std::string out = (m_folder / "out.fits").string();
    {
        // The block ends this mode before the second run below, which needs the fixture's copy
        // mode to finish normally.
        const ScopedVariable lingering("FAKE_MODE", "linger");
        ChildProcess hvtool(HVTOOL_PATH, {"sharpen", in, out, "--rc-astro", rcAstro.string()});
        bool childStarted = false;
        std::thread killer([&] {
            // An event: the tool has started its child.
            childStarted = Eventually([&] { return LineWritten(m_folder / "child.txt"); });
            ::kill(hvtool.Id(), SIGKILL);
        });
        const ChildExit exit = hvtool.Finish({}, {}, {});
        killer.join();
        ASSERT_TRUE(childStarted) << "the tool never started its child";
        // SIGKILL cannot be caught, so hvtool ends by the signal, without an exit code of its own
        // and without any chance to clear up.
        EXPECT_EQ(exit.Signal, SIGKILL);
    }
    // Both numbers are read before the next run starts, so nothing that run writes can replace
    // them.
    const pid_t tool = std::stoi(ReadText(m_folder / "child.txt.tool"));
    const pid_t left = std::stoi(ReadText(m_folder / "child.txt"));
    EXPECT_TRUE(Eventually([&] { return !ProcessAlive(tool); })) << "the tool outlived the killed run";
    EXPECT_FALSE(fs::is_empty(m_temp)); // the killed run could not clear its folder

    // This ordinary run has two jobs: to finish its own work, and to find and remove what the
    // killed run left behind.
    const ProcessResult next = RunProcess(HVTOOL_PATH, {"sharpen", in, out, "--rc-astro", rcAstro.string()});
    ASSERT_EQ(next.ExitCode, 0) << next.Errors;
    EXPECT_TRUE(Eventually([&] { return !ProcessAlive(left); })) << "the next start left the killed run's child";
    EXPECT_TRUE(fs::is_empty(m_temp));
}

TEST_F(OutsideToolCommand, ToolsShowsTheStandInsAndEveryRoute) {
    // The list names bxt and nxt but not sxt, which is why star removal goes to StarNet2 below.
    // The entry for nxt has no displayName, so its name must come from hvtool.
    const fs::path rcAstro = Fake(
        "rc-astro", R"(echo '{"products":[{"key":"bxt","displayName":"BlurXTerminator"},{"key":"nxt"}]}')");
    const fs::path starNet = Fake("starnet2", FakeStarNet);
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"tools", "--rc-astro", rcAstro.string(), "--starnet",
                                                          starNet.string(), "--id", "xyz"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json json = Json::parse(result.Output);
    EXPECT_EQ(json["StarNet2"], Json({{"Path", starNet.string()}, {"Version", "2.1.0"}}));
    EXPECT_TRUE(json["DeepSNR"].is_null());
    // The three known tools come first, then the id asked for with --id. The unknown xyz keeps its
    // id as its name, cannot run and has no text for what is missing. The order of the list counts
    // in the comparison, that of the members does not.
    const Json expected = Json::parse(R"([
        {"Id":"bxt","Route":"RC-Astro","CanRun":true,"Name":"BlurXTerminator","Missing":"Sharpening needs RC-Astro's BlurXTerminator."},
        {"Id":"nxt","Route":"RC-Astro","CanRun":true,"Name":"NoiseXTerminator","Missing":"Noise reduction needs NoiseXTerminator (RC-Astro) or DeepSNR; choose it in Settings."},
        {"Id":"sxt","Route":"StarNet2","CanRun":true,"Name":"StarNet2","Missing":"Star removal needs StarXTerminator (RC-Astro) or StarNet2; choose it in Settings."},
        {"Id":"xyz","Route":"RC-Astro","CanRun":false,"Name":"xyz","Missing":""}])");
    EXPECT_EQ(json["Routes"], expected);

    // Entry 2 is sxt. With RC-Astro chosen for star removal and no sxt among its products, the
    // route cannot run.
    const ProcessResult chosen = RunProcess(HVTOOL_PATH, {"tools", "--rc-astro", rcAstro.string(), "--star-removal", "rcastro"});
    ASSERT_EQ(chosen.ExitCode, 0) << chosen.Errors;
    EXPECT_EQ(Json::parse(chosen.Output)["Routes"][2]["CanRun"], false);
}

// The joint dark-sky levels of three planes, written again in numpy from their definition: an 8 x 8 grid inside a
// margin, about 600 samples a cell, cells of more than 23 samples where all planes hold data, each plane's 25th
// percentile, the cells ranked by luminance, the darkest sixteenth skipped and the next tenth averaged.
constexpr const char* JointSkyScript = R"(
import sys, numpy as np
from astropy.io import fits
def levels(path):
    planes = [np.asarray(p, dtype=np.float32) for p in fits.getdata(path)]
    h, w = planes[0].shape
    mx, my = max(2, w // 20), max(2, h // 20)
    iw, ih = max(1, w - 2 * mx), max(1, h - 2 * my)
    cells = []
    for j in range(8):
        y0, y1 = my + j * ih // 8, my + (j + 1) * ih // 8
        for i in range(8):
            x0, x1 = mx + i * iw // 8, mx + (i + 1) * iw // 8
            s = max(1, int(np.sqrt((x1 - x0) * (y1 - y0) / 600)))
            sub = [p[y0:y1:s, x0:x1:s].ravel() for p in planes]
            ok = np.all([np.isfinite(a) & (a != 0) for a in sub], axis=0)
            n = int(ok.sum())
            if n <= 23:
                continue
            q = [float(np.sort(a[ok])[int(0.25 * n)]) for a in sub]
            cells.append((0.2126 * q[0] + 0.7152 * q[1] + 0.0722 * q[2], q))
    cells.sort(key=lambda c: c[0])
    skip, take = max(1, len(cells) // 16), max(2, len(cells) // 10)
    chosen = cells[skip:skip + take]
    return [sum(c[1][p] for c in chosen) / len(chosen) for p in range(3)]
print(*levels(sys.argv[1]), *levels(sys.argv[2]))
)";

TEST_F(OutsideToolCommand, PutsTheSkyBackAfterATopDownResultAsNumpyMeasuresIt) {
    // At this size the margin is 15 and the 8 x 8 cells are 33 or 34 pixels wide, so the sampling
    // step is 1. With all 64 cells usable, the 4 darkest are skipped and the next 6 averaged.
    constexpr int Colour = 300;
    std::mt19937 random(8);
    std::normal_distribution<float> noise(0, 0.002F);
    std::vector<std::vector<float>> planes(3, std::vector<float>(Colour * Colour));
    // Three different levels make a mix-up of planes, or one shared correction that does not fit
    // them, show in the result.
    const float levels[3] = {0.12F, 0.1F, 0.08F};
    for (std::size_t p = 0; p < 3; ++p) {
        for (float& value : planes[p]) {
            value = levels[p] + noise(random);
        }
        // One bright pixel in each plane sets the largest value, 0.6, and marks a place by which
        // the row order can be checked at the end.
        planes[p][Colour * 150 + 150] = 0.6F;
    }
    const std::string in = WritePicture(m_folder, "in.fits", planes, Colour, Colour);
    // The tool answers brighter by 0.04 of the range, its rows from the top.
    std::vector<std::vector<float>> answer(3, std::vector<float>(Colour * Colour));
    // Dividing by 0.6 brings the largest value to 1. A sky of 0.12 becomes 0.2 + 0.04 = 0.24;
    // times 0.6 that is 0.144, so 0.024 has to come off again to give back 0.12.
    for (std::size_t p = 0; p < 3; ++p) {
        for (int y = 0; y < Colour; ++y) {
            for (int x = 0; x < Colour; ++x) {
                // Row y goes to row 299 - y, so the bright pixel moves from row 150 to row 149. A
                // result left unturned would show plain sky at row 150 and fail the last check.
                answer[p][static_cast<std::size_t>(Colour - 1 - y) * Colour + x] =
                    planes[p][static_cast<std::size_t>(y) * Colour + x] / 0.6F + 0.04F;
            }
        }
    }
    const std::vector<std::span<const float>> answerSpans(answer.begin(), answer.end());
    // This card tells a reader that the first row stored is the top one; without it the file would
    // not say that it is turned.
    const FitsWriter::Cards topDown{{"ROWORDER", "TOP-DOWN"}};
    FitsWriter::WritePlanes(m_folder / "answer.fits", answerSpans, Colour, Colour, &topDown);
    // In this mode the fake hands back the file named by FAKE_RESULT instead of a copy of the
    // picture it was sent.
    const ScopedVariable mode("FAKE_MODE", "result");
    const ScopedVariable result("FAKE_RESULT", (m_folder / "answer.fits").string());
    const fs::path rcAstro = Fake("rc-astro", FakeRcAstro);
    const std::string out = (m_folder / "out.fits").string();
    const ProcessResult sharpened = RunProcess(HVTOOL_PATH, {"sharpen", in, out, "--rc-astro", rcAstro.string()});
    ASSERT_EQ(sharpened.ExitCode, 0) << sharpened.Errors;

    // The script prints six numbers: three levels of the input, then three of the output.
    const ProcessResult measured = RunPython(JointSkyScript, {in, out});
    ASSERT_EQ(measured.ExitCode, 0) << measured.Errors;
    std::istringstream words(measured.Output);
    // Starts at zero, so a number missing from the script's output stays 0 and fails the
    // comparisons below, where the levels lie near 0.1.
    std::array<double, 6> values{};
    for (double& value : values) {
        words >> value;
    }
    const std::vector<std::span<const float>> inSpans(planes.begin(), planes.end());
    // Measures the planes in memory, the same values that were written to the input file, so numpy
    // and the engine see the same data.
    const std::array<double, 3> ours = RcAstro::JointDarkSkyMedians(inSpans, Colour, Colour);
    const FitsImage back = FitsReader::Read(out);
    for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_NEAR(values[p], ours[p], 1e-7) << "numpy and the engine measure alike, plane " << p;
        EXPECT_NEAR(values[3 + p], values[p], 2e-6) << "the sky is back where it was, plane " << p;
    }
    // Turned bottom-up: the bright pixel is where it was.
    EXPECT_NEAR(back.Planes[0][Colour * 150 + 150], 0.6F, 0.03F);
}

} // namespace
} // namespace halvorn
