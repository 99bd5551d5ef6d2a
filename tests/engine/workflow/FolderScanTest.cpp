/*
 * Checks how folders are listed and how their frames are then looked up in a scan database. An
 * in-memory database takes the place of a real one and records which calls reached it, so the
 * tests can tell a look-up in parts from one frame at a time. Listing tests build small folder
 * trees and compare the frames, the forgotten count and the vanished paths. Scan tests pass a list
 * of files straight to Scan and watch the progress callback and the result's counts.
 */
#include "workflow/FolderScan.h"

#include "common/NumberCulture.h"
#include "support/TempDir.h"
#include "workflow/ScanRecords.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A scan database in memory: every frame it is asked for is stored, as a light frame of unknown target.
class RecordsInMemory final : public ScanRecords {
public:
    // Makes Flush throw; the other calls are not affected by it.
    bool Refuses = false;
    std::vector<std::size_t> PartSizes; // LookUpAll's calls
    // Counts LookUp's calls, so a test can prove that the scan went one way and not the other.
    std::size_t SingleLookUps = 0;
    std::vector<std::string> ForgetFolders;
    bool ForgetSubfolders = false;
    std::set<std::string> ForgetListed;

    // The text thrown here is what a listing is expected to hand on as its StoreError.
    void Flush() override {
        if (Refuses) {
            throw ScanStoreError("The scan database cannot be written: no room");
        }
    }
    // Keeps the arguments of the latest call and reports 2 whatever they are, so a 2 in a listing
    // can only have come through this call.
    int ForgetMissingUnder(const std::vector<std::string>& folders, bool subfolders,
                           const std::set<std::string>& listed) override {
        ForgetFolders = folders;
        ForgetSubfolders = subfolders;
        ForgetListed = listed;
        return 2;
    }
    FrameScan::Lookup LookUp(const fs::path& file, bool /*measured*/) override {
        // Keeps the count right should several threads look frames up at once.
        const std::lock_guard lock(m_mutex);
        ++SingleLookUps;
        return Stored(file);
    }
    std::vector<FrameScan::Lookup> LookUpAll(const std::vector<fs::path>& files, bool /*measured*/) override {
        PartSizes.push_back(files.size());
        std::vector<FrameScan::Lookup> lookups;
        for (const auto& file : files) {
            lookups.push_back(Stored(file));
        }
        return lookups;
    }

private:
    // Every file is found as a stored frame whose object is "Unknown", so a target name seen in a
    // result must come from elsewhere. Store throws away what it is given: a frame read again
    // changes nothing here.
    static FrameScan::Lookup Stored(const fs::path& file) {
        FrameResult record;
        record.Path = file.string();
        record.ImageType = "Light";
        record.Object = "Unknown";
        return {.Stored = record, .Store = [](const FrameResult&) {}};
    }
    std::mutex m_mutex;
};

// Creates the parent folders first, as the stream would not. The single byte makes the file exist
// but gives it no readable frame.
void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

TEST(FolderScan, ListingLeavesOutTheRejectedSubfolderAndForgetsTheRest) {
    const TempDir root;
    const fs::path night = root / "night";
    Touch(night / "Light_001.fits");
    Touch(night / "M31" / "Light_002.fits");
    Touch(night / "M31" / "Rejected" / "Light_003.fits");
    Touch(night / "REJECTED" / "Light_004.fits");
    RecordsInMemory records;
    // The rejected name is given in lower case and has to match both "Rejected" two levels down
    // and "REJECTED" directly in the night folder. Of the two shown paths, gone.fits was never
    // created, so it alone is to be reported as vanished.
    const FolderScan::Listing listing =
        FolderScan::List(FrameFiles(true),
                         {.Folders = {night},
                          .Subfolders = true,
                          .RejectedSubfolder = "rejected",
                          .Shown = {(night / "Light_001.fits").string(), (night / "gone.fits").string()}},
                         &records, {});
    // A set, because the order of the frames is not what this test is about.
    std::set<std::string> frames;
    for (const auto& frame : listing.Files.Frames) {
        frames.insert(frame.string());
    }
    const std::set<std::string> kept{(night / "Light_001.fits").string(), (night / "M31" / "Light_002.fits").string()};
    EXPECT_EQ(frames, kept);
    // The frames of the rejected subfolder are forgotten too: they are not listed.
    EXPECT_EQ(records.ForgetFolders, std::vector<std::string>{night.string()});
    EXPECT_TRUE(records.ForgetSubfolders);
    // The database is told which files were listed, and may forget what it holds beyond them under
    // the folder.
    EXPECT_EQ(records.ForgetListed, kept);
    // This is the database's own answer passed on, not a count made by the listing.
    EXPECT_EQ(listing.Forgotten, 2);
    EXPECT_EQ(listing.Vanished, std::vector<std::string>{(night / "gone.fits").string()});
    EXPECT_FALSE(listing.StoreError);
}

TEST(FolderScan, ADatabaseThatRefusesToForgetIsSaidAndTheFramesAreListed) {
    const TempDir root;
    Touch(root / "Light_001.fits");
    RecordsInMemory records;
    records.Refuses = true;
    // A failing database must not cost the user the listing: the error is caught and kept as text
    // beside the frames.
    const auto listing = FolderScan::List(FrameFiles(true), {.Folders = {root.Path()}}, &records, {});
    EXPECT_EQ(listing.Files.Frames.size(), 1U);
    // The database would have answered 2, so 0 shows that nothing was counted as forgotten after
    // the refusal.
    EXPECT_EQ(listing.Forgotten, 0);
    EXPECT_EQ(listing.StoreError, "The scan database cannot be written: no room");
}

