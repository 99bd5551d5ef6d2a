/*
 * Gives hvtool damaged, unreadable or clashing file arguments and checks that it refuses them in
 * one exact sentence with exit code 1. The DamagedFiles fixture builds a fresh folder for each
 * test, and the rows of RefusedCase name files in it through "@", which is resolved just before
 * the run. Each row is one process run, after which the two input pictures must hold the same
 * bytes as before. A separate test lists a folder of projects, where refused ones must be reported
 * without failing the command.
 */
#include "pictures/FitsWriter.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using namespace halvorn::testing;

// Far past the 64 levels that the refusals quote, so a reader that recurses once per level would
// be at risk of exhausting its stack before it could report anything.
constexpr std::size_t CrashingDepth = 100'000;

// Gives depth lists, one inside the other and the innermost empty: Nested(3) is [[[]]]. The
// brackets balance, so the text is valid JSON and depth is the only ground for refusing it.
std::string Nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// A file that cannot be opened reads as empty, so a picture deleted during a run also shows up as
// a difference.
std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A folder of the files a damaged disk, a crafted download or a slip of the user gives: descriptions and settings
// nested 100,000 deep, a number past the doubles, a FIFO, and two small pictures to write over.
class DamagedFiles : public ::testing::Test {
protected:
    DamagedFiles() {
        Write("deep.json", R"({"Brightness": )" + Nested(CrashingDepth) + "}");
        // The 60 lists and the object around them make 61 levels, within the limit of 64. The file
        // therefore parses, and the refusal must come from the check of the value's type, as the
        // LookValueNested row expects.
        Write("deep-value.json", R"({"Brightness": )" + Nested(60) + "}");
        // The largest double is about 1.8e308, so 1e400 is well-formed JSON that cannot be stored
        // as one.
        Write("range.json", R"({"AspectIndex": 1e400})");
        // The one project that must load, so the list test can tell leaving out the damaged ones
        // from leaving out everything.
        Write("projects/Good/project.json", R"({"format": "veldrin-project", "title": "Good"})");
        Write("projects/Deep/project.json",
              R"({"format": "veldrin-project", "title": )" + Nested(CrashingDepth) + "}");
        Write("projects/Range/project.json", R"({"format": "veldrin-project", "skyLook": {"blackClip": 1e400}})");
        ::mkfifo((m_folder / "fifo").c_str(), 0600);
        const std::vector<float> plane(64 * 64, 0.1f);
        for (const char* name : {"a.fits", "b.fits"}) {
            // All three channels view the same plane, which is enough here, since the tests
            // compare bytes and never look at colours. The spans own nothing, so plane must
            // outlive the write.
            const std::vector<std::span<const float>> planes{plane, plane, plane};
            FitsWriter::WritePlanes((m_folder / name).string(), planes, 64, 64);
        }
    }

    void Write(const std::string& name, const std::string& text) const {
        fs::create_directories((m_folder / name).parent_path());
        // The stream is a temporary, closed at the end of this statement, so the text is in the
        // file before hvtool is started.
        std::ofstream(m_folder / name, std::ios::binary) << text;
    }

    std::string Resolved(const std::string& text) const { return InFolder(text, m_folder.Path()); }

    TempDir m_folder;
};

struct RefusedCase {
    std::string Name;
    std::vector<std::string> Arguments; // "@" stands for the test's folder
    std::string Expected;               // the whole first line of the message, "@" again for the folder
};

// GoogleTest finds this overload by argument lookup and prints a failing row by its name instead
// of its raw bytes.
void PrintTo(const RefusedCase& row, std::ostream* out) {
    *out << row.Name;
}

// WithParamInterface adds the rows to the existing fixture, so the plain TEST_F below can share it
// without taking a parameter.
class DamagedFileRefusal : public DamagedFiles, public ::testing::WithParamInterface<RefusedCase> {};

// Each file is refused with a sentence naming it, at once and without a crash; no picture is written over.
TEST_P(DamagedFileRefusal, IsRefusedWithASentence) {
    const RefusedCase& row = GetParam();
    std::vector<std::string> arguments;
    for (const std::string& argument : row.Arguments) {
        arguments.push_back(Resolved(argument));
    }
    const std::string before = ReadAll(m_folder / "a.fits") + ReadAll(m_folder / "b.fits");
    const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(result.ExitCode, 1) << result.Errors;
    // Only the first line is compared, so further text may follow it. Without a line break find
    // gives npos and the whole text is taken.
    EXPECT_EQ(result.Errors.substr(0, result.Errors.find('\n')), Resolved(row.Expected));
    EXPECT_EQ(ReadAll(m_folder / "a.fits") + ReadAll(m_folder / "b.fits"), before);
}

