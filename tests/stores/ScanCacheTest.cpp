/*
 * Stores made-up measurements of small frame files in a scan database and checks which lookups
 * find them again. Records go in through Put, which only queues them, so the tests call Flush
 * before they count rows or read the table over a second raw connection. Lookups compare the file
 * on the disk with what was stored, so the tests change size, time, header or folder to turn a hit
 * into a miss or keep it one. The later tests cover the calls that load, move or forget rows, and
 * the rule that finds the mount point a path depends on.
 */
#include "stores/ScanCache.h"

#include "ScanDbFixture.h"

#include "stores/MountAnchor.h"

#include <chrono>
#include <fstream>

namespace halvorn::app::testing {

namespace {

namespace fs = std::filesystem;

// The scan as the program runs it: the store first, the pixels only on a miss. Returns how many frames had to be
// read and measured.
int Scan(ScanCache& cache, const std::vector<fs::path>& frames) {
    // Counts the frames the store could not answer for, which is how the tests tell a hit from a
    // new measurement: 4 on the first scan of four new frames, 0 on the second.
    int reads = 0;
    const auto readPixels = [&](const fs::path& path) {
        ++reads;
        return MeasuredRecord(path.string());
    };
    for (const auto& frame : frames) {
        // Asks for a complete record but not for a score, so a stored record that was never
        // measured counts as a miss here.
        if (cache.TryGet(frame.string(), true, false))
            continue;
        // The identity must be taken before the pixels are read. Put refuses a record whose file
        // no longer matches its identity, so a change during the measuring is noticed; an identity
        // taken afterwards would tie the old measurement to the new contents.
        const auto identity = FileIdentity::Of(frame);
        cache.Put(readPixels(frame), false, *identity);
    }
    // Waits for the queued records, so that a following scan, row count or raw query sees them. It
    // also raises a failure of the writer that no call has raised yet.
    cache.Flush();
    return reads;
}

std::vector<fs::path> MakeFrames(const fs::path& folder, int count) {
    std::vector<fs::path> frames;
    for (int i = 0; i < count; ++i) {
        frames.push_back(folder / ("Light_" + std::to_string(i) + ".fits"));
        WriteFrame(frames.back());
    }
    return frames;
}

// Builds only the paths the frames would have in the folder; nothing on the disk is touched, so
// the caller copies or renames the files itself.
std::vector<fs::path> In(const fs::path& folder, const std::vector<fs::path>& frames) {
    std::vector<fs::path> moved;
    for (const auto& frame : frames)
        moved.push_back(folder / frame.filename());
    return moved;
}

} // namespace

TEST_F(ScanDbTest, CopiedAndMovedFoldersAreFoundWithoutReadingPixels) {
    const auto night = Folder("night");
    const auto frames = MakeFrames(night, 4);
    EXPECT_EQ(Scan(*m_cache, frames), 4);
    EXPECT_EQ(Scan(*m_cache, frames), 0);

    const auto copy = Folder("copy");
    for (const auto& frame : frames)
        fs::copy_file(frame, copy / frame.filename());
    // A copy gets a new modification time, and the time is part of what identifies a frame.
    // Without setting it back, all four copies would be misses.
    for (const auto& frame : frames)
        fs::last_write_time(copy / frame.filename(), fs::last_write_time(frame));
    EXPECT_EQ(Scan(*m_cache, In(copy, frames)), 0);

    const auto found = m_cache->TryGet((copy / "Light_2.fits").string(), true, false);
    ASSERT_TRUE(found.has_value());
    // The record names the path that was asked for, not the path of the original it was first
    // measured from.
    EXPECT_EQ(found->Path, (copy / "Light_2.fits").string());
    EXPECT_EQ(found->FileSize, static_cast<std::int64_t>(fs::file_size(frames[2])));
    EXPECT_EQ(found->Stars, MeasuredRecord("").Stars);
    EXPECT_EQ(found->Header.at("instrume"), "ZWO ASI2600MM");
    // The copy got rows of its own, and the original rows stayed.
    EXPECT_EQ(m_cache->Stats().Rows, 8);

    const auto moved = m_dir.Path() / "moved";
    // Renaming the folder leaves the times of the files in it alone, so nothing needs to be set
    // back here.
    fs::rename(copy, moved);
    EXPECT_EQ(Scan(*m_cache, In(moved, frames)), 0);
}

TEST_F(ScanDbTest, AFrameThatOnlySharesNameSizeAndTimeIsMeasured) {
    const auto frames = MakeFrames(Folder("one"), 1);
    Scan(*m_cache, frames);
    // Another camera's frame of the same name, length and time in another folder: the header tells them apart.
    const auto other = Folder("two") / "Light_0.fits";
    // The blanks pad the camera name to 13 characters, as long as "ZWO ASI2600MM".
    WriteFrame(other, "2024-10-01T22:00:00", "QHY 268M     ");
    fs::last_write_time(other, fs::last_write_time(frames[0]));
    // A precondition of the test: if the sizes differed, the miss below would prove nothing about
    // the header.
    ASSERT_EQ(fs::file_size(other), fs::file_size(frames[0]));
    EXPECT_EQ(Scan(*m_cache, {other}), 1);
}

TEST_F(ScanDbTest, LookingUpManyFramesAtOnceAnswersAsEachLookupDoes) {
    const auto frames = MakeFrames(Folder("night"), 3);
    Scan(*m_cache, frames);
    const auto copy = Folder("copy") / "Light_1.fits";
    fs::copy_file(frames[1], copy);
    fs::last_write_time(copy, fs::last_write_time(frames[1]));
    const auto stranger = Folder("two") / "Light_2.fits"; // same name, length and time, another camera
    WriteFrame(stranger, "2024-10-01T22:00:00", "QHY 268M     ");
    fs::last_write_time(stranger, fs::last_write_time(frames[2]));
    std::ofstream(frames[0], std::ios::app) << "x"; // changed since it was stored
    const auto unstored = Folder("new") / "Light_9.fits";
    WriteFrame(unstored);
    const std::vector<std::string> paths{frames[0].string(),
                                         frames[1].string(),
                                         copy.string(),
                                         stranger.string(),
                                         unstored.string(),
                                         frames[2].string(),
                                         (m_dir.Path() / "gone.fits").string()};

    // The joint lookup comes before the single ones. A frame found through its copy can get a row
    // of its own, so asking one by one first could let the copy be found simply by its path.
    const auto many = m_cache->TryGetMany(paths, true, false);

    ASSERT_EQ(many.size(), paths.size());
    // One answer for each path, in the order asked, with an empty one for a miss. The misses are
    // the changed file, the other camera's frame, the frame never stored and the file that does
    // not exist.
    const std::vector<bool> found{false, true, true, false, false, true, false};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        ASSERT_EQ(many[i].has_value(), found[i]) << paths[i];
        if (many[i]) {
            EXPECT_EQ(many[i]->Path, paths[i]);
            EXPECT_EQ(many[i]->Stars, MeasuredRecord("").Stars);
        }
        EXPECT_EQ(m_cache->TryGet(paths[i], true, false).has_value(), found[i]) << paths[i];
    }
}

