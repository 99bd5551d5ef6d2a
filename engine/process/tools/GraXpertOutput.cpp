#include "process/tools/GraXpertOutput.h"

#include "common/AsciiCase.h"

#include <algorithm>
#include <array>

namespace halvorn::GraXpert {

namespace {

// The lines are the outside program's: they are scanned by hand, in one pass, whatever their length.
bool IsBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// True when the word stands in the text on its own (between word boundaries), letter case as written.
bool HasWord(std::string_view text, std::string_view word) {
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const bool startsWord = at == 0 || !IsWordChar(text[at - 1]);
        const std::size_t end = at + word.size();
        if (startsWord && (end == text.size() || !IsWordChar(text[end]))) {
            return true;
        }
    }
    return false;
}

// The line without its four leading log columns (four words each followed by one blank, the last by any), or
// the whole line when it does not start with them.
std::string_view WithoutLogColumns(std::string_view line) {
    std::size_t at = 0;
    for (int column = 0; column < 4; ++column) {
        const std::size_t start = at;
        while (at < line.size() && !IsBlankChar(line[at])) {
            ++at;
        }
        if (at == start || at == line.size()) {
            return line;
        }
        if (column < 3) {
            if (line[at] != ' ') {
                return line;
            }
            ++at;
        }
    }
    while (at < line.size() && IsBlankChar(line[at])) {
        ++at;
    }
    return line.substr(at);
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlankChar(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlankChar(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::optional<std::string> OutputFollower::ErrorOf(std::string_view line) {
    if (!HasWord(line, "ERROR") && !HasWord(line, "Traceback")) {
        return std::nullopt;
    }
    if (ContainsIgnoringCase(line, "onnxruntime") || ContainsIgnoringCase(line, "null bytes") ||
        line.find("_py_warnings") != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(Trimmed(WithoutLogColumns(line)));
}

void OutputFollower::operator()(std::string_view line) {
    if (Trimmed(line).empty()) {
        return;
    }
    if (m_status) {
        if (ContainsIgnoringCase(line, "downloading")) {
            m_status("Downloading GraXpert's model (first use)\u2026");
        } else if (ContainsIgnoringCase(line, "Executing background extraction")) {
            m_status("Finding the gradient (GraXpert)\u2026");
        }
    }
    if (std::optional<std::string> error = ErrorOf(line)) {
        const std::lock_guard lock(m_mutex);
        m_lastError = std::move(*error);
    }
}

std::string OutputFollower::LastErrorLine() const {
    const std::lock_guard lock(m_mutex);
    return m_lastError;
}

} // namespace halvorn::GraXpert
