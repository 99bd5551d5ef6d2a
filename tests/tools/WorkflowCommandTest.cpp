/*
 * Runs the hvtool program's workflow command as a separate process on small generated FITS
 * pictures and checks the JSON it prints, its stderr events, its exit code and the files it
 * leaves. The shared fixture builds a three-step graph, writes it to a private folder, passes a
 * chain of commands separated by ";" and parses one JSON object per output line. Parameterised
 * suites reuse that path for pauses, failures and review kinds. Within one chain later commands
 * depend on the earlier ones, so the index into the outputs follows the order of the commands.
 * Tests that expect a non-zero exit start the program themselves.
 */
#include "BackgroundProcess.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "support/Eventually.h"
#include "support/FakeProgram.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/ToolFakes.h"
#include "support/UserFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using namespace halvorn::testing;
using Json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr int Width = 40;
constexpr int Height = 30;

// The background cycles through the whole numbers 100 to 116. Small whole values stay exact in
// float after scaling, which lets a later test compare pixels with plain equality.
std::vector<float> Sky() {
    std::vector<float> plane(Width * Height);
    for (std::size_t i = 0; i < plane.size(); ++i) {
        plane[i] = 100.0f + static_cast<float>((i * 7919) % 17);
    }
    // One bright pixel at column 5, row 5: index 40 * 5 + 5 = 205.
    plane[Width * 5 + 5] = 4000.0f;
    return plane;
}

// A test graph in a folder of its own, run through hvtool workflow; each command's JSON object in order.
class WorkflowCommand : public ::testing::Test {
protected:
    // The body runs after all fields are set up, so TMPDIR already names the folder that is
    // created here. It has to exist before a test starts a process that may want it.
    WorkflowCommand() {
        fs::create_directories(m_temp);
        const std::vector<float> sky = Sky();
        // The spans only view sky, so the vector has to live until WritePlanes returns.
        const std::vector<std::span<const float>> spans{sky};
        FitsWriter::WritePlanes(m_folder / "in.fits", spans, Width, Height);
    }

    // a (the file) -> b (optional, scaled by 2) -> c (the result, scaled by 3).
    Json Graph(const Json& bChanges = Json::object(), const Json& extraNodes = Json::array()) const {
        Json b = {{"Id", "b"}, {"Title", "Brighten"}, {"Kind", "Process"}, {"Body", "scale"},
                  {"Options", {{"Factor", 2}}}, {"Inputs", {{"in", "a"}}}, {"Optional", true}};
        // update replaces whole top-level keys and does not merge nested ones: a change that gives
        // Options drops the Factor of 2 unless it repeats it.
        b.update(bChanges);
        // Json::array is spelled out because a bare brace list may be read as an object or as a
        // copy when its shape allows it.
        Json nodes = Json::array({{{"Id", "a"}, {"Title", "Load"}, {"Kind", "Input"}, {"Body", "file"},
                                   {"Options", {{"Path", (m_folder / "in.fits").string()}, {"Label", "M 1"}}}},
                                  b,
                                  {{"Id", "c"}, {"Title", "Finish"}, {"Kind", "Result"}, {"Body", "scale"},
                                   {"Options", {{"Factor", 3}}}, {"Inputs", {{"in", "b"}}}, {"Review", "crop"}}});
        // Extra nodes go behind a, b and c. Tests that swap the input picture rely on this, since
        // they reach a as Nodes[0].
        for (const Json& node : extraNodes) {
            nodes.push_back(node);
        }
        return Json{{"Id", "test"}, {"Title", "Test"}, {"ResultId", "c"}, {"Nodes", nodes}};
    }

    // Returns one object per command, "set", "update" and "clear" included, so callers count those
    // when they index the result. Exit code 0 is expected even when a step fails or a pause is
    // answered with stop, because both are reported inside the JSON.
    std::vector<Json> Run(const Json& graph, const std::vector<std::string>& commands,
                          const std::vector<std::string>& flags = {}) {
        // The temporary stream closes at the end of this statement, so the graph is fully on disk
        // before the process starts.
        std::ofstream(m_folder / "graph.json") << graph.dump();
        std::vector<std::string> arguments{"workflow", (m_folder / "graph.json").string(), "--cache", Cache()};
        // Flags such as --rc-astro belong to the workflow command itself and must come before the
        // first chained command.
        arguments.insert(arguments.end(), flags.begin(), flags.end());
        arguments.insert(arguments.end(), commands.begin(), commands.end());
        m_last = RunProcess(HVTOOL_PATH, arguments);
        EXPECT_EQ(m_last.ExitCode, 0) << m_last.Errors;
        std::vector<Json> outputs;
        std::istringstream lines(m_last.Output);
        for (std::string line; std::getline(lines, line);) {
            // A line that is not JSON makes parse throw, which fails the test.
            outputs.push_back(Json::parse(line));
        }
        return outputs;
    }

