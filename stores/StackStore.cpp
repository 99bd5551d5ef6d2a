/*
 * Keeps a table of stack files keyed by what was stacked and checks its rows against the files on
 * disk. Each database operation opens its own connection from the stored path, so calls share
 * none. Lookups pass over rows whose file is missing, and Find also removes such a row when the
 * file's folder is still there. Pruning drops temporary rows first and deletes files afterwards,
 * each one only after MayDelete agrees. Writes and Find turn SQLite failures into exceptions for
 * the caller, while the two listing methods swallow them and return what they have.
 */
#include "stores/StackStore.h"

#include "stores/StoreAccess.h"

#include "catalog/TargetCleanser.h"
#include "grading/SessionRules.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <stdexcept>

namespace halvorn::app {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view TableSql =
    "CREATE TABLE IF NOT EXISTS stacks (key TEXT PRIMARY KEY, path TEXT NOT NULL, kept INTEGER NOT NULL, "
    "frames INTEGER NOT NULL, caption TEXT NOT NULL, created INTEGER NOT NULL)";
constexpr std::string_view FindSql = "SELECT path, kept, frames, caption, created FROM stacks WHERE key=$key";
constexpr std::string_view ExistingSql = "SELECT key, path, kept FROM stacks";
constexpr std::string_view RecentSql =
    "SELECT key, path, kept, frames, caption, created FROM stacks ORDER BY created DESC";
constexpr std::string_view PutSql =
    "INSERT INTO stacks (key, path, kept, frames, caption, created) VALUES ($key, $path, $kept, $frames, $caption, "
    "$created)\n"
    "ON CONFLICT(key) DO UPDATE SET path=$path, kept=$kept, frames=$frames, caption=$caption, created=$created;";
constexpr std::string_view RemoveSql = "DELETE FROM stacks WHERE key=$key";
// PruneTemporary numbers the rows as they come, so this order is what makes it keep the newest.
constexpr std::string_view TemporarySql = "SELECT key, path, created FROM stacks WHERE kept=0 ORDER BY created DESC";
constexpr std::string_view NamedSql = "SELECT COUNT(*) FROM stacks WHERE path=$path";

constexpr std::size_t FileNameDigits = 16;
constexpr std::string_view StackExtension = ".fits";
constexpr std::string_view PartExtension = ".part";

// A file that cannot be examined is not known to be gone.
bool FileExists(const std::string& path) {
    std::error_code error;
    const bool exists = fs::exists(path, error);
    // A missing file leaves the error clear; a folder that denies access sets it, and the file
    // then counts as present.
    return exists || error;
}

// Makes two spellings of a folder comparable: a trailing slash leaves an empty file name, which
// parent_path strips, so /a/b/ and /a/c/../b both become /a/b. Links are not resolved.
fs::path Normal(const fs::path& path) {
    auto normal = fs::absolute(path).lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
}

std::string Sha256Hex(std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("The stack's file name could not be made: SHA-256 is not available.");
    std::string hex;
    for (unsigned int i = 0; i < length; ++i)
        hex += fmt::format("{:02X}", digest[i]);
    return hex;
}

std::int64_t UnixSeconds(std::chrono::sys_seconds time) {
    return time.time_since_epoch().count();
}

std::chrono::sys_seconds FromUnixSeconds(std::int64_t seconds) {
    return std::chrono::sys_seconds(std::chrono::seconds(seconds));
}

// Reads path, kept, frames, caption and created from five neighbouring columns, so a query must
// list them in that order. They start at column 0 in FindSql and at column 1 in RecentSql, where
// the key comes first.
StackEntry EntryOf(std::string key, const SqliteStatement& row, int firstColumn) {
    return StackEntry{
        .Key = std::move(key),
        .Path = row.Text(firstColumn),
        .Kept = row.Int64(firstColumn + 1) != 0,
        .Frames = static_cast<int>(row.Int64(firstColumn + 2)),
        .Caption = row.Text(firstColumn + 3),
        .Created = FromUnixSeconds(row.Int64(firstColumn + 4)),
    };
}

// Deletes a file; one that is gone already or may not be deleted is left as it is.
bool TryDelete(const fs::path& file) {
    std::error_code error;
    // remove gives false without an error when the file was already gone, so true means this call
    // deleted it and the prune count stays exact.
    return fs::remove(file, error) && !error;
}

} // namespace

