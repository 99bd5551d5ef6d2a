#include "stores/ScanCache.h"

#include "ScanDbFixture.h"

#include <gmock/gmock.h>
#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <system_error>
#include <thread>

namespace halvorn::app::testing {

namespace {

namespace fs = std::filesystem;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

constexpr std::string_view Refused = "The scan database cannot be written: ";

// Makes the database refuse every change of `frames` as SQLite refuses a write it cannot do: the statement fails
// with the message and its transaction is rolled back. The file itself stays sound and readable.
constexpr const char* RefuseChangesSql =
    "CREATE TRIGGER refuse_insert BEFORE INSERT ON frames BEGIN SELECT RAISE(ABORT, 'no room on the test disk'); END;"
    "CREATE TRIGGER refuse_update BEFORE UPDATE ON frames BEGIN SELECT RAISE(ABORT, 'no room on the test disk'); END;"
    "CREATE TRIGGER refuse_delete BEFORE DELETE ON frames BEGIN SELECT RAISE(ABORT, 'no room on the test disk'); END;";
constexpr const char* AllowChangesSql =
    "DROP TRIGGER refuse_insert; DROP TRIGGER refuse_update; DROP TRIGGER refuse_delete;";
const std::string RefusedByTrigger = std::string(Refused) + "no room on the test disk";

std::vector<std::string> StoredPaths(const fs::path& db) {
    return RawDb(db).Column("SELECT path FROM frames ORDER BY path");
}

FrameResult WithError(const std::string& path) {
    FrameResult record;
    record.Path = path;
    record.Error = "Cannot read the file";
    return record;
}

// A writing call of the store, made after the database began refusing changes.
struct WritingCall {
    std::string Name;
    std::function<void(ScanCache&, const std::vector<fs::path>& frames)> Run;
};

std::string NameOf(const ::testing::TestParamInfo<WritingCall>& info) {
    return info.param.Name;
}

class ScanDbRefusingTest : public ScanDbTest, public ::testing::WithParamInterface<WritingCall> {
protected:
    // Two stored frames (the second since deleted from the disk), a row of an older cache version, and a third
    // frame on the disk that is not stored yet.
    void SetUp() override {
        ScanDbTest::SetUp();
        const auto night = Folder("night");
        for (const char* name : {"Light_0.fits", "Light_1.fits", "Light_2.fits"}) {
            m_frames.push_back(night / name);
            WriteFrame(m_frames.back());
        }
        Store(MeasuredRecord(m_frames[0].string()));
        Store(MeasuredRecord(m_frames[1].string()));
        RawDb(DbPath()).CopyRow(m_frames[0].string(), "/elsewhere/Light_0.fits", ScanCache::CacheVersion - 1);
        fs::remove(m_frames[1]);
        m_stored = StoredPaths(DbPath());
        ASSERT_EQ(m_stored.size(), 3u);
    }

