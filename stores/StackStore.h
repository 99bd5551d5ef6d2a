#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

// One stack the program made: what was stacked (the key), its 32-bit FITS file and how it came about.
struct StackEntry {
    std::string Key{};  // names what was stacked; compared exactly
    std::string Path{}; // the stack file's full path
    bool Kept = false;  // saved to be kept; a temporary stack (false) may be pruned
    int Frames = 0;     // frames stacked
    std::string Caption{};
    std::chrono::sys_seconds Created{}; // when it was made, to the second

    bool operator==(const StackEntry&) const = default;
    std::string ToString() const;
};

// The stacks the program made, one row per key in the `stacks` table of the scan database, and the temporary stack
// folder whose files are named after their keys. Temporary stacks are pruned (rows and files) to the newest few and
// a maximum age. Each operation opens its own connection; safe from any thread.
class StackStore {
public:
    // What a pruning removed.
    struct Pruned {
        int Rows = 0;  // temporary rows dropped
        int Files = 0; // files deleted from the temporary folder

        bool operator==(const Pruned&) const = default;
        std::string ToString() const;
    };

    // A temporary file older than this may be deleted; a younger one may still be being written.
    static constexpr std::chrono::minutes SettleTime{10};

    // Creates the table when missing. The temporary folder is not created here. Throws ScanDatabaseError.
    StackStore(std::filesystem::path database, std::filesystem::path temporaryDirectory);

    const std::filesystem::path& TemporaryDirectory() const { return m_temporary; }
    // The temporary folder joined with the first 16 upper-case hexadecimal digits of the SHA-256 of the key's
    // UTF-8 bytes and ".fits".
    std::filesystem::path TemporaryPathFor(const std::string& key) const;
    // What a stack is called where its file's name says nothing (a temporary stack's, named after its key): its
    // target as the scan names it ("M94" for an OBJECT of "M 94"), filter and night ("M94 · L · 2025-03-26", the
    // empty ones left out; the night is the evening's date of DATE-OBS, as the sessions give it); any other file
    // keeps its name.
    static std::string NameOf(const std::filesystem::path& file, const std::string& target, const std::string& filter,
                              const std::string& dateObs);

    // The key's stack when its file still exists; a row whose file is gone from a folder that exists is removed
    // (one on an unplugged disk stays). Throws when the database cannot be read or the row cannot be removed.
    std::optional<StackEntry> Find(const std::string& key) const;
    // Every stack whose file exists, key to its kept flag. A database that cannot be read gives what was read.
    std::map<std::string, bool> Existing() const;
    // Up to `count` stacks whose files exist, newest first (rows of missing files stay). A database that cannot be
    // read gives what was read.
    std::vector<StackEntry> Recent(int count) const;
    // Inserts the entry, or replaces every column of its key's row. Throws ScanDatabaseError.
    void Put(const StackEntry& entry) const;
    // Deletes the key's row; the file stays. Throws ScanDatabaseError.
    void Remove(const std::string& key) const;

    // Keeps the `keep` newest temporary stacks not older than `maxAgeDays` whose files exist, and drops every other
    // temporary row; then deletes the files of the dropped stacks and the stray files of the temporary folder that
    // no row names. Only regular files directly inside the temporary folder are ever deleted, never a ".part" file
    // and never one changed within SettleTime; a dropped row naming a file elsewhere loses its row only. Kept
    // stacks are never touched. Files that cannot be deleted are left; throws ScanDatabaseError when the rows
    // cannot be read or dropped (rows already dropped stay dropped).
    Pruned PruneTemporary(int keep, int maxAgeDays) const;

private:
    bool MayDelete(const std::filesystem::path& file) const;

    std::filesystem::path m_database;
    std::filesystem::path m_temporary;
};

} // namespace halvorn::app
