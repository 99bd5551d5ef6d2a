#include "HvvmOutput.h"
#include "support/GeneratedNight.h"
#include "support/Process.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Four Ha and four OIII exposures of one generated field, dithered, of the target NGC 7000.
class HvvmColour : public ::testing::Test {
protected:
    // The index runs on over both filters while the number in the file name starts again:
    // OIII_0.fits has index 4. No two exposures therefore share an index, and the eight differ as
    // exposures of one night.
    HvvmColour() : m_night(m_folders.Root() / "ngc7000") {
        fs::create_directories(m_night);
        int index = 0;
        for (const std::string filter : {"Ha", "OIII"}) {
            for (int i = 0; i < 4; ++i, ++index) {
                WriteNightExposure(m_night / (filter + "_" + std::to_string(i) + ".fits"),
                                   {.Index = index, .Cards = {{"FILTER", filter}, {"OBJECT", "NGC 7000"}}});
            }
        }
    }

    // Must stay declared before m_night, whose initial value is built from this folder; members
    // are initialised in the order of declaration.
    UserFolders m_folders;
    fs::path m_night;
};

TEST_F(HvvmColour, AHooPictureIsMadeShownReusedAndSaved) {
    const fs::path jpeg = m_folders.Root() / "NGC_7000_HOO.jpg";
    // The second "colour-make" writes the target in small letters, so it also shows that the name
    // is matched without regard to case. It must find the stacks of the first one and make none.
    const auto run = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "colour-ready", ";", "colour-make",
                                            "--target", "NGC 7000", "--palette", "hoo", ";", "colour-ready", ";",
                                            "colour-make", "--target", "ngc 7000", "--palette", "hoo", ";",
                                            "colour-save", jpeg.string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const auto lines = JsonLines(run.Output);
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_TRUE(lines[1]["Ready"].empty());

    const Json& made = lines[2];
    EXPECT_EQ(made["Status"], "HOO (Ha + OIII) color picture of NGC 7000: 2 stacks made, save it from the Save menu.");
    EXPECT_EQ(made["IsError"], false);
    EXPECT_EQ(made["IsStacking"], false);
    ASSERT_EQ(made["Plans"].size(), 2U);
    EXPECT_EQ(made["Plans"][0]["Role"], "H");
    EXPECT_EQ(made["Plans"][0]["Frames"], 4);
    EXPECT_EQ(made["StacksMade"], 2);
    // The picture counts the frames of both stacks: 4 Ha and 4 OIII make 8.
    EXPECT_EQ(made["Picture"]["Frames"], 8);
    EXPECT_EQ(made["Picture"]["Width"], 384);
    EXPECT_TRUE(fs::exists(made["Picture"]["Path"].get<std::string>()));
    EXPECT_EQ(made["ShownStackTitle"], "NGC 7000 \u00b7 HOO (Ha + OIII)");
    EXPECT_EQ(made["ShownStackBadge"], "COLOR");
    EXPECT_EQ(made["ShownStackTag"], "HOO \u00b7 8 frames");

    ASSERT_EQ(lines[3]["Ready"].size(), 1U);
    EXPECT_EQ(lines[3]["Ready"][0]["Text"], "\u25cf HOO (Ha + OIII)");
    EXPECT_EQ(lines[3]["Ready"][0]["Shown"], true);

    // On the second request nothing is left to plan: both stacks are listed as reused, and the
    // status no longer says that stacks were made.
    EXPECT_TRUE(lines[4]["Plans"].empty());
    EXPECT_EQ(lines[4]["Reused"].size(), 2U);
    EXPECT_EQ(lines[4]["Status"], "HOO (Ha + OIII) color picture of NGC 7000: save it from the Save menu.");

    // The suggested name joins target and palette, with the space turned into an underscore and
    // "hoo" given as HOO.
    EXPECT_EQ(lines[5]["SuggestedFileName"], "NGC_7000_HOO.jpg");
    EXPECT_EQ(lines[5]["Status"], "Color picture saved as NGC_7000_HOO.jpg.");
    EXPECT_TRUE(fs::exists(jpeg));
}

TEST_F(HvvmColour, ACancelledPictureLeavesNoPictureAndNoPartFile) {
    // The cancel comes at 0.2, before the picture is done. The "colour-ready" after it shows that
    // nothing half made is offered.
    const auto run = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "colour-make", "--target", "NGC 7000",
                                            "--palette", "hoo", "--cancel-at", "0.2", ";", "colour-ready"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const auto lines = JsonLines(run.Output);
    ASSERT_EQ(lines.size(), 3U);
    const Json& made = lines[1];
    // Cancelling is an outcome and not an error: the process exits with 0, IsError is false and
    // the picture is null.
    EXPECT_EQ(made["Status"], "Color picture cancelled.");
    EXPECT_EQ(made["IsError"], false);
    EXPECT_EQ(made["IsStacking"], false);
    EXPECT_EQ(made["Picture"], nullptr);
    // Has to stop the test if the value is no number, since get<double>() would throw. The time
    // itself goes into the test report and is not held to a limit.
    ASSERT_TRUE(made["Counters"]["CancelToIdleMs"].is_number());
    RecordProperty("CancelToIdleMs", static_cast<int>(made["Counters"]["CancelToIdleMs"].get<double>()));
    EXPECT_TRUE(lines[2]["Ready"].empty());
    // The walk covers the whole of the test's root, because a part file could be left in any
    // folder below it and not just beside the exposures.
    for (const auto& entry : fs::recursive_directory_iterator(m_folders.Root())) {
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    }
}

