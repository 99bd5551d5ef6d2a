// A stop (SIGINT or SIGTERM) ends every long hvtool command soon, and nothing of what it was writing stays: the
// signal comes once the command is under way (its progress on stderr, or its input read), and the
// time from the signal to the process's end is recorded for each command.
#include "BackgroundProcess.h"
#include "pictures/FitsWriter.h"
#include "sky/PlateSolution.h"
#include "support/FrozenProcess.h"
#include "support/SyntheticSession.h"
#include "support/TempDir.h"
#include "support/Tycho2Database.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using namespace halvorn::testing;
using Json = nlohmann::json;

// How many bytes the process has read so far, by read and pread from whatever file: a count that only grows, so
// that once it shows the input read it stays so.
std::uint64_t BytesRead(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    std::uint64_t value = 0;
    while (in >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return 0;
}

// The part files left anywhere under the folder.
std::vector<fs::path> PartFilesUnder(const fs::path& folder) {
    std::vector<fs::path> parts;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() == ".part") {
            parts.push_back(entry.path());
        }
    }
    return parts;
}

// The inputs every command of the table reads, made once: a night of frames large enough that each command is
// still at work when the signal comes.
class StopInputs {
public:
    StopInputs() {
        WriteSynthSession(m_folder / "night",
                          SynthSession{.Light = {.Width = 2400, .Height = 2000, .Seed = 5, .Stars = 400},
                                       .Frames = 10});
        constexpr int Width = 3000;
        constexpr int Height = 2400;
        constexpr double ScaleRad = 1.5 * std::numbers::pi / (180 * 3600);
        const std::vector<float> plane(static_cast<std::size_t>(Width) * Height, 0.1f);
        const PlateSolution plate{.RaDeg = 150,
                                  .DecDeg = 0,
                                  .PixelScaleArcsec = 1.5,
                                  .SensorWidth = Width,
                                  .SensorHeight = Height,
                                  .CdXX = -ScaleRad,
                                  .CdYY = ScaleRad};
        FitsWriter::Cards cards;
        for (const auto& card : plate.ToFitsWcsCards(1)) {
            cards.push_back(card);
        }
        const std::vector<std::span<const float>> planes{plane};
        fs::create_directories(m_folder / "panels");
        FitsWriter::WritePlanes(m_folder / "panels" / "big.fits", planes, Width, Height, &cards);
        Json stacks = Json::object();
        for (const char* role : {"L", "R", "G", "B"}) {
            stacks[role] = (m_folder / "night" / "light_000.fits").string();
        }
        std::ofstream(m_folder / "inputs.json") << Json{{"Stacks", stacks}}.dump();
    }

    const fs::path& Folder() const { return m_folder.Path(); }

private:
    TempDir m_folder;
};

struct StopCase {
    std::string Name;
    // The command line; "{in}" is the inputs' folder and "{out}" a folder of the run's own.
    std::vector<std::string> Arguments;
    // What shows the command under way: a text on stderr, or (when empty) as many bytes read as a frame of the
    // inputs holds.
    std::string UnderWay;
    int Signal = SIGINT;
    bool NeedsStarDatabase = false;
    friend void PrintTo(const StopCase& row, std::ostream* out) { *out << row.Name; }
};

class StopCommands : public ::testing::TestWithParam<StopCase> {
protected:
    static void SetUpTestSuite() { s_inputs = std::make_unique<StopInputs>(); }
    static void TearDownTestSuite() { s_inputs.reset(); }

    std::vector<std::string> Arguments() const {
        std::vector<std::string> arguments;
        for (std::string argument : GetParam().Arguments) {
            for (const auto& [mark, folder] : {std::pair{std::string("{in}"), s_inputs->Folder()},
                                               std::pair{std::string("{out}"), m_out.Path()}}) {
                if (const auto at = argument.find(mark); at != std::string::npos) {
                    argument.replace(at, mark.size(), folder.string());
                }
            }
            if (argument == "{stardb}") {
                argument = Tycho2Database().string();
            }
            arguments.push_back(argument);
        }
        return arguments;
    }

