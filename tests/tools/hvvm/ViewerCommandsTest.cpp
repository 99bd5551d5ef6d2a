/*
 * Runs the program at HVVM_PATH as a child process over small generated FITS frames and checks its
 * exit code and printed output. One call carries several commands parted by ";", and each command
 * yields one JSON line, so a command's place in the argument list is its index in the parsed
 * lines. Later commands work on what earlier ones set up, such as scan, then select, then preview,
 * so their order matters.
 */
#include "HvvmOutput.h"
#include "support/Process.h"
#include "support/SmallLight.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

TEST(HvvmViewer, ShowsStretchesPinsBlinksAndPlaysTheFrames) {
    UserFolders folders;
    const fs::path night = folders.Root() / "night";
    fs::create_directories(night);
    std::vector<std::string> frames;
    for (int i = 1; i <= 4; ++i) {
        frames.push_back((night / ("f" + std::to_string(i) + ".fits")).string());
        WriteSmallLight(frames.back(), static_cast<std::uint64_t>(i));
    }
    const fs::path png = folders.Root() / "shown.png";
    const auto result = RunProcess(HVVM_PATH, {"scan",    night.string(), ";",          "select", frames[0], ";",
                                               "preview", "--png",        png.string(), ";",      "stretch", "0.5",
                                               ";",       "reference",    frames[1],    ";",      "blink",   ";",
                                               "play",    frames[0],      "--count",    "2"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    // Seven commands, seven lines: scan 0, select 1, preview 2, stretch 3, reference 4, blink 5,
    // play 6. The assertion ends the test here because the indexing below would run past the end
    // of a shorter list.
    ASSERT_EQ(lines.size(), 7U);
    EXPECT_EQ(lines[2]["Width"], 128);
    EXPECT_TRUE(lines[2]["StretchIsAuto"].get<bool>());
    EXPECT_FALSE(lines[2]["HistogramCaption"].get<std::string>().empty());
    // rfind with position 0 can match only at the start, so 0 means the caption begins with "Mean
    // of "; the rest of the text is left open.
    EXPECT_EQ(lines[2]["StarProfileCaption"].get<std::string>().rfind("Mean of ", 0), 0U);
    EXPECT_TRUE(lines[2]["HasStarProfile"].get<bool>());
    EXPECT_TRUE(fs::exists(png));
    // The 0.5 given to stretch is a setting from 0 to 1, not the white level itself, which reads
    // 3.2 % here.
    EXPECT_EQ(lines[3]["StretchWhiteText"], "3.2 %");
    EXPECT_EQ(lines[3]["Restretched"], 1);
    EXPECT_EQ(lines[4]["ReferencePath"], frames[1]);
    EXPECT_EQ(lines[4]["ReferenceLabel"].get<std::string>().rfind("ref: ", 0), 0U);
    EXPECT_FALSE(lines[5]["BlinkAlignText"].get<std::string>().empty());
    // Play starts at f1 with a count of 2, and the cache holds the two frames after it, f2 and f3,
    // in playing order; f1 itself is not listed.
    ASSERT_EQ(lines[6]["Cached"].size(), 2U);
    EXPECT_EQ(lines[6]["Cached"][0], frames[1]);
    EXPECT_EQ(lines[6]["Cached"][1], frames[2]);
}

TEST(HvvmViewer, ArgumentsThatAreNotNumbersAreRefusedWithTheUsage) {
    // One word, one number with text after it, and one number out of range. "0.5x" catches a
    // parser that stops at the first bad character and takes the 0.5.
    const std::vector<std::vector<std::string>> cases{{"stretch", "bright"}, {"stretch", "0.5x"}, {"stretch", "2"}};
    for (const auto& arguments : cases) {
        const auto result = RunProcess(HVVM_PATH, arguments);
        EXPECT_EQ(result.ExitCode, 1) << arguments[1];
        EXPECT_NE(result.Errors.find("0 to 1"), std::string::npos) << result.Errors;
    }
}

TEST(HvvmViewer, TellsTheHistogramAndTheStarsAcrossTheField) {
    UserFolders folders;
    const fs::path night = folders.Root() / "night";
    fs::create_directories(night);
    const fs::path crowded = night / "crowded.fits";
    WriteSmallLight(crowded, 3, {.Width = 320, .Height = 320, .Stars = 90});
    const auto result =
        RunProcess(HVVM_PATH, {"scan", night.string(), ";", "select", crowded.string(), ";", "preview"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 3U);
    const auto& shown = lines[2];
    EXPECT_TRUE(shown["HistogramHasFile"].get<bool>());
    EXPECT_EQ(shown["HistogramStretchedLabel"], "After the stretch");
    EXPECT_LT(shown["HistogramBlack"].get<double>(), shown["HistogramWhite"].get<double>());
    EXPECT_TRUE(shown["HasOptics"].get<bool>());
    // FieldMap must be an object before its members are read: looking up a key in a const JSON
    // value of another type throws.
    ASSERT_TRUE(shown["FieldMap"].is_object()) << shown.dump();
    EXPECT_EQ(shown["FieldMap"]["Cols"], 6);
    EXPECT_EQ(shown["OpticsCaption"], shown["FieldMap"]["Text"]);
    ASSERT_EQ(shown["RegionTiles"].size(), 9U);
    EXPECT_NE(shown["RegionTiles"][4].get<std::string>().find(" · "), std::string::npos);
}

} // namespace
} // namespace halvorn::testing

namespace halvorn::testing {
namespace {

TEST(HvvmThumbs, TheListedRowsGetTheirThumbnails) {
    UserFolders folders;
    const std::filesystem::path night = folders.Root() / "night";
    std::filesystem::create_directories(night);
    for (int i = 1; i <= 3; ++i) {
        WriteSmallLight(night / ("f" + std::to_string(i) + ".fits"), static_cast<std::uint64_t>(i));
    }
    const auto pictures = folders.Root() / "thumbs";
    // Ten rows are asked for but the folder holds three frames, so every count below stops at 3.
    const auto result =
        RunProcess(HVVM_PATH, {"scan", night.string(), ";", "thumbs", "--rows", "10", "--png", pictures.string()});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[1]["Rows"], 3);
    EXPECT_EQ(lines[1]["Loaded"], 3);
    EXPECT_EQ(lines[1]["HeldThumbnails"], 3);
    EXPECT_EQ(lines[1]["Written"], 3);
    // Each picture takes the stem of its frame, f2.fits giving f2.png. The test does not create
    // the thumbs folder itself.
    EXPECT_TRUE(std::filesystem::exists(pictures / "f2.png"));
}

} // namespace
} // namespace halvorn::testing
