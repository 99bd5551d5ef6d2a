/*
 * Checks stacking through hvvm, from opening the stack card to the finished file, and holds many
 * of the results against hvtool run on the same frames. A typical run scans a folder, opens the
 * card, stacks and reports the outcome in LastStack; the test reads frames, reference index and
 * path from there and builds hvtool's arguments out of them. Frame sets go by number, with 0 the
 * good frames and 1 all frames. Finished stacks are recorded in a database below the user's
 * folders, so a later run can find them again. Tests on real frames are skipped when those are
 * absent.
 */
#include "HvvmOutput.h"
#include "RealNight.h"
#include "support/Process.h"
#include "support/SmallLight.h"
#include "support/SyntheticFits.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

// A master of the M 94 camera's size (1080 x 1920 mosaic samples): a dark of a level with a faint pattern, or a
// flat that falls off towards the corners, so that applying either changes every pixel.
void WriteM94Master(const fs::path& path, bool flat) {
    constexpr int width = 1080;
    constexpr int height = 1920;
    FitsImage image;
    image.Width = width;
    image.Height = height;
    image.Data = FloatBuffer(static_cast<std::size_t>(width) * height, 0.0f);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // dx and dy start at -0.5 and end just under 0.5, so the flat is 30000 at the centre
            // and 30000 * (1 - 0.5 * 0.5) = 22500 in the corner at 0, 0. The dark cycles through
            // 300 to 322: x = 1, y = 0 gives 307, and x = 2, y = 1 gives 300 + 27 % 23 = 304. Both
            // ranges fit the unsigned 16-bit samples the file is written with.
            const double dx = (x - width / 2.0) / width;
            const double dy = (y - height / 2.0) / height;
            image.Data[static_cast<std::size_t>(y) * width + x] =
                flat ? static_cast<float>(30000.0 * (1.0 - 0.5 * (dx * dx + dy * dy)))
                     : static_cast<float>(300 + (x * 7 + y * 13) % 23);
        }
    }
    image.Header["IMAGETYP"] = flat ? "Flat" : "Dark";
    image.Header["EXPTIME"] = flat ? "1" : "10";
    testing::WriteSyntheticFits(path, image, testing::FitsSamples::UnsignedShort);
}

// Tells whether a .part file is left in the folder or its subfolders. The iterator is built with
// an error code, so a folder that cannot be opened yields the end iterator, and the answer is
// false instead of an exception.
bool AnyPartFile(const fs::path& folder) {
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (entry.path().extension() == ".part") {
            return true;
        }
    }
    return false;
}

// TZ is set before a test starts the program, because the expected titles and file names carry a
// date. m_night is built from m_folders and must stay declared after it.
class HvvmStack : public ::testing::Test {
protected:
    HvvmStack() : m_night(m_folders.Root() / "M 42"), m_zone("TZ", "UTC") { fs::create_directories(m_night); }

    bool CopyRealNight(int count) { return CopyM94Frames(m_night, static_cast<std::size_t>(count)); }

    UserFolders m_folders;
    fs::path m_night;
    ScopedVariable m_zone;
};

TEST_F(HvvmStack, TheCardOpensOnASessionAndNamesItsStacks) {
    for (int i = 1; i <= 3; ++i) {
        WriteSmallLight(m_night / ("light_000" + std::to_string(i) + ".fits"), static_cast<std::uint64_t>(i), {},
                        {{"OBJECT", "M 42"}, {"FILTER", "Ha"}, {"DATE-OBS", "2025-01-10T22:00:00"}});
    }
    // stack-set 2 asks for the rejected frames. This session has none, so the card answers with a
    // sentence and the run goes on. No stack is made here, which is why EntryOf is null and the
    // count is 0 further down, while the name a stack would get is already known.
    const auto result = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "stack-open", ";", "stack-set", "2", ";",
                                               "stack-entries", ";", "back-to-frame"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 5U);
    const auto& card = lines[1];
    EXPECT_TRUE(card["StackVisible"]);
    EXPECT_EQ(card["StackFrameSet"], 0);
    EXPECT_EQ(card["StackSummary"], "3 good frames of M42 · Ha · 2025-01-10.");
    EXPECT_EQ(card["StackFrames"].size(), 3U);
    EXPECT_EQ(card["StackFrames"][0], (m_night / "light_0001.fits").string());
    EXPECT_EQ(card["StackKeepText"], "Off: kept temporarily (newest few, up to a month).");
    EXPECT_EQ(card["StackCap"], 60) << "a session of one night";
    EXPECT_EQ(lines[2]["StackSummary"], "This session has no rejected frames to stack.");
    const auto& entries = lines[3];
    // The names are listed by frame set. Set 1 has _all in its name, which keeps its file apart
    // from the stack of the same session's good frames.
    EXPECT_EQ(entries["FriendlyStackName"]["1"], "M42_Ha_2025-01-10_all_stack.fits");
    // The key's fields are joined by the character 0x1f, and the last of them is the folder.
    // Cutting behind the last separator keeps a folder with spaces whole: a key ending in 0x1f and
    // "/data/M 42" gives "/data/M 42".
    EXPECT_EQ(entries["StackKey"].get<std::string>().substr(entries["StackKey"].get<std::string>().rfind('\x1f') + 1),
              m_night.string());
    EXPECT_TRUE(entries["EntryOf"].is_null());
    EXPECT_EQ(entries["StackCountOf"], 0);
    EXPECT_FALSE(lines[4]["StackShown"]);
}

