#include "stores/ScanCache.h"

#include "common/ReaderErrors.h"
#include "measure/FieldMapper.h"
#include "pictures/FitsReader.h"
#include "stores/FrameBlobs.h"
#include "stores/MountAnchor.h"
#include "stores/PendingWrite.h"
#include "stores/ScanDatabaseError.h"
#include "stores/SqliteConnection.h"
#include "stores/StoredHeader.h"
#include "stores/XdgFolders.h"

#include <fmt/format.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace halvorn::app {

namespace {

constexpr std::string_view ConnectionPragmas = "PRAGMA synchronous=NORMAL;";
constexpr std::string_view TableSql =
    "CREATE TABLE IF NOT EXISTS frames (path TEXT PRIMARY KEY, name TEXT NOT NULL, size INTEGER NOT NULL, "
    "mtime INTEGER NOT NULL, version INTEGER NOT NULL, complete INTEGER NOT NULL, cnn INTEGER NOT NULL, "
    "result TEXT NOT NULL, header TEXT NOT NULL, stars BLOB, bgmap BLOB, scanned INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS frames_identity ON frames(name, size, mtime);";
// A row under the same path first; else one of the same file name found elsewhere (a copied or moved frame).
constexpr std::string_view LookupByPathSql = "SELECT path, complete, cnn, result, header, stars, bgmap FROM frames\n"
                                             "WHERE path = $path AND size = $size AND mtime = $mtime\n"
                                             "  AND version = $version";
constexpr std::string_view LookupByNameSql = "SELECT path, complete, cnn, result, header, stars, bgmap FROM frames\n"
                                             "WHERE name = $name AND size = $size AND mtime = $mtime\n"
                                             "  AND version = $version AND path <> $path LIMIT 1";
constexpr std::string_view InsertSql =
    "INSERT OR REPLACE INTO frames (path, name, size, mtime, version, complete, cnn, result, header, stars, bgmap, "
    "scanned)\n"
    "VALUES ($path, $name, $size, $mtime, $version, $complete, $cnn, $result, $header, $stars, $bgmap, $scanned)";
constexpr std::string_view LoadMeasuredSql =
    "SELECT path, result FROM frames WHERE complete = 1 AND version = $version";
constexpr std::string_view LoadAllSql =
    "SELECT path, size, result, header, stars, bgmap FROM frames WHERE version = $version ORDER BY path";
constexpr std::string_view MovedSql = "UPDATE OR REPLACE frames SET path = $to, name = $name WHERE path = $from";
// The paths that begin with a folder's path and "/": they sort from that text up to the same text ending in "0" (the
// character after "/"), so the lookup walks only the folder's stretch of the table.
constexpr std::string_view UnderSql = "SELECT path FROM frames WHERE path >= $prefix AND path < $beyond";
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
    if (record.Field || !record.Measured || record.Stars.empty())
        return false;
    record.Field = FieldMapper::ShapeOf(record.Stars, record.Width, record.Height, 6);
    return record.Field.has_value();
}

// The header of the file as it is now; none when it cannot be read.
std::optional<FitsHeader> HeaderNow(const std::string& path) {
    try {
        return FitsReader::ReadHeaderOnly(path).Header;
    } catch (const InvalidDataException&) {
        return std::nullopt;
    } catch (const NotSupportedException&) {
        return std::nullopt;
    } catch (const std::filesystem::filesystem_error&) {
        return std::nullopt;
    }
}

// Name, size and time can coincide between different frames (a camera restarting its numbering in another folder):
// a row found under another path counts only when the frame's own time and camera agree too. A file whose header
// cannot be read now is not known to be the stored frame.
bool SameCapture(const std::string& path, const std::optional<FitsHeader>& storedHeader) {
    const auto now = HeaderNow(path);
    if (!now)
        return false;
    auto stored = MakeCaseInsensitiveHeader();
    if (storedHeader)
        stored.insert(storedHeader->begin(), storedHeader->end());
    for (const char* key : {"DATE-OBS", "INSTRUME"}) {
        if (HeaderValue(stored, key) != HeaderValue(*now, key))
            return false;
    }
    return true;
}