    std::string Cache() const { return (m_folder / "cache").string(); }
    // Gives a copy, so it outlives the state it came from. An unknown id gives JSON null, which
    // then fails a comparison with an expected state or note.
    static Json NodeOf(const Json& state, const std::string& id) {
        for (const Json& node : state["Nodes"]) {
            if (node["Id"] == id) return node;
        }
        return nullptr;
    }
    fs::path Fake(const std::string& name, const char* body) const {
        return WriteFakeProgram(m_folder / "bin" / name, body);
    }

    // Declared first because the fields below build their paths from it. Fields are destroyed in
    // reverse order, so the folder also outlasts the variables that point into it.
    TempDir m_folder;
    fs::path m_temp = m_folder / "tmp";
    ScopedVariable m_tmpdir{"TMPDIR", m_temp.string()};
    ScopedVariable m_home{"HOME", (m_folder / "home").string()};
    // Narrowed to the two system folders, so the test does not depend on what else the developer's
    // own PATH offers.
    ScopedVariable m_path{"PATH", "/usr/bin:/bin"};
    ScopedVariable m_log{"FAKE_LOG", (m_folder / "arguments.txt").string()};
    ScopedVariable m_seen{"FAKE_SEEN", (m_folder / "seen.fits").string()};
    ScopedVariable m_mode{"FAKE_MODE", "copy"};
    // Kept from the latest Run so that a test can still look at stderr after it has the parsed
    // output.
    ProcessResult m_last;
};

// The chain gives five objects: run, run, set, run, state. That makes out[3] the run after the
// switch and out[4] the final state.
TEST_F(WorkflowCommand, FreshStepsRunOnceAndSwitchingOffRunsTheRestAgain) {
    const auto out = Run(Graph(), {"run", "c", ";", "run", "c", ";", "set", "b", "Enabled=false", ";", "run", "c",
                                   ";", "state"});
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0]["Ran"], Json({"a", "b", "c"}));
    EXPECT_EQ(out[0]["Error"], nullptr);
    // Nothing changed since the first run, so no step runs and no event is reported.
    EXPECT_EQ(out[1]["Ran"], Json::array());
    EXPECT_EQ(out[1]["Events"], Json::array());
    // Switching b off makes b and its dependent c stale but leaves a fresh. b is listed as run
    // although it ends up Skipped.
    EXPECT_EQ(out[3]["Ran"], Json({"b", "c"}));
    const Json b = NodeOf(out[4], "b");
    EXPECT_EQ(b["State"], "Skipped");
    EXPECT_EQ(b["Note"], "");
    EXPECT_THAT(b["Stamp"].get<std::string>(), HasSubstr("b|off|"));
    // A step that is switched off hands its input on: the whole output description equals that of
    // a, not just the pixels.
    EXPECT_EQ(b["Outputs"]["main"], NodeOf(out[4], "a")["Outputs"]["main"]);
    EXPECT_THAT(m_last.Errors, HasSubstr("event c Done 1 \n"));
}

// One pause case: changes to step b, the command line, and the expected Paused list and Error.
// Error is a Json value so that nullptr can stand for JSON null.
struct PauseRow {
    const char* Name;
    Json BChanges;
    std::vector<std::string> Command;
    Json Paused;
    Json Error;
    // GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its
    // raw bytes.
    friend void PrintTo(const PauseRow& row, std::ostream* out) { *out << row.Name; }
};

class WorkflowCommandPauses : public WorkflowCommand, public ::testing::WithParamInterface<PauseRow> {};

TEST_P(WorkflowCommandPauses, PausesAnswerGoOrStop) {
    const PauseRow& row = GetParam();
    const auto out = Run(Graph(row.BChanges), row.Command);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["Paused"], row.Paused);
    EXPECT_EQ(out[0]["Error"], row.Error);
}

