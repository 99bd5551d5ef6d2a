/*
 * Runs the hvtool program as a child process on pictures made in a temporary folder and judges it
 * by its exit code, the JSON on standard output, the text on standard error and the files it
 * leaves. In the usual course WriteSky puts a sloping sky on disk, a command works on it, and the
 * test parses the JSON and reads the written picture back. External programs are played by small
 * shell scripts, steered through environment variables that the child processes inherit. The last
 * test needs a shared stack of real frames and is skipped without it.
 */
#include "NightStacks.h"
#include "common/ChildProcess.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "process/tools/SkyLevels.h"
#include "support/Eventually.h"
#include "support/FakeProgram.h"
#include "support/FitsFixture.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <fstream>
#include <random>
#include <thread>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using namespace halvorn::testing;
using Json = nlohmann::json;
using ::testing::HasSubstr;

// WriteSky writes pictures of this size and ColumnSlope indexes by it, so a plane of another size
// must not be handed to ColumnSlope. The tile counts of 32 by 21 expected below also belong to it.
constexpr int Width = 600;
constexpr int Height = 400;

// A sky of `level` plus a tilted gradient and noise, one or three planes, with an OBJECT card.
std::string WriteSky(const TempDir& folder, const std::string& name, int planeCount, double strength = 0.02) {
    // The fixed seed gives the same noise on each run, so the tight limits below do not pass or
    // fail by chance.
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0, 0.001F);
    std::vector<std::vector<float>> planes(static_cast<std::size_t>(planeCount),
                                           std::vector<float>(static_cast<std::size_t>(Width) * Height));
    for (int p = 0; p < planeCount; ++p) {
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                // Planes start 0.01 apart, and the rise down the picture is half the rise across
                // it. With the default strength, plane 2 goes from about 0.12 in its first pixel
                // to about 0.15 in its last, before noise of 0.001.
                planes[p][static_cast<std::size_t>(y) * Width + x] =
                    static_cast<float>(0.1 + 0.01 * p + strength * x / Width + 0.5 * strength * y / Height) +
                    noise(random);
            }
        }
    }
    // The spans only point into the planes, which must stay alive and unchanged until WritePlanes
    // returns.
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    const FitsWriter::Cards cards{{"OBJECT", "M 94"}};
    const std::string path = (folder / name).string();
    FitsWriter::WritePlanes(path, spans, Width, Height, &cards);
    return path;
}

// The spread of a plane's row averages from its first to its last column band: what is left of a gradient.
double ColumnSlope(const std::vector<float>& plane) {
    // The sums run over 20,000 pixels a side, so they are kept in double to lose nothing of a
    // small difference.
    double left = 0;
    double right = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < 50; ++x) {
            left += plane[static_cast<std::size_t>(y) * Width + x];
            // Counts inwards from the right edge: x = 0 reads column 599 and x = 49 reads column
            // 550.
            right += plane[static_cast<std::size_t>(y) * Width + Width - 1 - x];
        }
    }
    // The centres of the two bands lie 550 columns apart, so the untouched default sky gives about
    // 0.02 * 550 / 600 = 0.018. A flat plane gives nearly 0, as the noise averages out over the
    // bands.
    return (right - left) / (50.0 * Height);
}

