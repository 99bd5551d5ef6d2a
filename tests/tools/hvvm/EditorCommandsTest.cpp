/*
 * Runs the hvvm program as a child process with chains of "editor" commands joined by ";" and
 * checks the JSON line each finished command prints, the error text and the files left on disk.
 * One chain is one process, so the open picture, its history and its counters last from command to
 * command, while only settings and saved files reach the next run. Expected pixels mostly come
 * from running hvtool on the same input, or on the layer the editor held, and the plane helpers
 * compare the two. Inserting a command into a chain shifts every later index into its results.
 */
#include "../BackgroundProcess.h"
#include "../NightStacks.h"
#include "GeneratedPicture.h"
#include "HvvmOutput.h"
#include "edit/ToneCurve.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "pictures/TiffReader.h"
#include "support/Eventually.h"
#include "support/FileOpenWatch.h"
#include "support/FitsFixture.h"
#include "support/PnmFile.h"
#include "support/FakeProgram.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/ToolFakes.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <set>
#include <fstream>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Each test gets a fresh fixture object from GoogleTest, so pictures and settings written by one
// test do not come from another. Several runs inside one test share the same folders, which is how
// the tests about remembered settings work.
class EditorCommands : public ::testing::Test {
protected:
    // The members are built before this body runs, so the root folder can be used here.
    // stack.fits, stars.fits and mono.fits are all 80 by 60, so a stars layer fits its picture.
    // small.fits is 40 by 30, for the tests that need a size that does not fit.
    EditorCommands() {
        WritePicture(m_folders.Root() / "stack.fits", 3, 80, 60, 0.1);
        WritePicture(m_folders.Root() / "stars.fits", 3, 80, 60, 0.01);
        WritePicture(m_folders.Root() / "small.fits", 3, 40, 30, 0.01);
        WritePicture(m_folders.Root() / "mono.fits", 1, 80, 60, 0.1);
    }

    // Only joins the name to the root, so it serves for outputs that do not exist yet as well as
    // for inputs.
    std::string File(const char* name) const { return (m_folders.Root() / name).string(); }

    // Runs hvvm with commands separated by ";"; each command's result.
    std::vector<Json> Run(const std::vector<std::string>& arguments, int exitCode = 0) {
        const ProcessResult result = RunProcess(HVVM_PATH, arguments);
        // ASSERT macros return without a value and cannot be used in a function that returns one,
        // so a wrong exit code is recorded and the test goes on. Callers therefore assert the
        // number of lines before they index into them.
        EXPECT_EQ(result.ExitCode, exitCode) << result.Errors;
        // Replaced by each run, so a test must look at the errors before it runs hvvm again.
        m_errors = result.Errors;
        return JsonLines(result.Output);
    }

    // hvvm is never told a settings path, yet it reads and writes this object's settings file, so
    // the object has to live as long as the runs of a test.
    UserFolders m_folders;
    // The error output of the latest run, kept here because Run hands back only the parsed
    // standard output.
    std::string m_errors;
};

TEST_F(EditorCommands, OpensAPictureWithItsLayersAndOneStep) {
    const auto lines = Run({"editor", "open", File("stack.fits"), "--stars", File("stars.fits")});
    ASSERT_EQ(lines.size(), 1u);
    const Json& state = lines[0];
    EXPECT_EQ(state["Title"], "stack");
    EXPECT_EQ(state["FileStem"], "stack");
    // The detail is the folder the picture lies in, without the file name.
    EXPECT_EQ(state["Detail"], m_folders.Root().string());
    EXPECT_EQ(state["Kind"], "picture");
    EXPECT_EQ(state["ImageWidth"], 80);
    EXPECT_EQ(state["ImageHeight"], 60);
    EXPECT_EQ(state["IsColour"], true);
    EXPECT_EQ(state["HasStars"], true);
    EXPECT_EQ(state["StarsFrom"], "stars.fits");
    EXPECT_EQ(state["ActiveLayerSectionLabel"], "PICTURE (STARLESS)");
    EXPECT_EQ(state["Busy"], false);
    EXPECT_EQ(state["Idle"], true);
    ASSERT_EQ(state["History"].size(), 1u);
    // The history lists the newest step first, so index 0 is the step made last. Here the opening
    // itself is the only step.
    EXPECT_EQ(state["History"][0]["Text"], "Opened \u00b7 stack");
    EXPECT_EQ(state["History"][0]["Tip"], "The step on screen");
    EXPECT_EQ(state["KeptPixelPairs"], 1);
    EXPECT_EQ(state["Looks"].size(), 2u);
    // Looks holds one entry for each layer and index 1 is the stars layer. It opens at 0.15, while
    // a picture layer opens at 0.11, as the test of look steps shows.
    EXPECT_EQ(state["Looks"][1]["Brightness"], 0.15);
    EXPECT_EQ(state["CurveColor"], "#E6EDF3");
    // Two end points on the diagonal make a curve that leaves each value as it is, which is the
    // state before any edit.
    EXPECT_EQ(state["CurrentCurve"], Json::parse("[[0.0, 0.0], [1.0, 1.0]]"));
    EXPECT_EQ(state["StretchOpen"], true);
    EXPECT_EQ(state["IsLookTab"], true);
}

TEST_F(EditorCommands, TheNoiseReductionsSettingsAreReachedAndRecordNoStep) {
    // Results by index: 0 the opening, 1 colour separation off, 2 frequency separation off, 3
    // strength 0.6, 4 frequency separation on again, 5 and 6 the two defaults.
    const auto lines = Run({"editor", "open", File("mono.fits"), ";", "editor", "set", "Denoise.SeparateColor",
                            "false", ";", "editor", "set", "Denoise.SeparateFrequency", "false", ";", "editor", "set",
                            "Denoise.Strength", "0.6", ";", "editor", "set", "Denoise.SeparateFrequency", "true", ";",
                            "editor", "default", "Denoise.Scale", ";", "editor", "default", "Denoise.Full"});
    ASSERT_EQ(lines.size(), 7u);
    // A grey picture: no colour rows, whatever the colour separation says.
    EXPECT_EQ(lines[0]["Denoise"]["IsColour"], false);
    EXPECT_EQ(lines[0]["Denoise"]["ShowColorSeparation"], false);
    EXPECT_EQ(lines[0]["Denoise"]["HfIntensityLabel"], "HF");
    // The strength was set to 0.6 while the frequencies were not separated. Turning the separation
    // on then starts the separate high and low frequency values from that strength, so they read
    // 0.6 without having been set.
    const Json& seeded = lines[4]["Denoise"];
    EXPECT_EQ(seeded["Strength"], 0.6);
    EXPECT_EQ(seeded["HfIntensity"], 0.6);
    EXPECT_EQ(seeded["LfColor"], 0.6);
    EXPECT_EQ(seeded["ShowScale"], true);
    // Five commands have run by now and the history still holds only the opening, so these
    // settings cannot be undone as steps.
    EXPECT_EQ(lines[4]["History"].size(), 1u);
    EXPECT_EQ(lines[5], Json::parse(R"({"Name":"Denoise.Scale","Default":30.0})"));
    // Asking for the default of a name without one answers null and the run still succeeds.
    // Setting an unknown name, as below, ends the run with exit code 1.
    EXPECT_EQ(lines[6]["Default"], nullptr);
    Run({"editor", "open", File("mono.fits"), ";", "editor", "set", "Denoise.Loudness", "1"}, 1);
    EXPECT_NE(m_errors.find("Unknown editor property 'Denoise.Loudness'."), std::string::npos) << m_errors;
}

TEST_F(EditorCommands, TheNoiseReductionsSettingsAreKeptForTheNextEditor) {
    Run({"editor", "open", File("stack.fits"), ";", "editor", "set", "Denoise.Strength", "0.3", ";", "editor", "set",
         "Denoise.Iterations", "3.5"});
    // The command printed once the delayed save was done.
    std::ifstream file(m_folders.SettingsFile());
    // The file is read only after hvvm has ended, so what is parsed here is what the process left
    // behind.
    const Json settings = Json::parse(file);
    EXPECT_EQ(settings["Tools"]["DenoiseStrength"], 0.3);
    // The pass count is kept as a whole number: the 3.5 given on the command line is stored as 4.
    EXPECT_EQ(settings["Tools"]["DenoiseIterations"], 4);
    const auto next = Run({"editor", "open", File("stack.fits")});
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0]["Denoise"]["Strength"], 0.3);
    // The new process reads the stored 4, not the 3.5 that was typed. The JSON library compares
    // numbers by value, so 4 and 4.0 are equal here.
    EXPECT_EQ(next[0]["Denoise"]["Iterations"], 4.0);
}

TEST_F(EditorCommands, WithNothingOutsideTheBuiltInMethodsAreOfferedAndTheStarsCannotBeTakenOut) {
    const auto lines = Run({"editor", "open", File("stack.fits"), ";", "editor", "set", "BlurStars", "0.3", ";",
                            "editor", "remove-stars", ";", "editor", "default", "BlurPsf"});
    ASSERT_EQ(lines.size(), 4u);
    // Index 3 is the last command, the default of BlurPsf. It is the built-in default and does not
    // depend on the stars value set earlier.
    EXPECT_EQ(lines[3]["Default"], 3.0);
    const Json& opened = lines[0];
    EXPECT_EQ(opened["BlurAvailable"], true);
    EXPECT_EQ(opened["BlurIsBuiltIn"], true);
    EXPECT_EQ(opened["BlurToolBadge"], "Built-in");
    EXPECT_EQ(opened["DenoiseToolName"], "Veldrin wavelet (built-in)");
    EXPECT_EQ(opened["StarToolBadge"], "Unavailable");
    EXPECT_EQ(opened["ShowStarButtons"], false);
    // This is true although no star tool is available, and it turns false once a stars layer
    // exists. It tells whether the picture still has stars to take out, not whether a program is
    // there to do it.
    EXPECT_EQ(opened["CanRemoveStars"], true);
    EXPECT_EQ(opened["GradientDegree"], 1.0);
    EXPECT_EQ(opened["ToolArguments"]["StarRemoval"], Json::array());
    EXPECT_EQ(lines[1]["BlurStars"], 0.3);
    // Changing a tool's setting is not a look step, so the history still has the opening alone.
    EXPECT_EQ(lines[1]["History"].size(), 1u);
    EXPECT_EQ(lines[2]["HasStars"], false);
    // A tool that cannot run is reported in the editor's status, while the process goes on and
    // exits with 0. That is why tests of tools look at StatusIsError and do not rely on the exit
    // code.
    EXPECT_EQ(lines[2]["StatusIsError"], true);
    std::ifstream file(m_folders.SettingsFile());
    // The setting outlives the process even though the command after it ended in an error.
    EXPECT_EQ(Json::parse(file)["Tools"]["BlurStars"], 0.3);
}

