#pragma once

#include "stores/MasterKind.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace halvorn::app {

// The masters the user chose per session (one night of one instrument, target, filter and exposure; the session
// key is an opaque text compared exactly) and a note per session, kept in the scan database so that they survive a
// restart. No entry means the automatic choice; an empty path means "no master of this kind".
//
// The tables are read once when the store is made; reads answer from memory. A change updates memory first, then
// the file on a connection of its own; a write the database refuses throws ScanDatabaseError and leaves memory
// changed (the file catches up with the next change). Safe from any thread.
class NightMastersStore {
public:
    // Creates the tables when missing and loads them; rows of an unknown kind are skipped. Throws
    // ScanDatabaseError.
    explicit NightMastersStore(std::filesystem::path database);

    std::optional<std::string> Get(const std::string& night, MasterKind kind) const;
    // Stores the chosen path, or forgets the choice when there is none.
    void Set(const std::string& night, MasterKind kind, const std::optional<std::string>& path);

    std::optional<std::string> Note(const std::string& night) const;
    // Stores the note, or forgets it when there is none.
    void SetNote(const std::string& night, const std::optional<std::string>& note);

    // Forgets every choice of the session and its note.
    void Clear(const std::string& night);

private:
    std::filesystem::path m_database;
    mutable std::mutex m_lock;
    std::map<std::string, std::map<MasterKind, std::string>> m_choices;
    std::map<std::string, std::string> m_notes;
};

} // namespace halvorn::app