PendingWrite ToPendingWrite(const FrameResult& record, bool scored, const FileIdentity& identity) {
    const bool light = record.IsLightFrame();
    return PendingWrite{
        .Path = record.Path,
        .Complete = record.Measured || !light,
        .Cnn = scored || !light,
        .Result = record.ToJsonText(),
        .Header = StoredHeader::Write(record.Header),
        .Stars = record.Stars.empty() ? std::nullopt : std::optional(FrameBlobs::WriteStars(record.Stars)),
        .BackgroundMap =
            record.BackgroundMap ? std::optional(FrameBlobs::WriteGrid(*record.BackgroundMap)) : std::nullopt,
        .Identity = identity,
    };
}

// Runs an operation that writes, turning SQLite's refusal into the store's own error.
template <typename Operation> auto Writing(Operation&& operation) -> decltype(operation()) {
    try {
        return operation();
    } catch (const SqliteError& error) {
        throw ScanDatabaseError(error.Reason());
    }
}

} // namespace

// A row as the lookup reads it.
struct ScanCache::StoredRow {
    std::string Path;
    bool Complete = false;
    bool Cnn = false;
    std::string Result;
    std::string Header;
    std::optional<std::vector<std::uint8_t>> Stars;
    std::optional<std::vector<std::uint8_t>> Grid;
};

std::string ScanCache::Statistics::ToString() const {
    return fmt::format("Statistics {{ Rows = {}, Bytes = {} }}", Rows, Bytes);
}

std::string ScanCache::Forgotten::ToString() const {
    return fmt::format("Forgotten {{ Deleted = {}, Skipped = {} }}", Deleted, Skipped);
}

struct ScanCache::Shared {
    std::filesystem::path Path;

    std::mutex PoolLock;
    std::vector<std::unique_ptr<SqliteConnection>> Idle;