TEST_F(EditorCommands, TheStarsAreTakenOutMergedAndDroppedByTheProgramNamedInTheSettings) {
    const fs::path fake = WriteFakeProgram(m_folders.Root() / "rc" / "rc-astro", FakeRcAstro);
    // Both variables are held in named objects so that they are still set while hvvm starts the
    // fake program. An unnamed temporary would be gone at the end of its own statement.
    const ScopedVariable log("FAKE_LOG", File("log.txt"));
    const ScopedVariable seen("FAKE_SEEN", File("seen.fits"));
    {
        fs::create_directories(m_folders.SettingsFile().parent_path());
        // The enclosing block closes the stream, and so flushes it, before hvvm starts. Without
        // that the child could read an empty settings file.
        std::ofstream settings(m_folders.SettingsFile());
        // The path makes the fake program the star tool, and the StarUnscreen setting is what puts
        // "--unscreen" into its arguments below.
        settings << Json{{"RcAstroPath", fake.string()}, {"Tools", {{"StarUnscreen", true}}}}.dump();
    }
    // Results by index: 0 the opening, 1 the stars taken out, 2 the layers merged, 3 that merge
    // undone, 4 the stars layer dropped.
    const auto lines = Run({"editor", "open", File("stack.fits"), ";", "editor", "remove-stars", ";", "editor",
                            "merge-stars", ";", "editor", "undo", ";", "editor", "drop-stars"});
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0]["StarToolBadge"], "StarXTerminator");
    EXPECT_EQ(lines[0]["CanUnscreen"], true);
    EXPECT_EQ(lines[0]["ToolArguments"]["StarRemoval"], Json::array({"--unscreen"}));
    const Json& removed = lines[1];
    EXPECT_EQ(removed["HasStars"], true);
    // A layer opened from a file names that file here, as "stars.fits" in the first test. A layer
    // taken out of the picture itself is called "this picture".
    EXPECT_EQ(removed["StarsFrom"], "this picture");
    EXPECT_EQ(removed["CanRemoveStars"], false);
    EXPECT_EQ(removed["History"][0]["Text"], "Took the stars out (StarXTerminator): the stars are a layer of their own");
    EXPECT_FALSE(removed["Run"]["ProgressValues"].empty());
    const Json& merged = lines[2];
    EXPECT_EQ(merged["HasStars"], false);
    EXPECT_EQ(merged["IsMergedLayer"], true);
    EXPECT_EQ(merged["History"][0]["Text"], "Merged Picture and Stars layers for final touches");
    // Undoing the merge brings the stars layer back, and the next command needs it, because after
    // the merge there was no layer left to drop.
    EXPECT_EQ(lines[3]["HasStars"], true);
    const Json& dropped = lines[4];
    EXPECT_EQ(dropped["HasStars"], false);
    EXPECT_EQ(dropped["Status"], "The stars layer is gone.");
    EXPECT_EQ(dropped["History"][0]["Text"], "Dropped the stars layer");
}

// An RC-Astro that offers only BlurXTerminator, whose sharpening multiplies every sample by 1.2: a float FITS file
// in, the same header and the samples times 1.2 out.
std::string TimesOnePointTwoRcAstro() {
    // The shell part answers the "--json" query and otherwise hands arguments 2 and 4 to Python as
    // input and output. FITS headers are 80-byte cards padded to 2880-byte blocks: ten cards end
    // at 800, and (800 + 2879) // 2880 * 2880 puts the data at 2880. Samples are big-endian, so a
    // little-endian machine swaps them before and after multiplying. A mono 80 by 60 picture has
    // 19200 bytes and gets 960 zero bytes of padding. The first literal is wrapped in a
    // std::string because two plain literals cannot be joined with +.
    return std::string(R"(if [ "$1" = "--json" ]; then
  echo '{"products":[{"key":"bxt","displayName":"BlurXTerminator"}]}'; exit 0
fi
exec )") + HALVORN_PYTHON + R"( - "$2" "$4" <<'PY'
import array, sys
data = open(sys.argv[1], "rb").read()
cards, end = {}, 0
while True:
    card = data[end:end + 80].decode("ascii")
    end += 80
    if card[:8] == "END     ":
        break
    if card[8:10] == "= ":
        cards[card[:8].strip()] = card[10:].split("/")[0].strip()
start = (end + 2879) // 2880 * 2880
count = 1
for axis in range(1, int(cards["NAXIS"]) + 1):
    count *= int(cards["NAXIS%d" % axis])
values = array.array("f")
values.frombytes(data[start:start + 4 * count])
values.byteswap()
values = array.array("f", (v * 1.2 for v in values))
values.byteswap()
body = values.tobytes()
open(sys.argv[2], "wb").write(data[:start] + body + b"\0" * (-len(body) % 2880))
PY
)";
}

// A saved layer file's samples times its XKSCALE: the linear values the editor held.
std::vector<FloatBuffer> LinearLayer(const fs::path& path) {
    const FitsImage image = FitsReader::Read(path);
    // Reading with at() makes a layer file without this card throw, which fails the test instead
    // of comparing unscaled samples.
    const double scale = std::stod(image.Header.at("XKSCALE"));
    // The reader can give a picture with the samples in Data and Planes empty. Wrapping Data in a
    // list lets callers treat one plane and three planes alike.
    std::vector<FloatBuffer> planes = image.Planes.empty() ? std::vector<FloatBuffer>{image.Data} : image.Planes;
    for (FloatBuffer& plane : planes) {
        for (float& sample : plane) {
            // Each file has its own scale, so stored samples of two files cannot be compared
            // directly. A stored 0.5 with a scale of 0.2 stands for 0.1. The product is formed in
            // double and narrowed once.
            sample = static_cast<float>(sample * scale);
        }
    }
    return planes;
}

// The largest difference between two pictures' samples, and their largest sample.
std::pair<double, double> LargestDifference(const std::vector<FloatBuffer>& a, const std::vector<FloatBuffer>& b,
                                            double factor = 1) {
    // Different sizes are recorded as a failure, and the smaller size then bounds the loops so the
    // comparison stays inside both buffers.
    EXPECT_EQ(a.size(), b.size());
    double largest = 0;
    double peak = 0;
    for (std::size_t p = 0; p < std::min(a.size(), b.size()); ++p) {
        EXPECT_EQ(a[p].size(), b[p].size());
        for (std::size_t i = 0; i < std::min(a[p].size(), b[p].size()); ++i) {
            // The factor is applied to the second picture only. With a factor of 1.2, a sample of
            // 0.6 against 0.5 gives a difference of about 0.
            largest = std::max(largest, std::abs(static_cast<double>(a[p][i]) - factor * b[p][i]));
            // The peak is taken from the first picture. Callers use it to scale their tolerance
            // and to make sure the picture is not all zero.
            peak = std::max(peak, std::abs(static_cast<double>(a[p][i])));
        }
    }
    return {largest, peak};
}

TEST_F(EditorCommands, TwoMonoLayersSharpenedByATimesOnePointTwoProgramBothComeBackTimesOnePointTwo) {
    // The stars picture has one plane and the size of mono.fits, which it must match to be opened
    // as its layer.
    WritePicture(m_folders.Root() / "monostars.fits", 1, 80, 60, 0.02);
    const fs::path fake = WriteFakeProgram(m_folders.Root() / "rc" / "rc-astro", TimesOnePointTwoRcAstro());
    {
        fs::create_directories(m_folders.SettingsFile().parent_path());
        std::ofstream settings(m_folders.SettingsFile());
        settings << Json{{"RcAstroPath", fake.string()}}.dump();
    }
    const auto lines =
        Run({"editor", "open", File("mono.fits"), "--stars", File("monostars.fits"), ";", "editor", "save-layers",
             File("before_starless.fits"), ";", "editor", "sharpen", ";", "editor", "save-layers",
             File("after_starless.fits")});
    // Results by index: 0 the opening, 1 the layers saved before, 2 the sharpening, 3 the layers
    // saved after.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["BlurIsExternal"], true);
    // The fake program lists only a sharpening product. A program that is present therefore does
    // not make the star tool available, since each tool depends on the product list.
    EXPECT_EQ(lines[0]["StarToolAvailable"], false);
    EXPECT_EQ(lines[2]["StatusIsError"], false) << lines[2]["Status"];
    EXPECT_EQ(lines[2]["HasStars"], true);
    // One save-layers command writes both layers. Given a name ending in _starless.fits, it puts
    // the second layer beside it with the ending _stars.fits.
    for (const char* layer : {"_starless.fits", "_stars.fits"}) {
        const auto before = LinearLayer(m_folders.Root() / ("before" + std::string(layer)));
        const auto after = LinearLayer(m_folders.Root() / ("after" + std::string(layer)));
        ASSERT_EQ(before.size(), 1u) << layer;
        // The picture after sharpening is compared with 1.2 times the one before, and both layers
        // have to pass. A layer that was skipped or sharpened twice would be off by a good part of
        // its peak.
        const auto [largest, peak] = LargestDifference(after, before, 1.2);
        // Without this check a layer of zeros would pass, because 1.2 times zero is still zero.
        EXPECT_GT(peak, 0) << layer;
        // The tolerance follows the brightness: for a peak of 0.1 it is 0.000001. That leaves room
        // for float rounding and for the scaling in the two files, but not for a wrong factor.
        EXPECT_LE(largest, 1e-5 * peak) << layer;
    }
}

