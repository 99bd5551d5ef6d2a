/*
 * Runs `hvtool grade` on a generated night and checks the verdict, reasons and warnings of each
 * frame and the totals of each session. The exposures are written once for the suite and only read
 * by its tests. Every call to the helper grades the same files, so results differ only through the
 * options passed. It also keeps the raw text of the latest run, because the layout of the lines is
 * lost in the parsed JSON. A last test covers wrong arguments and needs no frames.
 */
#include "support/FitsFixture.h"
#include "support/GeneratedNight.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The key joins camera, target, filter, exposure and night with the byte 0x1F. The literal is
// split after "\x1f" because a hex escape takes in every hex digit that follows: "\x1f300" would
// be read as one escape that is too large for a char.
const std::string M42Session = "Cam\x1fM 42\x1fL\x1f"
                               "300\x1f"
                               "2026-03-14";
const std::string M81Session = "Cam\x1fM 81\x1fL\x1f"
                               "300\x1f"
                               "2026-03-14";

// A folder holding a session of six frames, one under a far brighter sky, and a dark; two frames of another target
// beside it.
class GradeCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new TempDir();
        const auto night = *s_folder / "night";
        std::filesystem::create_directory(night);
        for (int i = 0; i < 6; ++i) {
            // Frame 4 gets a sky of 3200 against 800 for the others, four times as bright, while
            // the other five stay alike and set the session's normal level.
            WriteNightExposure(night / ("light_" + std::to_string(i) + ".fits"),
                               {.Index = i, .Sky = i == 4 ? 3200.0 : 800.0});
        }
        // Sorts ahead of the "light_" files, which moves each light frame one place down in the
        // output: light_4 is entry 5.
        WriteNightExposure(night / "dark_300s.fits", {.Index = 6, .Cards = {{"IMAGETYP", "Dark Frame"}}});
        for (int i = 0; i < 2; ++i) {
            WriteNightExposure(*s_folder / ("m81_" + std::to_string(i) + ".fits"),
                               {.Index = 10 + i, .Cards = {{"OBJECT", "M 81"}}});
        }
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }

    static nlohmann::json Grade(std::vector<std::string> options) {
        // The two single files are named in reverse order, so the test can tell the order of the
        // arguments from a sort by name.
        std::vector<std::string> arguments{"grade", (*s_folder / "night").string(), (*s_folder / "m81_1.fits").string(),
                                           (*s_folder / "m81_0.fits").string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
        EXPECT_EQ(result.ExitCode, 0) << result.Errors;
        // Holds only the latest run, so a test must read it before it calls Grade again.
        s_output = result.Output;
        return nlohmann::json::parse(result.Output);
    }

    static TempDir* s_folder;
    static std::string s_output;
};

TempDir* GradeCommand::s_folder = nullptr;
std::string GradeCommand::s_output;