// Without --stop a pause is noted and the run goes on, so Error stays null; with --stop b the run
// ends there and Error names the step's title, not its id. Pauses set on the target itself are not
// taken, as NotAtTheTarget shows by running b with both set. For c as target, --review brings
// about the pause before it. The last argument turns each row's name into the test name, so names
// must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, WorkflowCommandPauses,
    ::testing::Values(
        PauseRow{"GoBefore", {{"PauseBefore", true}}, {"run", "c"}, Json::parse(R"([{"NodeId":"b","When":"before"}])"),
                 nullptr},
        PauseRow{"StopBefore", {{"PauseBefore", true}}, {"run", "c", "--stop", "b"},
                 Json::parse(R"([{"NodeId":"b","When":"before"}])"), "Stopped before Brighten."},
        PauseRow{"StopAfter", {{"PauseAfter", true}}, {"run", "c", "--stop", "b"},
                 Json::parse(R"([{"NodeId":"b","When":"after"}])"), "Stopped after Brighten."},
        PauseRow{"NotAtTheTarget", {{"PauseBefore", true}, {"PauseAfter", true}}, {"run", "b"}, Json::array(),
                 nullptr},
        PauseRow{"ForcedReview", Json::object(), {"run", "c", "--review"},
                 Json::parse(R"([{"NodeId":"c","When":"before"}])"), nullptr}),
    [](const auto& info) { return info.param.Name; });

// After the first run c is fresh and a plain second run would do nothing. With --review c runs
// again, while a and b keep their cached results.
TEST_F(WorkflowCommand, AForcedReviewRunsAFreshTargetAlone) {
    const auto out = Run(Graph(), {"run", "c", ";", "run", "c", "--review"});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1]["Ran"], Json({"c"}));
}

TEST_F(WorkflowCommand, CacheFilesHoldTheStepsPictures) {
    const auto out = Run(Graph(), {"run", "c", ";", "state"});
    ASSERT_EQ(out.size(), 2u);
    const Json main = NodeOf(out[1], "c")["Outputs"]["main"];
    // The input's Label is "M 1" and each of the two scale steps adds its own suffix, so it
    // appears twice.
    EXPECT_EQ(main["Label"], "M 1 · scaled · scaled");
    EXPECT_EQ(main["Width"], Width);
    EXPECT_EQ(main["PlaneCount"], 1);
    const fs::path path = main["CachePath"].get<std::string>();
    // regex_match has to cover the whole name: exactly twelve lowercase hex digits and the
    // extension.
    EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex("[0-9a-f]{12}\\.fits")));
    EXPECT_EQ(path.parent_path(), fs::path(Cache()));
    const FitsImage image = FitsReader::Read(path);
    const std::vector<float> sky = Sky();
    ASSERT_EQ(image.Data.size(), sky.size());
    for (std::size_t i = 0; i < sky.size(); ++i) {
        // The factors multiply to 2 * 3 = 6: a background of 100 becomes 600 and the bright pixel
        // 4000 becomes 24000. The results are whole numbers well within float's exact range, so no
        // tolerance is needed. ASSERT stops at the first wrong pixel instead of reporting up to
        // 1200 of them.
        ASSERT_EQ(image.Data[i], sky[i] * 6.0f) << i;
    }
    EXPECT_TRUE(main["Numbers"].contains("sky_ref_sig"));
}

// update gives b a picture from outside in place of its computed one. b counts as fresh
// afterwards, so the next run must not recompute it and lose the change, but c was built on the
// old picture and has to run again.
TEST_F(WorkflowCommand, AnUpdatedStepStaysFreshAndClearRemovesEveryCacheFile) {
    const auto out = Run(Graph(), {"run", "c", ";", "update", "b", (m_folder / "in.fits").string(), "--note",
                                   "tuned", ";", "state", ";", "run", "c", ";", "clear", ";", "state"});
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[1]["Revision"], 1);
    EXPECT_EQ(out[1]["Fresh"], true);
    EXPECT_EQ(NodeOf(out[2], "b")["Note"], "tuned");
    EXPECT_EQ(out[3]["Ran"], Json({"c"}));
    for (const Json& node : out[5]["Nodes"]) {
        // clear drops states and outputs, yet b's note outlives it, as the check after the loop
        // shows.
        EXPECT_EQ(node["State"], "NotRun");
        EXPECT_EQ(node["Outputs"], nullptr);
    }
    EXPECT_EQ(NodeOf(out[5], "b")["Note"], "tuned");
    // c's first picture was replaced by its second run; only what the steps still hold is theirs to delete.
    int left = 0;
    for (const auto& entry : fs::directory_iterator(Cache())) {
        EXPECT_EQ(entry.path().extension(), ".fits");
        ++left;
    }
    EXPECT_LE(left, 1);
}