// The built-in methods on the layer the editor held, against hvtool's commands on that layer written to a file.
TEST_F(EditorCommands, TheBuiltInSharpeningAndNoiseReductionEqualHvtoolsDeconvolveAndDenoise) {
    struct Case {
        // Also the name of hvtool's command, and the value that decides below how the options are
        // passed.
        const char* Name;
        std::vector<std::string> Settings; // editor set NAME VALUE, in pairs
        // The editor's own command for the same method, which differs from hvtool's name in the
        // case of sharpening.
        const char* Command;
    };
    // The sharpening turns the automatic PSF off so that the 2.5 set here is used, and hvtool is
    // given the same 2.5.
    const std::vector<Case> cases{
        {"deconvolve", {"BlurAutoPsf", "false", "BlurPsf", "2.5", "BlurNonstellar", "0.8"}, "sharpen"},
        {"denoise", {"Denoise.Strength", "0.7", "Denoise.Iterations", "2"}, "denoise"}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.Name);
        std::vector<std::string> commands{"editor", "open", File("stack.fits"), ";", "editor", "save-layers",
                                          File("held.fits")};
        // The list is read in pairs. The four strings of the noise reduction become two set
        // commands, and a lone last name would be left out.
        for (std::size_t i = 0; i + 1 < row.Settings.size(); i += 2) {
            commands.insert(commands.end(), {";", "editor", "set", row.Settings[i], row.Settings[i + 1]});
        }
        commands.insert(commands.end(), {";", "editor", row.Command, ";", "editor", "save-layers", File("done.fits")});
        const auto lines = Run(commands);
        // The four fixed commands are the opening, the save before, the method and the save after.
        // Sharpening has six strings and so three set commands, which makes seven lines, and the
        // noise reduction has six lines.
        ASSERT_EQ(lines.size(), 4 + row.Settings.size() / 2);
        // The last command saves the layers, so the method's own result is the line before it.
        const Json& ran = lines[lines.size() - 2];
        ASSERT_EQ(ran["StatusIsError"], false) << ran["Status"];

        // Each round of the loop writes this file and the other outputs again under the same
        // names, so the two cases must run one after the other.
        const fs::path input = m_folders.Root() / "input.fits";
        {
            const std::vector<FloatBuffer> held = LinearLayer(File("held.fits"));
            // The spans only point into the held planes, so those must stay alive until the file
            // is written. The block ends after that.
            const std::vector<std::span<const float>> spans(held.begin(), held.end());
            FitsWriter::WritePlanes(input, spans, 80, 60);
        }
        const fs::path output = m_folders.Root() / "hvtool.fits";
        std::vector<std::string> arguments{row.Name, input.string(), output.string()};
        if (std::string(row.Name) == "deconvolve") {
            // These repeat the editor's BlurPsf and BlurNonstellar values from the table. Changing
            // one side alone makes the comparison fail.
            arguments.insert(arguments.end(), {"--fwhm", "2.5", "--strength", "0.8"});
        } else {
            // The options come from the state the editor reported after its run, not from the
            // table. Settings the case did not touch therefore reach hvtool with the value the
            // editor used.
            const Json& denoise = ran["Denoise"];
            Json options;
            for (const char* name : {"Strength", "Iterations", "SeparateColor", "SeparateFrequency", "HfIntensity",
                                     "HfColor", "LfIntensity", "LfColor", "Scale"}) {
                // A name the editor's state does not list is left out, so hvtool falls back on its
                // own default for it.
                if (denoise.contains(name)) {
                    // The settings hold every number as a slider value; the pass count is a whole number.
                    options[name] = std::string(name) == "Iterations" ? Json(denoise[name].get<int>()) : denoise[name];
                }
            }
            arguments.insert(arguments.end(), {"--options", options.dump()});
        }
        const ProcessResult tool = RunProcess(HVTOOL_PATH, arguments);
        ASSERT_EQ(tool.ExitCode, 0) << tool.Errors;
        if (std::string(row.Name) == "denoise") {
            // The pixels could agree by chance when an option has little effect, so the arguments
            // both programs report are compared too.
            EXPECT_EQ(Json::parse(tool.Output)["Arguments"], ran["ToolArguments"]["Denoise"]);
        }
        const FitsImage expected = FitsReader::Read(output);
        // The editor's file is multiplied by its scale while hvtool's is used as written, because
        // hvtool was handed values that were already linear.
        const auto [largest, peak] = LargestDifference(LinearLayer(File("done.fits")), expected.Planes);
        EXPECT_GT(peak, 0);
        EXPECT_LE(largest, 1e-5 * peak);
        // Equality with hvtool would also hold if both had returned their input, so the result
        // must differ from the held layer as well.
        const auto [changed, ignored] = LargestDifference(LinearLayer(File("done.fits")), LinearLayer(File("held.fits")));
        EXPECT_GT(changed, 0) << "the method changed nothing";
    }
}

TEST_F(EditorCommands, LookStepsUndoRedoAndGoTo) {
    const auto lines =
        Run({"editor", "open",   File("mono.fits"), ";",      "editor", "set",    "Brightness", "0.2",    ";",
             "editor", "set",    "ScnrAmount",      "0.5",    ";",      "editor", "undo",       ";",      "editor",
             "redo",   ";",      "editor",          "goto",   "0",      ";",      "editor",     "goto",   "9",
             ";",      "editor", "default",         "HueRed", ";",      "editor", "default",    "Nothing"});
    // Results by index: 0 the opening, 1 the brightness, 2 the green reduction, 3 undo, 4 redo, 5
    // goto 0, 6 goto 9, 7 and 8 the two defaults.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0]["IsColour"], false);
    EXPECT_EQ(lines[1]["History"][0]["Text"], "Picture: Background 0.20");
    EXPECT_EQ(lines[1]["Brightness"], 0.2);
    EXPECT_EQ(lines[2]["History"][0]["Text"], "Picture: SCNR green 0.50 (average neutral)");
    EXPECT_EQ(lines[2]["UndoTip"], "Undo: Picture: SCNR green 0.50 (average neutral)");
    EXPECT_EQ(lines[3]["Moved"], true);
    // Undo takes back the newest step alone: the green reduction returns to 0, and the redo tip
    // names the step that can be brought back.
    EXPECT_EQ(lines[3]["ScnrAmount"], 0.0);
    EXPECT_EQ(lines[3]["RedoTip"], "Redo: Picture: SCNR green 0.50 (average neutral)");
    EXPECT_EQ(lines[4]["ScnrAmount"], 0.5);
    // Going to step 0 drops the 0.2 set first as well and gives back the brightness the picture
    // opened with.
    EXPECT_EQ(lines[5]["Brightness"], 0.11);
    EXPECT_EQ(lines[5]["StepIndex"], 0);
    // The index counts from 0 and the text from 1, so StepIndex 0 is shown as step 1.
    EXPECT_EQ(lines[5]["Status"], "At step 1: Opened \u00b7 mono");
    // The history has steps 0 to 2, so step 9 does not exist. The command answers that nothing
    // moved and the run still ends with 0.
    EXPECT_EQ(lines[6]["Moved"], false);
    EXPECT_EQ(lines[7], Json::parse(R"({"Name": "HueRed", "Default": 0.0})"));
    EXPECT_EQ(lines[8]["Default"], nullptr);
}

TEST_F(EditorCommands, CurvesLayersResetsLooksAndCards) {
    const fs::path look = m_folders.Root() / "look.json";
    const auto lines = Run({"editor",
                            "open",
                            File("stack.fits"),
                            "--stars",
                            File("stars.fits"),
                            ";",
                            "editor",
                            "layer",
                            "1",
                            ";",
                            "editor",
                            "curve",
                            "0,0;0.3,0.4;0.6,0.7;1,1",
                            ";",
                            "editor",
                            "look",
                            "--out",
                            look.string(),
                            "--layer",
                            "1",
                            ";",
                            "editor",
                            "reset",
                            "look",
                            ";",
                            "editor",
                            "fold",
                            "curves",
                            ";",
                            "editor",
                            "set",
                            "InspectorTab",
                            "2",
                            ";",
                            "editor",
                            "close"});
    // Results by index: 0 the opening, 1 the switch to the stars layer, 2 the curve, 3 the look
    // written out, 4 the reset, 5 the card folded open, 6 the other tab, 7 the close.
    ASSERT_EQ(lines.size(), 8u);
    // Layer 1 is the stars layer. From here on the curve, the look and the reset act on it, which
    // is why their history texts begin with "Stars:".
    EXPECT_EQ(lines[1]["StarsActive"], true);
    EXPECT_EQ(lines[1]["BrightnessLabel"], "Star brightness");
    EXPECT_EQ(lines[2]["History"][0]["Text"], "Stars: RGB curve (4 points)");
    EXPECT_EQ(lines[2]["CurrentCurve"].size(), 4u);
    // The look was written before the reset, so it still has the four points. Moving the reset
    // ahead of it would save a curve of two points.
    EXPECT_EQ(lines[3]["Look"]["Master"].size(), 4u);
    EXPECT_TRUE(fs::exists(look));
    EXPECT_EQ(lines[4]["History"][0]["Text"], "Stars: reset stretch, curves and color");
    // The stretch card is the one open at the start, and folding "curves" opens that card in its
    // place.
    EXPECT_EQ(lines[5]["CurvesOpen"], true);
    // One open card is remembered for each group, so "look=curves" changes while the tools and
    // frame groups keep theirs.
    EXPECT_EQ(lines[5]["EditorFolded"], "look=curves,tools=gradient,frame=title");
    EXPECT_EQ(lines[6]["ShowLayerBar"], false);
    EXPECT_EQ(lines[7]["Closed"], true);

    // The saved look opens again; the remembered card too.
    const auto again = Run({"editor", "open", File("stack.fits"), "--look", look.string()});
    ASSERT_EQ(again.size(), 1u);
    // The look was taken from the stars layer but is applied here to the picture layer of a run
    // without stars, so a look file is not tied to the layer it came from.
    EXPECT_EQ(again[0]["CurrentCurve"].size(), 4u);
    EXPECT_EQ(again[0]["CurvesOpen"], true);
}

