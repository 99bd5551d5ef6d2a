#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace halvorn::app {

// A failed SQLite call. what() names the step that failed and SQLite's message; Reason() is the cause alone, for a
// message of the caller's own: SQLite's words ("database or disk is full"), or the operating system's when SQLite
// only knows that a file could not be opened or moved data ("Read-only file system").
class SqliteError : public std::runtime_error {
public:
    SqliteError(const std::string& message, std::string reason)
        : std::runtime_error(message), m_reason(std::move(reason)) {}

    const std::string& Reason() const { return m_reason; }

private:
    std::string m_reason;
};

class SqliteConnection;

// One prepared statement. Values are always bound by parameter name, never written into the statement text. The
// statement is finalized when the object dies.
class SqliteStatement {
public:
    SqliteStatement(SqliteConnection& connection, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void Bind(const char* name, std::int64_t value);
    void Bind(const char* name, std::string_view text);
    // Binds the bytes, or SQL NULL when there are none.
    void Bind(const char* name, const std::optional<std::vector<std::uint8_t>>& bytes);
    void Bind(const char* name, double value);
    void BindNull(const char* name);

    // Runs one step: true when a row is ready to be read, false when the statement is done.
    bool Step();
    // Makes the statement ready to run again; the bound values stay until rebound.
    void Reset();

    std::int64_t Int64(int column) const;
    std::string Text(int column) const;
    double Double(int column) const;
    bool IsNull(int column) const;
    // The column's bytes; none when the column is NULL.
    std::optional<std::vector<std::uint8_t>> Blob(int column) const;

    // Resets a kept statement when the scope ends, so that it holds no read snapshot open between uses.
    class ResetOnExit {
    public:
        explicit ResetOnExit(SqliteStatement& statement) : m_statement(statement) {}
        ~ResetOnExit() { m_statement.Reset(); }
        ResetOnExit(const ResetOnExit&) = delete;
        ResetOnExit& operator=(const ResetOnExit&) = delete;

    private:
        SqliteStatement& m_statement;
    };

private:
    int Index(const char* name) const;

    SqliteConnection& m_connection;
    sqlite3_stmt* m_statement = nullptr;
};

// One open database connection, closed when the object dies.
class SqliteConnection {
public:
    // How long a statement waits for a lock another connection holds (the scan's writer commits up to 500 rows at
    // a time; a store write or a look-up made meanwhile waits its turn instead of failing).
    static constexpr int BusyTimeoutMs = 5000;

    // Opens (creating when missing) the database file, with the busy timeout set. Throws SqliteError.
    explicit SqliteConnection(const std::filesystem::path& path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs statement text that takes no values (pragmas, table definitions, BEGIN, COMMIT). Throws SqliteError.
    void Execute(std::string_view sql);
    // The statement of this text, prepared on first use and kept with the connection. Reset it after use
    // (SqliteStatement::ResetOnExit). Throws SqliteError.
    SqliteStatement& Prepared(std::string_view sql);
    // Throws SqliteError when the file was opened for reading only: SQLite falls back to that without a word when it
    // may not write the file.
    void RequireWritable() const;
    // True while a transaction begun on this connection is still open.
    bool InTransaction() const;
    // Rows changed by the latest INSERT, UPDATE or DELETE on this connection.
    int Changes() const;

    sqlite3* Handle() const { return m_db; }
    // Throws SqliteError naming the step and SQLite's latest message on this connection.
    [[noreturn]] void Fail(std::string_view step) const;

private:
    sqlite3* m_db = nullptr;
    std::map<std::string, std::unique_ptr<SqliteStatement>, std::less<>> m_prepared;
};

} // namespace halvorn::app