// The start keeps the 12 newest temporary stacks not older than 30 days, files and rows, before the cards are
// read; kept stacks stay.
TEST_F(HvvmStack, TheStartPrunesTheTemporaryStacks) {
    // This run has to come first because it creates the database: the script below inserts into
    // the stacks table and would fail without it.
    const auto first = RunProcess(HVVM_PATH, {"recent"});
    ASSERT_EQ(first.ExitCode, 0) << first.Errors;
    EXPECT_EQ(JsonLines(first.Output)[0]["PrunedAtStart"]["Rows"], 0) << "nothing to prune yet";
    const fs::path stacks = m_folders.Local() / "stacks";
    fs::create_directories(stacks);
    // The files all get the same time, one hour ago, so the age that tells the stacks apart is the
    // one in the last column of their rows. Rows 00 to 13 are temporary and 1 to 14 hours old, 14
    // is temporary and 40 days old, and 15 is as old but kept.
    const auto planted = RunPython(R"py(
import os, sqlite3, sys, time
db, folder = sys.argv[1], sys.argv[2]
now = int(time.time())
with sqlite3.connect(db) as connection:
    # 14 temporary stacks of the last days, one of 40 days ago and one kept stack of 40 days ago.
    for i, (age, kept) in enumerate([(3600 * (i + 1), 0) for i in range(14)] + [(40 * 86400, 0), (40 * 86400, 1)]):
        path = os.path.join(folder, f"{i:02d}.fits")
        open(path, "w").write("SIMPLE")
        os.utime(path, (now - 3600, now - 3600))
        connection.execute("INSERT INTO stacks VALUES (?, ?, ?, 5, 'M 31', ?)", (f"k{i:02d}", path, kept, now - age))
)py",
                                   {(m_folders.Local() / "scans.db").string(), stacks.string()});
    ASSERT_EQ(planted.ExitCode, 0) << planted.Errors;

    const auto result = RunProcess(HVVM_PATH, {"recent"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 1U);
    // Of the 15 temporary stacks the newest 12, 00 to 11, stay. 12 and 13 are beyond that number
    // and 14 is beyond the age as well, which makes three rows and three files. With the kept
    // stack 13 rows remain, of which the cards show 12.
    EXPECT_EQ(lines[0]["PrunedAtStart"]["Rows"], 3) << lines[0].dump();
    EXPECT_EQ(lines[0]["PrunedAtStart"]["Files"], 3);
    EXPECT_EQ(lines[0]["PruneError"], "");
    EXPECT_EQ(lines[0]["Cards"].size(), 12U) << "the newest 12, read after the pruning";
    for (const char* gone : {"12.fits", "13.fits", "14.fits"}) {
        EXPECT_FALSE(fs::exists(stacks / gone)) << gone;
    }
    EXPECT_TRUE(fs::exists(stacks / "11.fits"));
    EXPECT_TRUE(fs::exists(stacks / "15.fits")) << "a kept stack is never pruned";
}