    std::mutex QueueLock;
    std::condition_variable QueueChanged; // an item arrived, the queue closed, a batch ended, the writer stopped
    std::deque<PendingWrite> Queue;
    bool Closed = false;
    bool WriterDone = false;
    // A batch the writer could not write, kept until a Put, Flush or Dispose raises it; later failures before that
    // are the same news and are not kept.
    std::optional<ScanDatabaseError> Failure;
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
                if (m_connection->InTransaction())
                    m_connection->Execute("ROLLBACK");
            } catch (const SqliteError&) {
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

    void WriteBatch(const std::vector<PendingWrite>& batch) {
        Lease connection(*this);
        connection->Execute("BEGIN IMMEDIATE");
        {
            auto& insert = connection->Prepared(InsertSql);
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
                if (Queue.empty())
                    break;
                while (batch.size() < BatchSize && !Queue.empty()) {
                    batch.push_back(std::move(Queue.front()));
                    Queue.pop_front();
                }
            }
            // A batch that fails rolls back and is lost (its frames are measured again on a later scan); the failure
            // waits for the callers. Nothing may leave this thread, so any other fault is reported the same way.
            std::optional<ScanDatabaseError> failure;
            try {
                WriteBatch(batch);
            } catch (const SqliteError& error) {
                failure.emplace(error.Reason());
            } catch (const std::exception& error) {
                failure.emplace(error.what());
            }
            {
                std::lock_guard lock(QueueLock);
                Pending -= static_cast<int>(batch.size());
                if (failure && !Failure)
                    Failure = std::move(failure);
            }
            QueueChanged.notify_all();
        }
        {
            std::lock_guard lock(QueueLock);
            WriterDone = true;
        }
        QueueChanged.notify_all();
    }

    void Enqueue(const FrameResult& record, bool scored, const FileIdentity& identity) {
        if (record.Error)
            return;
        auto item = ToPendingWrite(record, scored, identity);
        {
            std::lock_guard lock(QueueLock);
            if (Closed)
                return;
            ++Pending;
            Queue.push_back(std::move(item));
        }
        QueueChanged.notify_all();
    }

    // Throws the writer's failure once; the caller holds QueueLock.
    void RaiseFailure() {
        if (!Failure)
            return;
        const ScanDatabaseError failure = std::move(*Failure);
        Failure.reset();
        throw failure;
    }

    void StopWriter() {
        if (!Writer.joinable())
            return;
        bool done = false;
        {
            std::unique_lock lock(QueueLock);
            Closed = true;
            QueueChanged.notify_all();
            done = QueueChanged.wait_for(lock, DisposeWait, [&] { return WriterDone; });
        }
        if (done)
            Writer.join();
        else
            Writer.detach(); // what it has not written by the time the process ends is lost
    }

    static std::optional<StoredRow> Lookup(SqliteConnection& connection, const std::string& path,
                                           const FileIdentity& identity) {
        for (const auto sql : {LookupByPathSql, LookupByNameSql}) {
            auto& lookup = connection.Prepared(sql);
            SqliteStatement::ResetOnExit reset(lookup);
            lookup.Bind("$size", identity.Size);
            lookup.Bind("$mtime", identity.MTime);
            lookup.Bind("$version", std::int64_t{CacheVersion});
            lookup.Bind("$path", path);
            if (sql == LookupByNameSql)
                lookup.Bind("$name", FileName(path));
            if (lookup.Step())
                return StoredRow{
                    .Path = lookup.Text(0),
                    .Complete = lookup.Int64(1) != 0,
                    .Cnn = lookup.Int64(2) != 0,
                    .Result = lookup.Text(3),
                    .Header = lookup.Text(4),
                    .Stars = lookup.Blob(5),
                    .Grid = lookup.Blob(6),
                };
        }
        return std::nullopt;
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
        } catch (const SqliteError&) {
            // Compacting copies the whole file and fails first when the disk is nearly full; the rows are gone
            // already, only the file stays larger than it needs to be until a later compaction.
        }
    }
};