// One way for the fail step to fail. Kind is passed on in the step's options; Internal says
// whether stderr must also mention an internal error.
struct FailureRow {
    const char* Name;
    const char* Kind;
    bool Internal;
    friend void PrintTo(const FailureRow& row, std::ostream* out) { *out << row.Name; }
};

class WorkflowCommandFailures : public WorkflowCommand, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(WorkflowCommandFailures, AFailedStepIsReportedWithItsTitle) {
    // Giving Options here replaces b's scale factor altogether, which the fail body has no use
    // for.
    const Json changes = {{"Body", "fail"}, {"Options", {{"Message", "No sky left."}, {"Kind", GetParam().Kind}}}};
    const auto out = Run(Graph(changes), {"run", "c", ";", "state"});
    ASSERT_EQ(out.size(), 2u);
    // The run's error carries the step's title in front, while the step's own Error below holds
    // the bare message. c stays NotRun because its input was not made.
    EXPECT_EQ(out[0]["Error"], "Brighten: No sky left.");
    EXPECT_EQ(out[0]["ErrorNodeId"], "b");
    const Json b = NodeOf(out[1], "b");
    EXPECT_EQ(b["State"], "Failed");
    EXPECT_EQ(b["Error"], "No sky left.");
    EXPECT_EQ(b["Outputs"], nullptr);
    EXPECT_EQ(NodeOf(out[1], "c")["State"], "NotRun");
    // Compares two booleans, so the row with Internal false also checks that the phrase is absent.
    EXPECT_EQ(m_last.Errors.find("internal error") != std::string::npos, GetParam().Internal);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WorkflowCommandFailures,
                         ::testing::Values(FailureRow{"InvalidOperation", "InvalidOperation", false},
                                           FailureRow{"Other", "Other", true}),
                         [](const auto& info) { return info.param.Name; });

// Run waits for the process to end, so this test uses a background process that it can signal
// while step b is waiting.
TEST_F(WorkflowCommand, AnInterruptStopsAWaitingStepAndLeavesNoPartFile) {
    std::ofstream(m_folder / "graph.json") << Graph({{"Body", "wait"}}).dump();
    BackgroundProcess hvtool(HVTOOL_PATH, {"workflow", (m_folder / "graph.json").string(), "--cache", Cache(), "run",
                                           "c"});
    // The interrupt comes once the waiting step has started: its event is on stderr (a loaded machine can take a
    // while between the first step's end and the second's start).
    Eventually([&] { return hvtool.Errors().find("event b Running") != std::string::npos; });
    // Checked again after the wait, so that no signal is sent to a process that has not reached b;
    // an early interrupt would test something else.
    ASSERT_THAT(hvtool.Errors(), HasSubstr("event b Running"));
    hvtool.Signal(SIGINT);
    const std::optional<int> status = hvtool.Wait(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value());
    // 130 is the usual shell code for a process ended by SIGINT: 128 + 2.
    EXPECT_EQ(*status, 130);
    EXPECT_THAT(hvtool.Errors(), HasSubstr("event b NotRun 0 Cancelled"));
    for (const auto& entry : fs::directory_iterator(Cache())) {
        EXPECT_NE(entry.path().extension(), ".part");
    }
}

// No program path is passed here. s has a picture to hand on, while x hangs on n, a step without
// inputs, and so has none.
TEST_F(WorkflowCommand, ToolStepsWithoutTheirProgramAreSkippedAndSayWhy) {
    const Json sxt = {{"Id", "s"}, {"Title", "Stars out"}, {"Kind", "Tool"}, {"Tool", "sxt"}, {"Body", "tool"},
                      {"Inputs", {{"in", "a"}}}, {"Optional", true}};
    const Json nothing = {{"Id", "n"}, {"Title", "Nothing"}, {"Kind", "Process"}, {"Body", "pass"}};
    const Json bxt = {{"Id", "x"}, {"Title", "Sharpen"}, {"Kind", "Tool"}, {"Tool", "bxt"}, {"Body", "tool"},
                      {"Inputs", {{"in", "n"}}}, {"Optional", true}};
    const auto out = Run(Graph(Json::object(), Json::array({sxt, nothing, bxt})), {"run", "s", ";", "run", "x", ";", "state"});
    ASSERT_EQ(out.size(), 3u);
    const Json s = NodeOf(out[2], "s");
    EXPECT_EQ(s["State"], "Skipped");
    EXPECT_THAT(s["Note"].get<std::string>(), HasSubstr("skipped: "));
    // The picture passed through is marked as still holding its stars, so later steps can tell
    // that the removal did not take place.
    EXPECT_EQ(s["Outputs"]["main"]["Numbers"]["withStars"], 1.0);
    EXPECT_NE(s["Outputs"]["main"]["CachePath"], nullptr);
    const Json x = NodeOf(out[2], "x");
    EXPECT_EQ(x["State"], "Skipped");
    // An empty object, not null: null is what a failed or cleared step shows.
    EXPECT_EQ(x["Outputs"], Json::object());
}