TEST_F(ScanDbTest, AChangedFileIsMeasuredAgain) {
    const auto frames = MakeFrames(Folder("night"), 2);
    Scan(*m_cache, frames);
    // Changes only the time of the first frame, by 100 ns, so a stored time rounded to
    // microseconds or seconds could miss it. The second frame grows by one byte instead.
    fs::last_write_time(frames[0], fs::last_write_time(frames[0]) + std::chrono::nanoseconds(100));
    std::ofstream(frames[1], std::ios::app) << "x";
    EXPECT_EQ(Scan(*m_cache, frames), 2);
    // The new measurements took the place of the outdated ones; otherwise both frames would be
    // measured on every scan.
    EXPECT_EQ(Scan(*m_cache, frames), 0);
}

TEST_F(ScanDbTest, AFileChangedAfterItsIdentityWasTakenIsNotStored) {
    const auto frame = Folder("night") / "Light_0.fits";
    WriteFrame(frame);
    const auto identity = FileIdentity::Of(frame);
    // The capture program is still writing the frame while it is measured.
    std::ofstream(frame, std::ios::app) << "more pixels";
    m_cache->Put(MeasuredRecord(frame.string()), false, *identity);
    m_cache->Flush();
    EXPECT_EQ(m_cache->Stats().Rows, 0);
    // Asks without needing a complete record, so the miss can only mean that nothing was stored.
    EXPECT_FALSE(m_cache->TryGet(frame.string(), false, false));
}