// A card of every night of a target and filter takes up to 150 frames, one of a night up to 60.
TEST_F(HvvmStack, TheCardOfAllNightsHasTheLargerCap) {
    // Frames 0 and 1 are of one night and frames 2 and 3 of the next, so the same target and
    // filter gives two sessions.
    for (int i = 0; i < 4; ++i) {
        WriteSmallLight(m_night / ("light_000" + std::to_string(i) + ".fits"), static_cast<std::uint64_t>(i + 1), {},
                        {{"OBJECT", "M 42"},
                         {"FILTER", "Ha"},
                         {"DATE-OBS", i < 2 ? "2025-01-10T22:00:00" : "2025-01-11T22:00:00"}});
    }
    // A first run lists the sessions, because their keys are needed as arguments of the second.
    // This works as long as the same folder gives the same keys in both runs.
    const auto scan = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "sessions"});
    ASSERT_EQ(scan.ExitCode, 0) << scan.Errors;
    const auto listed = JsonLines(scan.Output);
    ASSERT_EQ(listed.size(), 2U);
    std::vector<std::string> keys;
    for (const auto& session : listed[1]["Sessions"]) {
        keys.push_back(session["SessionKey"].get<std::string>());
    }
    ASSERT_EQ(keys.size(), 2U) << scan.Output;
    // The card is opened for both nights and then for one in the same run, so the second answer
    // also shows that the cap goes back from 150 to 60.
    const auto result = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "stack-open", "--nights", keys[0],
                                               keys[1], ";", "stack-open", "--session", keys[0]});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[1]["StackCap"], 150);
    EXPECT_EQ(lines[1]["StackSummary"], "4 good frames of M42 · Ha · 2 nights.");
    EXPECT_EQ(lines[2]["StackCap"], 60);
}

TEST_F(HvvmStack, RefusalsAndBadArgumentsAreClear) {
    // Arguments the program cannot use end the run with code 1 and a message on the error stream.
    // That differs from a valid frame set that happens to be empty, which is answered in the JSON
    // with code 0.
    const auto result = RunProcess(HVVM_PATH, {"stack-set", "7"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find("a frame set is 0 to 4"), std::string::npos) << result.Errors;
    const auto missing = RunProcess(HVVM_PATH, {"stack-open", "--session", "nothing"});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(missing.Errors.find("no session nothing"), std::string::npos) << missing.Errors;
}

// The promise: the window's stack is the stack hvtool makes of the same frames and reference.
TEST_F(HvvmStack, TheWindowsStackIsHvtoolsStack) {
    if (!CopyRealNight(6)) {
        GTEST_SKIP() << "the M 94 frames are not here";
    }
    // Both programs get --cpu, so the bytes compared below come from the same way of computing.
    // The --keep of stack-run leaves the stack in the night's Stacks folder, where its path is
    // checked; the --keep of recent is another option and sets how many recent stacks are kept.
    const auto result = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "stack-open", ";", "stack-run", "--cpu",
                                               "--keep", ";", "recent", "--keep", "4"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[3]["KeptRecentStacks"], 4);
    ASSERT_EQ(lines[3]["Cards"].size(), 1U);
    // A one-shot-colour camera's stack has three planes: its card is a colour picture's, named by its filter.
    EXPECT_EQ(lines[3]["Cards"][0]["Badge"], "IRCUT");
    EXPECT_EQ(lines[3]["Cards"][0]["Target"], "M94") << "named as the targets list names it, not as OBJECT spells it";
    const auto& run = lines[2];
    ASSERT_FALSE(run["LastStack"].is_null()) << run.dump();
    EXPECT_FALSE(run["IsError"]);
    EXPECT_TRUE(run["StackShown"]);
    EXPECT_FALSE(run["StackVisible"]);
    EXPECT_EQ(run["ShownStackBadge"], "GOOD FRAMES");
    EXPECT_EQ(run["ShownStackTitle"], "Stack · M94 · IRCUT · 2025-03-26");
    // The good frames of the six went in.
    const std::size_t chosen = lines[1]["StackFrames"].size();
    EXPECT_GE(chosen, 2U);
    EXPECT_EQ(run["LastStack"]["Frames"].size(), chosen);
    const std::string used = std::to_string(run["LastStack"]["UsedFrames"].get<int>());
    EXPECT_EQ(run["Status"].get<std::string>().rfind("Stacked " + used + " frames in ", 0), 0U) << run["Status"];
    const fs::path stack = run["LastStack"]["Path"].get<std::string>();
    EXPECT_EQ(stack, m_night / "Stacks" / "M94_IRCUT_2025-03-26_stack.fits");
    EXPECT_GE(run["Counters"]["ProgressReports"].get<int>(), 1);
    EXPECT_EQ(run["Counters"]["Phases"][0], "Calibrating and aligning - frame 1 of " + std::to_string(chosen));

    // ReferenceIndex is a position within LastStack's Frames, so hvtool must be given the frames
    // in that very order. Sorting them or leaving one out could point the index at another frame,
    // and the files would no longer be equal.
    std::vector<std::string> arguments{"stack"};
    for (const auto& frame : run["LastStack"]["Frames"]) {
        arguments.push_back(frame.get<std::string>());
    }
    const fs::path hvtoolStack = m_folders.Root() / "hvtool.fits";
    arguments.insert(arguments.end(), {"--out", hvtoolStack.string(), "--reference",
                                       std::to_string(run["LastStack"]["ReferenceIndex"].get<int>()), "--cpu"});
    const auto stacked = RunProcess(HVTOOL_PATH, arguments);
    ASSERT_EQ(stacked.ExitCode, 0) << stacked.Errors;
    EXPECT_TRUE(FileBytes(stack) == FileBytes(hvtoolStack)) << "the two stacks differ";

    // Scanned again with its subfolders, the folder still holds six frames: the stack is not one of them.
    const auto again = RunProcess(HVVM_PATH, {"scan", m_night.string(), "--subfolders", ";", "rows"});
    ASSERT_EQ(again.ExitCode, 0) << again.Errors;
    EXPECT_EQ(JsonLines(again.Output)[1]["Rows"].size(), 6U);
}

