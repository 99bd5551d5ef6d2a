/*
 * Exercises StackStore, which keeps a database row for each stack beside a folder of temporary
 * stack files, against a real database and real files in a TempDir. The fixture's Stack writes a
 * file dated an hour back and puts its row; a test then removes or adds files, calls the store and
 * checks the rows through a separate RawDb connection, the files on disk, or both. A missing file
 * is treated differently by each call: Recent passes over it, while Find and PruneTemporary can
 * delete its row.
 */
#include "ScanDbFixture.h"

#include "support/TempDir.h"

#include "stores/StackStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::TempDir;
using ::testing::ElementsAre;
using testing::RawDb;
using ::testing::UnorderedElementsAre;

// Whole seconds, the precision of Created: a finer time could not come back equal from the store.
std::chrono::sys_seconds Now() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

// A file written an hour ago, so pruning may take it.
void WriteSettled(const fs::path& path) {
    // An ofstream creates no folders; without this the write would fail silently and
    // last_write_time would then throw.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "SIMPLE";
    // The unnamed stream is closed at the end of its own statement, so no late flush can replace
    // the date set here.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

class StackStoreTest : public ::testing::Test {
protected:
    fs::path Db() const { return m_dir / "scans.db"; }
    fs::path Temporary() const { return m_dir / "stacks"; }

    // A stack whose file exists, made `age` ago.
    StackEntry Stack(const std::string& key, std::chrono::seconds age, bool kept = false) {
        // Kept stacks get a folder outside Temporary(); the others lie exactly where the store
        // derives their path from the key.
        const auto path = kept ? m_dir / "kept" / (key + ".fits") : m_store.TemporaryPathFor(key);
        WriteSettled(path);
        const StackEntry entry{.Key = key,
                               .Path = path.string(),
                               .Kept = kept,
                               .Frames = 12,
                               .Caption = "M 31 Ha",
                               .Created = Now() - age};
        m_store.Put(entry);
        return entry;
    }

    // Reads the table directly, newest first, so rows whose files are missing show up too, which
    // Recent would hide.
    std::vector<std::string> Keys() {
        RawDb raw(Db());
        return raw.Column("SELECT key FROM stacks ORDER BY created DESC");
    }

    // Lists subfolders as well as files, in no particular order, so compare without regard to
    // order. The iterator throws if the folder does not exist.
    std::vector<std::string> TemporaryFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Temporary()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Must stay declared before m_store: the store's initialiser calls Db() and Temporary(), which
    // read m_dir, and the folder has to outlive the store.
    TempDir m_dir;
    StackStore m_store{Db(), Temporary()};
};

TEST_F(StackStoreTest, TemporaryPathsAreNamedByTheKeysDigest) {
    const auto path = m_store.TemporaryPathFor("M 31|Ha|300");
    EXPECT_EQ(path, m_store.TemporaryPathFor("M 31|Ha|300"));
    EXPECT_EQ(path.parent_path(), Temporary());
    EXPECT_THAT(path.filename().string(), ::testing::MatchesRegex("[0-9A-F]{16}\\.fits"));
    // SHA-256 of "abc" begins BA7816BF8F01CFEA.
    EXPECT_EQ(m_store.TemporaryPathFor("abc").filename(), "BA7816BF8F01CFEA.fits");
}

// A temporary stack's hashed file name says nothing: it is called by its target as the scan names it ("M94" for an
// OBJECT of "M 94"), filter and night (the evening's date of a morning DATE-OBS); a file the user named keeps its
// name.
TEST_F(StackStoreTest, AStackIsCalledByItsTargetFilterAndNightWhereItsFileNameIsAHash) {
    struct Case {
        const char* File;
        const char* Target;
        const char* Filter;
        const char* DateObs;
        const char* Name;
    };
    // 01:20 on the 27th belongs to the evening of the 26th. An empty filter or date drops out
    // together with its separator, and without a target the file name stays. The last row has the
    // same sixteen digits in lower case, which do not count as a hash, so that name is kept as a
    // user's.
    for (const Case& c : {Case{"/t/324557157900A4AB.fits", "M 94", "L", "2025-03-27T01:20:32", "M94 \u00b7 L \u00b7 2025-03-26"},
                          Case{"/t/324557157900A4AB.fits", "M 94", "", "", "M94"},
                          Case{"/t/324557157900A4AB.fits", "ngc 7023", "Ha", "", "NGC 7023 \u00b7 Ha"},
                          Case{"/t/324557157900A4AB.fits", "", "", "", "324557157900A4AB.fits"},
                          Case{"/t/M94_L_stack.fits", "M 94", "L", "2025-03-27T01:20:32", "M94_L_stack.fits"},
                          Case{"/t/324557157900a4ab.fits", "M 94", "L", "", "324557157900a4ab.fits"}}) {
        EXPECT_EQ(StackStore::NameOf(c.File, c.Target, c.Filter, c.DateObs), c.Name) << c.File;
    }
    // Ties the two functions together: a path made by TemporaryPathFor must be recognised as a
    // hash by NameOf.
    EXPECT_EQ(StackStore::NameOf(m_store.TemporaryPathFor("M 94|L"), "M 94", "L", ""), "M94 \u00b7 L");
}

// The second Put changes the kept flag, frame count, caption and time under the same key; Existing
// then lists a single "k", so the row was replaced and not added.
TEST_F(StackStoreTest, PutReplacesAndFindReadsBack) {
    const auto first = Stack("k", std::chrono::hours(2));
    const StackEntry second{
        .Key = "k", .Path = first.Path, .Kept = true, .Frames = 40, .Caption = "again", .Created = Now()};
    m_store.Put(second);
    EXPECT_EQ(m_store.Find("k"), second);
    EXPECT_EQ(m_store.Existing(), (std::map<std::string, bool>{{"k", true}}));
}

// Only the file is gone here, its folder still exists, so the store takes the stack for deleted. A
// key that never had a row gives the same empty answer.
TEST_F(StackStoreTest, FindOfAStackWhoseFileIsGoneRemovesItsRow) {
    const auto entry = Stack("gone", std::chrono::hours(1));
    fs::remove(entry.Path);
    EXPECT_EQ(m_store.Find("gone"), std::nullopt);
    EXPECT_TRUE(Keys().empty());
    EXPECT_EQ(m_store.Find("never"), std::nullopt);
}

// Neither "unplugged" nor "Stacks" is ever created. A missing folder may come back with its disk,
// so Find answers nothing but must leave the row.
TEST_F(StackStoreTest, FindKeepsTheRowOfAStackOnAMissingDisk) {
    const StackEntry unplugged{.Key = "away",
                               .Path = (m_dir.Path() / "unplugged" / "Stacks" / "M31_stack.fits").string(),
                               .Kept = true,
                               .Frames = 3,
                               .Caption = "kept",
                               .Created = Now()};
    m_store.Put(unplugged);
    EXPECT_EQ(m_store.Find("away"), std::nullopt);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"away"}));
}