TEST_F(EditorCommands, PreviewDetailReadoutAndComparison) {
    const fs::path preview = m_folders.Root() / "preview.png";
    const fs::path crop = m_folders.Root() / "crop.png";
    const fs::path before = m_folders.Root() / "before.png";
    const auto lines = Run({"editor", "open", File("stack.fits"), "--stars", File("stars.fits"), ";", "editor",
                            "preview", "--png", preview.string(), ";", "editor", "view", "10", "10", "20", "20",
                            "--zoom", "4", "--burst", "5", ";", "editor", "preview", "--crop-png", crop.string(), ";",
                            "editor", "pointer", "12.5", "20", ";", "editor", "set", "Brightness", "0.4", ";",
                            "editor", "compare", "on", "--png", before.string(), ";", "editor", "pointer", "none"});
    // Results by index: 0 the opening, 1 the preview, 2 the burst of view reports, 3 the crop
    // image, 4 the pointer, 5 the brightness, 6 the comparison, 7 the pointer taken away.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0]["PreviewWidth"], 80);
    EXPECT_EQ(lines[0]["PreviewHeight"], 60);
    EXPECT_EQ(lines[0]["Histogram"].size(), 256u);
    EXPECT_EQ(lines[0]["CanCompare"], true);
    // The rectangle stays all zero until a view has been reported, since there is no detail to
    // render before that.
    EXPECT_EQ(lines[0]["CropRect"], Json::parse("[0.0, 0.0, 0.0, 0.0]"));
    EXPECT_TRUE(fs::exists(preview));
    // Five reports of one burst ask for one render, which renders the detail and the preview.
    const Json& before5 = lines[1]["Counters"];
    const Json& after5 = lines[2]["Counters"];
    // The counters run for the life of the process, so the effect of the burst is the difference
    // to the line just before it and not the value itself.
    EXPECT_EQ(after5["RenderRequests"].get<int>() - before5["RenderRequests"].get<int>(), 1);
    EXPECT_EQ(after5["CropRenders"].get<int>() - before5["CropRenders"].get<int>(), 1);
    // The rendered detail reaches three pixels past the view on each side: a view at 10, 10 of 20
    // by 20 starts at 10 - 3 = 7 and is 20 + 2 * 3 = 26 wide.
    EXPECT_EQ(lines[2]["CropRect"], Json::parse("[7.0, 7.0, 26.0, 26.0]"));
    EXPECT_EQ(lines[2]["CropImageWidth"], 26);
    EXPECT_TRUE(fs::exists(crop));
    const std::string readout = lines[4]["PixelInfo"];
    // Searching backwards from position 0 finds the text only at the very start, so a result of 0
    // means the readout begins with it. The pointer at 12.5 is shown as pixel 12.
    EXPECT_EQ(readout.rfind("X 12  Y 20   ·   shown  R ", 0), 0u) << readout;
    EXPECT_NE(readout.find("linear picture  R "), std::string::npos) << readout;
    // With a stars layer open the linear values are listed for each layer, so the picture's and
    // the stars' values both have to appear.
    EXPECT_NE(readout.find("linear stars  R "), std::string::npos) << readout;
    EXPECT_EQ(lines[4]["ShowPixelInfo"], true);
    EXPECT_EQ(lines[6]["ComparingOriginal"], true);
    EXPECT_EQ(lines[6]["Counters"]["BeforeRenders"], 1);
    EXPECT_TRUE(fs::exists(before));
    // A pointer that has left the picture clears the text and hides the readout, so no old values
    // stay on screen.
    EXPECT_EQ(lines[7]["PixelInfo"], "");
    EXPECT_EQ(lines[7]["ShowPixelInfo"], false);
}

// Reads a whole file's bytes.
std::string Bytes(const fs::path& path) {
    // Opened in binary so that no byte is translated on the way. A file that cannot be opened
    // gives an empty string.
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST_F(EditorCommands, SavesWhatTheEngineRendersAndCancelsCleanly) {
    const fs::path look = m_folders.Root() / "look.json";
    const fs::path saved = m_folders.Root() / "A.tif";
    const fs::path stacks = m_folders.Root() / "stacks";
    const fs::path copied = m_folders.Root() / "copied.png";
    const auto lines = Run({"editor", "open", File("stack.fits"), "--input", File("stack.fits"), "--input",
                            File("mono.fits"), ";", "editor", "set", "Brightness", "0.3", ";", "editor", "look",
                            "--out", look.string(), ";", "editor", "save", saved.string(), ";", "editor", "save",
                            File("A.jpg"), ";", "editor", "save-layers", File("layers.fits"), ";", "editor",
                            "save-stacks", stacks.string(), ";", "editor", "copy", "--png", copied.string()});
    // Results by index: 0 the opening, 1 the brightness, 2 the look written out, 3 the TIFF, 4 the
    // JPEG, 5 the layers, 6 the stacks, 7 the copy.
    ASSERT_EQ(lines.size(), 8u);
    // The list holds the statuses in the order they were shown during the command, so the text
    // while saving must come before the final one.
    EXPECT_EQ(lines[3]["Run"]["Statuses"], Json::parse(R"(["Saving\u2026", "Saved A.tif."])"));
    EXPECT_GE(lines[3]["Run"]["ProgressReports"].get<int>(), 1);
    // The time from a cancel to rest is null when nothing was cancelled. The test of cancelled
    // saves relies on it being a number there.
    EXPECT_EQ(lines[3]["Run"]["CancelToIdleMs"], nullptr);
    EXPECT_EQ(lines[3]["History"].size(), 2u); // saving records no step
    EXPECT_EQ(lines[4]["Status"], "Saved A.jpg.");
    EXPECT_TRUE(fs::exists(File("A.jpg")));
    EXPECT_EQ(lines[5]["Status"], "Saved the linear picture as " + File("layers.fits") + ".");
    EXPECT_EQ(lines[5]["LayersFileName"], "stack_linear.fits");
    // The stacks are the files given with --input, copied under their own names and in the order
    // they were given.
    EXPECT_EQ(lines[6]["Status"], "Saved 2 stacks in " + stacks.string() + ": stack.fits, mono.fits.");
    EXPECT_EQ(lines[6]["SaveStacksText"], "Save the 2 stacks it is made from\u2026");
    EXPECT_EQ(lines[7]["Status"], "Picture copied (80 \u00d7 60) - paste it into a post or a message.");
    EXPECT_TRUE(fs::exists(copied));

    // The same pixels hvtool renders of the look the editor wrote.
    const fs::path rendered = m_folders.Root() / "R.tif";
    const ProcessResult render =
        RunProcess(HVTOOL_PATH, {"render", File("stack.fits"), rendered.string(), "--full", "--look", look.string()});
    ASSERT_EQ(render.ExitCode, 0) << render.Errors;
    // Whole files are compared, so the headers have to agree as well as the pixels. EXPECT_TRUE
    // keeps a mismatch from printing both files in full.
    EXPECT_TRUE(Bytes(saved) == Bytes(rendered));
}

TEST_F(EditorCommands, ACancelledSaveLeavesNoFileAndTheOlderOne) {
    // A picture of 24 million pixels gives the save enough to do that the cancel comes while it is
    // still running.
    WritePicture(m_folders.Root() / "large.fits", 3, 6000, 4000, 0.1);
    const fs::path older = m_folders.Root() / "older.tif";
    {
        // The unnamed stream is closed at the end of the statement, so the text is on disk before
        // hvvm starts.
        std::ofstream(older) << "older";
    }
    const auto lines = Run({"editor", "open", File("large.fits"), ";", "editor", "save", File("gone.tif"),
                            "--cancel-at", "0", ";", "editor", "save", older.string(), "--cancel-at", "0"});
    ASSERT_EQ(lines.size(), 3u);
    // The two cancelled saves are one to a new name and one onto an existing file. Both must
    // report the cancel as a normal end and not as an error.
    for (const Json& line : {lines[1], lines[2]}) {
        EXPECT_EQ(line["Status"], "Cancelled.");
        EXPECT_EQ(line["StatusIsError"], false);
        ASSERT_NE(line["Run"]["CancelToIdleMs"], nullptr);
        // GoogleTest keeps one value for a key, so the report shows the time of the second save.
        RecordProperty("CancelToIdleMs", static_cast<int>(line["Run"]["CancelToIdleMs"].get<double>()));
    }
    EXPECT_FALSE(fs::exists(File("gone.tif")));
    EXPECT_FALSE(fs::exists(File("gone.tif") + ".part"));
    // The old content has to survive byte for byte, so a save may not touch the target name before
    // the new picture is complete.
    EXPECT_TRUE(Bytes(older) == "older");
    EXPECT_FALSE(fs::exists(older.string() + ".part"));
}

// The editor's save killed while the picture's file is written: the file of that name is the one there before, or
// the new picture whole, never one cut short.
TEST_F(EditorCommands, ASaveKilledWhileItsFileIsWrittenLeavesTheOlderPictureOrTheNewOneWhole) {
    // Large enough that writing takes a while, which gives the kill below a chance to land in the
    // middle of it.
    WritePicture(m_folders.Root() / "large.fits", 3, 4000, 3000, 0.1);
    const fs::path out = m_folders.Root() / "out";
    fs::create_directories(out);
    const fs::path picture = out / "picture.tif";
    {
        std::ofstream(picture) << "older";
    }
    // The watch has to exist before hvvm starts, otherwise the opening of the part file could
    // happen unseen.
    FileOpenWatch opens(out);
    BackgroundProcess hvvm(HVVM_PATH, {"editor", "open", File("large.fits"), ";", "editor", "save", picture.string()});
    // An event: the picture's part file (or the writer's own part file beside it) is opened for writing.
    const bool writing = Eventually([&] {
        // Takes the names opened so far on each try. The check is for a prefix, so
        // "picture.tif.part" and a longer name built on it both count.
        const std::set<std::string> opened = opens.Opened();
        return std::any_of(opened.begin(), opened.end(),
                           [](const std::string& name) { return name.starts_with("picture.tif.part"); });
    });
    // SIGKILL cannot be caught, so hvvm gets no chance to tidy up. What is on disk depends only on
    // the order in which the save writes and renames.
    hvvm.Signal(SIGKILL);
    // The process is waited for before anything else is asserted, so the file can no longer change
    // while it is read. Whether the write was ever seen is checked afterwards.
    ASSERT_TRUE(hvvm.Wait(std::chrono::seconds(30)).has_value()) << "hvvm outlived its kill";
    ASSERT_TRUE(writing) << "the picture's file was never written: " << hvvm.Errors();
    // Whether the kill landed before the rename (the older file kept), for the record.
    RecordProperty("OlderKept", Bytes(picture) == "older" ? 1 : 0);
    // Both outcomes are allowed. If the content is no longer the old text, it must read as a whole
    // TIFF of the full size, which a file cut short would not do.
    if (Bytes(picture) != "older") {
        const FitsImage saved = TiffReader::Read(picture);
        EXPECT_EQ(saved.Width, 4000);
        EXPECT_EQ(saved.Height, 3000);
    }
}

TEST_F(EditorCommands, BadInputOpensNothing) {
    // Each row has the arguments and the text the error output must end with. "state" fails
    // because a new process has no editor open, and "Title" is refused although the state shows
    // it, because it can be read but not set.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"editor", "open", File("stack.fits"), "--stars", File("small.fits")},
         "The stars layer is not the picture's size.\n"},
        {{"editor", "state"}, "No editor is open.\n"},
        {{"editor", "open", File("mono.fits"), ";", "editor", "set", "Nope", "1"}, "Unknown editor property 'Nope'.\n"},
        {{"editor", "open", File("mono.fits"), ";", "editor", "set", "Title", "x"},
         "Unknown editor property 'Title'.\n"},
        {{"editor", "open", File("mono.fits"), ";", "editor", "set", "CropSelection", "1,2,3"},
         "CropSelection takes x,y,width,height, not '1,2,3'.\n"},
        {{"editor", "open", File("mono.fits"), ";", "editor", "crop-turn", "45"},
         "crop-turn takes -90 or 90, not '45'.\n"},
        {{"editor", "open", File("mono.fits"), ";", "editor", "orient", "5"}, "orient takes 0 to 4, not '5'.\n"},
    };
    for (const auto& [arguments, message] : cases) {
        Run(arguments, 1);
        // Only the end of the errors is compared, so other output may come before the message. The
        // smaller of the two lengths keeps the start position from wrapping below zero: with 5
        // characters of errors and a message of 20, it is 5 - 5 = 0.
        EXPECT_EQ(m_errors.substr(m_errors.size() - std::min(m_errors.size(), message.size())), message);
    }
    Run({"editor", "open", File("missing.fits")}, 1);
    // Only the file's name is looked for here, so the rest of the wording is left free.
    EXPECT_NE(m_errors.find("missing.fits"), std::string::npos);
}