TEST_F(HvvmColour, AWorkflowsFilterInputStacksOnDemandOnce) {
    // The same filter is asked for twice, then one the night does not have. The last request fails
    // the process and prints no line, but the lines before it are kept, so three are left: the
    // scan and the two requests for O.
    const auto run = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "workflow-input", "filter", "O", "--target",
                                            "NGC 7000", ";", "workflow-input", "filter", "O", "--target", "NGC 7000",
                                            ";", "workflow-input", "filter", "S", "--target", "NGC 7000"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Errors.find("The target has no S frames."), std::string::npos) << run.Errors;
    const auto lines = JsonLines(run.Output);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[1]["Name"], "OIII stack");
    EXPECT_EQ(lines[1]["Width"], 384);
    EXPECT_EQ(lines[1]["Planes"], 1);
    EXPECT_EQ(lines[1]["Made"], true);
    EXPECT_EQ(lines[1]["Stack"]["Frames"], 4);
    EXPECT_EQ(lines[1]["Texts"][0], "Stacking OIII (4 frames)\u2026");
    // The second request hands back the file of the first, at the same path, without stacking
    // again.
    EXPECT_EQ(lines[2]["Made"], false);
    EXPECT_EQ(lines[2]["Stack"]["Path"], lines[1]["Stack"]["Path"]);
}

TEST_F(HvvmColour, EditTakesTheColourPictureOnScreen) {
    const auto run = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "colour-make", "--target", "NGC 7000",
                                            "--palette", "hoo", ";", "edit"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const auto lines = JsonLines(run.Output);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[2]["CanEdit"], true);
    EXPECT_EQ(lines[2]["IsError"], false) << lines[2]["Status"];
    EXPECT_EQ(lines[2]["EditorOpen"], true);
    // Stops the test here because reading a member of a null value in a constant Json throws.
    ASSERT_FALSE(lines[2]["Editor"].is_null());
    EXPECT_EQ(lines[2]["Editor"]["ImageWidth"], 384);
}

TEST_F(HvvmColour, TheMosaicWindowIsOfferedTheTargetsPicturesAndFilters) {
    // This first process stacks nothing and serves to learn the choices and their ids. The ids are
    // used in a second process, so they must come out the same for the same night.
    const auto first = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "mosaic-sources"});
    ASSERT_EQ(first.ExitCode, 0) << first.Errors;
    const Json choices = JsonLines(first.Output).at(1)["Choices"];
    ASSERT_EQ(choices.size(), 3U);
    EXPECT_EQ(choices[0]["Title"], "NGC 7000 \u00b7 HOO (Ha + OIII)");
    EXPECT_EQ(choices[0]["Badge"], "Will stack & combine");
    // The outer parentheses are needed: the preprocessor would otherwise split the argument at the
    // commas inside the braces.
    EXPECT_EQ(choices[0]["GoodFramesByRole"], (Json{{"H", 4}, {"O", 4}}));
    EXPECT_EQ(choices[1]["Title"], "NGC 7000 \u00b7 Ha");
    EXPECT_EQ(choices[1]["Group"], "Scanned Targets \u00b7 Filters");
    EXPECT_EQ(choices[1]["Subtitle"], "4 good frames");
    EXPECT_EQ(choices[1]["Badge"], "Will stack");
    EXPECT_EQ(choices[2]["Title"], "NGC 7000 \u00b7 OIII");

    const std::string colour = choices[0]["Id"];
    const std::string ha = choices[1]["Id"];
    // The list is read again between the two requests, so it shows what the colour picture left
    // behind before the capped stack is made. The cap of 2 is below the 4 good Ha frames.
    const auto run = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "mosaic-resolve", colour, ";",
                                            "mosaic-sources", ";", "mosaic-resolve", ha, "--caps", "H=2"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const auto lines = JsonLines(run.Output);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_TRUE(fs::exists(lines[1]["Path"].get<std::string>()));
    EXPECT_EQ(lines[1]["Texts"][0], "Building HOO (Ha + OIII) picture for NGC 7000\u2026");
    const Json& after = lines[2]["Choices"];
    // Before the request the badge was "Will stack & combine"; now the picture exists and its path
    // is the one just returned.
    EXPECT_EQ(after[0]["Badge"], "Ready");
    EXPECT_EQ(after[0]["ExistingPath"], lines[1]["Path"]);
    EXPECT_EQ(after[1]["Badge"], "Stacked") << "the picture's Ha stack is the filter's";
    // A cap below the good frames is a stack of its own.
    EXPECT_NE(lines[3]["Path"], after[1]["ExistingPath"]);
    EXPECT_TRUE(fs::exists(lines[3]["Path"].get<std::string>()));
}

TEST_F(HvvmColour, APaletteTheTargetCannotMakeIsRefused) {
    // The night holds Ha and OIII and no red, green or blue, so RGB is refused with exit code 1,
    // and the message names the palette in capitals.
    const auto run = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "colour-make", "--target", "NGC 7000",
                                            "--palette", "rgb"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Errors.find("offers no RGB color picture"), std::string::npos) << run.Errors;
}

} // namespace
} // namespace halvorn::testing
