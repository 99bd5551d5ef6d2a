/*
 * Reads, edits and rewrites a "mimeapps.list" as a list of raw lines. Read splits the file,
 * Default looks a mime type up, SetDefault and Remove change single lines in memory and note it in
 * m_changed, and nothing reaches the disk until Write joins the lines again. Lines are parsed
 * afresh at each use by Key and Entries, so an untouched line goes back exactly as it was read.
 */
#include "stores/MimeAppsList.h"

#include "common/AsciiCase.h"
#include "stores/AtomicFile.h"
#include "stores/XdgFolders.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace halvorn::app {

namespace {

// The carriage return counts as blank because Read splits at '\n' only, which leaves a '\r' at the
// end of each line of a CRLF file.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool IsSection(std::string_view line) {
    return Trim(line).starts_with('[');
}

// The key of a "key=value" line, or empty for any other line.
std::string_view Key(std::string_view line) {
    // A section header gives no key even when it holds an equals sign.
    const auto equals = line.find('=');
    return equals == std::string_view::npos || IsSection(line) ? std::string_view() : Trim(line.substr(0, equals));
}

// Splits the value after the first '=' at semicolons, dropping blanks and empty pieces:
// "text/x=a.desktop;; b.desktop" gives "a.desktop" and "b.desktop". Callers check Key first, since
// a line without '=' would be split whole.
std::vector<std::string> Entries(std::string_view line) {
    std::vector<std::string> entries;
    std::string_view rest = Trim(line.substr(line.find('=') + 1));
    while (!rest.empty()) {
        const auto semicolon = rest.find(';');
        const auto entry = Trim(rest.substr(0, semicolon));
        if (!entry.empty()) {
            entries.emplace_back(entry);
        }
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    }
    return entries;
}

// Each entry ends with a semicolon, the last one too: "text/x=a.desktop;b.desktop;".
std::string Line(std::string_view key, const std::vector<std::string>& entries) {
    std::string line(key);
    line += '=';
    for (const auto& entry : entries) {
        line += entry + ";";
    }
    return line;
}

} // namespace

MimeAppsList MimeAppsList::Read(const std::filesystem::path& path) {
    MimeAppsList list;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        if (error) {
            throw std::filesystem::filesystem_error("Could not read " + path.string(), path, error);
        }
        return list;
    }
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that exists but cannot be opened must throw; taken as empty, it would be overwritten
    // with only the new lines by a later Write.
    if (!file && !file.eof()) {
        throw std::filesystem::filesystem_error("Could not read " + path.string(), path,
                                                std::make_error_code(std::errc::io_error));
    }
    // getline drops the information whether the last line ended with a newline, so it is kept here
    // for Write. An empty file counts as ending with one.
    list.m_endsWithNewline = text.empty() || text.back() == '\n';
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        list.m_lines.push_back(line);
    }
    return list;
}

std::optional<std::string> MimeAppsList::Default(std::string_view mimeType) const {
    bool inDefaults = false;
    for (const auto& line : m_lines) {
        if (IsSection(line)) {
            inDefaults = Trim(line) == DefaultsSection;
        } else if (inDefaults && Key(line) == mimeType) {
            // A line with an empty list does not settle the answer; a later line for the same type
            // may still name an entry.
            const auto entries = Entries(line);
            if (!entries.empty()) {
                return entries.front();
            }
        }
    }
    return std::nullopt;
}

void MimeAppsList::SetDefault(std::string_view mimeType, std::string_view desktopId) {
    auto section = std::find_if(m_lines.begin(), m_lines.end(),
                                [](const std::string& line) { return Trim(line) == DefaultsSection; });
    if (section == m_lines.end()) {
        // Sets the new section off with a blank line, unless the file is empty or already ends
        // with one.
        if (!m_lines.empty() && !Trim(m_lines.back()).empty()) {
            m_lines.emplace_back();
        }
        m_lines.emplace_back(DefaultsSection);
        m_lines.push_back(Line(mimeType, {std::string(desktopId)}));
        m_changed = true;
        return;
    }
    auto end = std::find_if(std::next(section), m_lines.end(), [](const std::string& line) { return IsSection(line); });
    // A new line goes after the section's last non-blank line, so the blank line before the next section stays.
    auto insertAt = end;
    while (insertAt != std::next(section) && Trim(*std::prev(insertAt)).empty()) {
        --insertAt;
    }
    // Only the first line for the mime type is edited; the insertion below is reached when the
    // section has none.
    for (auto line = std::next(section); line != end; ++line) {
        if (Key(*line) != mimeType) {
            continue;
        }
        auto entries = Entries(*line);
        std::erase(entries, std::string(desktopId));
        entries.insert(entries.begin(), std::string(desktopId));
        // Compares parsed entries, not text, so a line that already names the entry first keeps
        // its spacing and m_changed stays as it was. With "b;a;" and "a" asked for, the line
        // becomes "a;b;".
        if (Entries(*line) != entries) {
            *line = Line(mimeType, entries);
            m_changed = true;
        }
        return;
    }
    m_lines.insert(insertAt, Line(mimeType, {std::string(desktopId)}));
    m_changed = true;
}

void MimeAppsList::Remove(std::string_view desktopId) {
    bool inOurSections = false;
    for (auto line = m_lines.begin(); line != m_lines.end();) {
        if (IsSection(*line)) {
            inOurSections = Trim(*line) == DefaultsSection || Trim(*line) == AddedSection;
        } else if (const auto key = Key(*line); inOurSections && !key.empty()) {
            auto entries = Entries(*line);
            if (std::erase(entries, std::string(desktopId)) > 0) {
                m_changed = true;
                if (entries.empty()) {
                    // erase gives the line after the removed one, so the increment below must be
                    // skipped or that line would go unchecked.
                    line = m_lines.erase(line);
                    continue;
                }
                *line = Line(key, entries);
            }
        }
        ++line;
    }
}

void MimeAppsList::Write(const std::filesystem::path& path) const {
    std::error_code error;
    // Resolving the link first keeps the link itself in place and replaces the file it points to.
    // A link whose target does not exist makes canonical throw.
    const auto target = std::filesystem::is_symlink(path, error) ? std::filesystem::canonical(path) : path;
    std::filesystem::create_directories(target.parent_path());
    std::string text;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        text += m_lines[i];
        if (i + 1 < m_lines.size() || m_endsWithNewline) {
            text += '\n';
        }
    }
    AtomicFile::Write(target, text);
}

std::filesystem::path MimeAppsList::UserFile() {
    const auto configHome = XdgFolders::ConfigHome();
    return configHome.empty() ? std::filesystem::path() : configHome / "mimeapps.list";
}

// The order is that of XDG_CURRENT_DESKTOP, with the general file last: "A:B" gives
// "a-mimeapps.list", "b-mimeapps.list", "mimeapps.list". The files need not exist. Without a
// configuration folder the result is empty.
std::vector<std::filesystem::path> MimeAppsList::UserFilesInReadOrder() {
    std::vector<std::filesystem::path> files;
    const auto user = UserFile();
    if (user.empty()) {
        return files;
    }
    if (const char* desktops = std::getenv("XDG_CURRENT_DESKTOP"); desktops != nullptr) {
        std::string_view rest = desktops;
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const std::string name = ToAsciiLower(rest.substr(0, colon));
            // A name with a slash would lead to another folder, so it is passed over like an empty
            // one.
            if (!name.empty() && name.find('/') == std::string::npos) {
                files.push_back(user.parent_path() / (name + "-mimeapps.list"));
            }
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    files.push_back(user);
    return files;
}

} // namespace halvorn::app
