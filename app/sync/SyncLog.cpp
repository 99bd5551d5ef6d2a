/*
 * Appends time-stamped lines to a private log file and masks credentials in texts meant for it.
 * Redact runs four patterns one after another, each on the result of the one before, and replaces
 * a value by its length. Write does not call Redact, so a caller with a sensitive text has to pass
 * it through Redact first. Write itself only shortens the message, flattens its line breaks and
 * appends it under the lock.
 */
#include "sync/SyncLog.h"

#include "sync/UtcNowText.h"

#include <fmt/format.h>

#include <cerrno>
#include <fcntl.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace halvorn::app {

namespace {

constexpr std::uintmax_t RestartAbove = 262144;
constexpr std::size_t LongestMessage = 4096;
constexpr std::string_view SecretKeys =
    "token|state|apiToken|access_token|refresh_token|refreshToken|id_token|code|password";

// Characters, not bytes: a UTF-8 continuation byte adds nothing.
std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (const unsigned char byte : text) {
        // Bytes of the form 10xxxxxx continue a character, so "é", stored as C3 A9, counts as 1.
        count += (byte & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

std::string Mask(std::string_view value) {
    return fmt::format("<{} chars>", CharacterCount(value));
}

template <typename Replace> std::string ReplaceAll(const std::string& text, const std::regex& pattern, Replace replace) {
    std::string out;
    auto last = text.cbegin();
    for (std::sregex_iterator match(text.cbegin(), text.cend(), pattern), end; match != end; ++match) {
        // Copies the text between the previous match and this one unchanged; the tail after the
        // last match follows the loop.
        out.append(last, (*match)[0].first);
        out += replace(*match);
        last = (*match)[0].second;
    }
    out.append(last, text.cend());
    return out;
}

// The message on one line of at most LongestMessage bytes, never cut inside a character: a line break inside it
// would let a logged answer forge entries of its own.
std::string OneLine(std::string_view message) {
    std::string line(message.substr(0, LongestMessage));
    if (line.size() < message.size()) {
        // Drops the trailing continuation bytes and then their lead byte. A multi-byte character
        // that ends exactly at the limit is dropped too, so the line may be a few bytes shorter
        // than LongestMessage.
        while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) {
            line.pop_back();
        }
        if (!line.empty() && (static_cast<unsigned char>(line.back()) & 0x80) != 0) {
            line.pop_back();
        }
    }
    for (char& c : line) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return line;
}

} // namespace

SyncLog::SyncLog(std::filesystem::path path) : m_path(std::move(path)) {}

std::string SyncLog::Redact(std::string_view text) {
    using std::regex_constants::icase;
    // The underscore is a word character, so \b does not let "token" match inside "access_token";
    // such compound keys need their own place in SecretKeys. "state=abc&code=12345" becomes
    // "state=<3 chars>&code=<5 chars>".
    static const std::regex query(fmt::format(R"(\b({})=([^&\s"]+))", SecretKeys), icase);
    static const std::regex json(fmt::format(R"re("({})"\s*:\s*"((?:[^"\\]|\\.)*)")re", SecretKeys), icase);
    static const std::regex bearer(R"(\b(Bearer)\s+([^\s"&,<]+))", icase);
    // The lookahead passes over Bearer values, which the previous pattern has already masked;
    // otherwise the word Bearer would be masked as if it were the credential. "Authorization:
    // Basic abcdef" becomes "Authorization: <12 chars>", the scheme being counted with the value.
    static const std::regex authorization(R"re(\b(Authorization)("?\s*[:=]\s*"?)(?!Bearer\s|<)((?:Basic\s+)?[^\s"&,]+))re", icase);
    std::string out = ReplaceAll(std::string(text), query, [](const std::smatch& m) {
        return m[1].str() + "=" + Mask(m[2].str());
    });
    out = ReplaceAll(out, json, [](const std::smatch& m) {
        return "\"" + m[1].str() + "\":\"" + Mask(m[2].str()) + "\"";
    });
    out = ReplaceAll(out, bearer, [](const std::smatch& m) { return m[1].str() + " " + Mask(m[2].str()); });
    return ReplaceAll(out, authorization,
                      [](const std::smatch& m) { return m[1].str() + m[2].str() + Mask(m[3].str()); });
}

void SyncLog::Write(std::string_view message) {
    const std::lock_guard hold(m_lock);
    std::error_code error;
    std::filesystem::create_directories(m_path.parent_path(), error);
    const auto size = std::filesystem::file_size(m_path, error);
    // A missing file sets the error and skips the removal. The size is tested before the append,
    // so the file can end slightly above the limit.
    if (!error && size > RestartAbove) {
        std::filesystem::remove(m_path, error);
    }
    const std::string line = fmt::format("{}  {}\r\n", LocalNowLogText(), OneLine(message));
    // O_NOFOLLOW makes the open fail when the log's own name is a symbolic link.
    const int file = open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) {
        return; // the log never disturbs the sign-in
    }
    // The mode given to open applies only when the file is created, so this also narrows a file
    // that already exists.
    fchmod(file, S_IRUSR | S_IWUSR);
    std::string_view rest = line;
    // A write may take only part of the line; the loop sends the rest, and any error but an
    // interruption gives up on it.
    while (!rest.empty()) {
        const ssize_t written = ::write(file, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    close(file);
}

} // namespace halvorn::app