// hvtool, given a folder and no reference, stacks as the window's stack card does: the same reference chosen from
// the frames' measurements, the same frames used (every good frame of the M 94 night at the window's defaults,
// though its sharpest frame holds too few stars to be the reference), the same samples.
TEST_F(HvvmStack, HvtoolStacksAFolderAsTheWindowDoes) {
    if (!CopyRealNight(32)) {
        GTEST_SKIP() << "the M 94 frames are not here";
    }
    const auto result =
        RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "stack-open", ";", "stack-run", "--cpu", "--keep"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 3U);
    const auto& run = lines[2];
    ASSERT_FALSE(run["LastStack"].is_null()) << run.dump();
    const auto& frames = run["LastStack"]["Frames"];
    EXPECT_GE(frames.size(), 29U);
    EXPECT_EQ(run["LastStack"]["UsedFrames"], frames.size());
    EXPECT_TRUE(run["StackNotUsed"].empty()) << run["StackNotUsed"].dump();
    // The reference is looked up by its index, and the window may choose any frame but the one
    // named below. hvtool is later given no index and has to arrive at the same choice by itself.
    const fs::path reference = frames[run["LastStack"]["ReferenceIndex"].get<std::size_t>()].get<std::string>();
    EXPECT_NE(reference.filename(), "Light_M 94_10.0s_IRCUT_20250326-212221.fit");

    // The good frames alone in a folder of their own, as a user who moved the rejected ones out would have it.
    const fs::path good = m_folders.Root() / "good";
    fs::create_directories(good);
    for (const auto& frame : frames) {
        fs::copy_file(frame.get<std::string>(), good / fs::path(frame.get<std::string>()).filename());
    }
    const fs::path hvtoolStack = m_folders.Root() / "hvtool.fits";
    const auto stacked = RunProcess(HVTOOL_PATH, {"stack", good.string(), "--out", hvtoolStack.string(), "--cpu"});
    ASSERT_EQ(stacked.ExitCode, 0) << stacked.Errors;
    const auto summary = nlohmann::json::parse(stacked.Output);
    EXPECT_EQ(summary["UsedFrames"], frames.size());
    // The two are compared by file name because hvtool worked on the copies in the good folder and
    // so reports another path for the same frame.
    EXPECT_EQ(fs::path(summary["Reference"].get<std::string>()).filename(), reference.filename());
    EXPECT_TRUE(FileBytes(run["LastStack"]["Path"].get<std::string>()) == FileBytes(hvtoolStack))
        << "the two stacks differ";
}