TEST_F(ScanDbTest, OlderCacheVersionsAreInvisibleAndForgotten) {
    const auto frames = MakeFrames(Folder("night"), 2);
    Scan(*m_cache, frames);
    {
        RawDb raw(DbPath());
        raw.Execute("UPDATE frames SET version = 13");
        // Must follow the update, which would otherwise set this row to 13 as well. Two rows of
        // version 13 and one of 14 remain: the load returns one, the first cleanup deletes two and
        // the second finds none.
        raw.CopyRow(frames[0].string(), "/elsewhere/Light_0.fits", 14);
    }
    // Asks for the second frame because the copied row came from the first and might answer for it
    // by name, size and time.
    EXPECT_FALSE(m_cache->TryGet(frames[1].string(), false, false));
    EXPECT_TRUE(m_cache->LoadAllStored({}, true).size() == 1);
    EXPECT_EQ(m_cache->ForgetOtherVersions(), 2);
    EXPECT_EQ(m_cache->Stats().Rows, 1);
    EXPECT_EQ(m_cache->ForgetOtherVersions(), 0);
}

TEST_F(ScanDbTest, ARecordStoredWithoutAFieldMapGetsOneFromItsStarsAndIsStoredAgain) {
    const auto frame = Folder("night") / "Light_0.fits";
    WriteFrame(frame);
    auto record = MeasuredRecord(frame.string(), 60);
    // Spreads the 60 stars over a grid of ten columns and six rows. The row comes from a
    // whole-number division: star 37 lies in column 7 and row 3, at X = 4 + 7 * 6 = 46 and Y = 4 +
    // 3 * 7 = 25.
    for (std::size_t i = 0; i < record.Stars.size(); ++i)
        record.Stars[i] = Star{.X = 4.0 + double(i % 10) * 6,
                               .Y = 4.0 + double(i / 10) * 7,
                               .Flux = 500,
                               .WEllip = 0.05,
                               .WAngle = 30,
                               .WFwhm = 2.5};
    Store(record);
    RawDb raw(DbPath());
    ASSERT_EQ(raw.Column("SELECT json_extract(result, '$.Field') IS NULL FROM frames"), std::vector<std::string>{"1"});

    const auto found = m_cache->TryGet(frame.string(), true, false);
    ASSERT_TRUE(found.has_value());
    ASSERT_TRUE(found->Field.has_value());
    EXPECT_EQ(found->Field->Cols, 6);
    // The lookup only queues the completed record. Without this wait the raw query could still
    // read the row without its field map.
    m_cache->Flush();
    EXPECT_EQ(raw.Column("SELECT json_extract(result, '$.Field.Cols') FROM frames"), std::vector<std::string>{"6"});
}

TEST_F(ScanDbTest, LookupFlagsDecideWhatCounts) {
    const auto folder = Folder("night");
    // Measured to Stretch describe the record that is stored, NeedComplete to AskedModel the
    // lookup made for it, and Found the expected answer.
    struct Case {
        std::string Name;
        bool Measured;
        bool Scored;
        std::optional<std::string> Model;
        int Stretch;
        bool NeedComplete;
        bool NeedScore;
        std::optional<std::string> AskedModel;
        bool Found;
    };
    // A score stored without a model name counts as one of "v4": it is found when "v4" is asked
    // for and missed for "v5". A score with stretch 1 is missed even when no model is asked for,
    // while the same record with stretch 2 is found.
    const std::vector<Case> cases = {
        {"header_only.fits", false, false, {}, 0, false, false, {}, true},
        {"header_only2.fits", false, false, {}, 0, true, false, {}, false},
        {"unscored.fits", true, false, {}, 0, true, true, {}, false},
        {"scored_v4.fits", true, true, {}, 2, true, true, "v4", true},
        {"scored_v5.fits", true, true, {}, 2, true, true, "v5", false},
        {"named.fits", true, true, "v5", 2, true, true, "v5", true},
        {"old_stretch.fits", true, true, "v5", 1, true, true, {}, false},
        {"any_model.fits", true, true, "v5", 2, true, true, {}, true},
    };
    for (const auto& c : cases) {
        const auto path = folder / c.Name;
        WriteFrame(path);
        auto record = MeasuredRecord(path.string());
        record.Measured = c.Measured;
        record.CnnModel = c.Model;
        record.CnnStretch = c.Stretch;
        m_cache->Put(record, c.Scored, *FileIdentity::Of(path));
    }
    m_cache->Flush();
    for (const auto& c : cases)
        EXPECT_EQ(m_cache->TryGet((folder / c.Name).string(), c.NeedComplete, c.NeedScore, c.AskedModel).has_value(),
                  c.Found)
            << c.Name;
}