TEST(FolderScan, ListingWithoutADatabaseForgetsNothing) {
    const TempDir root;
    Touch(root / "Light_001.fits");
    // A null database is allowed: the files are still listed.
    const auto listing = FolderScan::List(FrameFiles(true), {.Folders = {root.Path()}}, nullptr, {});
    EXPECT_EQ(listing.Files.Frames.size(), 1U);
    EXPECT_EQ(listing.Forgotten, 0);
}

// One row of the table below. Name becomes part of the test's name, so it may hold only letters
// and digits.
struct RejectedCase {
    const char* Name;
    const char* Subfolder;
    const char* Root;
    const char* File;
    bool Rejected;
};

class RejectedSubfolder : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedSubfolder, IsAnyFolderOfThatNameBelowTheRoot) {
    EXPECT_EQ(FolderScan::InRejectedSubfolder(GetParam().Subfolder, GetParam().Root, GetParam().File),
              GetParam().Rejected);
}

// The name has to equal a whole folder name below the root, ignoring case, and beyond ASCII too:
// "złe" matches "ZŁE". So "rejected-not" does not count, nor does the root's own name, nor a
// folder outside the root. An empty name rejects nothing, which leaves the feature off.
INSTANTIATE_TEST_SUITE_P(
    Table, RejectedSubfolder,
    ::testing::Values(RejectedCase{"OtherCase", "rejected", "/n", "/n/Rejected/a.fits", true},
                      RejectedCase{"Deeper", "rejected", "/n", "/n/M31/rejected/a.fits", true},
                      RejectedCase{"NonAsciiCase", "odrzucone", "/n", "/n/ODRZUCONE/a.fits", true},
                      RejectedCase{"PolishLetters", "złe", "/n", "/n/ZŁE/a.fits", true},
                      RejectedCase{"TheRootItself", "rejected", "/rejected", "/rejected/a.fits", false},
                      RejectedCase{"NoName", "", "/n", "/n/rejected/a.fits", false},
                      RejectedCase{"OutsideTheRoot", "rejected", "/n", "/m/rejected/a.fits", false},
                      RejectedCase{"PartOfAName", "rejected", "/n", "/n/rejected-not/a.fits", false}),
    [](const auto& info) { return std::string(info.param.Name); });

// Stored frames only: nothing is read, so the files need no pixels.
std::vector<fs::path> Frames(const TempDir& root, int count) {
    std::vector<fs::path> files;
    for (int i = 0; i < count; ++i) {
        // The target is to be read from this folder's name: "M 31" here is expected as "M31" in
        // the records. The number is padded to five digits, so name order and number order agree.
        files.push_back(root / "M 31" / fmt::format("Light_{:05}.fits", i));
        Touch(files.back());
    }
    return files;
}

TEST(FolderScan, LooksFramesUpAThousandAtATimeAndNamesTheirTargets) {
    const TempDir root;
    const auto files = Frames(root, 2500);
    RecordsInMemory records;
    // One slot for each file, made before the scan. Each report writes to the slot of its own
    // index, so the order in which reports arrive does not matter.
    std::vector<std::string> targets(files.size());
    const auto result =
        FolderScan::Scan({.Inputs = files}, &records, false, NumberCulture::Invariant(),
                         [&](FrameScan::Progress done) { targets[done.Index] = done.Record.Object.value_or(""); }, {});
    EXPECT_EQ(result.Stored, files.size());
    // 2500 files make two full parts of 1000 and a rest of 500.
    EXPECT_EQ(records.PartSizes, (std::vector<std::size_t>{1000, 1000, 500}));
    EXPECT_EQ(records.SingleLookUps, 0U);
    // A set of one name means that all 2500 slots were filled, and with the same target: a missed
    // slot would add an empty string.
    EXPECT_EQ(std::set<std::string>(targets.begin(), targets.end()), std::set<std::string>{"M31"});
}

TEST(FolderScan, AfreshReadsEveryFrameAgain) {
    const TempDir root;
    const auto files = Frames(root, 3);
    RecordsInMemory records;
    std::vector<std::string> errors;
    // The third argument asks for a fresh scan, so the stored records are not to be used as
    // results.
    const auto result =
        FolderScan::Scan({.Inputs = files}, &records, true, NumberCulture::Invariant(),
                         [&](FrameScan::Progress done) { errors.push_back(done.Record.Error.value_or("")); }, {});
    EXPECT_TRUE(records.PartSizes.empty());
    // Each frame is still looked up, but singly and not in parts.
    EXPECT_EQ(records.SingleLookUps, 3U);
    EXPECT_EQ(result.Stored, 0U);
    EXPECT_EQ(result.Failed, 3U); // read again: the files hold no frame
    // Failed frames are reported to the callback as well, once each.
    EXPECT_EQ(errors.size(), 3U);
}

TEST(FolderScan, AStopBeforeTheLookUpsAsksNoPart) {
    const TempDir root;
    const auto files = Frames(root, 5);
    RecordsInMemory records;
    std::stop_source stop;
    // The stop is asked for before Scan starts, so not even the first part may reach the database.
    stop.request_stop();
    const auto result =
        FolderScan::Scan({.Inputs = files}, &records, false, NumberCulture::Invariant(), {}, stop.get_token());
    EXPECT_TRUE(records.PartSizes.empty());
    EXPECT_EQ(result.Done(), 0U);
}

} // namespace
} // namespace halvorn