// The two nights of NGC 7023, their fields turned differently, stacked together at the window's defaults.
TEST_F(HvvmStack, BothNightsOfNgc7023AreStackedWhole) {
    const std::string data = SharedDataFolder("osc-ngc7023");
    if (data.empty()) {
        GTEST_SKIP() << "the NGC 7023 frames are not here";
    }
    for (const auto& entry : fs::directory_iterator(data)) {
        fs::copy_file(entry.path(), m_night / entry.path().filename());
    }
    // This first run serves to find the session keys. Among the rail's nodes those whose key
    // starts with "s:" are sessions, and what follows the prefix is the key that --nights takes:
    // "s:abc" gives "abc".
    const auto rail = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "rail"});
    ASSERT_EQ(rail.ExitCode, 0) << rail.Errors;
    std::vector<std::string> arguments{"scan", m_night.string(), ";", "stack-open", "--nights"};
    const auto railLines = JsonLines(rail.Output);
    for (const auto& node : railLines[1]["Nodes"]) {
        const std::string key = node["Key"];
        if (key.starts_with("s:")) {
            arguments.push_back(key.substr(2));
        }
    }
    // Five arguments were there before the loop, so seven means that exactly two sessions were
    // found. The rest of the command line is added after this, since the keys have to follow
    // --nights directly.
    ASSERT_EQ(arguments.size(), 7U) << "two nights: " << rail.Output;
    arguments.insert(arguments.end(), {";", "stack-run", "--cpu", "--keep"});
    const auto result = RunProcess(HVVM_PATH, arguments);
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[1]["StackFrames"].size(), 6U);
    ASSERT_FALSE(lines[2]["LastStack"].is_null()) << lines[2].dump();
    EXPECT_EQ(lines[2]["LastStack"]["UsedFrames"], 6);

    const fs::path hvtoolStack = m_folders.Root() / "hvtool.fits";
    // hvtool gets the folder with neither nights nor a reference and must still use all six
    // frames. The frame count is compared here, not the files.
    const auto stacked = RunProcess(HVTOOL_PATH, {"stack", m_night.string(), "--out", hvtoolStack.string(), "--cpu"});
    ASSERT_EQ(stacked.ExitCode, 0) << stacked.Errors;
    EXPECT_EQ(nlohmann::json::parse(stacked.Output)["UsedFrames"], 6);
}

// Frames a scan of headers alone listed are measured before their stack: afterwards the list holds their measured
// rows, graded, in the same order.
TEST_F(HvvmStack, FramesListedByTheirHeadersAreMeasuredInTheListBeforeTheirStack) {
    if (!CopyRealNight(3)) {
        GTEST_SKIP() << "the M 94 frames are not here";
    }
    // rows is asked before and after the stack, so the two lists can be compared row by row. There
    // is no second scan in between, so the measurements in the second list come from the stacking.
    const auto result = RunProcess(HVVM_PATH, {"scan", m_night.string(), "--headers", ";", "rows", ";", "stack-open",
                                               ";", "stack-run", "--cpu", ";", "rows"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 5U);
    const auto& before = lines[1]["Rows"];
    const auto& after = lines[4]["Rows"];
    ASSERT_EQ(before.size(), 3U);
    ASSERT_EQ(after.size(), 3U);
    EXPECT_EQ(lines[2]["StackFrames"].size(), 3U);
    EXPECT_FALSE(lines[3]["LastStack"].is_null()) << lines[3].dump();
    // Measuring is the first phase here, whereas a stack of frames measured by the scan starts
    // with calibrating and aligning.
    EXPECT_EQ(lines[3]["Counters"]["Phases"][0], "Measuring the frames - 1 of 3");
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(before[i]["IsMeasured"]) << i;
        EXPECT_TRUE(after[i]["IsMeasured"]) << i;
        EXPECT_EQ(after[i]["Path"], before[i]["Path"]) << i;
        EXPECT_TRUE(after[i]["Verdict"] == "good" || after[i]["Verdict"] == "bad") << after[i].dump();
    }
}

// With a dark and a flat chosen on the card, the window's stack is still the stack hvtool makes of the same frames,
// reference and masters.
TEST_F(HvvmStack, TheWindowsCalibratedStackIsHvtoolsStackWithTheSameMasters) {
    if (!CopyRealNight(4)) {
        GTEST_SKIP() << "the M 94 frames are not here";
    }
    const fs::path dark = m_folders.Root() / "dark_10s.fits";
    const fs::path flat = m_folders.Root() / "flat_ircut.fits";
    WriteM94Master(dark, false);
    WriteM94Master(flat, true);
    // --add puts a master on the list and --pick selects it, so each of the two needs both, in
    // this order. stack-masters stands between stack-open and stack-run because the choice is made
    // on the open card and must be there when the stacking starts.
    const auto result =
        RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "stack-open", ";", "stack-masters", "--add", "dark",
                               dark.string(), "--pick", "dark", dark.string(), "--add", "flat", flat.string(), "--pick",
                               "flat", flat.string(), ";", "stack-run", "--cpu", "--keep"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[2]["SelectedDark"], dark.string()) << lines[2].dump();
    EXPECT_EQ(lines[2]["SelectedFlat"], flat.string()) << lines[2].dump();
    const auto& run = lines[3];
    ASSERT_FALSE(run["LastStack"].is_null()) << run.dump();
    EXPECT_NE(run["Masters"].get<std::string>().find("dark, flat applied"), std::string::npos) << run["Masters"];

    // hvtool's stack of the same frames and reference, with the given extra arguments.
    const auto hvtoolStack = [&](const fs::path& out, std::vector<std::string> extra) {
        std::vector<std::string> arguments{"stack"};
        for (const auto& frame : run["LastStack"]["Frames"]) {
            arguments.push_back(frame.get<std::string>());
        }
        arguments.insert(arguments.end(), {"--out", out.string(), "--reference",
                                           std::to_string(run["LastStack"]["ReferenceIndex"].get<int>()), "--cpu"});
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const auto stacked = RunProcess(HVTOOL_PATH, arguments);
        // The lambda returns the bytes of the file, and ASSERT can be used just where nothing is
        // returned, so a failed run is reported with EXPECT.
        EXPECT_EQ(stacked.ExitCode, 0) << stacked.Errors;
        return FileBytes(out);
    };
    const std::string stack = FileBytes(run["LastStack"]["Path"].get<std::string>());
    EXPECT_TRUE(stack == hvtoolStack(m_folders.Root() / "hvtool.fits",
                                     {"--dark", dark.string(), "--flat", flat.string()}))
        << "the two stacks differ";
    // The masters changed the stack: without them hvtool makes another one.
    EXPECT_FALSE(stack == hvtoolStack(m_folders.Root() / "plain.fits", {}));
}

