/*
 * Wraps SQLite's C handles so that destructors release them and failures surface as SqliteError,
 * which carries a sentence naming the failed step and, separately, the bare cause. A connection
 * compiles a statement once per SQL text and hands the same one out again; its user binds by name,
 * steps until false and resets it before the next use. Connections are opened without SQLite's own
 * mutex, so one connection and its statements must not be used by two threads at once.
 */
#include "stores/SqliteConnection.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <system_error>

namespace halvorn::app {

namespace {

// The cause of the connection's latest failure. For a file that could not be opened and for failed reads and
// writes, SQLite's own words are only "unable to open database file" or "disk I/O error": the system's reason says
// what went wrong.
std::string ReasonOf(sqlite3* db) {
    // Without a handle there is nothing to ask, so the text comes from the bare result code.
    if (db == nullptr)
        return sqlite3_errstr(SQLITE_NOMEM);
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xFF gives 10, SQLITE_IOERR.
    const int primary = sqlite3_extended_errcode(db) & 0xFF;
    const int systemError = sqlite3_system_errno(db);
    // A system error of 0 means none was recorded, and its text would read like success.
    if ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) && systemError != 0)
        return std::generic_category().message(systemError);
    return sqlite3_errmsg(db);
}

} // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 hands back a handle even on failure so that its message can be read; it must be closed.
        const std::string message = m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory";
        // Both texts are copied before the close, because SQLite's message lives in the handle.
        // The destructor does not run when a constructor throws, so the handle is closed here.
        std::string reason = ReasonOf(m_db);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError(fmt::format("Cannot open the database {}: {}", path.string(), message), std::move(reason));
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Before anything else runs on it: even reading the schema can meet another connection's lock.
    if (sqlite3_busy_timeout(m_db, BusyTimeoutMs) != SQLITE_OK)
        Fail("Setting the busy timeout");
}

SqliteConnection::~SqliteConnection() {
    // Statements held elsewhere die before their connection; close_v2 finishes the close once they are gone.
    m_prepared.clear();
    sqlite3_close_v2(m_db);
}

void SqliteConnection::Execute(std::string_view sql) {
    // sqlite3_exec needs a terminated string, which a view does not promise. The text may hold
    // several statements; those before a failing one keep their effect unless a transaction is
    // rolled back.
    const std::string text(sql);
    if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(sql);
}

SqliteStatement& SqliteConnection::Prepared(std::string_view sql) {
    // A repeated text returns the same object, with the bindings and position its last user left.
    // The reference stays good as the map grows, because the map holds pointers.
    auto found = m_prepared.find(sql);
    if (found == m_prepared.end())
        found = m_prepared.emplace(std::string(sql), std::make_unique<SqliteStatement>(*this, sql)).first;
    return *found->second;
}

void SqliteConnection::RequireWritable() const {
    // SQLite falls back to read-only when a file is write-protected, so opening succeeds and only
    // this question reveals it.
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        const std::string reason = sqlite3_errstr(SQLITE_READONLY);
        throw SqliteError(fmt::format("Opening for writing failed: {}", reason), reason);
    }
}

bool SqliteConnection::InTransaction() const {
    // Autocommit is off between BEGIN and COMMIT or ROLLBACK. Asking SQLite also notices a
    // transaction it rolled back by itself after an error.
    return sqlite3_get_autocommit(m_db) == 0;
}

int SqliteConnection::Changes() const {
    // Counts the rows of the latest INSERT, UPDATE or DELETE; other statements leave the number
    // standing, so read it straight after the change.
    return sqlite3_changes(m_db);
}

void SqliteConnection::Fail(std::string_view step) const {
    // Call it directly after the failed call: both texts describe the connection's most recent
    // error, which another call may replace.
    throw SqliteError(fmt::format("{} failed: {}", step, sqlite3_errmsg(m_db)), ReasonOf(m_db));
}

SqliteStatement::SqliteStatement(SqliteConnection& connection, std::string_view sql) : m_connection(connection) {
    // The length is passed, so the view needs no terminator. Only the first statement in the text
    // is compiled.
    if (sqlite3_prepare_v2(connection.Handle(), sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr) !=
        SQLITE_OK)
        connection.Fail(sql);
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_statement);
}

int SqliteStatement::Index(const char* name) const {
    // Parameter indexes start at 1, so 0 means unknown. The name includes its prefix, as in ":id".
    const int index = sqlite3_bind_parameter_index(m_statement, name);
    if (index == 0) {
        const auto message = fmt::format("The statement has no parameter {}", name);
        throw SqliteError(message, message);
    }
    return index;
}

void SqliteStatement::Bind(const char* name, std::int64_t value) {
    if (sqlite3_bind_int64(m_statement, Index(name), value) != SQLITE_OK)
        m_connection.Fail(name);
}

void SqliteStatement::Bind(const char* name, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's text may vanish before
    // Step.
    if (sqlite3_bind_text64(m_statement, Index(name), text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
        SQLITE_OK)
        m_connection.Fail(name);
}

void SqliteStatement::Bind(const char* name, const std::optional<std::vector<std::uint8_t>>& bytes) {
    const int index = Index(name);
    const int code = bytes ? sqlite3_bind_blob64(m_statement, index, bytes->data(), bytes->size(), SQLITE_TRANSIENT)
                           : sqlite3_bind_null(m_statement, index);
    if (code != SQLITE_OK)
        m_connection.Fail(name);
}

void SqliteStatement::Bind(const char* name, double value) {
    if (sqlite3_bind_double(m_statement, Index(name), value) != SQLITE_OK)
        m_connection.Fail(name);
}

void SqliteStatement::BindNull(const char* name) {
    if (sqlite3_bind_null(m_statement, Index(name)) != SQLITE_OK)
        m_connection.Fail(name);
}

bool SqliteStatement::Step() {
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // Everything but a row or the end throws, including a lock that outlasted the busy timeout.
    m_connection.Fail(sqlite3_sql(m_statement));
}

void SqliteStatement::Reset() {
    // Bindings survive a reset. The returned code only repeats a failure Step has already thrown.
    sqlite3_reset(m_statement);
}

std::int64_t SqliteStatement::Int64(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

std::string SqliteStatement::Text(int column) const {
    // The text is fetched before its length, because fetching may convert the value and change its
    // size. NULL becomes an empty string; IsNull tells the two apart.
    const auto* text = sqlite3_column_text(m_statement, column);
    const int length = sqlite3_column_bytes(m_statement, column);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length))
                           : std::string();
}

double SqliteStatement::Double(int column) const {
    return sqlite3_column_double(m_statement, column);
}

bool SqliteStatement::IsNull(int column) const {
    // Ask before reading the column as another type, since the reported type is undefined after a
    // conversion.
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::optional<std::vector<std::uint8_t>> SqliteStatement::Blob(int column) const {
    if (IsNull(column))
        return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_statement, column));
    const int length = sqlite3_column_bytes(m_statement, column);
    // SQLite gives a null pointer for a zero-length blob, which becomes an empty vector, distinct
    // from NULL's nullopt.
    if (bytes == nullptr || length <= 0)
        return std::vector<std::uint8_t>();
    // Copied, because SQLite's pointer dies with the next Step or Reset.
    return std::vector<std::uint8_t>(bytes, bytes + length);
}

} // namespace halvorn::app