TEST_F(ScanDbTest, RecordsWithAnErrorAndRecordsAfterDisposeAreNotStored) {
    const auto frames = MakeFrames(Folder("night"), 2);
    auto broken = MeasuredRecord(frames[0].string());
    broken.Error = "Cannot read the file";
    m_cache->Put(broken, false, *FileIdentity::Of(frames[0]));
    m_cache->Flush();
    m_cache->Dispose();
    m_cache->Put(MeasuredRecord(frames[1].string()), false, *FileIdentity::Of(frames[1]));
    m_cache->Flush(); // nothing pending: returns at once
    // The count still works after Dispose; only writing has ended.
    EXPECT_EQ(m_cache->Stats().Rows, 0);
}

TEST_F(ScanDbTest, LoadAllStoredFiltersByFolder) {
    const auto night = Folder("Night");
    const auto flat = Folder("Night/flat");
    const auto nightly = Folder("Nightly");
    const std::vector<fs::path> frames = {night / "a.fits", flat / "b.fits", nightly / "c.fits"};
    for (const auto& frame : frames)
        WriteFrame(frame);
    Scan(*m_cache, frames);
    // Keeps the names in the order the store returns them, so the expectations below fix that
    // order too.
    const auto paths = [&](const std::vector<std::string>& folders, bool subfolders) {
        std::vector<std::string> found;
        for (const auto& record : m_cache->LoadAllStored(folders, subfolders))
            found.push_back(fs::path(record.Path).filename().string());
        return found;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(paths({" ", ""}, false), (Names{"a.fits", "b.fits", "c.fits"}));
    EXPECT_EQ(paths({night.string() + "/"}, false), (Names{"a.fits"}));
    // "Nightly" begins with the same letters as "Night" but is not inside it, so c.fits must stay
    // out. The line above shows that a closing slash makes no difference.
    EXPECT_EQ(paths({night.string()}, true), (Names{"a.fits", "b.fits"}));
}

TEST_F(ScanDbTest, ForgetMissingUnderMatchesTheFolderExactly) {
    const auto night = Folder("Night");
    const auto frames = MakeFrames(night, 3);
    Scan(*m_cache, frames);
    fs::remove(frames[0]);
    fs::remove(frames[1]);
    auto upper = night.string();
    upper.back() = 'T'; // "NighT": another folder on Linux
    EXPECT_EQ(m_cache->ForgetMissingUnder({upper}, true, {}), 0);
    // Two files are gone, but the last argument lists paths to keep, so only the row of the first
    // is deleted and two of the three rows remain.
    EXPECT_EQ(m_cache->ForgetMissingUnder({night.string()}, false, {frames[1].string()}), 1);
    EXPECT_EQ(m_cache->Stats().Rows, 2);
}

TEST_F(ScanDbTest, ForgetMissingUnderTakesTheFolderAndItsSubfoldersButNoFolderNamedLikeIt) {
    const auto night = Folder("Nächte");
    fs::create_directories(night / "Süd");
    // In byte order '-' comes just before '/' and '0' directly after it, so the two lookalike
    // folders sort right beside the paths inside the real one. A match by bare prefix or by a
    // range with a wrong end would take them too. The umlauts need more than one byte in UTF-8,
    // which shows up a mix of byte and character counts.
    const std::vector<fs::path> frames{night / "Light_0.fits", night / "Süd" / "Light_1.fits",
                                       Folder("Nächte-2") / "Light_2.fits", Folder("Nächte0") / "Light_3.fits"};
    for (const auto& frame : frames)
        WriteFrame(frame);
    Scan(*m_cache, frames);
    for (const auto& frame : frames)
        fs::remove(frame);
    // Without subfolders only Light_0 goes; the next call includes them and takes Light_1. The
    // other two rows stay although their files are gone as well.
    EXPECT_EQ(m_cache->ForgetMissingUnder({night.string()}, false, {}), 1);
    EXPECT_EQ(m_cache->ForgetMissingUnder({night.string() + "/"}, true, {}), 1);
    EXPECT_EQ(RawDb(DbPath()).Column("SELECT path FROM frames ORDER BY path"),
              (std::vector<std::string>{frames[2].string(), frames[3].string()}));
}

TEST_F(ScanDbTest, ForgetMissingKeepsTheRowsOfDisksThatAreNotMounted) {
    const auto frames = MakeFrames(Folder("night"), 2);
    Scan(*m_cache, frames);
    {
        RawDb raw(DbPath());
        raw.CopyRow(frames[0].string(), "/media/veldrin-nobody/ASTRO_SSD/M31/Light_0.fits", 14);
        raw.CopyRow(frames[0].string(), "/mnt/veldrin-absent-disk/Light_0.fits", 14);
        raw.CopyRow(frames[0].string(), "/run/media/veldrin-nobody/USB/Light_0.fits", 13);
    }
    fs::remove(frames[1]);
    std::vector<double> progress;
    const auto forgotten = m_cache->ForgetMissing([&](double fraction) { progress.push_back(fraction); });
    // Of five rows, one belongs to a deleted file on a reachable disk and is removed. The three
    // copied rows lie on disks that are not there, so their files cannot be judged missing; the
    // one of version 13 is skipped like the others. With the remaining frame, four rows are left.
    EXPECT_EQ(forgotten, (ScanCache::Forgotten{.Deleted = 1, .Skipped = 3}));
    EXPECT_EQ(progress, std::vector<double>{0.0});
    EXPECT_EQ(m_cache->Stats().Rows, 4);
}

TEST_F(ScanDbTest, MovedRowsFollowTheirFilesAndClearEmptiesTheTable) {
    const auto night = Folder("night");
    const auto frames = MakeFrames(night, 2);
    Scan(*m_cache, frames);
    const auto renamed = night / "M31_Light_0.fits";
    fs::rename(frames[0], renamed);
    m_cache->Moved(frames[0].string(), renamed.string());
    // The row now carries the new path and name; one already at that path would have been replaced.
    m_cache->Moved(frames[1].string(), renamed.string());
    // Two rows have become one. The second frame was never renamed on the disk, so the store goes
    // by the paths it is given.
    EXPECT_EQ(RawDb(DbPath()).Column("SELECT name FROM frames"), std::vector<std::string>{"M31_Light_0.fits"});
    EXPECT_GT(m_cache->Stats().Bytes, 0);
    m_cache->Clear();
    EXPECT_EQ(m_cache->Stats().Rows, 0);
}

TEST(MountAnchorTest, AnchorsAreTheMountPointsThatHoldThePaths) {
    const std::vector<std::string> mounts = {"/", "/proc", "/srv/astro", "/srv/astro/archive"};
    // Under /media and /run/media the anchor is the disk's folder, with or without a user's folder
    // above it, and under /mnt it is the first folder, mounted or not. Elsewhere the deepest mount
    // that holds the path wins, compared by whole folder names: /srv/astronomy is not inside
    // /srv/astro. If only "/" holds the path, its first folder is the anchor, or "/" itself for a
    // file directly in the root.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/media/anna/SSD/2024/M31/x.fits", "/media/anna/SSD"},
        {"/media/SSD/x.fits", "/media/SSD"},
        {"/run/media/anna/USB/x.fits", "/run/media/anna/USB"},
        {"/mnt/nas/lights/x.fits", "/mnt/nas"},
        {"/srv/astro/archive/2023/x.fits", "/srv/astro/archive"},
        {"/srv/astronomy/x.fits", "/srv"},
        {"/home/anna/Pictures/x.fits", "/home"},
        {"/x.fits", "/"},
    };
    for (const auto& [path, anchor] : cases)
        EXPECT_EQ(MountAnchor::Of(path, mounts), anchor) << path;
    EXPECT_FALSE(MountAnchor::IsReachable("/veldrin-no-such-folder"));
    // A mount folder whose disk is not mounted is empty: nothing under it can be judged.
    halvorn::testing::TempDir mountFolder;
    EXPECT_FALSE(MountAnchor::IsReachable(mountFolder.Path().string()));
    std::ofstream(mountFolder / "x.fits") << "x";
    EXPECT_TRUE(MountAnchor::IsReachable(mountFolder.Path().string()));
}

TEST_F(ScanDbTest, AStoreThatCannotBeOpenedIsNone) {
    const auto blocker = m_dir.Path() / "file";
    std::ofstream(blocker) << "not a folder";
    EXPECT_EQ(ScanCache::TryOpen(blocker / "scans.db"), nullptr);
    EXPECT_EQ(m_cache->DatabasePath(), DbPath());
    // SQLite keeps the WAL mode in the database file, so a separate connection can read back what
    // the store has set.
    EXPECT_EQ(RawDb(DbPath()).Column("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
}

} // namespace halvorn::app::testing
