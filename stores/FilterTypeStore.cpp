/*
 * Remembers a filter kind per target and filter name in two places: a map in memory and a row of
 * an SQLite table. The constructor makes the table and fills the map from it, so a lookup touches
 * no disk. A change goes into the map under the lock and then into the table over a connection of
 * its own. Map keys and the rows written are both built from folded names, so the two agree on
 * which spellings are the same.
 */
#include "stores/FilterTypeStore.h"

#include "common/AsciiCase.h"
#include "stores/MasterHeader.h"
#include "stores/StoreAccess.h"

#include <array>

namespace halvorn::app {

namespace {

constexpr std::string_view TableSql = "CREATE TABLE IF NOT EXISTS filter_types (target TEXT NOT NULL, filter TEXT "
                                      "NOT NULL, kind TEXT NOT NULL, PRIMARY KEY (target, filter));";
constexpr std::string_view LoadSql = "SELECT target, filter, kind FROM filter_types;";
// ON CONFLICT relies on the table's primary key: a second kind for the same pair replaces the
// first instead of adding a row.
constexpr std::string_view SetSql = "INSERT INTO filter_types (target, filter, kind) VALUES ($t, $f, $k) "
                                    "ON CONFLICT(target, filter) DO UPDATE SET kind = $k;";
constexpr std::string_view KeySeparator = "\x1F";
// A kind left out here would still be written by name, but its rows would be skipped at the next
// loading.
constexpr std::array<CameraFilterType, 3> AllTypes = {CameraFilterType::Broadband, CameraFilterType::HaOiii,
                                                      CameraFilterType::SiiOiii};

// A blank name folds to the empty string, which then counts as a name like any other.
std::string Folded(std::string_view text) {
    return ToAsciiLower(MasterHeader::Trimmed(std::string(text)).value_or(std::string()));
}

} // namespace

std::string_view CameraFilterTypeName(CameraFilterType type) {
    switch (type) {
    case CameraFilterType::Broadband:
        return "Broadband";
    case CameraFilterType::HaOiii:
        return "HaOiii";
    case CameraFilterType::SiiOiii:
        return "SiiOiii";
    }
    return "Broadband";
}

std::optional<CameraFilterType> CameraFilterTypeFromName(std::string_view name) {
    for (const auto type : AllTypes) {
        if (CameraFilterTypeName(type) == name)
            return type;
    }
    return std::nullopt;
}

FilterTypeStore::FilterTypeStore(std::filesystem::path database) : m_database(std::move(database)) {
    StoreWrite([&] {
        SqliteConnection connection(m_database);
        // Must run before the SELECT is prepared, which fails when the table is missing.
        connection.Execute(TableSql);
        SqliteStatement rows(connection, LoadSql);
        while (rows.Step()) {
            // Keyed again, so that a row written by hand with capitals or blanks is still found.
            if (const auto type = CameraFilterTypeFromName(rows.Text(2)))
                m_types.insert_or_assign(Key(rows.Text(0), rows.Text(1)), *type);
        }
    });
}

// The separator keeps "ab" with "c" apart from "a" with "bc", which would otherwise share the key
// "abc".
std::string FilterTypeStore::Key(std::string_view target, std::string_view filter) {
    return Folded(target) + std::string(KeySeparator) + Folded(filter);
}

std::optional<CameraFilterType> FilterTypeStore::Get(std::string_view target, std::string_view filter) const {
    const auto key = Key(target, filter);
    std::lock_guard lock(m_lock);
    const auto found = m_types.find(key);
    return found != m_types.end() ? std::optional(found->second) : std::nullopt;
}

void FilterTypeStore::Set(std::string_view target, std::string_view filter, CameraFilterType type) {
    {
        // Held for the map only, so that lookups do not wait for the disk.
        std::lock_guard lock(m_lock);
        m_types.insert_or_assign(Key(target, filter), type);
    }
    StoreWrite([&] {
        SqliteConnection connection(m_database);
        SqliteStatement upsert(connection, SetSql);
        upsert.Bind("$t", std::string_view(Folded(target)));
        upsert.Bind("$f", std::string_view(Folded(filter)));
        upsert.Bind("$k", CameraFilterTypeName(type));
        upsert.Step();
    });
}

} // namespace halvorn::app