TEST_F(GradeCommand, GradesEveryFrameAgainstItsSession) {
    const auto output = Grade({});
    const auto& frames = output["Frames"];
    // Seven files from the folder and two named one by one.
    ASSERT_EQ(frames.size(), 9U);
    // The folder's files in name order, then the files in the order given.
    EXPECT_EQ(frames[0]["Path"], (*s_folder / "night" / "dark_300s.fits").string());
    EXPECT_EQ(frames[1]["Path"], (*s_folder / "night" / "light_0.fits").string());
    EXPECT_EQ(frames[7]["Path"], (*s_folder / "m81_1.fits").string());

    // The dark belongs to no session and gets no verdict. It is not counted with the lights
    // either, whose session size stays at 6.
    EXPECT_EQ(frames[0]["Session"], nullptr);
    EXPECT_EQ(frames[0]["Verdict"], "unknown");
    EXPECT_EQ(frames[0]["SessionSize"], 0);
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        const auto& frame = frames[i];
        EXPECT_EQ(frame["Session"], M42Session);
        EXPECT_EQ(frame["SessionSize"], 6);
        EXPECT_THAT(frame["Warnings"].get<std::vector<std::string>>(), IsEmpty());
        if (i == 5) {
            EXPECT_EQ(frame["Verdict"], "bad");
            // Only the start of the reason is fixed; the figures in the brackets are left open.
            EXPECT_THAT(frame["Reasons"].get<std::vector<std::string>>(), ElementsAre(StartsWith("bright sky (")));
            EXPECT_EQ(frame["RejectedFor"], "BrightSky");
        } else {
            EXPECT_EQ(frame["Verdict"], "good");
            EXPECT_THAT(frame["Reasons"].get<std::vector<std::string>>(), IsEmpty());
            EXPECT_EQ(frame["RejectedFor"], nullptr);
        }
    }
    // Two frames are fewer than the 5 needed for a comparison within the session. Such frames
    // count as good, with a warning that names what was not checked.
    for (int i = 7; i <= 8; ++i) {
        EXPECT_EQ(frames[i]["Session"], M81Session);
        EXPECT_EQ(frames[i]["SessionSize"], 2);
        EXPECT_EQ(frames[i]["Verdict"], "good");
        EXPECT_THAT(frames[i]["Warnings"].get<std::vector<std::string>>(),
                    ElementsAre("clouds, bright sky and soft stars not checked - only 2 frames of this "
                                "target/filter/exposure that night (needs 5); judge by eye"));
    }

    // In nested braces nlohmann reads a list of pairs that each begin with a string as an object,
    // so every inner group becomes one session record. The totals add up to 8, since the dark is
    // left out.
    const nlohmann::json sessions =
        nlohmann::json::array({{{"Session", M42Session}, {"Frames", 6}, {"Good", 5}, {"Bad", 1}},
                               {{"Session", M81Session}, {"Frames", 2}, {"Good", 2}, {"Bad", 0}}});
    EXPECT_EQ(output["Sessions"], sessions);
    // Each session is one line.
    std::istringstream lines(s_output);
    int sessionLines = 0;
    for (std::string line; std::getline(lines, line);) {
        // A record spread over several lines would not begin like this, and the count would fall
        // short of 2.
        sessionLines += line.starts_with("    {\"Session\":") ? 1 : 0;
    }
    EXPECT_EQ(sessionLines, 2);
}

TEST_F(GradeCommand, AProblemOfAKindNotRejectedForOnlyWarns) {
    // The named kinds replace the default set. Bright sky is not among them, so light_4, bad in
    // the test above, is now good and its problem moves from the reasons to the warnings.
    const auto output = Grade({"--reject-for", "Soft", "--reject-for", "Clouds"});
    const auto& bright = output["Frames"][5];
    EXPECT_EQ(bright["Verdict"], "good");
    EXPECT_THAT(bright["Reasons"].get<std::vector<std::string>>(), IsEmpty());
    EXPECT_THAT(bright["Warnings"].get<std::vector<std::string>>(),
                ElementsAre(::testing::AllOf(StartsWith("bright sky ("), ::testing::EndsWith(" - not checked"))));
    // The session's totals follow the changed verdict.
    EXPECT_EQ(output["Sessions"][0]["Bad"], 0);
}

TEST(GradeCommandArguments, RejectsAMissingFileListAndUnknownOptions) {
    // The test creates no "a.fits". The exact messages show that wrong options are reported ahead
    // of any trouble with the files.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"grade"}, "usage: hvtool grade DIR_OR_FILES... [--profile NAME] [--reject-for KIND ...]\n"},
        {{"grade", "a.fits", "--reject-for"}, "hvtool grade: --reject-for needs a value\n"},
        {{"grade", "a.fits", "--profile", "Strict"}, "hvtool grade: unknown profile 'Strict'\n"},
        {{"grade", "a.fits", "--profile"}, "hvtool grade: --profile needs a value\n"},
        {{"grade", "a.fits", "--fast"}, "hvtool grade: unknown option '--fast'\n"},
    };
    for (const auto& [arguments, message] : cases) {
        const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Errors, message);
        EXPECT_EQ(result.Output, "");
    }
    // Only the rejected word is looked for, which leaves the rest of the message free to change.
    const ProcessResult unknownKind = RunProcess(HVTOOL_PATH, {"grade", "a.fits", "--reject-for", "Wind"});
    EXPECT_EQ(unknownKind.ExitCode, 1);
    EXPECT_THAT(unknownKind.Errors, ::testing::HasSubstr("Wind"));
}

} // namespace
} // namespace halvorn