// The limit counts stacks that can be shown, not rows read: with s1 and s3 gone, five results
// reach down to s6, the seventh row.
TEST_F(StackStoreTest, RecentSkipsMissingFilesAndKeepsTheirRows) {
    for (int i = 0; i < 7; ++i)
        Stack("s" + std::to_string(i), std::chrono::minutes(i));
    fs::remove(m_store.TemporaryPathFor("s1"));
    fs::remove(m_store.TemporaryPathFor("s3"));
    EXPECT_TRUE(m_store.Recent(0).empty());
    std::vector<std::string> keys;
    for (const auto& entry : m_store.Recent(5))
        keys.push_back(entry.Key);
    EXPECT_THAT(keys, ElementsAre("s0", "s2", "s4", "s5", "s6"));
    EXPECT_EQ(Keys().size(), 7u);
}

// Covers both halves of pruning: rows beyond the newest four temporary stacks, then files in the
// folder that no remaining row needs. Kept rows neither count towards the four nor age out.
TEST_F(StackStoreTest, PruningKeepsTheNewestAndDeletesOnlySettledFilesOfItsFolder) {
    for (int i = 0; i < 6; ++i)
        Stack("t" + std::to_string(i), std::chrono::minutes(i));
    Stack("year-old kept", std::chrono::days(365), true);
    // A kept stack inside the temporary folder, 400 days old and settled: only its row's kept flag
    // protects the file.
    const auto keptInFolder = m_store.TemporaryPathFor("kept here");
    WriteSettled(keptInFolder);
    m_store.Put({.Key = "kept here",
                 .Path = keptInFolder.string(),
                 .Kept = true,
                 .Frames = 1,
                 .Caption = "",
                 .Created = Now() - std::chrono::days(400)});
    // A temporary row naming a file elsewhere loses its row only.
    const auto outside = m_dir / "elsewhere" / "mine.fits";
    WriteSettled(outside);
    m_store.Put({.Key = "outside",
                 .Path = outside.string(),
                 .Kept = false,
                 .Frames = 1,
                 .Caption = "",
                 .Created = Now() - std::chrono::days(2)});
    // A settled .fits file that no row names, which pruning must delete.
    WriteSettled(Temporary() / "stray.fits");
    // Just as old, but it does not end in .fits, so it has to stay.
    WriteSettled(Temporary() / "0123456789ABCDEF.fits.part");
    // Not dated back, unlike the files of WriteSettled: it could belong to a stack whose row is
    // not put yet, so it must survive.
    std::ofstream(Temporary() / "fresh.fits") << "being written";
    fs::create_directory(Temporary() / "folder");

    const auto pruned = m_store.PruneTemporary(4, 30);

    EXPECT_THAT(Keys(), ElementsAre("t0", "t1", "t2", "t3", "year-old kept", "kept here"));
    // The rows are t4, t5 and "outside"; the files are those of t4 and t5 and stray.fits. The file
    // of "outside" is not counted, as it lies in another folder.
    EXPECT_EQ(pruned, (StackStore::Pruned{.Rows = 3, .Files = 3}));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_THAT(TemporaryFiles(), UnorderedElementsAre(m_store.TemporaryPathFor("t0").filename().string(),
                                                       m_store.TemporaryPathFor("t1").filename().string(),
                                                       m_store.TemporaryPathFor("t2").filename().string(),
                                                       m_store.TemporaryPathFor("t3").filename().string(),
                                                       keptInFolder.filename().string(), "0123456789ABCDEF.fits.part",
                                                       "fresh.fits", "folder"));
}

