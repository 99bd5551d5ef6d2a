#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace halvorn::app {

// "signin.log" in the local data folder: one line per sign-in or request step, "yyyy-MM-dd HH:mm:ss.fff", two
// blanks, the message, CR LF. The file is made 0600, started again once it is past 256 KiB, and a line is cut at
// 4 KiB. Texts that may hold a secret (a callback address, a request, an answer) go through Redact first; headers,
// the program's arguments and the browser's address are never logged. Writing never fails the caller.
class SyncLog {
public:
    explicit SyncLog(std::filesystem::path path);

    void Write(std::string_view message);

    // The text with the value of every secret-bearing key masked as "<N chars>" (N: its length in characters):
    // token, state, apiToken, access_token, refresh_token, refreshToken, id_token, code and password, in the query
    // form (key=value) and as JSON string members ("key": "value", escapes included), keys in any letter case; and
    // the credentials after "Bearer " and after an Authorization header or member.
    static std::string Redact(std::string_view text);

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::mutex m_lock;
};

} // namespace halvorn::app