// A recent stack opened in a later run, with nothing scanned, stands alone; the way back leads to the start page.
TEST_F(HvvmStack, ARecentStackOpensAloneInALaterRun) {
    if (!CopyRealNight(4)) {
        GTEST_SKIP() << "the M 94 frames are not here";
    }
    const auto made = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "stack-open", ";", "stack-run", "--cpu"});
    ASSERT_EQ(made.ExitCode, 0) << made.Errors;
    // The list returned by JsonLines ends with this statement, so its last element has to be
    // copied; a reference to it would dangle.
    const auto run = JsonLines(made.Output).back();
    ASSERT_FALSE(run["LastStack"].is_null()) << run.dump();
    const std::string key = run["LastStack"]["Key"];

    // The key is all that passes from the first run to this one. The stack was made without
    // --keep, so this also shows that a temporary stack can be opened after the program has ended.
    const auto result =
        RunProcess(HVVM_PATH, {"open-recent", key, ";", "back-to-frame", ";", "get", "Start.ShowEmptyPlaceholder"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 3U);
    const auto& opened = lines[0];
    EXPECT_TRUE(opened["StackShown"].get<bool>()) << opened.dump();
    EXPECT_TRUE(opened["ShowingStandaloneStack"].get<bool>());
    EXPECT_EQ(opened["BackFromStackText"], "Back to start");
    EXPECT_EQ(opened["ShownStackKey"], key);
    EXPECT_FALSE(opened["IsError"].get<bool>());
    EXPECT_NE(opened["Status"].get<std::string>().find(" — stack shown"), std::string::npos) << opened["Status"];
    EXPECT_FALSE(lines[1]["StackShown"].get<bool>());
    EXPECT_TRUE(lines[2]["Value"].get<bool>()) << "the start page is back";
}

TEST_F(HvvmStack, GoodAndAllStacksBothSetsOnce) {
    if (!CopyRealNight(6)) {
        GTEST_SKIP() << "the M 94 frames are not here";
    }
    const auto result = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "stack-good-and-all", ";",
                                               "stack-good-and-all", ";", "stack-entries"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 4U);
    const auto& first = lines[1];
    ASSERT_FALSE(first["Entries"]["0"].is_null()) << first.dump();
    ASSERT_FALSE(first["Entries"]["1"].is_null()) << first.dump();
    // The set of all frames must be the larger one, so the six frames have to include at least one
    // rejected frame; otherwise the two stacks would hold equally many.
    EXPECT_GT(first["Entries"]["1"]["Frames"].get<int>(), first["Entries"]["0"]["Frames"].get<int>());
    // Both stacks exist: the second press stacks nothing again.
    EXPECT_EQ(lines[2]["Entries"], first["Entries"]);
    EXPECT_EQ(lines[3]["StackCountOf"], 2);
}