// Three rows stay below the limit of four, so the count removes nothing: "old" goes for being 31
// days old against a limit of 30, and "missing" because its file is gone.
TEST_F(StackStoreTest, PruningDropsOldAndMissingStacksAmongTheNewest) {
    Stack("new", std::chrono::minutes(1));
    const auto missing = Stack("missing", std::chrono::minutes(2));
    Stack("old", std::chrono::days(31));
    fs::remove(missing.Path);
    m_store.PruneTemporary(4, 30);
    EXPECT_THAT(Keys(), ElementsAre("new"));
}

TEST_F(StackStoreTest, PruningWithoutTheFolderPrunesRowsOnly) {
    // A second store on the same database, whose folder is never created: pruning must neither
    // throw nor skip the rows.
    const StackStore store(Db(), m_dir / "no such folder");
    const auto outside = m_dir / "a.fits";
    WriteSettled(outside);
    store.Put({.Key = "a",
               .Path = outside.string(),
               .Kept = false,
               .Frames = 1,
               .Caption = "",
               .Created = Now() - std::chrono::days(40)});
    EXPECT_EQ(store.PruneTemporary(4, 30), (StackStore::Pruned{.Rows = 1, .Files = 0}));
    EXPECT_TRUE(fs::exists(outside));
}

TEST_F(StackStoreTest, AWriteTheDatabaseRefusesSaysSo) {
    // The temporary RawDb closes its connection at once, so the calls below meet a missing table
    // and not a lock.
    RawDb(Db()).Execute("DROP TABLE stacks");
    EXPECT_THAT([&] { m_store.Put({.Key = "k", .Path = "/k.fits", .Created = Now()}); },
                ::testing::ThrowsMessage<ScanDatabaseError>(
                    ::testing::StrEq("The scan database cannot be written: no such table: stacks")));
    EXPECT_THAT([&] { m_store.Find("k"); }, ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq(
                                                "The scan database cannot be read: no such table: stacks")));
    // Recent turns the same failure into an empty list, where Put and Find throw.
    EXPECT_TRUE(m_store.Recent(3).empty());
    // The path given is a folder, which SQLite cannot open as a database, so the constructor
    // itself throws.
    EXPECT_THROW(StackStore(m_dir.Path(), Temporary()), ScanDatabaseError);
}

} // namespace
} // namespace halvorn::app