std::string StackEntry::ToString() const {
    return fmt::format("StackEntry {{ Key = {}, Path = {}, Kept = {}, Frames = {}, Caption = {}, Created = {} }}", Key,
                       Path, Kept, Frames, Caption, UnixSeconds(Created));
}

std::string StackStore::Pruned::ToString() const {
    return fmt::format("Pruned {{ Rows = {}, Files = {} }}", Rows, Files);
}

StackStore::StackStore(fs::path database, fs::path temporaryDirectory)
    : m_database(std::move(database)), m_temporary(std::move(temporaryDirectory)) {
    StoreWrite([&] {
        SqliteConnection connection(m_database);
        connection.Execute(TableSql);
    });
}

std::string StackStore::NameOf(const fs::path& file, const std::string& target, const std::string& filter,
                               const std::string& dateObs) {
    const std::string stem = file.stem().string();
    // Only the shape TemporaryPathFor produces counts: exactly 16 hexadecimal digits, upper case,
    // with .fits. 0123456789abcdef.fits keeps its own name because of its lower-case letters.
    const bool hashed = file.extension() == StackExtension && stem.size() == FileNameDigits &&
                        std::ranges::all_of(stem, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ||
                                                                      (c >= 'A' && c <= 'F'); });
    if (!hashed) {
        return file.filename().string();
    }
    std::string name;
    // The target as the scan names it ("M94" for "M 94"), the night as its sessions do.
    for (const std::string& part : {TargetCleanser::Canonical(target), filter,
                                    dateObs.empty() ? std::string() : SessionRules::NightOf(dateObs)}) {
        if (!part.empty()) {
            // The separator goes in only once a part is there, so an empty filter gives "M94 ·
            // 2025-03-26" with no doubled dot.
            name += (name.empty() ? "" : " \u00b7 ") + part;
        }
    }
    return name.empty() ? file.filename().string() : name;
}

fs::path StackStore::TemporaryPathFor(const std::string& key) const {
    return m_temporary / (Sha256Hex(key).substr(0, FileNameDigits) + std::string(StackExtension));
}

std::optional<StackEntry> StackStore::Find(const std::string& key) const {
    auto entry = StoreRead([&]() -> std::optional<StackEntry> {
        SqliteConnection connection(m_database);
        SqliteStatement select(connection, FindSql);
        select.Bind("$key", std::string_view(key));
        if (!select.Step())
            return std::nullopt;
        return EntryOf(key, select, 0);
    });
    // The file is checked after the reading connection has closed, as Remove opens one of its own
    // to write.
    if (entry && !FileExists(entry->Path)) {
        // A stack on a disk that is not plugged in is still the user's: only a file gone from a folder that is
        // there loses its row.
        std::error_code error;
        // An error here also gives false, so a folder that cannot be examined keeps the row.
        if (std::filesystem::is_directory(std::filesystem::path(entry->Path).parent_path(), error)) {
            Remove(key);
        }
        return std::nullopt;
    }
    return entry;
}

std::map<std::string, bool> StackStore::Existing() const {
    std::map<std::string, bool> existing;
    try {
        SqliteConnection connection(m_database);
        SqliteStatement select(connection, ExistingSql);
        while (select.Step()) {
            if (FileExists(select.Text(1)))
                existing.insert_or_assign(select.Text(0), select.Int64(2) != 0);
        }
    } catch (const SqliteError&) {
        // The stacks read before the database failed are sound; the caller works with those.
    }
    return existing;
}

std::vector<StackEntry> StackStore::Recent(int count) const {
    std::vector<StackEntry> recent;
    if (count <= 0)
        return recent;
    try {
        SqliteConnection connection(m_database);
        SqliteStatement select(connection, RecentSql);
        // The limit is applied here and not in the SQL because rows without a file do not count:
        // with count 2 and the second of three files missing, the first and third are returned.
        // Testing the size first avoids reading a row too many.
        while (static_cast<int>(recent.size()) < count && select.Step()) {
            auto entry = EntryOf(select.Text(0), select, 1);
            if (FileExists(entry.Path))
                recent.push_back(std::move(entry));
        }
    } catch (const SqliteError&) {
        // The stacks read before the database failed are sound; the caller works with those.
    }
    return recent;
}

