#pragma once

#include "measure/FrameResult.h"
#include "stores/FileIdentity.h"
#include "stores/MeasuredHistory.h"
#include "stores/ScanDatabaseError.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app {

// The scan database "scans.db": remembers, per frame file, its measurement together with the file's identity, so
// that a later scan (even of a copied or moved folder) finds the measurement instead of reading the pixels again.
//
// The store keeps no connection of its own open between operations (connections come from a small pool); every
// public operation may be called from any thread. New measurements go through one background writer that takes
// them in arrival order and commits at most 500 per transaction, so a killed process leaves whole batches only.
//
// Failures to read are misses and empty answers: a lookup that meets a damaged row or a locked file finds nothing,
// a load skips damaged rows. Failures to write are the caller's to hear: every writing call throws
// ScanDatabaseError ("The scan database cannot be written: <cause>"), and a batch the writer could not write is
// raised by the next Put, Flush or Dispose. Rows written before a failure stay.
class ScanCache {
public:
    // Written into every row; rows of any other version are invisible and ForgetOtherVersions deletes them.
    static constexpr int CacheVersion = 14;
    static constexpr int BatchSize = 500;
    static constexpr std::string_view DatabaseFileName = "scans.db";

    struct Statistics {
        std::int64_t Rows = 0;
        std::int64_t Bytes = 0; // the database file and its write-ahead log
        bool operator==(const Statistics&) const = default;
        std::string ToString() const;
    };

    struct Forgotten {
        int Deleted = 0;
        int Skipped = 0; // rows under a place that cannot be reached now
        bool operator==(const Forgotten&) const = default;
        std::string ToString() const;
    };

    // Opens the store on the path (default DefaultPath()), creating the folder, the write-ahead log and the
    // table, and starts the writer. Throws ScanDatabaseError when the folder cannot be made, the file cannot be
    // opened or is not a database, or it can only be read; a damaged file is left as it is.
    static std::unique_ptr<ScanCache> Open(std::optional<std::filesystem::path> path = std::nullopt);

    // Open, or none when it fails, and without a path when no home folder is known.
    static std::unique_ptr<ScanCache> TryOpen(std::optional<std::filesystem::path> path = std::nullopt);

    // "scans.db" in the program's local data folder ($XDG_DATA_HOME/Halvorn, default ~/.local/share/Halvorn);
    // empty when no home folder is known.
    static std::filesystem::path DefaultPath();

    // Stops the writer as Dispose does; a failure of the writer that no Put, Flush or Dispose raised is dropped.
    ~ScanCache();
    ScanCache(const ScanCache&) = delete;
    ScanCache& operator=(const ScanCache&) = delete;

    // The stored measurement of the file at the path when a row matches its identity (size, last-write time,
    // version, and this path or this file name). A row found under another path must also carry the header's
    // DATE-OBS and INSTRUME of the file now (a header-only read); it is then queued again under the new path.
    // With needComplete a header-only row misses; with needScore an unscored row misses, and so does one scored by
    // another model than `model` (a record naming none counts as "v4") or with an older stretch. The record comes
    // back with the asked path, the file's length, its header and stars, and no grading. A damaged row, a database
    // that cannot be read and a moved frame whose header cannot be read all miss.
    std::optional<FrameResult> TryGet(const std::string& path, bool needComplete, bool needScore,
                                      const std::optional<std::string>& model = std::nullopt);

    // TryGet of every path, the answers in the order of the paths: the rows are read one after another in one
    // read of the database, the records rebuilt side by side. When the database fails midway, the frames not read
    // by then miss.
    std::vector<std::optional<FrameResult>> TryGetMany(const std::vector<std::string>& paths, bool needComplete,
                                                       bool needScore,
                                                       const std::optional<std::string>& model = std::nullopt);

    // Queues the record for writing and returns at once. `identity` is the file's state taken before its pixels
    // were read; the row is written only when the file still has it. Records with an Error, and any record after
    // Dispose, are dropped. Throws ScanDatabaseError, without queuing the record, when a batch could not be
    // written since the failure was last raised.
    void Put(const FrameResult& record, bool scored, const FileIdentity& identity);

    // Waits until every queued record has been attempted (written, skipped or lost with its batch). Throws
    // ScanDatabaseError when a batch could not be written since the failure was last raised.
    void Flush();

    // Every complete current-version row, to be rebuilt when asked for as a measured light frame with stars (only
    // Path is put back); damaged rows are left out then. A database that cannot be read gives the rows read until
    // then.
    MeasuredHistory LoadMeasured();

    // Every current-version light-frame row in path order, rebuilt, limited to rows directly in the folders (or
    // below them with includeSubfolders) when any non-blank folder is given. Damaged rows are skipped; a database
    // that cannot be read gives the records read until then.
    std::vector<FrameResult> LoadAllStored(const std::vector<std::string>& folders, bool includeSubfolders);

    // The upkeep below writes at once on its own connection and throws ScanDatabaseError when the rows cannot be
    // read or changed; nothing is then changed. Compacting the file afterwards is left undone when it fails (it
    // needs room for a copy of the file): the rows stay deleted.

    // Moves the row of `from` to `to` (and its file name); a row already at `to` is replaced.
    void Moved(const std::string& from, const std::string& to);

    // Deletes the rows of files that no longer exist under the folders (matched case-sensitively), except the
    // kept paths; returns the number deleted.
    int ForgetMissingUnder(const std::vector<std::string>& folders, bool includeSubfolders,
                           const std::set<std::string>& keep);

    // Deletes the rows of vanished files everywhere, but leaves the rows of places that cannot be reached now
    // (a disk that is not mounted, an empty mount folder), then compacts the file. Progress is reported as a
    // fraction every 500 rows.
    Forgotten ForgetMissing(const std::function<void(double)>& progress = {});

    // Deletes every row of another cache version; returns their number.
    int ForgetOtherVersions();

    // Deletes every row, then compacts the file.
    void Clear();

    // Zero rows and bytes when the database cannot be read.
    Statistics Stats();

    // Closes the queue and gives the writer up to 5 seconds to write what is queued. Later Puts are dropped;
    // lookups still work. Throws ScanDatabaseError when a batch could not be written since the failure was last
    // raised.
    void Dispose();

    const std::filesystem::path& DatabasePath() const;

private:
    struct Shared;
    struct StoredRow;
    explicit ScanCache(std::shared_ptr<Shared> shared);

    // TryGet's answer for the file at the path, whose identity is taken, from the row found for it.
    std::optional<FrameResult> Found(const std::string& path, const FileIdentity& identity,
                                     const std::optional<StoredRow>& row, bool needComplete, bool needScore,
                                     const std::optional<std::string>& model);

    std::shared_ptr<Shared> m_shared;
};

} // namespace halvorn::app