TEST(GradientCommand, FlattensAMonoPictureAndKeepsItsCards) {
    const TempDir folder;
    const std::string in = WriteSky(folder, "sky.fits", 1);
    const std::string out = (folder / "flat.fits").string();
    const std::string model = (folder / "model.fits").string();
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"gradient", in, out, "--model", model});
    // An assertion rather than an expectation: after a failure there may be no JSON to parse, and
    // the parser's exception would hide the tool's own message.
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    // Progress goes to standard error even when all is well, which leaves standard output a single
    // JSON document.
    EXPECT_THAT(result.Errors, HasSubstr("Fitting the sky\u2026"));
    const Json json = Json::parse(result.Output);
    // No --options were passed, so this text pins the default of each option it lists.
    EXPECT_EQ(json["Options"], "GradientOptions { Method = BuiltIn, Divide = False, Smoothing = 0.3, Degree = 2, "
                               "Smoothness = 1, Local = True, AutoSkipNebula = True, UsesGraXpert = False }");
    EXPECT_EQ(json["Description"], "Veldrin fit, degree 2, RBF spline, subtracted");
    EXPECT_EQ(json["UsesGraXpert"], false);
    EXPECT_EQ(json["TilesX"], 32);
    EXPECT_EQ(json["TilesY"], 21);
    EXPECT_EQ(json["PlaneCount"], 1);
    EXPECT_EQ(json["Advice"]["ShouldSkip"], false);
    // The key has to be there with a null value, because operator[] on a const JSON object must
    // not be given an absent key.
    EXPECT_TRUE(json["CommonLevel"].is_null());
    ASSERT_EQ(json["Planes"].size(), 1u);
    EXPECT_EQ(json["Planes"][0]["Degree"], 2);
    EXPECT_GT(json["Seconds"].get<double>(), 0);
    const FitsImage flat = FitsReader::Read(out);
    EXPECT_EQ(flat.Get({"OBJECT"}), "M 94");
    const std::vector<float> flatPlane(flat.Data.begin(), flat.Data.end());
    // The input measures about 0.018 here, so less than a thirtieth of the gradient may remain.
    EXPECT_LT(std::abs(ColumnSlope(flatPlane)), 0.0005);
    EXPECT_TRUE(fs::exists(model));
}

