#include "HvvmOutput.h"
#include "support/FilterNights.h"
#include "support/Process.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr auto Target = "NGC 7023";

// Colour pictures and workflows of a target whose frames span two nights: the NGC 7023 colour frames (four of one
// night, two of another) and mono filter frames made from them. No outside tools on PATH and no catalogue that
// answers, so those steps pass their pictures on.
class HvvmNights : public ::testing::Test {
protected:
    void SetUp() override {
        if (SharedDataFolder("osc-ngc7023").empty()) {
            GTEST_SKIP() << "the NGC 7023 frames are not here";
        }
    }

    // The run's lines; a failed run fails the test.
    std::vector<Json> Hvvm(const std::vector<std::string>& arguments) {
        m_last = RunProcess(HVVM_PATH, arguments);
        EXPECT_EQ(m_last.ExitCode, 0) << m_last.Errors;
        return JsonLines(m_last.Output);
    }
    // Opens the target's workflows as the window does (stacking anew) and runs the recommended one, answering
    // every pause with Continue.
    static std::vector<std::string> WorkflowToItsEnd() {
        return {";", "workflow", "open", "--target", Target, "--answer", "again", "--gaia-hosts", "http://127.0.0.1:9",
                ";", "workflow", "run", "all", "--answers",
                "continue,continue,continue,continue,continue,continue,continue,continue,continue,continue"};
    }
    // The workflow ran every step it holds, and nothing wrote a crash report.
    void ExpectRunToItsEnd(const Json& run) {
        EXPECT_TRUE(run["Status"].get<std::string>().starts_with("Done. Open the result in the editor."))
            << run["Statuses"];
        EXPECT_EQ(run["PausedAt"], nullptr);
        for (const Json& event : run["Events"]) {
            EXPECT_NE(event["State"], "Failed") << event["NodeId"] << ": " << event["Text"];
        }
        EXPECT_FALSE(fs::exists(m_folders.Root() / "data" / "Halvorn" / "crash-reports"));
    }

    UserFolders m_folders;
    ScopedVariable m_path{"PATH", (m_folders.Root() / "bin").string() + ":/usr/bin:/bin"};
    ProcessResult m_last;
};

// The colour camera's two nights are one stack of six frames, from the target line as from the session line (both
// open the target's workflows).
TEST_F(HvvmNights, TheColourCameraWorkflowOfTwoNightsRunsToItsEnd) {
    std::vector<std::string> arguments{"scan", SharedDataFolder("osc-ngc7023")};
    for (const std::string& part : WorkflowToItsEnd()) {
        arguments.push_back(part);
    }
    const auto lines = Hvvm(arguments);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[1]["Opened"], true) << lines[1]["MainStatus"];
    ExpectRunToItsEnd(lines[2]);
    EXPECT_NE(std::ranges::find(lines[2]["Statuses"], Json("Color camera stack: Stacking IRCUT (6 frames)\u2026")),
              lines[2]["Statuses"].end())
        << lines[2]["Statuses"];
}

struct PaletteCase {
    std::string Name;
    std::vector<std::string> Filters;
    std::string Palette;
    std::string Status;
};

void PrintTo(const PaletteCase& asked, std::ostream* out) {
    *out << asked.Name;
}

class HvvmNightsPalette : public HvvmNights, public ::testing::WithParamInterface<PaletteCase> {};

// Each filter's two nights are joined into one stack of six frames; the picture is made from the row menu's way
// and again by the workflow, to its end.
TEST_P(HvvmNightsPalette, ThePictureAndItsWorkflowOfTwoNightsAreMade) {
    const PaletteCase& asked = GetParam();
    const fs::path frames = m_folders.Root() / "frames";
    ASSERT_TRUE(WriteFilterNights(frames, {.Filters = asked.Filters}));
    std::vector<std::string> arguments{"scan", frames.string(), "--subfolders", ";", "colour-make", "--target",
                                       Target, "--palette", asked.Palette};
    for (const std::string& part : WorkflowToItsEnd()) {
        arguments.push_back(part);
    }
    const auto lines = Hvvm(arguments);
    ASSERT_EQ(lines.size(), 4U);
    const Json& made = lines[1];
    EXPECT_EQ(made["Status"], asked.Status);
    EXPECT_EQ(made["IsError"], false);
    ASSERT_EQ(made["Plans"].size(), asked.Filters.size());
    int planned = 0;
    for (const Json& plan : made["Plans"]) {
        // The good frames of both nights, under the key of the nights joined.
        const std::string key = plan["Key"];
        EXPECT_TRUE(key.starts_with("all\x1f")) << plan;
        EXPECT_NE(key.find("\x1f" "2024-07-30\x1f"), std::string::npos) << plan;
        EXPECT_TRUE(key.ends_with("\x1f" "2025-06-29")) << plan;
        EXPECT_GE(plan["Frames"], 2) << plan;
        planned += plan["Frames"].get<int>();
    }
    EXPECT_GT(made["Picture"]["Frames"], 0);
    EXPECT_LE(made["Picture"]["Frames"], planned);
    EXPECT_EQ(lines[2]["Opened"], true) << lines[2]["MainStatus"];
    ExpectRunToItsEnd(lines[3]);
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, HvvmNightsPalette,
    ::testing::Values(PaletteCase{"Lrgb", {"L", "R", "G", "B"}, "lrgb",
                                  "LRGB color picture of NGC 7023: 4 stacks made, save it from the Save menu."},
                      PaletteCase{"Hoo", {"Ha", "OIII"}, "hoo",
                                  "HOO (Ha + OIII) color picture of NGC 7023: 2 stacks made, save it from the Save "
                                  "menu."}),
    [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace halvorn::testing