// A FIFO with no writer blocks whoever opens it for reading, and /dev/zero never ends, so those
// rows can hang rather than fail if the file's kind is not checked first.
// MosaicPreviewOverTheMosaic writes m.fits as ./m.fits, so comparing the two paths as plain text
// would miss the clash. Row names become test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFileRefusal,
    ::testing::Values(
        RefusedCase{"ProjectShowNested",
                    {"project", "show", "@/projects/Deep"},
                    "project.json is not a project: it is not valid JSON (it nests deeper than 64 levels)."},
        RefusedCase{"ProjectShowOutOfRange",
                    {"project", "show", "@/projects/Range"},
                    "project.json is not a project: it is not valid JSON (a number is out of range)."},
        RefusedCase{"LookNested",
                    {"render", "@/a.fits", "@/out.png", "--look", "@/deep.json"},
                    "The look file @/deep.json is not valid JSON (it nests deeper than 64 levels)."},
        RefusedCase{"LookValueNested",
                    {"render", "@/a.fits", "@/out.png", "--look", "@/deep-value.json"},
                    "The look's Brightness cannot be a list."},
        RefusedCase{"LookFifo",
                    {"render", "@/a.fits", "@/out.png", "--look", "@/fifo"},
                    "The look file @/fifo is not a regular file."},
        RefusedCase{"CropNested",
                    {"crop-resolve", "640", "480", "--options", "@/deep.json"},
                    "The crop options file @/deep.json is not valid JSON (it nests deeper than 64 levels)."},
        RefusedCase{"CropOutOfRange",
                    {"crop-resolve", "640", "480", "--options", "@/range.json"},
                    "The crop options file @/range.json is not valid JSON (a number is out of range)."},
        RefusedCase{"InputsNested",
                    {"workflow", "plain-lrgb", "--inputs", "@/deep.json", "--cache", "@/cache", "state"},
                    "The inputs file @/deep.json is not valid JSON (it nests deeper than 64 levels)."},
        RefusedCase{"InputsFifo",
                    {"workflow", "plain-lrgb", "--inputs", "@/fifo", "--cache", "@/cache", "state"},
                    "The inputs file @/fifo is not a regular file."},
        RefusedCase{"InputsZeroDevice",
                    {"workflow", "plain-lrgb", "--inputs", "/dev/zero", "--cache", "@/cache", "state"},
                    "The inputs file /dev/zero is not a regular file."},
        RefusedCase{"GradientOptionsFifo",
                    {"gradient", "@/a.fits", "@/out.fits", "--options", "@/fifo"},
                    "The options file @/fifo is not a regular file."},
        RefusedCase{"GradientOptionsZeroDevice",
                    {"gradient", "@/a.fits", "@/out.fits", "--options", "/dev/zero"},
                    "The options file /dev/zero is not a regular file."},
        RefusedCase{"DenoiseOptionsFifo",
                    {"denoise", "@/a.fits", "@/out.fits", "--options", "@/fifo"},
                    "The options file @/fifo is not a regular file."},
        RefusedCase{"DenoiseOptionsNested",
                    {"denoise", "@/a.fits", "@/out.fits", "--options", "@/deep.json"},
                    "The options text is not valid JSON (it nests deeper than 64 levels)"},
        RefusedCase{"ColourCalibrateOptionsFifo",
                    {"colour-calibrate", "@/a.fits", "@/out.fits", "--options", "@/fifo"},
                    "The options file @/fifo is not a regular file."},
        RefusedCase{"ColourCalibrateOptionsZeroDevice",
                    {"colour-calibrate", "@/a.fits", "@/out.fits", "--options", "/dev/zero"},
                    "The options file /dev/zero is not a regular file."},
        RefusedCase{"MosaicOverAPanel",
                    {"mosaic", "@/a.fits", "@/b.fits", "--out", "@/a.fits"},
                    "The mosaic @/a.fits would replace the picture of that name."},
        RefusedCase{"MosaicPreviewOverAPanel",
                    {"mosaic", "@/a.fits", "@/b.fits", "--out", "@/m.fits", "--preview", "@/b.fits"},
                    "The preview @/b.fits would replace the picture of that name."},
        RefusedCase{"MosaicPreviewOverTheMosaic",
                    {"mosaic", "@/a.fits", "@/b.fits", "--out", "@/m.fits", "--preview", "@/./m.fits"},
                    "The preview @/./m.fits would replace the picture of that name."},
        RefusedCase{"LayerOverItsInput",
                    {"layer", "@/a.fits", "@/a.fits", "--turn", "left"},
                    "The result @/a.fits would replace the picture of that name."},
        RefusedCase{"NeutralizeOverItsInput",
                    {"neutralize", "@/a.fits", "@/a.fits", "--at", "1", "1"},
                    "The result @/a.fits would replace the picture of that name."},
        RefusedCase{"StampOverItsInput",
                    {"stamp", "@/a.fits", "@/a.fits", "--offset", "1", "1", "--radius", "3", "--path", "5,5"},
                    "The result @/a.fits would replace the picture of that name."},
        RefusedCase{"DebayerOverItsInput",
                    {"debayer", "@/a.fits", "@/a.fits"},
                    "The colour picture @/a.fits would replace the picture of that name."},
        RefusedCase{"BalanceOverItsInput",
                    {"balance", "@/b.fits", "@/b.fits"},
                    "The balanced picture @/b.fits would replace the picture of that name."}),
    [](const auto& info) { return info.param.Name; });

// A damaged project among good ones is left out of the list with its reason; the list itself never fails.
TEST_F(DamagedFiles, TheProjectListShowsTheReadableAndNamesTheRefused) {
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"project", "list", "--root", Resolved("@/projects")});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto listing = nlohmann::json::parse(result.Output);
    // Stops here on a wrong count, since the next line indexes the first entry.
    ASSERT_EQ(listing["Projects"].size(), 1u);
    EXPECT_EQ(listing["Projects"][0]["Title"], "Good");
    ASSERT_EQ(listing["Refused"].size(), 2u);
    // The reason is chosen by folder name, so the test does not depend on the order in which
    // refused projects are listed.
    for (const auto& refused : listing["Refused"]) {
        const std::string folder = fs::path(refused["Folder"].get<std::string>()).filename().string();
        EXPECT_EQ(refused["Reason"], folder == "Deep"
                                         ? "project.json is not a project: it is not valid JSON (it nests deeper "
                                           "than 64 levels)."
                                         : "project.json is not a project: it is not valid JSON (a number is out "
                                           "of range).")
            << folder;
    }
}

} // namespace
} // namespace halvorn