// The same step s as in the skipping test, now with a fake program given by path. It ends Done,
// has a second output for the stars, and its main picture no longer carries the withStars mark.
TEST_F(WorkflowCommand, AToolStepRunsItsProgramAndNamesTheDevice) {
    const fs::path rcAstro = Fake("rc-astro", FakeRcAstro);
    const Json sxt = {{"Id", "s"}, {"Title", "Stars out"}, {"Kind", "Tool"}, {"Tool", "sxt"}, {"Body", "tool"},
                      {"Inputs", {{"in", "a"}}}, {"Optional", true}};
    const auto out = Run(Graph(Json::object(), Json::array({sxt})), {"run", "s", ";", "state"}, {"--rc-astro", rcAstro.string()});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["Error"], nullptr);
    const Json s = NodeOf(out[1], "s");
    EXPECT_EQ(s["State"], "Done");
    EXPECT_EQ(s["Note"], "on the CUDA:0");
    EXPECT_EQ(s["Outputs"]["stars"]["IsStars"], true);
    EXPECT_FALSE(s["Outputs"]["main"]["Numbers"].contains("withStars"));
    EXPECT_THAT(s["Stamp"].get<std::string>(), HasSubstr("|StarXTerminator|"));
}

} // namespace
} // namespace halvorn

namespace halvorn {
namespace {

// Only the input a is run beforehand; r and s are reviewed without having run themselves. The two
// --settings of the second review give two entries in Renders.
TEST_F(WorkflowCommand, ReviewsDescribeThemselvesAndWriteTheirPictures) {
    const Json crop = {{"Id", "r"}, {"Title", "Frame"}, {"Kind", "Process"}, {"Body", "pass"},
                       {"Inputs", {{"in", "a"}}}, {"Review", "crop"}};
    const Json stars = {{"Id", "s"}, {"Title", "Stars"}, {"Kind", "Process"}, {"Body", "pass"},
                        {"Inputs", {{"in", "a"}}}, {"Review", "star-stretch"}};
    const fs::path after = m_folder / "after.png";
    const auto out = Run(Graph(Json::object(), Json::array({crop, stars})),
                         {"run", "a", ";", "review", "r", "--after", after.string(), "--window", "0,0,16,8", ";",
                          "review", "s", "--settings", R"({"Brightness":0.3})", "--settings", "{}"});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1]["Live"], true);
    EXPECT_EQ(out[1]["FullWidth"], Width);
    EXPECT_EQ(out[1]["FullHeight"], Height);
    EXPECT_EQ(out[1]["HasBackground"], false);
    EXPECT_THAT(out[1]["Description"].get<std::string>(), HasSubstr("Drag the handles"));
    EXPECT_TRUE(fs::is_regular_file(after));
    // A leftover .part file beside the picture would mean that writing it did not finish cleanly.
    EXPECT_FALSE(fs::exists(after.string() + ".part"));
    EXPECT_EQ(out[2]["HasBackground"], true);
    EXPECT_EQ(out[2]["Description"], "Full size where you zoom in. Show before: without the stars.");
    EXPECT_EQ(out[2]["Renders"].size(), 2u);
}