    std::vector<fs::path> m_frames;
    std::vector<std::string> m_stored;
};

} // namespace

TEST_P(ScanDbRefusingTest, TheRefusalIsRaisedAndTheStoredFramesStay) {
    RawDb(DbPath()).Execute(RefuseChangesSql);
    EXPECT_THAT([&] { GetParam().Run(*m_cache, m_frames); }, ThrowsMessage<ScanDatabaseError>(StrEq(RefusedByTrigger)));

    RawDb(DbPath()).Execute(AllowChangesSql);
    EXPECT_EQ(StoredPaths(DbPath()), m_stored);
    EXPECT_TRUE(m_cache->TryGet(m_frames[0].string(), true, false).has_value());
    // The failure was told once: the store goes on, and writes again once the database takes them.
    EXPECT_NO_THROW(m_cache->Flush());
    EXPECT_EQ(m_cache->ForgetMissingUnder({m_frames[1].parent_path().string()}, false, {}), 1);
}

INSTANTIATE_TEST_SUITE_P(
    ScanCache, ScanDbRefusingTest,
    ::testing::Values(
        WritingCall{"PutThenFlush",
                    [](ScanCache& cache, const auto& frames) {
                        cache.Put(MeasuredRecord(frames[2].string()), false, *FileIdentity::Of(frames[2]));
                        cache.Flush();
                    }},
        WritingCall{"PutThenDispose",
                    [](ScanCache& cache, const auto& frames) {
                        cache.Put(MeasuredRecord(frames[2].string()), false, *FileIdentity::Of(frames[2]));
                        cache.Dispose();
                    }},
        WritingCall{"Moved",
                    [](ScanCache& cache, const auto& frames) {
                        cache.Moved(frames[0].string(), (frames[0].parent_path() / "M31_Light_0.fits").string());
                    }},
        WritingCall{"ForgetMissingUnder",
                    [](ScanCache& cache, const auto& frames) {
                        cache.ForgetMissingUnder({frames[1].parent_path().string()}, false, {});
                    }},
        WritingCall{"ForgetMissing", [](ScanCache& cache, const auto&) { cache.ForgetMissing(); }},
        WritingCall{"ForgetOtherVersions", [](ScanCache& cache, const auto&) { cache.ForgetOtherVersions(); }},
        WritingCall{"Clear", [](ScanCache& cache, const auto&) { cache.Clear(); }}),
    NameOf);

TEST_F(ScanDbTest, AFailedBatchIsRaisedByTheNextPutOnceAndTheWriterGoesOn) {
    const auto night = Folder("night");
    const auto stored = night / "Light_0.fits";
    const auto refused = night / "Light_1.fits";
    WriteFrame(stored);
    WriteFrame(refused);
    Store(MeasuredRecord(stored.string()));
    RawDb(DbPath()).Execute(RefuseChangesSql);

    m_cache->Put(MeasuredRecord(refused.string()), false, *FileIdentity::Of(refused));
    // The batch fails on the writer's thread some time later; the first Put after that raises it. A record with
    // an Error is never queued, so asking with one adds nothing to write.
    std::string raised;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (raised.empty() && std::chrono::steady_clock::now() < deadline) {
        try {
            m_cache->Put(WithError(refused.string()), false, *FileIdentity::Of(refused));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } catch (const ScanDatabaseError& error) {
            raised = error.what();
        }
    }
    EXPECT_EQ(raised, RefusedByTrigger);
    EXPECT_NO_THROW(m_cache->Flush());

    RawDb(DbPath()).Execute(AllowChangesSql);
    EXPECT_EQ(StoredPaths(DbPath()), std::vector<std::string>{stored.string()});
    Store(MeasuredRecord(refused.string()));
    EXPECT_EQ(m_cache->Stats().Rows, 2);
}

TEST_F(ScanDbTest, DamagedRowsMissAndAreLeftOutOfLoads) {
    const auto night = Folder("night");
    std::vector<fs::path> frames;
    for (const char* name : {"sound.fits", "bad_json.fits", "short_stars.fits", "bad_header.fits"}) {
        frames.push_back(night / name);
        WriteFrame(frames.back());
        Store(MeasuredRecord(frames.back().string()));
    }
    {
        RawDb raw(DbPath());
        raw.Execute("UPDATE frames SET result = '{\"Measured\": tru' WHERE name = 'bad_json.fits'");
        raw.Execute("UPDATE frames SET stars = x'05000000' WHERE name = 'short_stars.fits'");
        raw.Execute("UPDATE frames SET header = '[1, 2]' WHERE name = 'bad_header.fits'");
    }
    for (const auto& frame : frames)
        EXPECT_EQ(m_cache->TryGet(frame.string(), false, false).has_value(), frame == frames[0]) << frame;
    const auto loaded = m_cache->LoadAllStored({}, false);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].Path, frames[0].string());
    // Only the record text is read back here, so only the row whose text is damaged is left out.
    EXPECT_EQ(m_cache->LoadMeasured().Except({}).size(), 3u);
}