// The three planes of a picture file as its reader gives them (16-bit samples as 0..65535).
std::vector<FloatBuffer> PlanesOf(const fs::path& path) {
    // The same reader is used for the TIFF files the tests save. No scale is applied, unlike in
    // LinearLayer, so this is for comparing samples exactly as they are stored.
    FitsImage image = FitsReader::Read(path);
    if (image.Planes.empty()) {
        return {image.Data};
    }
    return image.Planes;
}

// The planes of a picture a decoder wrote as PNM, held as the TIFF reader holds them: 0..65535, rows bottom-up.
std::vector<FloatBuffer> DecodedPlanes(const std::string& program, const std::vector<std::string>& arguments,
                                       const fs::path& output) {
    const PnmPicture picture = DecodeToPnm(program, arguments, output);
    std::vector<FloatBuffer> planes(static_cast<std::size_t>(picture.Channels),
                                    FloatBuffer(static_cast<std::size_t>(picture.Width) * picture.Height));
    // Brings the decoder's range to 16 bits. With a maximum of 255 the factor is 257, so 255
    // becomes 65535.
    const double toWords = 65535.0 / picture.MaxValue;
    for (int row = 0; row < picture.Height; ++row) {
        for (int x = 0; x < picture.Width; ++x) {
            for (int p = 0; p < picture.Channels; ++p) {
                // The decoded samples are interleaved by channel, from the top row down. In a
                // picture 4 wide with 3 channels, row 1, column 2, channel 1 is sample (1 * 4 + 2)
                // * 3 + 1 = 19.
                const std::size_t from = (static_cast<std::size_t>(row) * picture.Width + x) * picture.Channels + p;
                // Turns the rows over while sorting the samples into planes: with a height of 3,
                // the decoder's row 0 goes to row 2. Without this a correct picture would be
                // compared upside down.
                planes[p][static_cast<std::size_t>(picture.Height - 1 - row) * picture.Width + x] =
                    static_cast<float>(picture.Samples[from] * toWords);
            }
        }
    }
    return planes;
}

// The largest and the mean difference of two pictures' samples.
std::pair<double, double> Differences(const std::vector<FloatBuffer>& a, const std::vector<FloatBuffer>& b) {
    // Lossy files are judged by the mean, since single samples can be far off, while exact ones
    // are judged by the largest. Differences of 1, 0 and 2 give 2 and 1.0, and with nothing to
    // compare both results are 0.
    double largest = 0;
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t p = 0; p < std::min(a.size(), b.size()); ++p) {
        for (std::size_t i = 0; i < std::min(a[p].size(), b[p].size()); ++i) {
            const double difference = std::abs(static_cast<double>(a[p][i]) - b[p][i]);
            largest = std::max(largest, difference);
            sum += difference;
            ++count;
        }
    }
    return {largest, count == 0 ? 0.0 : sum / static_cast<double>(count)};
}

TEST_F(EditorCommands, TheSkyToolsStampAndStarsFromAreReachedFromOutside) {
    WritePicture(m_folders.Root() / "sky.fits", 3, 320, 240, 0.1);
    const auto lines =
        Run({"editor", "open", File("sky.fits"), ";", "editor", "set", "GradientMethodIndex", "1", ";", "editor",
             "set", "GradientMethodIndex", "0", ";", "editor", "remove-gradient", ";", "editor", "stamp", "40,30", ";",
             "editor", "stamp-source", "20", "20", ";", "editor", "stamp", "40,30;44,31;48,32", "--interval", "5", ";",
             "editor", "resize-stamp", "smaller", ";", "editor", "stamp-heal", "false", ";", "editor",
             "pick-background", "60", "10", ";", "editor", "calibrate-colours", ";", "editor", "stars-from", "--file",
             File("small.fits"), ";", "editor", "stars-from", "0"},
            1);
    // The chain has 13 commands but 12 lines. The last one, "stars-from 0", is refused, prints no
    // result and gives the exit code 1 that Run was told to expect.
    ASSERT_EQ(lines.size(), 12u) << m_errors;
    EXPECT_EQ(lines[0]["GradientBadge"], "Built-in");
    EXPECT_EQ(lines[0]["GradientMethods"], Json::array({"Veldrin: fit the sky", "GraXpert: AI model", "GraXpert: fit"}));
    EXPECT_EQ(lines[0]["ColorCalibrationModes"].size(), 3u);
    EXPECT_EQ(lines[0]["StampSource"], nullptr);
    EXPECT_EQ(lines[0]["StampOffset"], nullptr);
    EXPECT_EQ(lines[0]["StarsChoices"], Json::array());
    EXPECT_EQ(lines[0]["ReferenceStarCount"], nullptr);
    EXPECT_EQ(lines[0]["PickingBackground"], false);
    // Method 1 needs an external program that is not set up here. Choosing it is still accepted,
    // and the badge and the availability say that it cannot run.
    EXPECT_EQ(lines[1]["GradientBadge"], "GraXpert \u00b7 missing");
    EXPECT_EQ(lines[1]["GradientAvailable"], false);
    EXPECT_EQ(lines[2]["GradientNote"], "");
    EXPECT_EQ(lines[3]["History"][0]["Text"], "Picture: gradient removed \u00b7 Veldrin fit, degree 1, subtracted")
        << lines[3]["Status"];
    // A stroke without a source to copy from is answered with a hint in the status, and the chain
    // goes on to the next command.
    EXPECT_EQ(lines[4]["Status"], "Alt+click a clean spot first: that is what the stamp copies from.");
    EXPECT_EQ(lines[5]["StampSource"], Json::array({20.0, 20.0}));
    // The offset is the source minus the first point of the stroke: 20 - 40 = -20 and 20 - 30 =
    // -10. It holds for the whole stroke, so the later points do not change it.
    EXPECT_EQ(lines[6]["StampOffset"], Json::array({-20, -10}));
    EXPECT_EQ(lines[6]["History"][0]["Text"], "Picture: healed with the stamp (30 px, hardness 50 %, opacity 100 %)");
    EXPECT_TRUE(lines[6]["Stroke"]["LongestCallMs"].is_number());
    // One step smaller takes the radius from the 30 px named in the stroke's history text to 25.
    EXPECT_EQ(lines[7]["StampRadius"], 25);
    EXPECT_EQ(lines[7]["StampRadiusText"], "25 px");
    EXPECT_EQ(lines[8]["StampHeal"], false);
    // Picking is a mode that ends with the pick, so it is off again once the background has been
    // neutralised.
    EXPECT_EQ(lines[9]["PickingBackground"], false);
    EXPECT_EQ(lines[9]["History"][0]["Text"].get<std::string>().rfind("Picture: background neutralised from a 13 px "
                                                                       "patch at 60, 10", 0),
              0u)
        << lines[9]["Status"];
    EXPECT_EQ(lines[10]["StatusIsError"], true);
    // A calibration that fails leaves its reason beside the tool as well as in the status, and
    // both have to carry the same text.
    EXPECT_EQ(lines[10]["ColorCalibrationAdvisory"], lines[10]["Status"]);
    EXPECT_EQ(lines[11]["StatusIsError"], true);
    EXPECT_EQ(lines[11]["Status"].get<std::string>().rfind("Stars from small.fits failed: ", 0), 0u) << lines[11]["Status"];
    // No stars choices are listed in this run, so the last valid index is 0 - 1 = -1. That is why
    // the message speaks of 0 to -1.
    EXPECT_NE(m_errors.find("stars-from takes a choice of 0 to -1"), std::string::npos) << m_errors;
}

// A mono picture: no colour to neutralise when it is first shown, so the layer is the file's as hvtool reads it.
TEST_F(EditorCommands, AStrokeEqualsHvtoolsStampAndItsUndoIsExact) {
    // The stroke uses the editor's own stamp settings. hvtool below is given the same values by
    // hand: radius 30, hardness 0.5, full opacity, healing on, and the offset that follows from
    // the source at 20, 20 and the start at 40, 30.
    Run({"editor", "open", File("mono.fits"), ";", "editor", "stamp-source", "20", "20", ";", "editor", "stamp",
         "40,30;44,31;48,32", ";", "editor", "save-layers", File("stamped.fits"), ";", "editor", "undo", ";",
         "editor", "save-layers", File("undone.fits")});
    const ProcessResult stamp =
        RunProcess(HVTOOL_PATH, {"stamp", File("mono.fits"), File("expected.fits"), "--offset", "-20", "-10",
                                 "--radius", "30", "--hardness", "0.5", "--opacity", "1", "--heal", "--path",
                                 "40,30;44,31;48,32"});
    ASSERT_EQ(stamp.ExitCode, 0) << stamp.Errors;
    const std::vector<FloatBuffer> stamped = PlanesOf(File("stamped.fits"));
    const std::vector<FloatBuffer> expected = PlanesOf(File("expected.fits"));
    ASSERT_EQ(stamped.size(), 1u);
    ASSERT_EQ(expected.size(), 1u);
    // The form with four iterators also compares the lengths, so a shorter plane cannot pass. The
    // match is exact, without a tolerance.
    EXPECT_TRUE(std::equal(stamped[0].begin(), stamped[0].end(), expected[0].begin(), expected[0].end()));
    const std::vector<FloatBuffer> undone = PlanesOf(File("undone.fits"));
    const std::vector<FloatBuffer> original = PlanesOf(File("mono.fits"));
    // Undo must give back each stored sample as it was and not merely something close to it.
    EXPECT_TRUE(std::equal(undone[0].begin(), undone[0].end(), original[0].begin(), original[0].end()));
    // Shows that the stroke changed the picture. Otherwise the check of the undo would prove
    // nothing.
    EXPECT_FALSE(std::equal(stamped[0].begin(), stamped[0].end(), original[0].begin(), original[0].end()));
}