TEST(GradientCommand, AssessesOnlyWithoutWritingAndInTheUsersNumbers) {
    const TempDir folder;
    const std::string in = WriteSky(folder, "sky.fits", 3);
    // The input is the one path given: there is no output to write to, and no --graxpert although
    // the method is GraXpert's.
    const ProcessResult result = RunProcess(
        HVTOOL_PATH, {"gradient", in, "--assess-only", "--options",
                      R"({"Method":"Ai","Smoothing":0.35,"Divide":true})", "--decimal-comma"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json json = Json::parse(result.Output);
    // The decimal comma belongs to the texts meant for people. The arguments checked below are for
    // a program and keep the point, 0.35.
    EXPECT_THAT(json["Options"].get<std::string>(), HasSubstr("Smoothing = 0,35"));
    EXPECT_EQ(json["Description"], "GraXpert AI, smoothing 0,35, divided");
    EXPECT_EQ(json["Arguments"],
              Json::parse(R"(["-interpolation","AI","-correction","Division","-smoothing","0.35"])"));
    EXPECT_EQ(json["PlaneCount"], 3);
    // An assessment fits nothing, so the key is missing altogether rather than empty; contains is
    // the way to ask for an absent key.
    EXPECT_FALSE(json.contains("Planes"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1) << "only the input";
}

TEST(GradientCommand, BringsTheColourSkiesToOneLevel) {
    const TempDir folder;
    // The three planes start at 0.10, 0.11 and 0.12, so they can only share a level if the command
    // moves them.
    const std::string in = WriteSky(folder, "sky.fits", 3);
    const std::string out = (folder / "flat.fits").string();
    const ProcessResult result =
        RunProcess(HVTOOL_PATH, {"gradient", in, out, "--options", R"({"Degree":1,"Local":false})"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json json = Json::parse(result.Output);
    ASSERT_TRUE(json["CommonLevel"].is_number());
    for (const Json& plane : json["Planes"]) {
        EXPECT_EQ(plane["Degree"], 1);
        // Both numbers come from the same JSON and are compared exactly, without a tolerance.
        EXPECT_EQ(plane["Level"], json["CommonLevel"]);
    }
    EXPECT_EQ(FitsReader::Read(out).Planes.size(), 3u);
}

// One input the command must refuse, with a part of the message it must give. Name becomes part of
// the test's name, so it may hold only letters, digits and underscores and must be unique in the
// suite.
struct RefusalCase {
    const char* Name;
    std::vector<std::string> Extra; // options after IN OUT
    int Planes;                     // of the input; 0 for a file that is no FITS
    const char* Message;
};

class GradientCommandRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(GradientCommandRefusals, SayWhyOnStandardErrorAndWriteNothing) {
    const RefusalCase& c = GetParam();
    const TempDir folder;
    std::string in = (folder / "in.fits").string();
    // Chooses the input by plane count: 0 writes plain text, 1 and 3 write a sky the command would
    // accept, so that the refusal comes from the options, and other counts write small constant
    // planes.
    if (c.Planes == 0) {
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the tool starts.
        std::ofstream(in) << "not a picture at all, and long enough to be read as one.";
    } else if (c.Planes == 1 || c.Planes == 3) {
        in = WriteSky(folder, "in.fits", c.Planes);
    } else {
        std::vector<FloatBuffer> planes(static_cast<std::size_t>(c.Planes), FloatBuffer(100 * 80, 0.5F));
        FitsWriter::WritePlanes(in, planes, 100, 80);
    }
    const std::string out = (folder / "out.fits").string();
    std::vector<std::string> arguments{"gradient", in, out};
    arguments.insert(arguments.end(), c.Extra.begin(), c.Extra.end());
    const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_THAT(result.Errors, HasSubstr(c.Message));
    EXPECT_FALSE(fs::exists(out));
    // Looks for the .part name as well, so that an unfinished file left beside the output also
    // fails the test.
    EXPECT_FALSE(fs::exists(out + ".part"));
}

// The two plane-count cases fail on the picture, NoPicture on the file itself, and the other three
// have a good mono sky and fail on their options. NoGraXpert names a path that does not exist, to
// get the message whether or not the machine has the program.
INSTANTIATE_TEST_SUITE_P(
    Inputs, GradientCommandRefusals,
    ::testing::Values(
        RefusalCase{"TwoPlanes", {}, 2, "The picture has 2 planes: it must have one (mono) or three (colour)."},
        RefusalCase{"FourPlanes", {}, 4, "The picture has 4 planes"},
        RefusalCase{"NoPicture", {}, 0, "FITS"},
        RefusalCase{"NoGraXpert", {"--options", R"({"Method":"SampleFree"})", "--graxpert", "/nonexistent"}, 1,
                    "GraXpert was not found. Choose it in Settings."},
        RefusalCase{"UnknownOption", {"--options", R"({"Order":2})"}, 1, "unknown option Order"},
        RefusalCase{"WrongMethod", {"--options", R"({"Method":"Magic"})"}, 1, "option Method must be"}),
    [](const auto& info) { return info.param.Name; });

TEST(GradientCommand, NeverWritesOverItsInputOrOneOutputOverTheOther) {
    const TempDir folder;
    const std::string in = WriteSky(folder, "in.fits", 1);
    // Taken before the first run, so the comparison at the end covers all the refused runs
    // together.
    const std::string before = ReadBytes(in);
    const std::string out = (folder / "out.fits").string();
    // The same input named another way is still the input.
    const std::string inAgain = (folder / "." / "in.fits").string();
    // Message is the whole of standard error, newline included, so these refusals have to come
    // before any progress line. The paths are quoted as they were typed: the first case expects
    // the spelling with the extra dot, not the tidied one.
    const struct {
        std::vector<std::string> Arguments;
        std::string Message;
    } cases[] = {
        {{"gradient", in, inAgain}, "The flattened picture " + inAgain + " would replace the picture of that name.\n"},
        {{"gradient", in, out, "--model", in}, "The model " + in + " would replace the picture of that name.\n"},
        {{"gradient", in, out, "--model", out}, "The flattened picture and its model cannot both be " + out + ".\n"},
    };
    for (const auto& c : cases) {
        const ProcessResult result = RunProcess(HVTOOL_PATH, c.Arguments);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Errors, c.Message);
        // The third case is the one that names this path twice; it must be refused before either
        // picture is begun.
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_EQ(ReadBytes(in), before);
}

TEST(GradientCommand, RefusesToDivideASkyBelowZero) {
    const TempDir folder;
    std::vector<FloatBuffer> planes(1, FloatBuffer(600 * 400));
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0, 0.001F);
    for (float& v : planes[0]) {
        // With noise of 0.001 around -0.05 the pixels lie some 50 deviations below zero, so no
        // chance value makes the sky positive.
        v = -0.05F + noise(random);
    }
    const std::string in = (folder / "in.fits").string();
    FitsWriter::WritePlanes(in, planes, 600, 400);
    const std::string out = (folder / "out.fits").string();
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"gradient", in, out, "--options", R"({"Divide":true})"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_THAT(result.Errors, HasSubstr("The sky is at or below zero, so the gradient cannot be divided out: "
                                         "subtract it instead."));
    EXPECT_FALSE(fs::exists(out));
}

// A GraXpert that answers with a flat background, or sleeps when asked to.
constexpr const char* FakeGraXpert = R"(
if [ "$1" = "-v" ]; then echo "GraXpert version: 3.1.0rc2"; exit 0; fi
out=""; prev=""
for a in "$@"; do if [ "$prev" = "-output" ]; then out="$a"; fi; prev="$a"; done
echo "$out" > "$FAKE_GX_MARK"
if [ -n "$FAKE_GX_SLEEP" ]; then sleep 100 & wait; fi
cp "$FAKE_GX_BACKGROUND" "${out}_background.fits"
)";

// Runs the command twice against the fake GraXpert: first to the end, then with the script asleep
// so that SIGINT arrives in the middle of its work. Both runs must leave the temporary folder
// empty.
TEST(GradientCommand, RunsGraXpertAndStopsItOnSigint) {
    const TempDir folder;
    const std::string in = WriteSky(folder, "sky.fits", 1);
    // The background has the size of the input and one constant value, and the script copies it to
    // the path given after -output with _background.fits added.
    std::vector<FloatBuffer> background(1, FloatBuffer(static_cast<std::size_t>(Width) * Height, 0.4F));
    FitsWriter::WritePlanes(folder / "bg.fits", background, Width, Height);
    const fs::path program = WriteFakeProgram(folder / "gx" / "GraXpert", FakeGraXpert);
    const fs::path temp = folder / "tmp";
    fs::create_directories(temp);
    // Pointing TMPDIR at a folder of the test's own lets it see leftovers. The variables must be
    // set before a run starts, since a process receives its environment at launch.
    const ScopedVariable tmpdir("TMPDIR", temp.string());
    const ScopedVariable mark("FAKE_GX_MARK", (folder / "mark.txt").string());
    const ScopedVariable bg("FAKE_GX_BACKGROUND", (folder / "bg.fits").string());
    const std::string out = (folder / "flat.fits").string();
    const std::vector<std::string> arguments{"gradient", in, out, "--options", R"({"Method":"SampleFree"})",
                                             "--graxpert", program.string()};

    const ProcessResult done = RunProcess(HVTOOL_PATH, arguments);
    ASSERT_EQ(done.ExitCode, 0) << done.Errors;
    const Json json = Json::parse(done.Output);
    EXPECT_EQ(json["UsesGraXpert"], true);
    // The list is there but empty: the background came from GraXpert, so there is no fit to report
    // for a plane.
    EXPECT_TRUE(json["Planes"].empty());
    EXPECT_THAT(done.Errors, HasSubstr("Finding the gradient (GraXpert)\u2026"));
    EXPECT_TRUE(fs::exists(out));
    EXPECT_TRUE(fs::is_empty(temp));

    // The mark of the first run would satisfy the wait below at once, and the signal could then
    // arrive before GraXpert runs. The old output goes too, so that its absence at the end says
    // something about the second run.
    fs::remove(folder / "mark.txt");
    fs::remove(out);
    // The script tests for a non-empty value. It writes the mark before it sleeps, so the mark
    // proves that it is running.
    const ScopedVariable sleeping("FAKE_GX_SLEEP", "1");
    // Started as a ChildProcess because the test needs the process id while the tool is still at
    // work.
    ChildProcess hvtool(HVTOOL_PATH, arguments);
    bool started = false;
    // Finish blocks this thread until the tool ends, so the signal has to come from another. It is
    // sent even if the mark never appears, so that a run that went wrong is interrupted too.
    std::thread interrupter([&] {
        // An event: GraXpert runs (and waits for ever).
        started = Eventually([&] { return fs::exists(folder / "mark.txt"); });
        ::kill(hvtool.Id(), SIGINT);
    });
    const ChildExit exit = hvtool.Finish({}, {}, {});
    // Joined before the assertion for two reasons: started is a plain bool that may be read only
    // once its writer has ended, and leaving the test with a joinable thread would terminate the
    // whole program.
    interrupter.join();
    ASSERT_TRUE(started) << "GraXpert never ran: " << exit.Errors;
    // 130 is the usual shell code for a process ended by SIGINT: 128 plus signal number 2.
    EXPECT_EQ(exit.ExitCode, 130) << exit.Errors;
    EXPECT_THAT(exit.Errors, HasSubstr("Cancelled."));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(fs::is_empty(temp));
}

TEST(ToolsCommand, ListsTheProgramsFoundWithTheirVersionAndTools) {
    const TempDir folder;
    const fs::path graXpert = WriteFakeProgram(folder / "gx" / "GraXpert", FakeGraXpert);
    // Prints the same product list whatever it is asked. Its second product has no displayName, to
    // test the fallback to the key.
    const fs::path rcAstro = WriteFakeProgram(
        folder / "rc" / "rc-astro",
        R"(echo '{"products":[{"key":"bxt","displayName":"BlurXTerminator"},{"key":"nxt"}]}')");
    // Neither folder exists, which keeps programs installed on the machine out of the second run.
    // The fake scripts still work here, as their answers need nothing but the shell's built-in
    // commands.
    const ScopedVariable home("HOME", (folder / "home").string());
    const ScopedVariable path("PATH", (folder / "empty").string());
    // GraXpert is given as the folder that holds it and rc-astro as the program file; both must
    // come back as the path of the program.
    const ProcessResult found =
        RunProcess(HVTOOL_PATH, {"tools", "--graxpert", (folder / "gx").string(), "--rc-astro", rcAstro.string()});
    ASSERT_EQ(found.ExitCode, 0) << found.Errors;
    const Json json = Json::parse(found.Output);
    EXPECT_EQ(json["GraXpert"]["Path"], graXpert.string());
    // The script answers with a full line, "GraXpert version: 3.1.0rc2", and the command has to
    // cut out the last word.
    EXPECT_EQ(json["GraXpert"]["Version"], "3.1.0rc2");
    EXPECT_EQ(json["RcAstro"]["Path"], rcAstro.string());
    EXPECT_EQ(json["RcAstro"]["Tools"],
              Json::parse(R"([{"Key":"bxt","Name":"BlurXTerminator"},{"Key":"nxt","Name":"nxt"}])"));

    // The same command without the two paths: finding nothing is a success with null entries, not
    // an error.
    const ProcessResult none = RunProcess(HVTOOL_PATH, {"tools"});
    ASSERT_EQ(none.ExitCode, 0) << none.Errors;
    const Json empty = Json::parse(none.Output);
    EXPECT_TRUE(empty["GraXpert"].is_null());
    EXPECT_TRUE(empty["RcAstro"].is_null());
}

TEST(SkyLevelsCommand, GivesEachPlanesLevelsAndTheJointOnes) {
    const TempDir folder;
    const std::string in = WriteSky(folder, "sky.fits", 3);
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"sky-levels", in});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json json = Json::parse(result.Output);
    // Read back from the file rather than taken from WriteSky's arrays, so the test and the tool
    // start from the same stored values.
    const FitsImage picture = FitsReader::Read(in);
    ASSERT_EQ(json["Planes"].size(), 3u);
    for (std::size_t p = 0; p < 3; ++p) {
        // The expected values come from the library functions themselves, so this checks that the
        // command takes the right plane and prints its numbers without rounding them.
        const auto [level, noise] = RcAstro::DarkSkyMedianAndSigma(picture.Planes[p], Width, Height);
        EXPECT_DOUBLE_EQ(json["Planes"][p]["DarkSkyLevel"].get<double>(), level);
        EXPECT_DOUBLE_EQ(json["Planes"][p]["DarkSkyNoise"].get<double>(), noise);
        EXPECT_DOUBLE_EQ(json["Planes"][p]["DataMedian"].get<double>(), RcAstro::DataMedian(picture.Planes[p]));
    }
    ASSERT_EQ(json["JointDarkSkyMedians"].size(), 3u);
    const std::string mono = WriteSky(folder, "mono.fits", 1);
    const Json monoJson = Json::parse(RunProcess(HVTOOL_PATH, {"sky-levels", mono}).Output);
    // Joint levels need several planes to join, so a mono picture has no such key.
    EXPECT_FALSE(monoJson.contains("JointDarkSkyMedians"));
}

// The real M 94 night, the suite's stack of it: a sparse field of plain sky. A gradient of some 60 times the sky's noise added to
// the stack is taken out again to within a quarter of that noise; what changes is only the common sky level, which
// follows the darkest sky.
TEST(GradientCommandRealFrames, AnAddedGradientChangesNothingButTheSkyLevelOnTheM94Night) {
    const std::string stack = M94NightStack(HVTOOL_PATH).string();
    if (stack.empty()) {
        GTEST_SKIP() << "the shared M 94 frames are absent";
    }
    const TempDir folder;

    const FitsImage picture = FitsReader::Read(stack);
    ASSERT_EQ(picture.Planes.size(), 3u);
    const int width = picture.Width;
    const int height = picture.Height;
    // The median of the middle plane sets the scale of the added gradient for all three planes.
    const double sky = RcAstro::DataMedian(picture.Planes[1]);
    std::vector<std::vector<float>> tilted;
    for (std::size_t p = 0; p < 3; ++p) {
        std::vector<float> plane(picture.Planes[p].begin(), picture.Planes[p].end());
        for (int y = 0; y < height; ++y) {
            // Maps the rows to -1 at the first and 1 at the last, as nx does for the columns, so
            // the gradient has the same shape at any picture size.
            const double ny = 2.0 * y / (height - 1) - 1;
            for (int x = 0; x < width; ++x) {
                const double nx = 2.0 * x / (width - 1) - 1;
                float& value = plane[static_cast<std::size_t>(y) * width + x];
                // Zero marks a pixel without data. Adding to it would turn it into apparent sky
                // and change what the fit sees, so zeros and non-finite values stay as they are.
                if (value != 0 && std::isfinite(value)) {
                    // In plane 0 the corners run from -0.3 - 0.2 + 0.1 = -0.4 times the sky to 0.6
                    // times the sky. The factor makes it 10% stronger in plane 1 and 20% in plane
                    // 2, so one shared surface would not fit all three.
                    value += static_cast<float>((0.3 * nx + 0.2 * ny + 0.1 * nx * ny) * (1 + 0.1 * p) * sky);
                }
            }
        }
        tilted.push_back(std::move(plane));
    }
    const std::string tiltedPath = (folder / "tilted.fits").string();
    const std::vector<std::span<const float>> spans(tilted.begin(), tilted.end());
    FitsWriter::WritePlanes(tiltedPath, spans, width, height);

    const std::string plainOut = (folder / "plain-flat.fits").string();
    const std::string tiltedOut = (folder / "tilted-flat.fits").string();
    // The untouched stack is flattened too and serves as the reference, because flattening also
    // removes whatever gradient the real night had.
    const ProcessResult plain = RunProcess(HVTOOL_PATH, {"gradient", stack, plainOut});
    const ProcessResult flattened = RunProcess(HVTOOL_PATH, {"gradient", tiltedPath, tiltedOut});
    ASSERT_EQ(plain.ExitCode, 0) << plain.Errors;
    ASSERT_EQ(flattened.ExitCode, 0) << flattened.Errors;
    EXPECT_EQ(Json::parse(plain.Output)["Advice"]["ShouldSkip"], false);
    EXPECT_EQ(Json::parse(flattened.Output)["Advice"]["ShouldSkip"], false);

    const FitsImage a = FitsReader::Read(plainOut);
    const FitsImage b = FitsReader::Read(tiltedOut);
    for (std::size_t p = 0; p < 3; ++p) {
        // The noise that sets the limit is measured on the original stack, before either run has
        // changed it.
        const auto [level, noise] = RcAstro::DarkSkyMedianAndSigma(picture.Planes[p], width, height);
        std::vector<double> differences;
        for (std::size_t i = 0; i < a.Planes[p].size(); ++i) {
            const float original = picture.Planes[p][i];
            // Uses the original's pixels as the mask, so the same places are compared that
            // received the gradient.
            if (original != 0 && std::isfinite(original)) {
                differences.push_back(static_cast<double>(b.Planes[p][i]) - a.Planes[p][i]);
            }
        }
        std::sort(differences.begin(), differences.end());
        // The median difference is the allowed change of the common level; subtracting it leaves
        // the spread, which is what the limits apply to. Of 1,000,000 differences, the two checks
        // look at indexes 990,000 and 10,000.
        const double offset = differences[differences.size() / 2];
        // What is left of the added gradient, from the 1st to the 99th percentile of the differences.
        EXPECT_LT(differences[differences.size() * 99 / 100] - offset, 0.25 * noise) << p;
        EXPECT_LT(offset - differences[differences.size() / 100], 0.25 * noise) << p;
    }
}

} // namespace
} // namespace halvorn