// The picture is 600 wide and 4000 high, the review window at most 768 each way. The width fits
// whole, so X is 0; the height is cut to 768 and centred, so Y = (4000 - 768) / 2 = 1616.
TEST_F(WorkflowCommand, TheToolReviewRunsOnTheMiddleWithTheWholePeak) {
    std::vector<float> tall(600 * 4000, 0.2f);
    // The peak sits in the first row, outside the window. A ReferencePeak of 3 therefore proves
    // that it is measured on the whole picture, not on the part shown.
    tall[5] = 3.0f;
    const std::vector<std::span<const float>> spans{tall};
    FitsWriter::WritePlanes(m_folder / "tall.fits", spans, 600, 4000);
    const fs::path rcAstro = Fake("rc-astro", FakeRcAstro);
    const Json tool = {{"Id", "t"}, {"Title", "Sharpen"}, {"Kind", "Tool"}, {"Tool", "bxt"}, {"Body", "pass"},
                       {"Inputs", {{"in", "a"}}}, {"Review", "tool"}};
    Json graph = Graph(Json::object(), Json::array({tool}));
    graph["Nodes"][0]["Options"]["Path"] = (m_folder / "tall.fits").string();
    const auto out = Run(graph, {"run", "a", ";", "review", "t"}, {"--rc-astro", rcAstro.string()});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1]["Live"], false);
    EXPECT_EQ(out[1]["Description"], "The middle of the picture at full size (600 × 768), run when you ask.");
    EXPECT_EQ(out[1]["Window"], Json::parse(R"({"X":0,"Y":1616,"Width":600,"Height":768})"));
    EXPECT_EQ(out[1]["ReferencePeak"], 3.0);
}

} // namespace
} // namespace halvorn