TEST_F(EditorCommands, APickShiftsTheLayerTheEditorHeldAsHvtoolsNeutralize) {
    WritePicture(m_folders.Root() / "sky.fits", 3, 320, 240, 0.1);
    // The held layer is saved before the pick, and hvtool starts from that file. Starting from
    // sky.fits would leave out what the editor does to a colour picture on opening.
    Run({"editor", "open", File("sky.fits"), ";", "editor", "save-layers", File("held.fits"), ";", "editor",
         "pick-background", "60", "10", ";", "editor", "save-layers", File("picked.fits")});
    const ProcessResult neutralize =
        RunProcess(HVTOOL_PATH, {"neutralize", File("held.fits"), File("expected.fits"), "--at", "60", "10"});
    ASSERT_EQ(neutralize.ExitCode, 0) << neutralize.Errors;
    const std::vector<FloatBuffer> picked = PlanesOf(File("picked.fits"));
    const std::vector<FloatBuffer> expected = PlanesOf(File("expected.fits"));
    ASSERT_EQ(picked.size(), 3u);
    ASSERT_EQ(expected.size(), 3u);
    // Each plane is checked by itself because the pick can shift the three colours by different
    // amounts. The plane's number is printed on a mismatch.
    for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_TRUE(std::equal(picked[p].begin(), picked[p].end(), expected[p].begin(), expected[p].end())) << p;
    }
}

// A colour field of 120 round stars of several colours on a noisy sky, 400 x 300, as 32-bit float FITS.
void WriteStarField(const fs::path& path) {
    constexpr int Width = 400;
    constexpr int Height = 300;
    // A fixed start value makes the field the same in every run, so a failure can be repeated.
    unsigned state = 3;
    const auto next = [&state] {
        // Unsigned arithmetic wraps around by definition, which this generator relies on. The
        // first state is 3 * 1664525 + 1013904223 = 1018897798.
        state = state * 1664525u + 1013904223u;
        // Keeps the upper 24 of 32 bits and divides by 2 to the power 24, which gives values from
        // 0 up to but not including 1. The first state gives 3980069 / 16777216, about 0.237.
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
    };
    std::vector<double> sky(static_cast<std::size_t>(Width) * Height);
    for (double& value : sky) {
        value = 0.05 + next() * 0.004;
    }
    // The three planes start from the same sky, noise included, so the sky is grey and the colour
    // comes from the stars alone.
    std::vector<std::vector<double>> planes(3, sky);
    for (int star = 0; star < 120; ++star) {
        // Centres stay at least 12 pixels from the edges, and the loops below reach 7 pixels
        // either way. The columns used run from 5 to 394 of 400, so no bounds check is needed.
        const double cx = 12 + next() * (Width - 24);
        const double cy = 12 + next() * (Height - 24);
        const double peak = 0.1 + next() * 0.5;
        // Runs from 0.7 to 1.3 and sets the star's colour. A warmth of 1.2 multiplies red by 1.2
        // and blue by 0.8, so red and blue always add up to twice the green.
        const double warmth = 0.7 + next() * 0.6;
        for (int y = static_cast<int>(cy) - 7; y <= static_cast<int>(cy) + 7; ++y) {
            for (int x = static_cast<int>(cx) - 7; x <= static_cast<int>(cx) + 7; ++x) {
                // A round Gaussian with a sigma of 1.6 pixels. Seven pixels out it has fallen to
                // about 0.00007 of the peak, so the edge of the patch leaves no visible step.
                const double light = peak * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * 1.6 * 1.6));
                const std::size_t at = static_cast<std::size_t>(y) * Width + x;
                // The light is added and not assigned, so stars that overlap sum up and the noise
                // of the sky stays under them.
                planes[0][at] += light * warmth;
                planes[1][at] += light;
                planes[2][at] += light * (2 - warmth);
            }
        }
    }
    std::vector<double> samples;
    for (const auto& plane : planes) {
        samples.insert(samples.end(), plane.begin(), plane.end());
    }
    // In FITS, -32 stands for 32-bit float samples. The planes follow one another whole, red,
    // green and blue, which is why the plane count is the last axis.
    WriteBytes(path, FitsFile(-32, {Width, Height, 3}, samples));
}

bool SamePlanes(const std::vector<FloatBuffer>& a, const std::vector<FloatBuffer>& b) {
    // The number of planes is compared first because the outer comparison gets no end for the
    // second list and would read past a shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return std::equal(x.begin(), x.end(), y.begin(), y.end());
           });
}

// The layer the editor held, saved before the run, is what hvtool is given: the colour picture's sky is
// neutralised when it is first shown, a mono picture's is not.
TEST_F(EditorCommands, TheRemovalAndTheLocusCalibrationEqualHvtools) {
    WritePicture(m_folders.Root() / "wide.fits", 1, 320, 240, 0.1);
    WriteStarField(m_folders.Root() / "field.fits");
    const auto lines = Run({"editor", "open", File("wide.fits"), ";", "editor", "set", "GradientDegree", "2.5", ";",
                            "editor", "remove-gradient", ";", "editor", "save-layers", File("flat.fits"), ";",
                            "editor", "close", ";", "editor", "open", File("field.fits"), ";", "editor",
                            "save-layers", File("held.fits"), ";", "editor", "set", "ColorCalibrationModeIndex", "2",
                            ";", "editor", "calibrate-colours", ";", "editor", "save-layers", File("calibrated.fits")});
    // Results by index: 0 to 4 belong to the gradient picture and end with its close, 5 opens the
    // star field, 6 saves the held layer, 7 sets the mode, 8 calibrates, 9 saves the result.
    ASSERT_EQ(lines.size(), 10u) << m_errors;
    // The degree is held as a slider value but applied as a whole number. The 2.5 set above runs
    // as degree 2, so hvtool is given 2 as well.
    EXPECT_EQ(lines[2]["History"][0]["Text"], "Picture: gradient removed \u00b7 Veldrin fit, degree 2, subtracted");
    const ProcessResult gradient = RunProcess(
        HVTOOL_PATH, {"gradient", File("wide.fits"), File("expected-flat.fits"), "--options", R"({"Degree":2,"Local":false})"});
    ASSERT_EQ(gradient.ExitCode, 0) << gradient.Errors;
    EXPECT_TRUE(SamePlanes(PlanesOf(File("flat.fits")), PlanesOf(File("expected-flat.fits"))));

    const std::string step = lines[8]["History"][0]["Text"];
    EXPECT_EQ(step.rfind("Picture: Stellar locus from ", 0), 0u) << step;
    const ProcessResult calibrate =
        RunProcess(HVTOOL_PATH, {"colour-calibrate", File("held.fits"), File("expected-calibrated.fits"), "--options",
                                 R"({"Mode":"StellarLocus"})", "--no-plate"});
    ASSERT_EQ(calibrate.ExitCode, 0) << calibrate.Errors;
    const Json report = Json::parse(calibrate.Output);
    // Both programs must have used the same number of stars. The count comes from hvtool's report
    // and is looked for in the editor's history text, so it is not fixed here.
    EXPECT_NE(step.find(" from " + std::to_string(report["StarCount"].get<int>()) + " stars "), std::string::npos)
        << step;
    EXPECT_TRUE(SamePlanes(PlanesOf(File("calibrated.fits")), PlanesOf(File("expected-calibrated.fits"))));
}