namespace {

// Where the store is asked to live, and what is there already.
struct UnopenablePlace {
    std::string Name;
    std::function<fs::path(const fs::path& folder)> Make;
    std::string Reason;
};

std::string NameOfPlace(const ::testing::TestParamInfo<UnopenablePlace>& info) {
    return info.param.Name;
}

class ScanCacheOpenTest : public ::testing::TestWithParam<UnopenablePlace> {
protected:
    halvorn::testing::TempDir m_dir;
};

std::string Bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

TEST_P(ScanCacheOpenTest, OpeningFailsWithItsReasonAndLeavesTheFileAsItWas) {
    const auto db = GetParam().Make(m_dir.Path());
    const bool existed = fs::exists(db);
    const auto before = existed && fs::is_regular_file(db) ? Bytes(db) : std::string();
    EXPECT_THAT([&] { ScanCache::Open(db); },
                ThrowsMessage<ScanDatabaseError>(StrEq(std::string(Refused) + GetParam().Reason)));
    EXPECT_EQ(ScanCache::TryOpen(db), nullptr);
    EXPECT_EQ(fs::exists(db), existed);
    if (existed && fs::is_regular_file(db)) {
        EXPECT_EQ(Bytes(db), before);
    }
}

INSTANTIATE_TEST_SUITE_P(ScanCache, ScanCacheOpenTest,
                         ::testing::Values(UnopenablePlace{"FileInPlaceOfTheFolder",
                                                           [](const fs::path& folder) {
                                                               std::ofstream(folder / "Halvorn") << "not a folder";
                                                               return folder / "Halvorn" / "scans.db";
                                                           },
                                                           "Not a directory"},
                                           UnopenablePlace{"FolderInPlaceOfTheFile",
                                                           [](const fs::path& folder) {
                                                               fs::create_directories(folder / "scans.db");
                                                               return folder / "scans.db";
                                                           },
                                                           "Is a directory"},
                                           UnopenablePlace{"DamagedFile",
                                                           [](const fs::path& folder) {
                                                               std::ofstream(folder / "scans.db", std::ios::binary)
                                                                   << std::string(8192, '\x5A');
                                                               return folder / "scans.db";
                                                           },
                                                           "file is not a database"}),
                         NameOfPlace);

namespace {

// A tmpfs of a fixed size mounted on a folder for one test, so that a full disk and a read-only folder are real
// (the tests run as root, whom file modes do not stop). Where mounting is not allowed the tests skip.
class SmallDisk {
public:
    SmallDisk(fs::path folder, std::size_t bytes) : m_folder(std::move(folder)) {
        fs::create_directories(m_folder);
        const auto options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", m_folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
            m_refusal = "cannot mount a tmpfs here: " + std::generic_category().message(errno);
    }
    ~SmallDisk() {
        if (m_refusal.empty())
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Empty once mounted; else why it could not be.
    const std::string& Refusal() const { return m_refusal; }
    const fs::path& Folder() const { return m_folder; }

    // Empty when done; else why the disk could not be made read-only or writable again.
    std::string SetReadOnly(bool readOnly) {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        if (::mount("tmpfs", m_folder.c_str(), "tmpfs", flags, nullptr) != 0)
            return "cannot remount the tmpfs: " + std::generic_category().message(errno);
        return {};
    }

    // Writes a file until no room is left.
    void Fill() {
        std::ofstream filler(m_folder / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    void Empty() { fs::remove(m_folder / "filler"); }

private:
    fs::path m_folder;
    std::string m_refusal;
};

class ScanDbOnSmallDiskTest : public ::testing::Test {
protected:
    static constexpr std::size_t DiskBytes = 1 << 20;

    void SetUp() override {
        if (!m_disk.Refusal().empty())
            GTEST_SKIP() << m_disk.Refusal();
        for (int i = 0; i < 3; ++i) {
            m_frames.push_back(m_dir.Path() / "night" / ("Light_" + std::to_string(i) + ".fits"));
            fs::create_directories(m_frames.back().parent_path());
            WriteFrame(m_frames.back());
        }
        m_cache = ScanCache::Open(DbPath());
        for (const auto& frame : m_frames)
            m_cache->Put(MeasuredRecord(frame.string()), false, *FileIdentity::Of(frame));
        m_cache->Flush();
    }

    fs::path DbPath() const { return m_disk.Folder() / "scans.db"; }

    void ExpectTheStoredFramesFound(ScanCache& cache) {
        for (const auto& frame : m_frames)
            EXPECT_TRUE(cache.TryGet(frame.string(), true, false).has_value()) << frame;
    }

    halvorn::testing::TempDir m_dir;
    SmallDisk m_disk{m_dir.Path() / "disk", DiskBytes};
    std::vector<fs::path> m_frames;
    std::unique_ptr<ScanCache> m_cache;
};

} // namespace

TEST_F(ScanDbOnSmallDiskTest, AFullDiskIsRaisedAndTheStoredFramesStay) {
    m_disk.Fill();
    // Far more than the disk had room for even before it was filled. Each failed batch is raised once, by whichever
    // call comes first after the writer met it, so one scan may hear of the full disk more than once.
    std::vector<fs::path> more;
    std::vector<std::string> raised;
    const auto noting = [&](const std::function<void()>& call) {
        try {
            call();
        } catch (const ScanDatabaseError& error) {
            raised.emplace_back(error.what());
        }
    };
    for (int i = 0; i < 30; ++i) {
        more.push_back(m_dir.Path() / "more" / ("Light_" + std::to_string(i) + ".fits"));
        fs::create_directories(more.back().parent_path());
        WriteFrame(more.back());
        noting(
            [&] { m_cache->Put(MeasuredRecord(more.back().string(), 1000), false, *FileIdentity::Of(more.back())); });
    }
    noting([&] { m_cache->Flush(); });
    ASSERT_FALSE(raised.empty());
    for (const auto& message : raised)
        EXPECT_EQ(message, std::string(Refused) + "database or disk is full");
    ExpectTheStoredFramesFound(*m_cache);
    EXPECT_EQ(m_cache->Stats().Rows, 3);

    m_disk.Empty();
    m_cache->Put(MeasuredRecord(more[0].string(), 1000), false, *FileIdentity::Of(more[0]));
    m_cache->Flush();
    EXPECT_EQ(m_cache->Stats().Rows, 4);
}

TEST_F(ScanDbOnSmallDiskTest, AReadOnlyFolderIsRefusedWhenOpenedAndTheStoredFramesStay) {
    m_cache.reset(); // a file system cannot become read-only while the store's connections may write to it
    if (const auto refusal = m_disk.SetReadOnly(true); !refusal.empty())
        GTEST_SKIP() << refusal;
    EXPECT_THAT([&] { ScanCache::Open(DbPath()); },
                ThrowsMessage<ScanDatabaseError>(StrEq(std::string(Refused) + "attempt to write a readonly database")));
    EXPECT_EQ(ScanCache::TryOpen(DbPath()), nullptr);

    ASSERT_EQ(m_disk.SetReadOnly(false), "");
    auto cache = ScanCache::Open(DbPath());
    ExpectTheStoredFramesFound(*cache);
    EXPECT_EQ(cache->Stats().Rows, 3);
}

} // namespace halvorn::app::testing
