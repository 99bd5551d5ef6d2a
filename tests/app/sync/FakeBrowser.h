#pragma once

#include "sync/WebText.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

namespace halvorn::app::testing {

// Sends one GET to 127.0.0.1 at the port and gives the whole answer; none when the port cannot be reached.
inline std::optional<std::string> GetFromLoopback(int port, const std::string& target) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(socket);
        return std::nullopt;
    }
    const std::string request = "GET " + target + " HTTP/1.1\r\n\r\n";
    send(socket, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[1024];
    for (ssize_t got = 0; (got = recv(socket, buffer, sizeof buffer, 0)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    close(socket);
    return answer;
}

// The port of an address "http://127.0.0.1:<port>/...", or 0.
inline int LoopbackPort(const std::string& address) {
    const std::string start = "http://127.0.0.1:";
    if (address.rfind(start, 0) != 0) {
        return 0;
    }
    return std::stoi(address.substr(start.size()));
}

// The sign-in page's address a browser opened with the program's "/signin" is sent on to (the answer's Location),
// or the address itself when it already is the page.
inline std::optional<std::string> SignInPage(const std::string& opened) {
    const int port = LoopbackPort(opened);
    if (port == 0) {
        return opened;
    }
    const auto answer = GetFromLoopback(port, opened.substr(opened.find('/', std::string("http://").size())));
    const std::string field = "\r\nLocation: ";
    if (!answer || answer->find(field) == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t start = answer->find(field) + field.size();
    return answer->substr(start, answer->find("\r\n", start) - start);
}

// What a browser opened with `opened` does once the user has signed in on the service's page: it follows the
// program's "/signin" to the page, and the page sends it to the program's listener on 127.0.0.1 (the page
// address's "callback") with the one-time token and the page's "state", the answer read to its end. False when the
// address names no way back or the listener cannot be reached.
inline bool ComeBackFromSignInPage(const std::string& opened, const std::string& oneTimeToken) {
    const auto page = SignInPage(opened);
    if (!page) {
        return false;
    }
    const auto state = QueryValue(QueryOf(*page), "state");
    const auto callback = QueryValue(QueryOf(*page), "callback");
    if (!state || !callback || LoopbackPort(*callback) == 0) {
        return false;
    }
    return GetFromLoopback(LoopbackPort(*callback), "/callback?token=" + oneTimeToken + "&state=" + *state)
        .has_value();
}

} // namespace halvorn::app::testing
