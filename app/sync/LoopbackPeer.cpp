/*
 * Finds the user behind a TCP connection by scanning the kernel's socket table as text.
 * LoopbackPeerUser reads the whole table and hands it to PeerUserInTable, which splits each line
 * with Words, compares both ends with SameEnd and parses the uid of the line that fits.
 */
#include "sync/LoopbackPeer.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace halvorn::app {

namespace {

// Columns of a line of the table: "sl local_address rem_address st tx:rx tr:when retrnsmt uid ...".
constexpr std::size_t LocalColumn = 1;
constexpr std::size_t RemoteColumn = 2;
constexpr std::size_t UidColumn = 7;

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = line.find(' ', start);
        words.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        at = end == std::string_view::npos ? line.size() : end;
    }
    return words;
}

// "0100007F:A3F2": the address as the kernel prints the 32 bits it keeps in network order, and the port in hex.
bool SameEnd(std::string_view text, const sockaddr_in& end) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    std::uint32_t address = 0;
    unsigned port = 0;
    const auto [addressEnd, addressError] = std::from_chars(text.data(), text.data() + colon, address, 16);
    const auto [portEnd, portError] = std::from_chars(text.data() + colon + 1, text.data() + text.size(), port, 16);
    return addressError == std::errc() && addressEnd == text.data() + colon && portError == std::errc() &&
           portEnd == text.data() + text.size() && address == end.sin_addr.s_addr && port == ntohs(end.sin_port);
}

} // namespace

std::optional<uid_t> PeerUserInTable(std::string_view table, const sockaddr_in& peer, const sockaddr_in& listener) {
    while (!table.empty()) {
        const std::size_t end = table.find('\n');
        const std::string_view line = table.substr(0, end);
        table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
        const std::vector<std::string_view> words = Words(line);
        // A loopback connection has a line for each end, with the addresses swapped; asking for
        // the peer as local end picks the connecting side. The heading line drops out because
        // "local_address" holds no colon.
        if (words.size() <= UidColumn || !SameEnd(words[LocalColumn], peer) ||
            !SameEnd(words[RemoteColumn], listener)) {
            continue;
        }
        uid_t uid = 0;
        const std::string_view text = words[UidColumn];
        const auto [uidEnd, error] = std::from_chars(text.data(), text.data() + text.size(), uid);
        if (error == std::errc() && uidEnd == text.data() + text.size()) {
            return uid;
        }
    }
    return std::nullopt;
}

std::optional<uid_t> LoopbackPeerUser(const sockaddr_in& peer, const sockaddr_in& listener) {
    std::ifstream file("/proc/net/tcp");
    if (!file) {
        return std::nullopt;
    }
    // Files in /proc report a size of 0, so the text is read to its end instead of by size.
    const std::string table{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return PeerUserInTable(table, peer, listener);
}

} // namespace halvorn::app
