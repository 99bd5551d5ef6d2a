#pragma once

#include <functional>
#include <netinet/in.h>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace halvorn::app {

// Which user a connection to the loopback listener comes from, where the system tells: on Linux the owner of the
// connecting socket in the kernel's table of IPv4 TCP sockets ("/proc/net/tcp"), the line whose local end is the
// peer's address and port and whose remote end is the listener's. None when no line fits or the table cannot be
// read.
using PeerUser = std::function<std::optional<uid_t>(const sockaddr_in& peer, const sockaddr_in& listener)>;

std::optional<uid_t> LoopbackPeerUser(const sockaddr_in& peer, const sockaddr_in& listener);

// The same, from the text of such a table.
std::optional<uid_t> PeerUserInTable(std::string_view table, const sockaddr_in& peer, const sockaddr_in& listener);

} // namespace halvorn::app
