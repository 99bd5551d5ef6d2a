#pragma once

#include "sync/WebText.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace halvorn::app::testing {

// What the service's sign-in page makes the browser do once the user has signed in: a GET of the program's
// listener on 127.0.0.1 (the page address's "callback") with the one-time token and the page's "state", the
// answer read to its end. False when the address names no way back or the listener cannot be reached.
inline bool ComeBackFromSignInPage(const std::string& signInUrl, const std::string& oneTimeToken) {
    const auto state = QueryValue(QueryOf(signInUrl), "state");
    const auto callback = QueryValue(QueryOf(signInUrl), "callback");
    if (!state || !callback || callback->rfind(':') == std::string::npos) {
        return false;
    }
    const int port = std::stoi(callback->substr(callback->rfind(':') + 1));
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(socket);
        return false;
    }
    const std::string request = "GET /callback?token=" + oneTimeToken + "&state=" + *state + " HTTP/1.1\r\n\r\n";
    send(socket, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[1024];
    while (recv(socket, buffer, sizeof buffer, 0) > 0) {
    }
    close(socket);
    return true;
}

} // namespace halvorn::app::testing