// The inspector's statistics of the all-frames stack are hvtool's comparison of it with the good stack: the same
// rows, nouns and frame counts, and its verdict as the note.
TEST_F(HvvmStack, TheStackStatisticsAreHvtoolsComparison) {
    if (!CopyRealNight(6)) {
        GTEST_SKIP() << "the M 94 frames are not here";
    }
    // stack-show --set 1 puts the all-frames stack on screen before stack-stats, which describes
    // the stack shown there. stack-entries comes last to give the paths and frame counts of both
    // stacks for hvtool.
    const auto result = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "stack-good-and-all", ";", "stack-show",
                                               "--set", "1", ";", "stack-stats", ";", "stack-entries"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 5U);
    const auto& stats = lines[3];
    const auto& good = lines[4]["Sets"]["0"]["Entry"];
    const auto& all = lines[4]["Sets"]["1"]["Entry"];
    ASSERT_FALSE(good.is_null() || all.is_null()) << lines[4].dump();
    EXPECT_EQ(stats["StackStatsTitle"], "ALL FRAMES");

    // The good stack is given first and the all-frames stack second. The order matters, since a
    // change is measured from one to the other and would turn round if they were swapped. Labels
    // and frame counts are passed so that hvtool's wording can match the window's.
    const auto compared = RunProcess(
        HVTOOL_PATH, {"compare", good["Path"].get<std::string>(), all["Path"].get<std::string>(), "--label-a",
                      "good frames", "--label-b", "all frames", "--frames-a", std::to_string(good["Frames"].get<int>()),
                      "--frames-b", std::to_string(all["Frames"].get<int>())});
    ASSERT_EQ(compared.ExitCode, 0) << compared.Errors;
    const auto comparison = nlohmann::json::parse(compared.Output);
    const auto& rows = stats["StackStats"];
    const auto& metrics = comparison["Metrics"];
    ASSERT_EQ(rows.size(), metrics.size()) << stats.dump();
    ASSERT_FALSE(rows.empty());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(metrics[i]["Name"].get<std::string>());
        EXPECT_EQ(rows[i]["Name"], metrics[i]["Name"]);
        EXPECT_EQ(rows[i]["Value"], metrics[i]["Value"]);
        // Where a row has no change to show, hvtool writes null and the window an empty text, so
        // the null is turned into an empty text before the two are compared.
        EXPECT_EQ(rows[i]["Change"], metrics[i]["Change"].is_null() ? nlohmann::json("") : metrics[i]["Change"]);
        EXPECT_EQ(rows[i]["Better"], metrics[i]["Better"]);
    }
    // The note is how the all-frames stack was lined up with the good one, then hvtool's verdict.
    const std::string note = stats["StackStatsNote"].get<std::string>();
    // The first line break parts the note: a note of "A", a line break and "B" gives "B" as the
    // verdict. Without a line break there would be no second part to compare, so the test stops
    // here.
    const std::size_t end = note.find('\n');
    ASSERT_NE(end, std::string::npos) << note;
    EXPECT_TRUE(note.starts_with("Lined up with the good frames stack") || note.starts_with("Lines up with the good"))
        << note;
    EXPECT_EQ(note.substr(end + 1), comparison["Verdict"].get<std::string>());
}