namespace halvorn {
namespace {

// Wide enough that a review has to shrink the picture: 2400 x 60 halves to the 1200 x 30 named in
// the descriptions.
constexpr int WideWidth = 2400;
constexpr int WideHeight = 60;

// One review kind with its inputs and what it must report. A null Tool leaves the key out of the
// step, Settings is JSON text for the second render, and a FullWidth of 0 means that no full size
// is given, in which case the height must be 0 too.
struct ReviewKindRow {
    const char* Name;
    const char* Review;
    const char* Tool;
    Json Inputs;
    const char* Settings;
    bool Live;
    int FullWidth;
    bool HasBackground;
    const char* Description;
    friend void PrintTo(const ReviewKindRow& row, std::ostream* out) { *out << row.Name; }
};

const char* const Reduced = "The whole picture at reduced size (1200 × 30).";

class WorkflowCommandReviews : public WorkflowCommand, public ::testing::WithParamInterface<ReviewKindRow> {
protected:
    // A wide colour picture "a" (no stars to measure) and a mono line picture "h" of its size.
    void WriteWidePictures() const {
        std::vector<std::vector<float>> planes(3, std::vector<float>(WideWidth * WideHeight));
        for (int c = 0; c < 3; ++c) {
            for (std::size_t i = 0; i < planes[c].size(); ++i) {
                // Values run from 0.10 to 0.22 without any peak. The shift by c * 31 makes the
                // planes differ: the first pixel is 0.10, 0.15 and 0.20.
                planes[c][i] = 0.1f + 0.01f * static_cast<float>((i * 7919 + c * 31) % 13);
            }
        }
        const std::vector<std::span<const float>> colour(planes.begin(), planes.end());
        FitsWriter::WritePlanes(m_folder / "wide.fits", colour, WideWidth, WideHeight);
        const std::vector<std::span<const float>> line{planes[1]};
        FitsWriter::WritePlanes(m_folder / "line.fits", line, WideWidth, WideHeight);
    }
};

TEST_P(WorkflowCommandReviews, EachKindDescribesItselfAndGivesItsSizes) {
    const ReviewKindRow& row = GetParam();
    WriteWidePictures();
    Json step = {{"Id", "r"}, {"Title", "Review"}, {"Kind", "Process"}, {"Body", "pass"},
                 {"Inputs", row.Inputs}, {"Review", row.Review}};
    if (row.Tool != nullptr) {
        step["Tool"] = row.Tool;
    }
    const Json line = {{"Id", "h"}, {"Title", "Line"}, {"Kind", "Input"}, {"Body", "file"},
                       {"Options", {{"Path", (m_folder / "line.fits").string()}, {"Numbers", {{"k", 1.0}}}}}};
    // The graph is not const because the path of a is pointed at the wide picture next.
    Json graph = Graph(Json::object(), Json::array({line, step}));
    graph["Nodes"][0]["Options"]["Path"] = (m_folder / "wide.fits").string();
    const fs::path after = m_folder / "after.png";
    const fs::path rcAstro = Fake("rc-astro", FakeRcAstro);
    // Both inputs are run first so that the blend has its two pictures; the other kinds ignore h.
    // The review then renders twice, with empty settings and with the row's.
    const auto out = Run(graph,
                         {"run", "a", ";", "run", "h", ";", "review", "r", "--settings", "{}", "--settings",
                          row.Settings, "--after", after.string()},
                         {"--rc-astro", rcAstro.string()});
    ASSERT_EQ(out.size(), 3u) << m_last.Errors;
    const Json& review = out[2];
    EXPECT_EQ(review["Live"], row.Live);
    EXPECT_EQ(review["Description"], row.Description);
    EXPECT_EQ(review["FullWidth"], row.FullWidth);
    EXPECT_EQ(review["FullHeight"], row.FullWidth == 0 ? 0 : WideHeight);
    EXPECT_EQ(review["HasBackground"], row.HasBackground);
    ASSERT_EQ(review["Renders"].size(), 2u);
    // The description at the top and that of the second render must both match the row, so the top
    // level speaks for the last settings given.
    EXPECT_EQ(review["Renders"][1]["Description"], row.Description);
    EXPECT_GT(review["PictureMs"].get<double>(), 0);
    EXPECT_TRUE(fs::is_regular_file(after));
}

// Just the crop and the star stretch report the full size of 2400, and the star stretch alone has
// a background. The gradient and the tool are not live: their texts say that they run when asked.
// The tool's window is 768 of the 2400 columns but all 60 rows, as the picture is lower than the
// window.
INSTANTIATE_TEST_SUITE_P(
    Kinds, WorkflowCommandReviews,
    ::testing::Values(
        ReviewKindRow{"Crop", "crop", nullptr, {{"in", "a"}}, "{}", true, WideWidth, false,
                      "Drag the handles, inside the box, or the top rotation handle to frame the stack. Scroll to "
                      "zoom, double-click for 1:1."},
        ReviewKindRow{"Gradient", "gradient", nullptr, {{"in", "a"}}, R"({"AutoSkipNebula":false})", false, 0, false,
                      "The whole picture at reduced size (1200 × 30), flattened with the settings when you ask. "
                      "Compare the nebulosity before and after: if the gradient removal has eaten into it, switch "
                      "the step off or soften it."},
        ReviewKindRow{"Blend", "blend", nullptr, {{"rgb", "a"}, {"ha", "h"}}, R"({"RedAmount":0.5})", true, 0,
                      false, Reduced},
        ReviewKindRow{"NarrowbandHoo", "nb-hoo", nullptr, {{"in", "a"}}, R"({"GainOiii":2,"ChromaSmooth":0})", true,
                      0, false, Reduced},
        ReviewKindRow{"NarrowbandSho", "nb-sho", nullptr, {{"in", "a"}}, R"({"GainSii":2})", true, 0, false, Reduced},
        // The picture has no stars: the calibration says so rather than fail.
        ReviewKindRow{"Colour", "color", nullptr, {{"in", "a"}}, R"({"Mode":"StellarLocus"})", true, 0, false,
                      "Too few unsaturated stars in the picture to calibrate star colors."},
        ReviewKindRow{"StarStretch", "star-stretch", nullptr, {{"in", "a"}}, R"({"Brightness":0.3})", true,
                      WideWidth, true, "Full size where you zoom in. Show before: without the stars."},
        ReviewKindRow{"Tool", "tool", "nxt", {{"in", "a"}}, "{}", false, 0, false,
                      "The middle of the picture at full size (768 × 60), run when you ask."}),
    [](const auto& info) { return info.param.Name; });

// Starts the program directly because Run expects exit code 0. An unknown key such as Gain must
// end the command with an error, so that a misspelt setting is not silently ignored.
TEST_F(WorkflowCommand, AReviewRefusesSettingsItCannotRead) {
    const Json tune = {{"Id", "t"}, {"Title", "Tune"}, {"Kind", "Process"}, {"Body", "pass"},
                       {"Inputs", {{"in", "a"}}}, {"Review", "nb-sho"}};
    std::ofstream(m_folder / "graph.json") << Graph(Json::object(), Json::array({tune})).dump();
    const ProcessResult result = RunProcess(
        HVTOOL_PATH, {"workflow", (m_folder / "graph.json").string(), "--cache", Cache(), "run", "a", ";", "review",
                      "t", "--settings", R"({"Gain":2})"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_THAT(result.Errors, HasSubstr("unknown option"));
}

} // namespace
} // namespace halvorn