TEST(EditorCommandsRealFrames, OpensTheM94StackAndSavesWhatTheEngineRenders) {
    // Not mentioned again, but it has to live through the whole test, because it gives hvvm
    // folders of its own in place of the fixture's.
    const UserFolders folders;
    TempDir out;
    const fs::path stack = M94NightStack(HVTOOL_PATH);
    if (stack.empty()) {
        GTEST_SKIP() << "the shared M 94 frames are absent";
    }
    const fs::path look = out / "look.json";
    const std::string curve = "0,0;0.25,0.4;0.6,0.75;1,1";
    const ProcessResult run = RunProcess(
        HVVM_PATH, {"editor",      "open",  stack.string(), ";",          "editor", "set",   "Brightness",
                    "0.2",         ";",     "editor",       "set",        "HighlightCompress", "0",     ";",
                    "editor",      "set",   "Saturation",   "1",          ";",      "editor", "look", "--out",
                    look.string(), ";",     "editor",       "save",       (out / "A.tif").string(), ";",
                    "editor",      "curve", curve,          ";",          "editor", "save",  (out / "B.tif").string(),
                    ";",           "editor", "save",        (out / "B.jpg").string(), ";", "editor", "save",
                    (out / "B.jxl").string(), ";", "editor", "save-layers", (out / "layers.fits").string(), ";",
                    "editor", "pointer", "100.5", "200.5", ";", "editor", "pointer", "401", "302"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const auto lines = JsonLines(run.Output);
    // Results by index: 0 to 3 the opening and three settings, 4 the look, 5 the first TIFF, 6 the
    // curve, 7 to 9 the second TIFF, the JPEG and the JPEG XL, 10 the layers, 11 and 12 the two
    // pointer readouts.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0]["Title"], "m94");
    EXPECT_EQ(lines[0]["IsColour"], true);
    EXPECT_GT(lines[0]["ImageWidth"], 500);
    EXPECT_EQ(lines[1]["History"][0]["Text"], "Picture: Background 0.20");

    // The saved picture is the engine's full render of the look the editor wrote.
    const fs::path rendered = out / "R.tif";
    // The look was written before the curve was set, so it describes A.tif and not B.tif.
    const ProcessResult render =
        RunProcess(HVTOOL_PATH, {"render", stack.string(), rendered.string(), "--full", "--look", look.string()});
    ASSERT_EQ(render.ExitCode, 0) << render.Errors;
    const auto saved = PlanesOf(out / "A.tif");
    ASSERT_EQ(saved.size(), 3u);
    // One step of 65535 is allowed for rounding, so this asks a little less than the byte
    // comparison made with the small picture.
    EXPECT_LE(Differences(saved, PlanesOf(rendered)).first, 1.0);

    // A master curve on a point-wise look: each channel the curve of the picture before it.
    const std::vector<CurvePoint> points{{0, 0}, {0.25, 0.4}, {0.6, 0.75}, {1, 1}};
    const ToneCurve master(points);
    std::vector<FloatBuffer> expected = saved;
    for (FloatBuffer& plane : expected) {
        for (float& sample : plane) {
            // Takes the stored sample to 0..1, through the curve and back to whole steps. A sample
            // at a quarter of the range meets the point 0.25, 0.4 and comes out at 0.4 * 65535 =
            // 26214.
            sample = static_cast<float>(std::round(master.Evaluate(sample / 65535.0) * 65535.0));
        }
    }
    const auto curved = PlanesOf(out / "B.tif");
    // The expected values start from samples already rounded in A.tif and are rounded again, while
    // the editor goes from its own values straight to B.tif. The limit is therefore 2 here and not
    // 1.
    EXPECT_LE(Differences(curved, expected).first, 2.0);

    // The JPEG and the JPEG XL are the TIFF within their loss, which the stack's pixel noise makes a few 8-bit levels
    // on average (1.5 % and 1 % of the range allow for it; a picture turned over or shifted is far off).
    EXPECT_LT(Differences(DecodedPlanes("/usr/bin/djpeg", {"-pnm", "-outfile", (out / "jpg.ppm").string(),
                                                           (out / "B.jpg").string()},
                                        out / "jpg.ppm"),
                          curved)
                  .second,
              0.015 * 65535);
    EXPECT_LT(
        Differences(DecodedPlanes("/usr/bin/djxl", {(out / "B.jxl").string(), (out / "jxl.ppm").string()},
                                  out / "jxl.ppm"),
                    curved)
            .second,
        0.01 * 65535);

    // The layer file times its scale gives the linear values the readout shows.
    const FitsImage layer = FitsReader::Read(out / "layers.fits");
    const double scale = std::stod(layer.Header.at("XKSCALE"));
    ASSERT_EQ(layer.Planes.size(), 3u);
    const std::pair<int, int> readAt[] = {{100, 200}, {401, 302}};
    for (std::size_t k = 0; k < 2; ++k) {
        const std::string readout = lines[11 + k]["PixelInfo"];
        // The text looked for is ten characters long, counting its two spaces and the one after R,
        // so the red value starts ten characters on.
        const std::size_t at = readout.find("linear  R ");
        ASSERT_NE(at, std::string::npos) << readout;
        std::istringstream values(readout.substr(at + 10));
        double red = 0;
        double green = 0;
        double blue = 0;
        std::string g;
        std::string b;
        // The letters between the numbers are read into the two strings and dropped, which leaves
        // the three values in the order red, green, blue.
        values >> red >> g >> green >> b >> blue;
        const auto [x, y] = readAt[k];
        // The readout counts rows from the top and the layer from the bottom. With a height of
        // 1000, row 200 on screen is row 1000 - 1 - 200 = 799 in the file.
        const std::size_t i = static_cast<std::size_t>(layer.Height - 1 - y) * layer.Width + x; // rows bottom-up
        const double shown[] = {red, green, blue};
        for (std::size_t p = 0; p < 3; ++p) {
            // The readout has a limited number of digits. The first part of the tolerance covers
            // values near zero and the second grows with the value shown.
            EXPECT_NEAR(layer.Planes[p][i] * scale, shown[p], 1e-4 * scale + 1e-4 * std::abs(shown[p])) << readout;
        }
    }
}

// A sample of a saved picture whose planes hold their rows bottom up, by its place from the top left.
float At(const std::vector<FloatBuffer>& planes, int width, int height, std::size_t plane, int x, int y) {
    // There is no bounds check, so the width, the height and the place must fit the planes. In a
    // picture of 300 by 400 the place 2, 0 is sample 399 * 300 + 2 = 119702.
    return planes[plane][static_cast<std::size_t>(height - 1 - y) * width + x];
}

// The largest difference between a picture and what a place mapping says it should show of another.
double LargestOff(const std::vector<FloatBuffer>& picture, int width, int height, const std::vector<FloatBuffer>& from,
                  int fromWidth, int fromHeight, const std::function<std::pair<int, int>(int, int)>& source) {
    double largest = 0;
    for (std::size_t p = 0; p < picture.size(); ++p) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The mapping goes from a place in the result to the place it came from, so each
                // pixel of the result is checked once. It must always name a place inside the
                // other picture.
                const auto [sx, sy] = source(x, y);
                largest = std::max(largest, std::abs(static_cast<double>(At(picture, width, height, p, x, y)) -
                                                     At(from, fromWidth, fromHeight, p, sx, sy)));
            }
        }
    }
    return largest;
}

TEST(EditorCommandsRealFrames, ACropTurnAndMirrorOfTheM94StackShowTheSamePixelsMoved) {
    const UserFolders folders;
    TempDir out;
    const fs::path stack = M94NightStack(HVTOOL_PATH);
    if (stack.empty()) {
        GTEST_SKIP() << "the shared M 94 frames are absent";
    }
    const auto path = [&](const char* name) { return (out / name).string(); };
    // A point-wise look: each shown pixel depends on that pixel alone, so a moved pixel shows the same.
    std::vector<std::string> commands{"editor", "open", stack.string(), ";", "editor", "set", "Brightness", "0.2", ";",
                                      "editor", "set", "HighlightCompress", "0", ";", "editor", "set", "Saturation",
                                      "1", ";", "editor", "curve", "0,0;0.3,0.45;1,1", ";", "editor", "save",
                                      path("A.tif"), ";", "editor", "set", "IsCropping", "true", ";", "editor", "set",
                                      "CropSelection", "60,80,300,400", ";", "editor", "apply-crop", ";", "editor",
                                      "save", path("C.tif"), ";", "editor", "orient", "1", ";", "editor", "save",
                                      path("D.tif"), ";", "editor", "orient", "3", ";", "editor", "save",
                                      path("E.jpg")};
    // These come after the last save, so they only fill the history. None of the compared files
    // depends on them.
    for (int mirror = 0; mirror < 10; ++mirror) {
        commands.insert(commands.end(), {";", "editor", "orient", "3"});
    }
    const ProcessResult run = RunProcess(HVVM_PATH, commands);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const auto lines = JsonLines(run.Output);
    ASSERT_EQ(lines.size(), 24u);
    const int width = lines[0]["ImageWidth"];
    const int height = lines[0]["ImageHeight"];
    const Json& cropped = lines[8];
    EXPECT_EQ(cropped["History"][0]["Text"], "Cropped to 300 × 400 px (from " + std::to_string(width) + " × " +
                                                 std::to_string(height) + ")");
    EXPECT_EQ(cropped["ImageWidth"], 300);
    EXPECT_FALSE(cropped["IsCropping"]);

    const auto original = PlanesOf(out / "A.tif");
    const auto window = PlanesOf(out / "C.tif");
    // The crop starts at 60, 80, so its top left pixel is pixel 60, 80 of the earlier picture.
    const auto inWindow = [](int x, int y) { return std::pair{x + 60, y + 80}; };
    EXPECT_LE(LargestOff(window, 300, 400, original, width, height, inWindow), 1.0)
        << "the cropped picture is the earlier picture's window";
    const auto turned = PlanesOf(out / "D.tif");
    EXPECT_EQ(lines[10]["ImageWidth"], 400);
    // The turned picture is 400 by 300. Its top left pixel, 0, 0, must show 0, 399 of the window,
    // which is the bottom left corner, and that is where a clockwise turn brings it from.
    EXPECT_LE(LargestOff(turned, 400, 300, window, 300, 400, [](int x, int y) { return std::pair{y, 399 - x}; }), 1.0)
        << "turned clockwise";
    // The JPEG of the mirrored picture is the turned one mirrored, within its loss.
    const auto mirrored = DecodedPlanes("/usr/bin/djpeg", {"-pnm", "-outfile", path("E.ppm"), path("E.jpg")},
                                        out / "E.ppm");
    std::vector<FloatBuffer> expected = turned;
    for (std::size_t p = 0; p < expected.size(); ++p) {
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 400; ++x) {
                // At takes places from the top left, while the planes are written here with the
                // rows bottom up, hence 299 - y on the left side alone. Column 0 receives column
                // 399.
                expected[p][static_cast<std::size_t>(299 - y) * 400 + x] = At(turned, 400, 300, p, 399 - x, y);
            }
        }
    }
    EXPECT_LT(Differences(mirrored, expected).second, 0.015 * 65535);
    // On a mostly dark sky even an unmirrored picture might come in under the mean limit. The
    // picture must therefore also be closer to the mirrored one than to the unmirrored one.
    EXPECT_GT(Differences(mirrored, turned).second, Differences(mirrored, expected).second) << "and not unmirrored";

    // Ten mirrors later the history keeps pixels for the opening picture and the newest three steps only.
    EXPECT_EQ(lines.back()["KeptPixelPairs"], 4);
}

} // namespace
} // namespace halvorn::testing

