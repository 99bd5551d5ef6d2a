/*
 * Joins items into lines for sending, and splits received bytes by cutting one line at a time off
 * the front of a view until it is empty.
 */
#include "services/InstanceMessage.h"

#include <algorithm>
#include <cctype>

namespace halvorn::app {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view LineEnd = "\r\n";

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

} // namespace

std::string InstanceMessage::Compose(const std::vector<std::string>& items) {
    std::string bytes;
    for (const auto& item : items) {
        bytes += item;
        bytes += LineEnd;
    }
    return bytes;
}

std::optional<std::vector<std::string>> InstanceMessage::Lines(std::string_view bytes) {
    if (bytes.starts_with(ByteOrderMark)) {
        bytes.remove_prefix(ByteOrderMark.size());
    }
    std::vector<std::string> lines;
    std::size_t count = 0;
    while (!bytes.empty()) {
        const auto end = bytes.find_first_of("\r\n");
        const auto line = bytes.substr(0, end);
        if (++count > MaxLines) {
            return std::nullopt;
        }
        if (!IsBlank(line)) {
            lines.emplace_back(line);
        }
        // A last line without a line end is still kept.
        if (end == std::string_view::npos) {
            break;
        }
        // CR LF is taken as one end; cut singly, it would count an extra blank line towards the
        // limit.
        const bool crLf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
        bytes.remove_prefix(end + (crLf ? 2 : 1));
    }
    return lines;
}

} // namespace halvorn::app