// With the build-up shown, every step the window kept has the numbers hvtool writes for the same frames and
// reference; a focus moved while stacking places the later crops there, and afterwards every crop is made there.
TEST_F(HvvmStack, TheWindowsBuildUpStepsAreHvtoolsSteps) {
    if (!CopyRealNight(5)) {
        GTEST_SKIP() << "the M 94 frames are not here";
    }
    const fs::path crop = m_folders.Root() / "crop.png";
    // The focus is moved twice: to 0.25, 0.25 while the stack is still being made, and to the
    // centre by the last command, when it is finished. That lets the test compare the crops of a
    // running stack with those of one that is done.
    const auto result = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "stack-open", ";", "stack-run", "--cpu",
                                               "--temporary", "--buildup", "--focus-at", "0.3", "0.25", "0.25", ";",
                                               "buildup-show", "1", "--crop-png", crop.string(), ";", "buildup-focus",
                                               "0.5", "0.5"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 5U);
    const auto& run = lines[2];
    ASSERT_FALSE(run["LastStack"].is_null()) << run.dump();
    const auto& buildUp = run["BuildUp"];
    const int used = run["LastStack"]["UsedFrames"];
    // With five frames used there are six steps, and the last of them, the finished stack, is the
    // one marked Final.
    ASSERT_EQ(buildUp["Count"], used + 1) << "a step a frame and the finished stack";
    const auto& steps = buildUp["Steps"];
    EXPECT_TRUE(steps.back()["Final"]);
    EXPECT_TRUE(steps.back()["HasPreview"]);
    // The focus moved: once the run ended, every crop was made again at the moved place.
    for (const auto& step : steps) {
        EXPECT_EQ(step["CropX"], steps.front()["CropX"]);
        EXPECT_EQ(step["CropY"], steps.front()["CropY"]);
    }
    EXPECT_FALSE(buildUp["CropMarker"].is_null());
    EXPECT_LT(buildUp["CropMarker"]["U0"].get<double>(), 0.3);

    std::vector<std::string> arguments{"stack"};
    for (const auto& frame : run["LastStack"]["Frames"]) {
        arguments.push_back(frame.get<std::string>());
    }
    const fs::path folder = m_folders.Root() / "buildup";
    arguments.insert(arguments.end(), {"--out", (m_folders.Root() / "hvtool.fits").string(), "--reference",
                                       std::to_string(run["LastStack"]["ReferenceIndex"].get<int>()), "--cpu",
                                       "--buildup", folder.string()});
    const auto stacked = RunProcess(HVTOOL_PATH, arguments);
    ASSERT_EQ(stacked.ExitCode, 0) << stacked.Errors;
    std::ifstream file(folder / "steps.json");
    const nlohmann::json written = nlohmann::json::parse(file);
    ASSERT_EQ(written["Steps"].size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& mine = steps[i];
        const auto& theirs = written["Steps"][i];
        EXPECT_EQ(mine["Added"], theirs["Added"]) << i;
        EXPECT_EQ(mine["Final"], theirs["Final"]) << i;
        EXPECT_EQ(mine["Stars"], theirs["Stars"]) << i;
        for (const char* name : {"Noise", "SingleNoise", "IdealNoise"}) {
            // The tolerance is relative for large values and absolute for small ones: a value of
            // 250 may differ by 2.5e-7, a value of 0.01 by 1e-9. Without the lower limit of 1.0 a
            // value near zero would leave no room at all.
            EXPECT_NEAR(mine[name].get<double>(), theirs[name].get<double>(),
                        1e-9 * std::max(1.0, std::abs(theirs[name].get<double>())))
                << name << " of step " << i;
        }
    }

    const auto& shown = lines[3];
    EXPECT_EQ(shown["BuildUpText"], "Frame 1 / " + std::to_string(run["LastStack"]["Frames"].size()));
    EXPECT_EQ(shown["BuildUpStackLabel"], "1 frame");
    EXPECT_TRUE(fs::exists(crop));
    const auto& moved = lines[4];
    // U0 and U1 are opposite edges of the crop as fractions of the picture, so their sum is twice
    // its centre. Edges at 0.4 and 0.6 add up to 1.0, while a crop around 0.25 would add up to
    // about 0.5.
    EXPECT_NEAR(moved["CropMarker"]["U0"].get<double>() + moved["CropMarker"]["U1"].get<double>(), 1.0, 0.01)
        << "centred again";
    // steps still holds the answer from the end of the stacking, so this compares the crops before
    // and after the move. The last step agreeing with the first shows that the finished stack's
    // crop moved along.
    EXPECT_NE(moved["Steps"][0]["CropX"], steps[0]["CropX"]);
    EXPECT_EQ(moved["Steps"].back()["CropX"], moved["Steps"][0]["CropX"]);
}

TEST_F(HvvmStack, ACancelledStackLeavesNoFileAndShowsTheCardAgain) {
    if (!CopyRealNight(8)) {
        GTEST_SKIP() << "the M 94 frames are not here";
    }
    // --keep matters here: it sends the finished file to the night's Stacks folder, so that is
    // where a leftover of the cancelled run would be found. stack-entries then shows whether the
    // card counts the cancelled stack as made.
    const auto result = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "stack-open", ";", "stack-run", "--cpu",
                                               "--keep", "--cancel-at", "0.2", ";", "stack-entries"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 4U);
    const auto& run = lines[2];
    // A cancel is not a failure of the run, which ends with code 0; it is told by StackProblem,
    // and the card is visible again for another try.
    EXPECT_EQ(run["StackProblem"], "Cancelled.");
    EXPECT_TRUE(run["StackVisible"]);
    EXPECT_FALSE(run["HasStack"]);
    EXPECT_TRUE(run["LastStack"].is_null());
    // A value other than null shows that a cancel was followed by the program coming to rest. The
    // time it took is not limited here.
    EXPECT_FALSE(run["Counters"]["CancelToIdleMs"].is_null());
    EXPECT_FALSE(fs::exists(m_night / "Stacks" / "M94_IRCUT_2025-03-26_stack.fits"));
    EXPECT_FALSE(AnyPartFile(m_night));
    EXPECT_TRUE(lines[3]["EntryOf"].is_null());
}

} // namespace
} // namespace halvorn::testing