namespace halvorn::testing {
namespace {

TEST_F(EditorCommands, FramesThePictureWithItsLogoAndKeepsTheLookForTheNextEditor) {
    {
        // A 10 × 10 red logo; the reader goes by the content, not the name.
        std::ofstream logo(File("logo.png"), std::ios::binary);
        // A binary PNM header: the type, the width and height, the largest value, then three raw
        // bytes for each pixel. The 100 pixels below make 300 bytes, and binary mode keeps them
        // unchanged.
        logo << "P6\n10 10\n255\n";
        for (int i = 0; i < 100; ++i) {
            logo << static_cast<char>(255) << static_cast<char>(0) << static_cast<char>(0);
        }
        std::ofstream bad(File("bad.png"));
        bad << "no picture";
    }
    const std::string framePng = File("frame.png");
    const std::string saved = File("framed.tif");
    const auto lines =
        Run({"editor", "open", File("stack.fits"), "--title", "M31 \u00b7 Andromeda", ";", "editor", "set", "FrameOn",
             "true", ";", "editor", "set", "FrameStyleIndex", "2", ";", "editor", "set", "FrameColour", "Copper", ";",
             "editor", "logo", File("bad.png"), ";", "editor", "logo", File("logo.png"), ";", "editor", "frame",
             "--png", framePng, ";", "editor", "save", saved});
    // Results by index: 0 the opening, 1 the frame on, 2 the style, 3 the colour, 4 the unreadable
    // logo, 5 the good logo, 6 the frame image, 7 the save.
    ASSERT_EQ(lines.size(), 8u);
    // The frame's title is the part of the given title before the middle dot, without the space
    // around it.
    EXPECT_EQ(lines[0]["FrameTitle"], "M31");
    EXPECT_EQ(lines[0]["FrameStyleNames"][4], "Title on the picture");
    EXPECT_EQ(lines[0]["FrameColours"].size(), 13u);
    EXPECT_EQ(lines[0]["LogoFileName"], "No file chosen");
    // This line comes from choosing the style, before the colour was set, so it shows the colour
    // in use at that point. The next line has the Copper that was asked for.
    EXPECT_EQ(lines[2]["FrameColour"], Json::parse(R"({"Name": "Ivory", "Hex": "F3EEE2"})"));
    EXPECT_EQ(lines[3]["FrameColour"], Json::parse(R"({"Name": "Copper", "Hex": "B87340"})"));
    EXPECT_EQ(lines[4]["Status"], "Could not read bad.png as a picture (PNG, JPG or WebP).");
    // A file that cannot be read leaves the logo unset and only sets the status, so the chain can
    // go on and choose another one.
    EXPECT_EQ(lines[4]["HasLogoFile"], false);
    EXPECT_EQ(lines[5]["LogoOn"], true);
    EXPECT_EQ(lines[5]["LogoFileName"], "logo.png");
    // An instant print of 80 × 60: sides of 3.5 units, a band of 12 units below (u = 0.8).
    const Json& frame = lines[6];
    // The order is left, top, right, bottom. The sides are 3.5 * 0.8 = 2.8, rounded to 3, and the
    // band is 12 * 0.8 = 9.6, rounded to 10.
    EXPECT_EQ(frame["FrameMargin"], Json::parse("[3.0, 3.0, 3.0, 10.0]"));
    // The margins are added around the picture: 80 + 3 + 3 = 86 and 60 + 3 + 10 = 73.
    EXPECT_EQ(frame["FrameSizeText"], "Saved at 86 \u00d7 73");
    EXPECT_EQ(frame["FrameOverlayWidth"], 86);
    // The PNG's header gives its size, big-endian, at bytes 16 to 23.
    std::ifstream png(framePng, std::ios::binary);
    std::vector<unsigned char> header(24);
    png.read(reinterpret_cast<char*>(header.data()), 24);
    ASSERT_TRUE(png.good());
    // Only the lower two of the four bytes are read, which is enough for sizes below 65536. For 86
    // they are 0 and 86.
    EXPECT_EQ((header[18] << 8) | header[19], 86);
    EXPECT_EQ((header[22] << 8) | header[23], 73);
    EXPECT_EQ(lines[7]["Status"], "Saved framed.tif.");
    EXPECT_TRUE(fs::exists(saved));
    // The next editor starts with the style, the colour and the logo; the frame itself starts off.
    const auto next = Run({"editor", "open", File("stack.fits")});
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0]["FrameStyleIndex"], 2);
    EXPECT_EQ(next[0]["FrameColour"]["Name"], "Copper");
    EXPECT_EQ(next[0]["LogoOn"], true);
    EXPECT_EQ(next[0]["FrameOn"], false);
    // With the frame off no margins are added, so the size is the picture's own even though a
    // style is remembered.
    EXPECT_EQ(next[0]["FrameSizeText"], "Saved at 80 \u00d7 60");
    // Unknown colours are refused.
    Run({"editor", "open", File("stack.fits"), ";", "editor", "set", "FrameColour", "Mauve"}, 1);
    EXPECT_NE(m_errors.find("'Mauve' is not one of the frame's colours."), std::string::npos) << m_errors;
}

} // namespace
} // namespace halvorn::testing

namespace halvorn::testing {
namespace {

// The stack's WCS cards: a TAN solution at M 31 of 2 × 2 degrees on a 240 × 160 picture (30″ a pixel, north up).
std::vector<std::string> M31Cards() {
    // The scale of 0.008333333 degrees is 30″, so 240 pixels span 2° and 160 span 1.33°. FITS
    // counts pixel centres from 1, which puts the middle at (240 + 1) / 2 = 120.5. CD1_1 is
    // negative because right ascension grows to the left when north is up.
    return {ValueCard("CTYPE1", "'RA---TAN'"), ValueCard("CTYPE2", "'DEC--TAN'"), ValueCard("CRVAL1", "10.6847"),
            ValueCard("CRVAL2", "41.2690"),    ValueCard("CRPIX1", "120.5"),      ValueCard("CRPIX2", "80.5"),
            ValueCard("CD1_1", "-0.008333333"), ValueCard("CD1_2", "0"),          ValueCard("CD2_1", "0"),
            ValueCard("CD2_2", "0.008333333")};
}

TEST_F(EditorCommands, NamesWhatIsInThePictureFromItsOwnSolution) {
    // Each sample is 0.1, so there is not one star in the picture. Whatever is marked must come
    // from the solution in the header.
    std::vector<double> samples(240u * 160 * 3, 0.1);
    WriteBytes(m_folders.Root() / "m31.fits", FitsFile(-32, {240, 160, 3}, samples, M31Cards()));
    const std::string notesPng = File("notes.png");
    const auto lines = Run({"editor", "open", File("m31.fits"), ";", "editor", "set", "AnnotateOn", "true", ";",
                            "editor", "annotations", "--png", notesPng, ";", "editor", "set", "NotesMarkColour", "Gold",
                            ";", "editor", "set", "IsCropping", "true", ";", "editor", "crop-inset", "10", ";", "editor",
                            "apply-crop", ";", "editor", "annotations"});
    // Results by index: 0 the opening, 1 the notes on, 2 the annotations, 3 the colour, 4 to 6 the
    // crop, 7 the annotations asked for again.
    ASSERT_EQ(lines.size(), 8u);
    const Json& found = lines[2];
    EXPECT_EQ(found["HasSkyNotes"], true);
    // Follows from the cards: 10.6847 / 15 is 0.712 hours, or 43 minutes, and 0.269 of a degree is
    // 16 minutes of arc.
    EXPECT_EQ(found["AnnotateNote"], "Centre RA 0h 43m, Dec +41\u00b0 16\u2032 \u00b7 2.0\u00b0 \u00d7 1.33\u00b0 \u00b7 "
                                     "30\u2033 per pixel");
    EXPECT_EQ(found["Counters"]["SkySearches"], 1);
    EXPECT_EQ(found["Notes"]["Sky"]["SensorWidth"], 240);
    EXPECT_GT(found["Notes"]["Sky"]["Objects"].get<int>(), 0);
    const Json& drawn = found["Drawn"];
    ASSERT_TRUE(drawn.is_object());
    EXPECT_EQ(drawn["Compass"], true);
    // 240 px at 30″: a seventh of the width is 1029″, so the bar is the 1200 limit's largest candidate, 900″.
    EXPECT_EQ(drawn["ScaleBar"]["Arcsec"], 900.0);
    // 900″ at 30″ for each pixel makes a bar 30 pixels long, and 900″ is the 15′ of its label.
    EXPECT_NEAR(drawn["ScaleBar"]["Pixels"].get<double>(), 30, 1e-4);
    EXPECT_EQ(drawn["ScaleBar"]["Text"], "15′");
    bool andromeda = false;
    for (const Json& mark : drawn["Marks"]) {
        // Only the start of the text is compared, since a label may go on after the catalogue
        // number.
        if (mark["Kind"] == "object" && mark["Text"].get<std::string>().rfind("M31", 0) == 0) {
            andromeda = true;
            // The reference point of the solution is the galaxy's own position, so its mark has to
            // lie in the middle of the 240 by 160 picture.
            EXPECT_NEAR(mark["X"].get<double>(), 120, 2);
            EXPECT_NEAR(mark["Y"].get<double>(), 80, 2);
        }
    }
    EXPECT_TRUE(andromeda) << drawn["Marks"].dump();
    // The marks lie where hvtool's annotations put the objects, moved to y from the top and pixel centres.
    const ProcessResult annotate = RunProcess(HVTOOL_PATH, {"annotate", File("m31.fits")});
    ASSERT_EQ(annotate.ExitCode, 0) << annotate.Errors;
    const Json objects = Json::parse(annotate.Output)["Annotations"]["Objects"];
    std::size_t compared = 0;
    for (const Json& mark : drawn["Marks"]) {
        // Other kinds of marks are skipped. The object marks are expected in the same order as
        // hvtool's list, so one counter walks through both.
        if (mark["Kind"] != "object") {
            continue;
        }
        // Stops before reading past hvtool's list if the editor has drawn more objects than hvtool
        // found.
        ASSERT_LT(compared, objects.size());
        const Json& object = objects[compared++];
        EXPECT_EQ(mark["Text"], object["Label"]);
        EXPECT_NEAR(mark["X"].get<double>(), object["X"].get<double>() + 0.5, 1e-6);
        // hvtool counts y from the bottom and from pixel centres, the marks from the top and from
        // pixel edges. An object at y 79.5 belongs at 160 - 79.5 - 0.5 = 80.
        EXPECT_NEAR(mark["Y"].get<double>(), 160 - object["Y"].get<double>() - 0.5, 1e-6);
    }
    // The loop above would also pass with no object marks at all, so at least one must have been
    // compared.
    EXPECT_GT(compared, 0u);
    EXPECT_TRUE(fs::exists(notesPng));
    EXPECT_EQ(lines[3]["NotesMarkColour"]["Name"], "Gold");
    // A crop gives the picture another size: what was found no longer fits it, and the opening solution is not
    // used for a cropped picture; without a star database nothing is found again.
    const Json& cropped = lines[7];
    EXPECT_EQ(cropped["HasSkyNotes"], false);
    EXPECT_EQ(cropped["Drawn"], nullptr);
    EXPECT_EQ(cropped["AnnotateNote"],
              "The star database is not installed, so the picture's place on the sky cannot be found. Install it in "
              "Settings.");
    // A second search did take place after the crop and found nothing. A count of 1 would mean
    // that the editor had not looked again.
    EXPECT_EQ(cropped["Counters"]["SkySearches"], 2);
    // Without the plate there is nothing to go on.
    const auto bare = Run({"editor", "open", File("m31.fits"), "--no-plate", ";", "editor", "set", "AnnotateOn",
                           "true", ";", "editor", "annotations"});
    ASSERT_EQ(bare.size(), 3u);
    EXPECT_EQ(bare[2]["HasSkyNotes"], false);
}

} // namespace
} // namespace halvorn::testing
