#include "HvvmOutput.h"
#include "pictures/FitsWriter.h"
#include "support/ColourField.h"
#include "support/Process.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Generated L, R, G, B stacks of one star field and their inputs file; no outside tools on PATH and no catalogue
// that answers, so those steps pass their pictures on.
class WorkflowCommands : public ::testing::Test {
protected:
    WorkflowCommands() {
        const ColourField field;
        Json stacks = Json::object();
        for (const auto& [role, colour] : std::vector<std::pair<char, double>>{{'L', 1.0}, {'R', 0.8}, {'G', 1.0}, {'B', 1.1}}) {
            const std::vector<float> plane = field.Plane(200, 1, 3, colour, 40 + role);
            const std::vector<std::span<const float>> spans{plane};
            const fs::path path = m_folders.Root() / (std::string(1, role) + ".fits");
            FitsWriter::WritePlanes(path, spans, field.Width, field.Height);
            stacks[std::string(1, role)] = path.filename().string();
        }
        std::ofstream(m_folders.Root() / "inputs.json") << Json{{"Stacks", stacks}}.dump();
    }

    std::vector<Json> Hvvm(const std::vector<std::string>& commands, int expectedCode = 0) {
        std::vector<std::string> arguments{"workflow", "open", "--inputs", (m_folders.Root() / "inputs.json").string(),
                                           "--target", "M 31", "--scratch", Scratch().string(), "--gaia-hosts",
                                           "http://127.0.0.1:9"};
        for (const std::string& command : commands) {
            arguments.push_back(command);
        }
        m_last = RunProcess(HVVM_PATH, arguments);
        EXPECT_EQ(m_last.ExitCode, expectedCode) << m_last.Errors;
        return JsonLines(m_last.Output);
    }
    fs::path Scratch() const { return m_folders.Root() / "store-temp"; }

    UserFolders m_folders;
    ScopedVariable m_path{"PATH", (m_folders.Root() / "bin").string() + ":/usr/bin:/bin"};
    ProcessResult m_last;
};

TEST_F(WorkflowCommands, RunsTheRecommendedWorkflowToTheEndThenNothingAndClosesClean) {
    const auto out = Hvvm({";", "workflow", "run", "all", "--answers", "continue,continue,continue,continue,continue", ";",
                           "workflow", "run", "all", ";", "workflow", "close"});
    ASSERT_EQ(out.size(), 4u) << m_last.Errors;
    const Json& opened = out[0];
    EXPECT_EQ(opened["Opened"], true);
    EXPECT_EQ(opened["Title"], "M 31");
    EXPECT_EQ(opened["SelectedIndex"], 0);
    EXPECT_EQ(opened["Items"][0]["Recommended"], true);
    EXPECT_EQ(opened["Status"], "");
    EXPECT_TRUE(opened["TemporaryDirectory"].get<std::string>().starts_with(Scratch().string()));

    const Json& first = out[1];
    EXPECT_EQ(first["Status"], "Done. Open the result in the editor.") << first["Statuses"];
    EXPECT_EQ(first["Statuses"][0], "Starting…");
    EXPECT_EQ(first["Busy"], false);
    EXPECT_EQ(first["ResultReady"], true);
    EXPECT_GT(first["Events"].size(), 0u);
    for (const Json& step : first["Steps"]) {
        EXPECT_EQ(step["Fresh"], true) << step["Id"] << ": " << step["Error"];
    }
    const Json& second = out[2];
    EXPECT_EQ(second["Events"], Json::array()) << "everything is fresh";
    EXPECT_EQ(second["Status"], "Done. Open the result in the editor.");

    EXPECT_EQ(out[3], Json::parse(R"({"Disposed": true, "ScratchExists": false, "CacheFilesLeft": 0})"));
}

TEST_F(WorkflowCommands, StopsAtTheFirstPauseWithoutAnswersAndCancelEndsTheRun) {
    const auto out = Hvvm({";", "workflow", "run", "all", ";", "workflow", "cancel", ";", "workflow", "close"});
    ASSERT_EQ(out.size(), 4u) << m_last.Errors;
    ASSERT_EQ(out[1]["Paused"], true) << out[1]["Status"];
    EXPECT_EQ(out[1]["PausedAt"], out[1]["SelectedNodeId"]);
    EXPECT_TRUE(out[1]["Status"].get<std::string>().starts_with("Paused before ")) << out[1]["Status"];
    EXPECT_EQ(out[1]["CanCancel"], false);
    EXPECT_EQ(out[1]["Busy"], true);
    EXPECT_EQ(out[2]["Status"], "Cancelled.");
    EXPECT_EQ(out[2]["Busy"], false);
    EXPECT_EQ(out[2]["Paused"], false);
    EXPECT_EQ(out[3]["ScratchExists"], false);
}

TEST_F(WorkflowCommands, TheCarouselHoldsTheStepsAWholeRunTakes) {
    const auto out = Hvvm({";", "workflow", "carousel", "--width", "1180"});
    ASSERT_EQ(out.size(), 2u) << m_last.Errors;
    const Json& cards = out[1]["Cards"];
    ASSERT_GT(cards.size(), 2u);
    EXPECT_EQ(cards[0]["Offset"], 0);
    EXPECT_EQ(cards[0]["Left"], 400);
    EXPECT_EQ(cards[0]["Header"], "STEP 1 OF " + std::to_string(cards.size()));
    EXPECT_EQ(cards[0]["StateText"], "Waiting");
    EXPECT_NEAR(cards[1]["Shift"].get<double>(), 333.2, 1e-9);
    EXPECT_EQ(cards[1]["Opacity"], 0.6);
}

TEST_F(WorkflowCommands, RefusesWhatItCannotDo) {
    struct Refused {
        std::vector<std::string> Args;
        std::string Error;
    };
    for (const auto& [args, error] : std::vector<Refused>{
             {{"workflow", "state"}, "no workflow window is open"},
             {{"workflow", "open"}, "--inputs"},
             {{"workflow", "open", "--inputs", "/nowhere/inputs.json"}, "inputs file"}}) {
        const auto result = RunProcess(HVVM_PATH, args);
        EXPECT_EQ(result.ExitCode, 1) << args.back();
        EXPECT_NE(result.Errors.find(error), std::string::npos) << result.Errors;
    }
    Hvvm({";", "workflow", "step", "nowhere"}, 1);
    EXPECT_NE(m_last.Errors.find("has no step 'nowhere'"), std::string::npos) << m_last.Errors;
    Hvvm({";", "workflow", "run", "all", "--answers", "maybe"}, 1);
    EXPECT_NE(m_last.Errors.find("'maybe' is no answer"), std::string::npos) << m_last.Errors;
}

} // namespace
} // namespace halvorn::testing
