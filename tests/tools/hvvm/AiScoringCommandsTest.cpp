/*
 * Runs hvvm once with a chain of commands and checks that the choice of scoring model decides the
 * score a frame gets. Two generated models go into the program's data folder and one generated
 * light frame into a night folder before the start. The commands share one process, so a model
 * chosen or a switch set by one command holds for those after it, and their JSON lines are read by
 * position.
 */
#include "HvvmOutput.h"
#include "support/Process.h"
#include "support/ScoringModels.h"
#include "support/SmallLight.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

TEST(HvvmAiScoring, ModelsAreListedAndTheSelectedFrameIsScored) {
    const UserFolders folders;
    const char* data = std::getenv("XDG_DATA_HOME");
    // Checked before the path is built, because building a path from a null pointer is undefined.
    ASSERT_NE(data, nullptr);
    const fs::path models = fs::path(data) / "Halvorn" / "models";
    // The midpoints lie far to either side so that the score follows from the model and not from
    // the picture: -10 gives a bad fraction of 1.0 below, 10 gives 0.0.
    for (const auto& [name, midpoint] : {std::pair{"all-bad", -10.0}, std::pair{"all-good", 10.0}}) {
        fs::create_directories(models / name);
        WriteScoringModel(models / name / "model.onnx", ScoringModel{.Midpoint = midpoint});
    }
    const fs::path night = folders.Root() / "night";
    fs::create_directories(night);
    const fs::path frame = night / "light_0001.fits";
    WriteSmallLight(frame, 3, {.Width = 512, .Height = 512, .Stars = 20},
                    {{"OBJECT", "M 42"}, {"FILTER", "Ha"}, {"DATE-OBS", "2025-01-10T22:00:00"}});

    const auto result = RunProcess(HVVM_PATH, {"ai-models", ";", "ai-models", "--use-cnn", "on", "--select", "all-bad",
                                               ";", "scan", night.string(), ";", "rows", ";", "select",
                                               frame.string(), ";", "ai-models", "--select", "all-good", ";",
                                               "ai-score", ";", "ai-models", "--use-cnn", "off"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 8U);
    EXPECT_FALSE(lines[0]["AiFeatures"]);
    EXPECT_EQ(lines[0]["CnnModels"], nlohmann::json::parse(R"(["all-bad","all-good"])"));
    // No model has been chosen at this point, and the first of the listed names is the selected
    // one.
    EXPECT_EQ(lines[0]["SelectedCnnModel"], "all-bad");
    EXPECT_TRUE(lines[0]["HasSeveralCnnModels"]);
    EXPECT_TRUE(lines[0]["IsCnnAvailable"]);
    EXPECT_FALSE(lines[0]["UseCnn"]);
    EXPECT_TRUE(lines[1]["UseCnn"]);
    EXPECT_EQ(lines[1]["CnnModelPath"], (models / "all-bad" / "model.onnx").string());
    // The scan with UseCnn on scored the light frame with the chosen model: every patch bad.
    EXPECT_EQ(lines[3]["Rows"][0]["CnnBadFraction"], 1.0);
    // Scored again on demand with the other model.
    const auto& scored = lines[6];
    EXPECT_FALSE(scored["IsError"]) << scored.dump();
    EXPECT_TRUE(scored["HasAiScore"]);
    EXPECT_EQ(scored["AiModel"], "all-good");
    EXPECT_EQ(scored["CnnBadFraction"], 0.0);
    // A bad fraction of 0.0 could also come from a frame with no patches, so the count must be
    // above zero.
    EXPECT_GT(scored["CnnPatches"].get<int>(), 0);
    EXPECT_NE(scored["Status"].get<std::string>().find(": AI score 100% (all-good) - 0 of "), std::string::npos)
        << scored["Status"];
    EXPECT_FALSE(lines[7]["UseCnn"]);
}

} // namespace
} // namespace halvorn::testing