    static inline std::unique_ptr<StopInputs> s_inputs;
    TempDir m_out;
};

TEST_P(StopCommands, EndsSoonAndLeavesNoPartFile) {
    const StopCase& row = GetParam();
    if (row.NeedsStarDatabase && !fs::exists(Tycho2Database())) {
        GTEST_SKIP() << "the Tycho-2 star database is not built (scripts/build-stardb)";
    }
    BackgroundProcess hvtool(HVTOOL_PATH, Arguments());
    const std::uint64_t frameBytes = fs::file_size(s_inputs->Folder() / "night" / "light_000.fits");
    const auto isUnderWay = [&] {
        return row.UnderWay.empty() ? BytesRead(hvtool.Pid()) >= frameBytes
                                    : hvtool.Errors().find(row.UnderWay) != std::string::npos;
    };
    // The signal lands while the command is held still where it was seen under way, so that a fast one cannot
    // finish in between.
    const std::string missed = SignalWhenUnderWay(hvtool.Pid(), row.Signal, isUnderWay);
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(missed, "") << hvtool.Errors();
    const std::optional<int> status = hvtool.Wait(std::chrono::seconds(60));
    const auto stopMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled).count();
    RecordProperty("StopMs", static_cast<int>(stopMs));
    ASSERT_TRUE(status.has_value()) << "still running a minute after the signal";
    // Cancelled (130), or ended by the signal itself where the command had nothing to clean up.
    EXPECT_TRUE(*status == 130 || *status == -1) << "exit " << *status << ": " << hvtool.Errors();
    EXPECT_TRUE(PartFilesUnder(m_out.Path()).empty()) << PartFilesUnder(m_out.Path()).front();
    EXPECT_TRUE(PartFilesUnder(s_inputs->Folder()).empty());
    EXPECT_FALSE(fs::exists(m_out / "out.fits"));
}

INSTANTIATE_TEST_SUITE_P(
    LongCommands, StopCommands,
    ::testing::Values(
        StopCase{"Stack", {"stack", "{in}/night", "--out", "{out}/out.fits"}, "Calibrating and aligning 2/"},
        StopCase{"StackTerminated",
                 {"stack", "{in}/night", "--out", "{out}/out.fits", "--buildup", "{out}/buildup"},
                 "Calibrating and aligning 2/",
                 SIGTERM},
        StopCase{"Mosaic",
                 {"mosaic", "{in}/panels/big.fits", "{in}/panels/big.fits", "{in}/panels/big.fits",
                  "{in}/panels/big.fits", "--out", "{out}/out.fits"},
                 "\n"},
        StopCase{"WorkflowRun",
                 {"workflow", "plain-lrgb", "--inputs", "{in}/inputs.json", "--cache", "{out}/cache",
                  "--gaia-hosts", "http://127.0.0.1:9", "run", "result"},
                 " Running"},
        StopCase{"Solve", {"solve", "{in}/night/light_003.fits", "--db", "{stardb}"}, "", SIGINT, true},
        StopCase{"SolveMissing", {"solve-missing", "{in}/night", "--db", "{stardb}"}, "", SIGTERM, true},
        StopCase{"Scan", {"scan", "{in}/night", "--db", "{out}/scans.db"}, ""},
        StopCase{"Grade", {"grade", "{in}/night"}, ""},
        StopCase{"Report", {"report", "{in}/night"}, "", SIGTERM},
        StopCase{"Denoise", {"denoise", "{in}/night/light_000.fits", "{out}/out.fits"}, ""},
        StopCase{"Gradient", {"gradient", "{in}/night/light_000.fits", "{out}/out.fits"}, "Fitting the sky"},
        StopCase{"Render", {"render", "{in}/night/light_000.fits", "{out}/out.tif", "--full"}, ""}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.Name; });

} // namespace
} // namespace halvorn
