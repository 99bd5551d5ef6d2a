/*
 * Runs hvtool's scan command on folders of small generated light frames and checks which frames it
 * measures, which it finds already stored in its database and which fail. Scan turns the printed
 * JSON into a ScanOutput and expects success; the refusals are run through RunProcess directly.
 * The first test is one sequence: its scans share one database file, so each result depends on the
 * scans and file changes before it.
 */
#include "support/FileOpenWatch.h"
#include "support/SmallLight.h"
#include "support/FitsFixture.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using namespace halvorn::testing;

// A light frame of 25 stars.
void WriteLight(const fs::path& path, std::uint64_t seed) {
    WriteSmallLight(path, seed, {.Width = 256, .Height = 192, .Stars = 25});
}

struct ScanOutput {
    std::string Database{};
    std::vector<std::string> Paths{};              // in the order printed
    std::map<std::string, std::string> Outcomes{}; // file name -> "measured", "stored" or "failed"
    std::map<std::string, int> Totals{};
};

ScanOutput Scan(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"scan"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ProcessResult result = RunProcess(HVTOOL_PATH, command);
    // A frame that fails does not fail the run: the folder with broken.fits is still scanned with
    // exit code 0.
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    const auto json = nlohmann::json::parse(result.Output);
    ScanOutput output{.Database = json["Database"]};
    for (const auto& frame : json["Frames"]) {
        const std::string path = frame["Path"];
        output.Paths.push_back(path);
        // Keyed by file name alone, so two frames of the same name in different folders would
        // overwrite each other.
        output.Outcomes[fs::path(path).filename().string()] = frame["Outcome"];
        // An error text is present exactly when the frame failed.
        EXPECT_EQ(frame.contains("Error"), frame["Outcome"] == "failed") << path;
    }
    for (const auto& [name, count] : json["Totals"].items()) {
        output.Totals[name] = count;
    }
    return output;
}

using Outcomes = std::map<std::string, std::string>;
using Totals = std::map<std::string, int>;

TEST(ScanCommand, MeasuresOnceThenFindsFramesStoredEvenWhenMoved) {
    const TempDir root;
    const fs::path night = root / "night";
    fs::create_directories(night / "flats");
    WriteLight(night / "Light_001.fits", 1);
    WriteLight(night / "Light_002.FIT", 2);
    WriteLight(night / "Light_003.fts", 3);
    WriteLight(night / "flats" / "Flat_001.fits", 4); // subfolders are not scanned
    // Thirty bytes, far short of the 2880-byte block a FITS header fills, and with no END card.
    WriteBytes(night / "broken.fits", "SIMPLE  =                    T");
    WriteBytes(night / "notes.txt", "seeing 2\"");
    // Outside the night folder, so that neither the watch on that folder nor its later rename
    // touches the database. The db folder does not exist yet; the scan has to create it.
    const std::string db = (root / "db" / "scans.db").string();

    const ScanOutput first = Scan({night.string(), "--db", db});
    EXPECT_EQ(first.Database, db);
    // The order fits a plain byte comparison of names, in which 'L' comes before 'b'. The endings
    // .fits, .FIT and .fts are taken, notes.txt is not.
    EXPECT_EQ(first.Paths,
              (std::vector<std::string>{(night / "Light_001.fits").string(), (night / "Light_002.FIT").string(),
                                        (night / "Light_003.fts").string(), (night / "broken.fits").string()}));
    EXPECT_EQ(first.Outcomes, (Outcomes{{"Light_001.fits", "measured"},
                                        {"Light_002.FIT", "measured"},
                                        {"Light_003.fts", "measured"},
                                        {"broken.fits", "failed"}}));
    EXPECT_EQ(first.Totals, (Totals{{"Frames", 4}, {"Measured", 3}, {"Stored", 0}, {"Failed", 1}}));

    // A broken file is never stored, so it is tried again; the frames found stored are not even opened.
    FileOpenWatch watch(night);
    const ScanOutput second = Scan({night.string(), "--db", db});
    EXPECT_EQ(second.Totals, (Totals{{"Frames", 4}, {"Measured", 0}, {"Stored", 3}, {"Failed", 1}}));
    EXPECT_EQ(watch.Opened(), std::set<std::string>{"broken.fits"});

    // A frame written again since (a new modification time) is measured again.
    const fs::path touched = night / "Light_002.FIT";
    // Content and size stay as they were; one second on the modification time is enough.
    fs::last_write_time(touched, fs::last_write_time(touched) + std::chrono::seconds(1));
    const ScanOutput third = Scan({night.string(), "--db", db});
    EXPECT_EQ(third.Outcomes, (Outcomes{{"Light_001.fits", "stored"},
                                        {"Light_002.FIT", "measured"},
                                        {"Light_003.fts", "stored"},
                                        {"broken.fits", "failed"}}));

    // The night moved to an archive disk keeps name, size and time: found again without measuring.
    const fs::path archive = root / "archive" / "2024-10-01";
    // A rename creates no folders, so the parent must be there first.
    fs::create_directories(archive.parent_path());
    fs::rename(night, archive);
    const ScanOutput moved = Scan({archive.string(), "--db", db});
    // Light_002.FIT counts among the three stored, which shows that the third scan kept it under
    // its new time.
    EXPECT_EQ(moved.Totals, (Totals{{"Frames", 4}, {"Measured", 0}, {"Stored", 3}, {"Failed", 1}}));
    EXPECT_EQ(moved.Paths.front(), (archive / "Light_001.fits").string());
}

TEST(ScanCommand, KeepsItsDatabaseInTheProgramsLocalDataFolder) {
    const UserFolders folders;
    const TempDir night;
    WriteLight(night / "Light_001.fits", 5);
    const ScanOutput first = Scan({night.Path().string()});
    EXPECT_EQ(first.Database, (folders.Local() / "scans.db").string());
    EXPECT_TRUE(fs::exists(folders.Local() / "scans.db"));
    // Neither scan names a database. The second finds the frame stored, so it opened the same
    // default database as the first.
    EXPECT_EQ(Scan({night.Path().string()}).Outcomes, (Outcomes{{"Light_001.fits", "stored"}}));
}

TEST(ScanCommand, RejectsMissingFoldersAndUnknownOptions) {
    const TempDir root;
    const std::string db = (root / "scans.db").string();
    const std::string missing = (root / "missing").string();
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"scan"}, "usage: hvtool scan DIR... [--db FILE]\n"},
        {{"scan", root.Path().string(), "--db"}, "hvtool scan: --db needs a value\n"},
        {{"scan", root.Path().string(), "--deep"}, "hvtool scan: unknown option '--deep'\n"},
        {{"scan", missing, "--db", db}, missing + " is not a folder\n"},
        {{"scan", root.Path().string(), "--db", (root / "notes.txt" / "scans.db").string()},
         "Cannot open the scan database " + (root / "notes.txt" / "scans.db").string() + "\n"},
    };
    // The last case puts the database below this plain file, where no folder can be made. The file
    // has to exist before the runs; building the cases above only joined paths.
    WriteBytes(root / "notes.txt", "not a folder");
    for (const auto& [arguments, message] : cases) {
        const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Errors, message);
        EXPECT_EQ(result.Output, "");
    }
}

} // namespace
} // namespace halvorn