void StackStore::Put(const StackEntry& entry) const {
    StoreWrite([&] {
        SqliteConnection connection(m_database);
        SqliteStatement upsert(connection, PutSql);
        upsert.Bind("$key", std::string_view(entry.Key));
        upsert.Bind("$path", std::string_view(entry.Path));
        upsert.Bind("$kept", std::int64_t{entry.Kept ? 1 : 0});
        upsert.Bind("$frames", std::int64_t{entry.Frames});
        upsert.Bind("$caption", std::string_view(entry.Caption));
        upsert.Bind("$created", UnixSeconds(entry.Created));
        upsert.Step();
    });
}

void StackStore::Remove(const std::string& key) const {
    StoreWrite([&] {
        SqliteConnection connection(m_database);
        SqliteStatement remove(connection, RemoveSql);
        remove.Bind("$key", std::string_view(key));
        remove.Step();
    });
}

// Looks at the path first and the disk second, and refuses when the file's state cannot be read.
// Both deleting loops in PruneTemporary rely on it, since a row's path may point outside the
// temporary folder.
bool StackStore::MayDelete(const fs::path& file) const {
    if (m_temporary.empty() || Normal(file).parent_path() != Normal(m_temporary))
        return false;
    if (file.extension() == PartExtension)
        return false; // a stack still being written under its temporary name
    std::error_code error;
    // symlink_status does not follow links, so a link in the folder is refused whatever it points
    // to.
    if (!fs::is_regular_file(fs::symlink_status(file, error)) || error)
        return false;
    const auto changed = fs::last_write_time(file, error);
    // A file changed 9 minutes ago stays and one changed 10 minutes ago may go; a time in the
    // future gives a negative age and also stays.
    return !error && fs::file_time_type::clock::now() - changed >= SettleTime;
}

StackStore::Pruned StackStore::PruneTemporary(int keep, int maxAgeDays) const {
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    // With maxAgeDays 2 the cutoff lies 172800 seconds back; a stack made exactly then is still
    // young enough.
    const auto cutoff = UnixSeconds(now - std::chrono::days(maxAgeDays));
    Pruned pruned;
    std::set<std::string> keptPaths;
    StoreWrite([&] {
        SqliteConnection connection(m_database);
        std::vector<std::pair<std::string, std::string>> dropped; // key, path
        {
            // The inner block finalizes this query before the deletes begin, so rows are not
            // removed from under a running read.
            SqliteStatement select(connection, TemporarySql);
            int number = 0;
            while (select.Step()) {
                ++number;
                auto path = select.Text(1);
                // number counts rows, not survivors: with keep 2 and the newest file missing, the
                // first row is dropped, the second can stay and the third is dropped.
                if (number <= keep && select.Int64(2) >= cutoff && FileExists(path))
                    keptPaths.insert(std::move(path));
                else
                    dropped.emplace_back(select.Text(0), std::move(path));
            }
        }
        SqliteStatement remove(connection, RemoveSql);
        for (const auto& [key, path] : dropped) {
            remove.Bind("$key", std::string_view(key));
            remove.Step();
            remove.Reset();
            ++pruned.Rows;
        }
        // Files go only after all the dropped rows did, so a failed row delete throws before a
        // file is lost.
        for (const auto& [key, path] : dropped) {
            if (MayDelete(path) && TryDelete(path))
                ++pruned.Files;
        }
        std::error_code error;
        if (m_temporary.empty() || !fs::is_directory(m_temporary, error))
            return;
        // The listing is finished before the strays are deleted, so the iterator does not walk a
        // folder this loop is changing. A listing error ends it with the paths gathered so far.
        std::vector<fs::path> files;
        for (fs::directory_iterator entries(m_temporary, error), end; !error && entries != end;
             entries.increment(error))
            files.push_back(entries->path());
        // Counts rows whether kept or temporary, so a kept stack's file that a row names in this
        // folder is spared too; keptPaths holds just the surviving temporary ones.
        SqliteStatement named(connection, NamedSql);
        for (const auto& path : files) {
            if (keptPaths.contains(path.string()) || !MayDelete(path))
                continue;
            named.Bind("$path", std::string_view(path.string()));
            const bool isNamed = named.Step() && named.Int64(0) > 0;
            named.Reset();
            if (!isNamed && TryDelete(path))
                ++pruned.Files;
        }
    });
    return pruned;
}

} // namespace halvorn::app
