/*
 * Keeps two maps in step with two SQLite tables: the constructor fills the maps, lookups search
 * only them, and each setter changes its map and then upserts or deletes the matching row. One
 * mutex guards both maps and is released before a setter opens the database, so readers do not
 * wait for a disk write. Clear goes through the two setters and touches neither map nor table
 * itself.
 */
#include "stores/NightMastersStore.h"

#include "stores/StoreAccess.h"

namespace halvorn::app {

namespace {

// The ON CONFLICT clauses below rely on these primary keys, which allow one path per session and
// kind and one note per session.
constexpr std::string_view TablesSql =
    "CREATE TABLE IF NOT EXISTS night_masters (night TEXT NOT NULL, kind TEXT NOT NULL, path TEXT NOT NULL, "
    "PRIMARY KEY (night, kind));"
    "CREATE TABLE IF NOT EXISTS night_notes (night TEXT PRIMARY KEY, note TEXT NOT NULL);";
constexpr std::string_view LoadNotesSql = "SELECT night, note FROM night_notes;";
constexpr std::string_view LoadChoicesSql = "SELECT night, kind, path FROM night_masters;";
// $p stands twice but is one named parameter in SQLite, so a single Bind serves both the insert
// and the update.
constexpr std::string_view SetSql = "INSERT INTO night_masters (night, kind, path) VALUES ($n, $k, $p) "
                                    "ON CONFLICT(night, kind) DO UPDATE SET path = $p;";
constexpr std::string_view UnsetSql = "DELETE FROM night_masters WHERE night = $n AND kind = $k;";
constexpr std::string_view SetNoteSql =
    "INSERT INTO night_notes (night, note) VALUES ($n, $t) ON CONFLICT(night) DO UPDATE SET note = $t;";
constexpr std::string_view UnsetNoteSql = "DELETE FROM night_notes WHERE night = $n;";

} // namespace

// Takes no lock, because no other thread can hold the object before its constructor ends.
NightMastersStore::NightMastersStore(std::filesystem::path database) : m_database(std::move(database)) {
    StoreWrite([&] {
        SqliteConnection connection(m_database);
        // Must run before the SELECTs are prepared: SQLite refuses to prepare a statement on a
        // missing table.
        connection.Execute(TablesSql);
        SqliteStatement notes(connection, LoadNotesSql);
        while (notes.Step())
            m_notes.insert_or_assign(notes.Text(0), notes.Text(1));
        SqliteStatement choices(connection, LoadChoicesSql);
        while (choices.Step()) {
            const auto kind = MasterKindFromName(choices.Text(1));
            if (kind)
                m_choices[choices.Text(0)].insert_or_assign(*kind, choices.Text(2));
        }
    });
}

std::optional<std::string> NightMastersStore::Get(const std::string& night, MasterKind kind) const {
    std::lock_guard lock(m_lock);
    const auto session = m_choices.find(night);
    if (session == m_choices.end())
        return std::nullopt;
    const auto choice = session->second.find(kind);
    // An empty stored path comes back as an empty string, not as nullopt, so callers can tell "no
    // master" from "automatic".
    return choice != session->second.end() ? std::optional(choice->second) : std::nullopt;
}

void NightMastersStore::Set(const std::string& night, MasterKind kind, const std::optional<std::string>& path) {
    {
        std::lock_guard lock(m_lock);
        if (path) {
            m_choices[night].insert_or_assign(kind, *path);
        } else if (const auto session = m_choices.find(night); session != m_choices.end()) {
            // May leave an empty inner map behind, which Get answers just like an absent session.
            session->second.erase(kind);
        }
    }
    StoreWrite([&] {
        SqliteConnection connection(m_database);
        SqliteStatement statement(connection, path ? SetSql : UnsetSql);
        statement.Bind("$n", std::string_view(night));
        statement.Bind("$k", MasterKindName(kind));
        // UnsetSql has no $p, so it is bound only for the upsert.
        if (path)
            statement.Bind("$p", std::string_view(*path));
        statement.Step();
    });
}

std::optional<std::string> NightMastersStore::Note(const std::string& night) const {
    std::lock_guard lock(m_lock);
    const auto found = m_notes.find(night);
    return found != m_notes.end() ? std::optional(found->second) : std::nullopt;
}

void NightMastersStore::SetNote(const std::string& night, const std::optional<std::string>& note) {
    {
        std::lock_guard lock(m_lock);
        if (note)
            m_notes.insert_or_assign(night, *note);
        else
            m_notes.erase(night);
    }
    StoreWrite([&] {
        SqliteConnection connection(m_database);
        SqliteStatement statement(connection, note ? SetNoteSql : UnsetNoteSql);
        statement.Bind("$n", std::string_view(night));
        if (note)
            statement.Bind("$t", std::string_view(*note));
        statement.Step();
    });
}

void NightMastersStore::Clear(const std::string& night) {
    // Each call writes on its own, so if one throws, the later kinds and the note stay as they
    // were.
    for (const auto kind : AllMasterKinds)
        Set(night, kind, std::nullopt);
    SetNote(night, std::nullopt);
}

} // namespace halvorn::app