ScanCache::ScanCache(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

ScanCache::~ScanCache() {
    m_shared->StopWriter();
}

std::unique_ptr<ScanCache> ScanCache::Open(std::optional<std::filesystem::path> path) {
    auto shared = std::make_shared<Shared>();
    shared->Path = path ? *path : DefaultPath();
    if (shared->Path.empty())
        throw ScanDatabaseError("no home folder is known to keep it in");
    if (shared->Path.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(shared->Path.parent_path(), error);
        if (error)
            throw ScanDatabaseError(error.message());
    }
    Writing([&] {
        // A file the store may not write opens for reading and may even show its table: without this the store
        // would seem sound and lose every measurement.
        SqliteConnection connection(shared->Path);
        connection.RequireWritable();
        connection.Execute(ConnectionPragmas);
        connection.Execute("PRAGMA journal_mode=WAL;");
        connection.Execute(TableSql);
    });
    // The writer holds the shared state, not the store: a writer still busy when Dispose stops waiting keeps what
    // it uses alive until it ends.
    shared->Writer = std::thread([state = shared] { state->WriteLoop(); });
    return std::unique_ptr<ScanCache>(new ScanCache(std::move(shared)));
}

std::unique_ptr<ScanCache> ScanCache::TryOpen(std::optional<std::filesystem::path> path) {
    try {
        return Open(std::move(path));
    } catch (const ScanDatabaseError&) {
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

std::optional<FrameResult> ScanCache::TryGet(const std::string& path, bool needComplete, bool needScore,
                                             const std::optional<std::string>& model) {
    const auto identity = FileIdentity::Of(path);
    if (!identity)
        return std::nullopt;
    std::optional<StoredRow> row;
    try {
        Shared::Lease connection(*m_shared);
        row = Shared::Lookup(*connection, path, *identity);
    } catch (const SqliteError&) {
        return std::nullopt; // a database that is locked or damaged cannot answer: the frame is measured again
    }
    return Found(path, *identity, row, needComplete, needScore, model);
}

std::vector<std::optional<FrameResult>> ScanCache::TryGetMany(const std::vector<std::string>& paths, bool needComplete,
                                                              bool needScore, const std::optional<std::string>& model) {
    std::vector<std::optional<FileIdentity>> identities(paths.size());
    tbb::parallel_for(std::size_t{0}, paths.size(), [&](std::size_t i) { identities[i] = FileIdentity::Of(paths[i]); });
    // One reader takes every row in one read: lookups of their own would each start and end a read, and those take
    // turns on the database's shared lock (side by side they are slower than one after another).
    std::vector<std::optional<StoredRow>> rows(paths.size());
    try {
        Shared::Lease connection(*m_shared);
        connection->Execute("BEGIN");
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (identities[i])
                rows[i] = Shared::Lookup(*connection, paths[i], *identities[i]);
        }
        connection->Execute("COMMIT");
    } catch (const SqliteError&) {
        // The rows read before the database failed are sound; the other frames are measured again.
    }
    std::vector<std::optional<FrameResult>> records(paths.size());
    tbb::parallel_for(std::size_t{0}, paths.size(), [&](std::size_t i) {
        if (identities[i])
            records[i] = Found(paths[i], *identities[i], rows[i], needComplete, needScore, model);
    });
    return records;
}

std::optional<FrameResult> ScanCache::Found(const std::string& path, const FileIdentity& identity,
                                            const std::optional<StoredRow>& row, bool needComplete, bool needScore,
                                            const std::optional<std::string>& model) {
    if (!row || (needComplete && !row->Complete) || (needScore && !row->Cnn))
        return std::nullopt;
    try {
        auto record = FrameResult::FromJsonText(row->Result);
        if (!record)
            return std::nullopt;
        if (needScore &&
            ((model && record->CnnModel.value_or(std::string(UnscoredModel)) != *model) || record->CnnStretch != 2))
            return std::nullopt;
        const auto storedHeader = StoredHeader::Read(row->Header);
        const bool moved = row->Path != path;
        if (moved && !SameCapture(path, storedHeader))
            return std::nullopt;
        Rebuild(*record, path, identity.Size, storedHeader, row->Stars, row->Grid);
        const bool reshaped = Reshape(*record);
        // Stored again without raising a failure of the writer: that is news for the next Put or Flush.
        if (moved || reshaped)
            m_shared->Enqueue(*record, row->Cnn, identity);
        return record;
    } catch (const InvalidDataException&) {
        return std::nullopt; // a damaged row: the frame is measured again and its row replaced
    }
}

void ScanCache::Put(const FrameResult& record, bool scored, const FileIdentity& identity) {
    {
        std::lock_guard lock(m_shared->QueueLock);
        m_shared->RaiseFailure();
    }
    m_shared->Enqueue(record, scored, identity);
}

void ScanCache::Flush() {
    std::unique_lock lock(m_shared->QueueLock);
    m_shared->QueueChanged.wait(lock, [this] { return m_shared->Pending == 0; });
    m_shared->RaiseFailure();
}

MeasuredHistory ScanCache::LoadMeasured() {
    std::vector<MeasuredHistory::StoredRow> rows;
    try {
        Shared::Lease connection(*m_shared);
        SqliteStatement select(*connection, LoadMeasuredSql);
        select.Bind("$version", std::int64_t{CacheVersion});
        while (select.Step()) {
            rows.push_back({.Path = select.Text(0), .Result = select.Text(1)});
        }
    } catch (const SqliteError&) {
        // The rows read before the database failed are sound; the caller works with those.
    }
    return MeasuredHistory(std::move(rows));
}

std::vector<FrameResult> ScanCache::LoadAllStored(const std::vector<std::string>& folders, bool includeSubfolders) {
    std::vector<std::string> filter;
    for (const auto& folder : folders) {
        if (folder.find_first_not_of(" \t\r\n") == std::string::npos)
            continue;
        filter.push_back(StripTrailingSeparator(std::filesystem::absolute(folder).lexically_normal().string()));
    }
    const auto wanted = [&](const std::string& path) {
        if (filter.empty())
            return true;
        const auto folder = FolderOf(path);
        for (const auto& root : filter) {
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
                Reshape(*record);
                records.push_back(std::move(*record));
            } catch (const InvalidDataException&) {
                // One damaged row does not hide the others.
            }
        }
    } catch (const SqliteError&) {
        // The rows read before the database failed are sound; the caller works with those.
    }
    return records;
}

void ScanCache::Moved(const std::string& from, const std::string& to) {
    Writing([&] {
        Shared::Lease connection(*m_shared);
        SqliteStatement update(*connection, MovedSql);
        update.Bind("$to", to);
        update.Bind("$name", FileName(to));
        update.Bind("$from", from);
        update.Step();
    });
}

int ScanCache::ForgetMissingUnder(const std::vector<std::string>& folders, bool includeSubfolders,
                                  const std::set<std::string>& keep) {
    return Writing([&] {
        std::vector<std::string> gone;
        {
            Shared::Lease connection(*m_shared);
            SqliteStatement select(*connection, UnderSql);
            for (const auto& folder : folders) {
                const auto stripped = StripTrailingSeparator(folder);
                const auto prefix = stripped + "/";
                select.Bind("$prefix", prefix);
                select.Bind("$beyond", stripped + "0");
                while (select.Step()) {
                    auto path = select.Text(0);
                    if (keep.contains(path) || (!includeSubfolders && FolderOf(path) != stripped) || FileExists(path))
                        continue;
                    gone.push_back(std::move(path));
                }
                select.Reset();
            }
        }
        if (!gone.empty())
            m_shared->Delete(gone);
        return static_cast<int>(gone.size());
    });
}

ScanCache::Forgotten ScanCache::ForgetMissing(const std::function<void(double)>& progress) {
    const auto paths = Writing([&] {
        std::vector<std::string> all;
        Shared::Lease connection(*m_shared);
        SqliteStatement select(*connection, AllPathsSql);
        while (select.Step())
            all.push_back(select.Text(0));
        return all;
    });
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
        if (progress && i % BatchSize == 0)
            progress(static_cast<double>(i) / static_cast<double>(paths.size()));
    }
    if (!gone.empty())
        Writing([&] { m_shared->Delete(gone); });
    forgotten.Deleted = static_cast<int>(gone.size());
    m_shared->Compact();
    return forgotten;
}

int ScanCache::ForgetOtherVersions() {
    return Writing([&] {
        Shared::Lease connection(*m_shared);
        SqliteStatement remove(*connection, OtherVersionsSql);
        remove.Bind("$version", std::int64_t{CacheVersion});
        remove.Step();
        return connection->Changes();
    });
}

void ScanCache::Clear() {
    Writing([&] {
        Shared::Lease connection(*m_shared);
        connection->Execute("DELETE FROM frames");
    });
    m_shared->Compact();
}

ScanCache::Statistics ScanCache::Stats() {
    Statistics stats;
    try {
        Shared::Lease connection(*m_shared);
        SqliteStatement count(*connection, CountSql);
        if (count.Step())
            stats.Rows = count.Int64(0);
    } catch (const SqliteError&) {
        return {};
    }
    for (const auto& file : {m_shared->Path, std::filesystem::path(m_shared->Path.string() + "-wal")}) {
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        if (!error)
            stats.Bytes += static_cast<std::int64_t>(size);
    }
    return stats;
}

void ScanCache::Dispose() {
    m_shared->StopWriter();
    std::lock_guard lock(m_shared->QueueLock);
    m_shared->RaiseFailure();
}

} // namespace halvorn::app
