/*
 * Keeps measured frames in an SQLite table, so that a frame whose file is unchanged can be
 * answered without measuring it again. Put turns a record into text and blobs on the caller's
 * thread and queues it; one writer thread takes batches off the queue and stores each in a single
 * transaction. Reads and deletions run on the calling thread over a pooled connection borrowed
 * through Lease. Pool and queue live in Shared, which the writer thread also owns. Queued records
 * are not visible to readers until their batch commits; Flush waits until nothing is pending.
 */
#include "stores/ScanCache.h"

#include "measure/FieldMapper.h"
#include "pictures/FitsReader.h"
#include "stores/FrameBlobs.h"
#include "stores/MountAnchor.h"
#include "stores/PendingWrite.h"
#include "stores/SqliteConnection.h"
#include "stores/StoredHeader.h"
#include "stores/XdgFolders.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace halvorn::app {

namespace {

// These hold per connection, so each new one runs them; a connection that finds the database
// locked waits up to 5000 ms before failing.
constexpr std::string_view ConnectionPragmas = "PRAGMA synchronous=NORMAL; PRAGMA busy_timeout=5000;";
// With path as the primary key there is one row per file and an insert can replace it; the second
// index serves lookups of a frame that turned up in another folder.
constexpr std::string_view TableSql =
    "CREATE TABLE IF NOT EXISTS frames (path TEXT PRIMARY KEY, name TEXT NOT NULL, size INTEGER NOT NULL, "
    "mtime INTEGER NOT NULL, version INTEGER NOT NULL, complete INTEGER NOT NULL, cnn INTEGER NOT NULL, "
    "result TEXT NOT NULL, header TEXT NOT NULL, stars BLOB, bgmap BLOB, scanned INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS frames_identity ON frames(name, size, mtime);";
// The comparison path = $path is 1 or 0, so descending order puts the row of the same path before
// one that shares only the file name, size and time.
constexpr std::string_view LookupSql = "SELECT path, complete, cnn, result, header, stars, bgmap FROM frames\n"
                                       "WHERE size = $size AND mtime = $mtime AND version = $version\n"
                                       "  AND (path = $path OR name = $name)\n"
                                       "ORDER BY path = $path DESC LIMIT 1";
constexpr std::string_view InsertSql =
    "INSERT OR REPLACE INTO frames (path, name, size, mtime, version, complete, cnn, result, header, stars, bgmap, "
    "scanned)\n"
    "VALUES ($path, $name, $size, $mtime, $version, $complete, $cnn, $result, $header, $stars, $bgmap, $scanned)";
constexpr std::string_view LoadMeasuredSql =
    "SELECT path, result FROM frames WHERE complete = 1 AND version = $version";
constexpr std::string_view LoadAllSql =
    "SELECT path, size, result, header, stars, bgmap FROM frames WHERE version = $version ORDER BY path";
constexpr std::string_view MovedSql = "UPDATE OR REPLACE frames SET path = $to, name = $name WHERE path = $from";
// Comparing a prefix with substr takes % and _ in folder names literally, where LIKE would treat
// them as wildcards.
constexpr std::string_view UnderSql = "SELECT path FROM frames WHERE substr(path, 1, $n) = $prefix";
constexpr std::string_view AllPathsSql = "SELECT path FROM frames";
constexpr std::string_view DeleteSql = "DELETE FROM frames WHERE path = $path";
constexpr std::string_view OtherVersionsSql = "DELETE FROM frames WHERE version <> $version";
constexpr std::string_view CountSql = "SELECT COUNT(*) FROM frames";

constexpr std::size_t IdlePoolLimit = 8;
constexpr auto DisposeWait = std::chrono::seconds(5);
constexpr std::string_view UnscoredModel = "v4"; // a record scored before models were named

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// The folder part of a path, without its trailing separator ("" for a file directly in "/").
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string StripTrailingSeparator(std::string folder) {
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// SQLite's substr counts characters, not bytes.
std::int64_t CharacterCount(std::string_view utf8) {
    std::int64_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "é/" is 3 bytes but 2
    // characters.
    for (unsigned char c : utf8)
        count += (c & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

bool FileExists(const std::string& path) {
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    // A file that cannot be examined is not known to be gone.
    return exists || error;
}

std::string HeaderValue(const FitsHeader& header, const char* key) {
    const auto found = header.find(key);
    return found != header.end() ? found->second : std::string();
}

// Puts the members that live outside the record text back in place, and drops the stored grading.
void Rebuild(FrameResult& record, const std::string& path, std::int64_t size, const std::optional<FitsHeader>& header,
             const std::optional<std::vector<std::uint8_t>>& stars,
             const std::optional<std::vector<std::uint8_t>>& grid) {
    record.Path = path;
    record.FileSize = size;
    record.Header = MakeCaseInsensitiveHeader();
    if (header) {
        for (const auto& [key, value] : *header)
            record.Header.insert_or_assign(key, value);
    }
    record.Stars = stars ? FrameBlobs::ReadStars(*stars) : std::vector<Star>();
    record.BackgroundMap = grid ? std::optional<Grid>(FrameBlobs::ReadGrid(*grid)) : std::nullopt;
    record.Verdict = "unknown";
    record.Reasons.clear();
    record.Warnings.clear();
}

// Records stored before the field map existed get one from their stars. True when a map was made.
bool Reshape(FrameResult& record) {
    // Nothing is made for a record that has a map, was not measured or has no stars; false then
    // tells TryGet that there is no new map to store.
    if (record.Field || !record.Measured || record.Stars.empty())
        return false;
    record.Field = FieldMapper::ShapeOf(record.Stars, record.Width, record.Height, 6);
    return record.Field.has_value();
}

} // namespace

std::string ScanCache::Statistics::ToString() const {
    return fmt::format("Statistics {{ Rows = {}, Bytes = {} }}", Rows, Bytes);
}

std::string ScanCache::Forgotten::ToString() const {
    return fmt::format("Forgotten {{ Deleted = {}, Skipped = {} }}", Deleted, Skipped);
}

// State used by the store and its writer thread. PoolLock guards Idle; QueueLock guards Queue,
// Closed and WriterDone, and Pending is changed under it too. The two locks are never held
// together.
struct ScanCache::Shared {
    std::filesystem::path Path;

    std::mutex PoolLock;
    std::vector<std::unique_ptr<SqliteConnection>> Idle;

    std::mutex QueueLock;
    std::condition_variable QueueChanged; // an item arrived, the queue closed, a batch ended, the writer stopped
    std::deque<PendingWrite> Queue;
    bool Closed = false;
    bool WriterDone = false;
    // Items queued plus items in the batch being written. It falls only after a batch ends, so an
    // empty queue alone does not satisfy Flush.
    std::atomic<int> Pending{0};
    std::thread Writer;

    // A pooled connection, given back when the lease ends; a transaction left open by a failure is rolled back.
    class Lease {
    public:
        explicit Lease(Shared& shared) : m_shared(shared) {
            {
                std::lock_guard lock(shared.PoolLock);
                if (!shared.Idle.empty()) {
                    m_connection = std::move(shared.Idle.back());
                    shared.Idle.pop_back();
                }
            }
            if (!m_connection) {
                m_connection = std::make_unique<SqliteConnection>(shared.Path);
                m_connection->Execute(ConnectionPragmas);
            }
        }
        ~Lease() {
            try {
                // A transaction left open here would otherwise pass to the next borrower, whose
                // own BEGIN would fail.
                if (m_connection->InTransaction())
                    m_connection->Execute("ROLLBACK");
            } catch (...) {
                return; // a connection that cannot roll back is closed, not reused
            }
            std::lock_guard lock(m_shared.PoolLock);
            if (m_shared.Idle.size() < IdlePoolLimit)
                m_shared.Idle.push_back(std::move(m_connection));
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        SqliteConnection& operator*() { return *m_connection; }
        SqliteConnection* operator->() { return m_connection.get(); }

    private:
        Shared& m_shared;
        std::unique_ptr<SqliteConnection> m_connection;
    };

    // Stores a batch in one transaction: an exception before COMMIT leaves it open, and the lease
    // then rolls the whole batch back.
    void WriteBatch(const std::vector<PendingWrite>& batch) {
        Lease connection(*this);
        // IMMEDIATE takes the write lock at once, so a wait for another writer happens here rather
        // than at the first insert.
        connection->Execute("BEGIN IMMEDIATE");
        {
            auto& insert = connection->Prepared(InsertSql);
            // The guard's scope ends before COMMIT, which SQLite refuses while a write statement
            // is still in progress.
            SqliteStatement::ResetOnExit reset(insert);
            for (const auto& item : batch) {
                // The file must still be the one that was measured: a frame still being written, or replaced since,
                // is measured again on the next scan instead.
                const auto now = FileIdentity::Of(item.Path);
                if (!now || *now != item.Identity)
                    continue;
                insert.Bind("$path", item.Path);
                insert.Bind("$name", FileName(item.Path));
                insert.Bind("$size", now->Size);
                insert.Bind("$mtime", now->MTime);
                insert.Bind("$version", std::int64_t{CacheVersion});
                insert.Bind("$complete", std::int64_t{item.Complete ? 1 : 0});
                insert.Bind("$cnn", std::int64_t{item.Cnn ? 1 : 0});
                insert.Bind("$result", item.Result);
                insert.Bind("$header", item.Header);
                insert.Bind("$stars", item.Stars);
                insert.Bind("$bgmap", item.BackgroundMap);
                insert.Bind("$scanned", FileIdentity::NowTicks());
                insert.Step();
                insert.Reset();
            }
        }
        connection->Execute("COMMIT");
    }

    void WriteLoop() {
        for (;;) {
            std::vector<PendingWrite> batch;
            {
                std::unique_lock lock(QueueLock);
                QueueChanged.wait(lock, [this] { return !Queue.empty() || Closed; });
                // The wait ends with an empty queue only when it is closed, so items queued before
                // closing are still taken before the loop stops.
                if (Queue.empty())
                    break;
                // Items are moved out under the lock but written after it is released, so Enqueue
                // does not have to wait for the database.
                while (batch.size() < BatchSize && !Queue.empty()) {
                    batch.push_back(std::move(Queue.front()));
                    Queue.pop_front();
                }
            }
            try {
                WriteBatch(batch);
            } catch (...) {
                // The batch rolled back and is lost; its frames are measured again on a later scan.
            }
            {
                std::lock_guard lock(QueueLock);
                // Counted down for failed batches as well, or Flush would wait forever after one.
                // The lock keeps the change from falling between Flush's test and its sleep.
                Pending -= static_cast<int>(batch.size());
            }
            QueueChanged.notify_all();
        }
        {
            std::lock_guard lock(QueueLock);
            WriterDone = true;
        }
        QueueChanged.notify_all();
    }

    void Enqueue(PendingWrite item) {
        {
            std::lock_guard lock(QueueLock);
            if (Closed)
                return;
            ++Pending;
            Queue.push_back(std::move(item));
        }
        QueueChanged.notify_all();
    }

    void Delete(const std::vector<std::string>& paths) {
        Lease connection(*this);
        connection->Execute("BEGIN IMMEDIATE");
        {
            SqliteStatement remove(*connection, DeleteSql);
            for (const auto& path : paths) {
                remove.Bind("$path", path);
                remove.Step();
                remove.Reset();
            }
        }
        connection->Execute("COMMIT");
    }

    void Compact() {
        try {
            Lease connection(*this);
            connection->Execute("VACUUM");
        } catch (...) {
            // The rows are gone; only the file stays larger than it needs to be.
        }
    }
};

ScanCache::ScanCache(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

ScanCache::~ScanCache() {
    Dispose();
}

std::unique_ptr<ScanCache> ScanCache::TryOpen(std::optional<std::filesystem::path> path) {
    try {
        auto shared = std::make_shared<Shared>();
        shared->Path = path ? *path : DefaultPath();
        if (shared->Path.empty())
            return nullptr;
        if (shared->Path.has_parent_path())
            std::filesystem::create_directories(shared->Path.parent_path());
        {
            // WAL mode is stored in the database file, so setting it once here covers later
            // connections. The table must exist before the writer starts.
            Shared::Lease connection(*shared);
            connection->Execute("PRAGMA journal_mode=WAL;");
            connection->Execute(TableSql);
        }
        // The writer holds the shared state, not the store: a writer still busy when Dispose stops waiting keeps
        // what it uses alive until it ends.
        shared->Writer = std::thread([state = shared] { state->WriteLoop(); });
        return std::unique_ptr<ScanCache>(new ScanCache(std::move(shared)));
    } catch (...) {
        return nullptr;
    }
}

std::filesystem::path ScanCache::DefaultPath() {
    const auto dataHome = XdgFolders::DataHome();
    return dataHome.empty() ? std::filesystem::path() : dataHome / XdgFolders::ProgramFolderName / DatabaseFileName;
}

const std::filesystem::path& ScanCache::DatabasePath() const {
    return m_shared->Path;
}

// Answers with a stored record only if the file's size and time still match and the row holds as
// much as is asked for. A failure of any kind counts as a miss.
std::optional<FrameResult> ScanCache::TryGet(const std::string& path, bool needComplete, bool needScore,
                                             const std::optional<std::string>& model) {
    try {
        const auto identity = FileIdentity::Of(path);
        if (!identity)
            return std::nullopt;
        std::string storedPath;
        bool complete = false;
        bool cnn = false;
        std::string result;
        std::string header;
        std::optional<std::vector<std::uint8_t>> stars;
        std::optional<std::vector<std::uint8_t>> grid;
        {
            // The block gives the connection back before the record text is parsed and, for a
            // moved frame, the file's header is read.
            Shared::Lease connection(*m_shared);
            auto& lookup = connection->Prepared(LookupSql);
            SqliteStatement::ResetOnExit reset(lookup);
            lookup.Bind("$size", identity->Size);
            lookup.Bind("$mtime", identity->MTime);
            lookup.Bind("$version", std::int64_t{CacheVersion});
            lookup.Bind("$path", path);
            lookup.Bind("$name", FileName(path));
            if (!lookup.Step())
                return std::nullopt;
            storedPath = lookup.Text(0);
            complete = lookup.Int64(1) != 0;
            cnn = lookup.Int64(2) != 0;
            result = lookup.Text(3);
            header = lookup.Text(4);
            stars = lookup.Blob(5);
            grid = lookup.Blob(6);
        }
        // Put marks frames other than light ones as complete and scored, so neither of these two
        // tests turns them away.
        if ((needComplete && !complete) || (needScore && !cnn))
            return std::nullopt;
        auto record = FrameResult::FromJsonText(result);
        if (!record)
            return std::nullopt;
        // Without a requested model, the model's name is not compared. A record naming none counts
        // as "v4", so its name fits a request for "v4" but not one for "v5".
        if (needScore &&
            ((model && record->CnnModel.value_or(std::string(UnscoredModel)) != *model) || record->CnnStretch != 2))
            return std::nullopt;
        const auto storedHeader = StoredHeader::Read(header);
        const bool moved = storedPath != path;
        if (moved) {
            // Name, size and time can coincide between different frames (a camera restarting its numbering in
            // another folder); the frame's own time and camera must agree too.
            auto stored = MakeCaseInsensitiveHeader();
            if (storedHeader)
                stored.insert(storedHeader->begin(), storedHeader->end());
            const auto now = FitsReader::ReadHeaderOnly(path).Header;
            for (const char* key : {"DATE-OBS", "INSTRUME"}) {
                // A key absent on both sides compares as two empty texts and agrees; a value on
                // one side only rejects the match.
                if (HeaderValue(stored, key) != HeaderValue(now, key))
                    return std::nullopt;
            }
        }
        Rebuild(*record, path, identity->Size, storedHeader, stars, grid);
        const bool reshaped = Reshape(*record);
        // A moved frame gains a row under its new path, and a new field map replaces the row
        // without one, so the next lookup finds it directly. The identity taken at the start goes
        // along, and the writer drops the item if the file has changed since.
        if (moved || reshaped)
            Put(*record, cnn, *identity);
        return record;
    } catch (...) {
        return std::nullopt;
    }
}

// Converts the record before returning, so the caller may change it afterwards. Storing happens
// later: a record with an error, one that cannot be converted and one put after Dispose are
// dropped without notice.
void ScanCache::Put(const FrameResult& record, bool scored, const FileIdentity& identity) {
    if (record.Error)
        return;
    PendingWrite item;
    try {
        const bool light = record.IsLightFrame();
        item.Path = record.Path;
        // A frame that is not a light, with Measured false, is stored with complete = 1 and cnn =
        // 1; otherwise TryGet would reject it whenever a complete or scored record is wanted.
        item.Complete = record.Measured || !light;
        item.Cnn = scored || !light;
        item.Result = record.ToJsonText();
        item.Header = StoredHeader::Write(record.Header);
        if (!record.Stars.empty())
            item.Stars = FrameBlobs::WriteStars(record.Stars);
        if (record.BackgroundMap)
            item.BackgroundMap = FrameBlobs::WriteGrid(*record.BackgroundMap);
        item.Identity = identity;
    } catch (...) {
        return;
    }
    m_shared->Enqueue(std::move(item));
}

// Waits without a time limit until nothing is pending, including items other threads add
// meanwhile. Returning does not prove that the rows exist, since a failed batch or a changed file
// also counts as finished.
void ScanCache::Flush() {
    std::unique_lock lock(m_shared->QueueLock);
    m_shared->QueueChanged.wait(lock, [this] { return m_shared->Pending == 0; });
}

// Gives measured light frames with at least one star, from the record text alone: the path is set,
// but header, stars and background map are not restored as LoadAllStored does.
std::vector<FrameResult> ScanCache::LoadMeasured() {
    std::vector<FrameResult> records;
    try {
        Shared::Lease connection(*m_shared);
        SqliteStatement select(*connection, LoadMeasuredSql);
        select.Bind("$version", std::int64_t{CacheVersion});
        while (select.Step()) {
            try {
                auto record = FrameResult::FromJsonText(select.Text(1));
                if (!record || !record->Measured || record->NStars <= 0 || !record->IsLightFrame())
                    continue;
                record->Path = select.Text(0);
                records.push_back(std::move(*record));
            } catch (...) {
                // One damaged row does not hide the others.
            }
        }
    } catch (...) {
    }
    return records;
}

// Reads the stored light frames under the folders without looking at the files, so frames on a
// detached drive are included.
std::vector<FrameResult> ScanCache::LoadAllStored(const std::vector<std::string>& folders, bool includeSubfolders) {
    std::vector<std::string> filter;
    for (const auto& folder : folders) {
        if (folder.find_first_not_of(" \t\r\n") == std::string::npos)
            continue;
        filter.push_back(StripTrailingSeparator(std::filesystem::absolute(folder).lexically_normal().string()));
    }
    const auto wanted = [&](const std::string& path) {
        // No folders, or only blank ones, means no restriction by folder.
        if (filter.empty())
            return true;
        const auto folder = FolderOf(path);
        for (const auto& root : filter) {
            // The added separator keeps "/data/m3" from matching files under "/data/m31".
            if (folder == root || (includeSubfolders && folder.starts_with(root + "/")))
                return true;
        }
        return false;
    };
    std::vector<FrameResult> records;
    try {
        Shared::Lease connection(*m_shared);
        SqliteStatement select(*connection, LoadAllSql);
        select.Bind("$version", std::int64_t{CacheVersion});
        while (select.Step()) {
            const auto path = select.Text(0);
            if (!wanted(path))
                continue;
            try {
                auto record = FrameResult::FromJsonText(select.Text(2));
                if (!record || !record->IsLightFrame())
                    continue;
                Rebuild(*record, path, select.Int64(1), StoredHeader::Read(select.Text(3)), select.Blob(4),
                        select.Blob(5));
                // The map made here stays in memory; unlike TryGet, this does not queue the record
                // for writing.
                Reshape(*record);
                records.push_back(std::move(*record));
            } catch (...) {
                // One damaged row does not hide the others.
            }
        }
    } catch (...) {
    }
    return records;
}

// Renames the row so that the frame is found at its new path without comparing headers. If this
// fails, TryGet can still match it by file name, size and time, provided the name is the same.
void ScanCache::Moved(const std::string& from, const std::string& to) {
    try {
        Shared::Lease connection(*m_shared);
        SqliteStatement update(*connection, MovedSql);
        update.Bind("$to", to);
        update.Bind("$name", FileName(to));
        update.Bind("$from", from);
        update.Step();
    } catch (...) {
    }
}

// Deletes the rows of files that are gone from the folders; paths in keep are spared even when
// missing. Folder texts are compared as they stand, apart from closing separators, so they must be
// spelled as in the stored paths. A result of 0 can also mean a failure.
int ScanCache::ForgetMissingUnder(const std::vector<std::string>& folders, bool includeSubfolders,
                                  const std::set<std::string>& keep) {
    try {
        std::vector<std::string> gone;
        {
            Shared::Lease connection(*m_shared);
            SqliteStatement select(*connection, UnderSql);
            for (const auto& folder : folders) {
                const auto stripped = StripTrailingSeparator(folder);
                const auto prefix = stripped + "/";
                // For "/é" the prefix is "/é/", 3 characters in 4 bytes; binding 4 would make
                // substr one character too long, and no path would match.
                select.Bind("$n", CharacterCount(prefix));
                select.Bind("$prefix", prefix);
                while (select.Step()) {
                    auto path = select.Text(0);
                    if (keep.contains(path) || (!includeSubfolders && FolderOf(path) != stripped) || FileExists(path))
                        continue;
                    gone.push_back(std::move(path));
                }
                select.Reset();
            }
        }
        if (gone.empty())
            return 0;
        m_shared->Delete(gone);
        return static_cast<int>(gone.size());
    } catch (...) {
        return 0;
    }
}

// Checks every stored path against the disk. Files on a mount that cannot be reached count as
// Skipped and keep their rows, since their absence proves nothing. Unlike ForgetMissingUnder, it
// lets exceptions from reading or deleting rows reach the caller.
ScanCache::Forgotten ScanCache::ForgetMissing(const std::function<void(double)>& progress) {
    std::vector<std::string> paths;
    {
        Shared::Lease connection(*m_shared);
        SqliteStatement select(*connection, AllPathsSql);
        while (select.Step())
            paths.push_back(select.Text(0));
    }
    const auto mounts = MountAnchor::KnownMountPoints();
    std::map<std::string, bool> reachable;
    Forgotten forgotten;
    std::vector<std::string> gone;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto anchor = MountAnchor::Of(paths[i], mounts);
        auto probe = reachable.find(anchor);
        if (probe == reachable.end())
            probe = reachable.emplace(anchor, MountAnchor::IsReachable(anchor)).first;
        if (!probe->second)
            ++forgotten.Skipped;
        else if (!FileExists(paths[i]))
            gone.push_back(paths[i]);
        // Called for i = 0 and then once per BatchSize paths; since i stays below the size, the
        // fraction never reaches 1.
        if (progress && i % BatchSize == 0)
            progress(static_cast<double>(i) / static_cast<double>(paths.size()));
    }
    if (!gone.empty())
        m_shared->Delete(gone);
    forgotten.Deleted = static_cast<int>(gone.size());
    m_shared->Compact();
    return forgotten;
}

// Deletes rows of other cache versions, which TryGet and the two load methods do not return, and
// gives their number, or 0 on failure.
int ScanCache::ForgetOtherVersions() {
    try {
        Shared::Lease connection(*m_shared);
        SqliteStatement remove(*connection, OtherVersionsSql);
        remove.Bind("$version", std::int64_t{CacheVersion});
        remove.Step();
        // The count belongs to the connection that ran the delete, so it is read before the lease
        // hands that connection back.
        return connection->Changes();
    } catch (...) {
        return 0;
    }
}

void ScanCache::Clear() {
    try {
        Shared::Lease connection(*m_shared);
        connection->Execute("DELETE FROM frames");
    } catch (...) {
    }
    m_shared->Compact();
}

ScanCache::Statistics ScanCache::Stats() {
    try {
        Statistics stats;
        {
            Shared::Lease connection(*m_shared);
            SqliteStatement count(*connection, CountSql);
            if (count.Step())
                stats.Rows = count.Int64(0);
        }
        // In WAL mode recent changes sit in a side file named after the database with "-wal"
        // added, so both sizes are summed: 4096 and 8192 bytes give 12288. A file that is not
        // there adds nothing.
        for (const auto& file : {m_shared->Path, std::filesystem::path(m_shared->Path.string() + "-wal")}) {
            std::error_code error;
            const auto size = std::filesystem::file_size(file, error);
            if (!error)
                stats.Bytes += static_cast<std::int64_t>(size);
        }
        return stats;
    } catch (...) {
        return {};
    }
}

// Closes the queue and gives the writer up to five seconds to empty it. A second call finds the
// thread joined or detached and returns at once.
void ScanCache::Dispose() {
    auto& shared = *m_shared;
    if (!shared.Writer.joinable())
        return;
    bool done = false;
    {
        std::unique_lock lock(shared.QueueLock);
        shared.Closed = true;
        shared.QueueChanged.notify_all();
        done = shared.QueueChanged.wait_for(lock, DisposeWait, [&] { return shared.WriterDone; });
    }
    // WriterDone is set just before the thread ends, so the join is short. A thread must be joined
    // or detached before its object is destroyed, or the program is terminated.
    if (done)
        shared.Writer.join();
    else
        shared.Writer.detach(); // what it has not written by the time the process ends is lost
}

} // namespace halvorn::app
