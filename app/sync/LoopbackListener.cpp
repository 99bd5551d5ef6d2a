/*
 * Runs a small single-threaded HTTP server on 127.0.0.1. The constructor binds the socket and
 * learns its port, which the address methods put into their text; SetSignInPage must come before
 * Serve for the redirect to work. Serve then polls the listener and its connections, gathers bytes
 * until RequestTarget finds a whole line, and sends either the redirect or a page chosen by the
 * caller's judge. It closes the listening socket on return, so an object serves one wait.
 */
#include "sync/LoopbackListener.h"

#include <fmt/format.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace halvorn::app {

namespace {

constexpr std::size_t MostConnections = 8;
constexpr std::size_t MostRequestBytes = 8192;
constexpr auto ConnectionTime = std::chrono::seconds(5);
// How often the loop looks at the stop request and the deadlines while nothing happens.
constexpr int PollMilliseconds = 100;

// Holds a plain descriptor with no destructor: Serve must close Socket on each path that drops a
// connection from its list. Deadline is fixed at accept and not extended by bytes that arrive.
struct Connection {
    int Socket = -1;
    std::string Received;
    std::chrono::steady_clock::time_point Deadline;
};

[[noreturn]] void Fail(const char* step) {
    throw std::system_error(errno, std::generic_category(), step);
}

// The request target of the first line, once the line is whole: the second blank-separated word, "" when none.
std::optional<std::string> RequestTarget(const std::string& received, bool full) {
    // Example: "GET /callback?token=a HTTP/1.1" has its first blank at 3, so the target starts at
    // 4 and runs to the next blank. Without a newline the answer is none, unless the buffer is
    // full; then end is npos and substr takes all that came.
    const std::size_t end = received.find('\n');
    if (end == std::string::npos && !full) {
        return std::nullopt;
    }
    const std::string line = received.substr(0, end);
    const std::size_t first = line.find(' ');
    if (first == std::string::npos) {
        return std::string();
    }
    const std::size_t start = line.find_first_not_of(' ', first);
    if (start == std::string::npos) {
        return std::string();
    }
    std::string target = line.substr(start, line.find(' ', start) - start);
    // With no third word, as in "GET /x\r\n", the target runs to the line's end and carries the
    // carriage return along.
    if (!target.empty() && target.back() == '\r') {
        target.pop_back();
    }
    return target;
}

std::string PageAnswer(std::string_view status, std::string_view message) {
    const std::string page = fmt::format(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Orbisk</title></head>\n"
        "<body style=\"font-family: sans-serif; text-align: center; padding: 60px;\">\n<h1>{}</h1>\n</body></html>",
        message);
    // Content-Length counts bytes, which page.size() gives, even where a message holds a character
    // of several bytes.
    return fmt::format("HTTP/1.1 {}\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: {}\r\n"
                       "Connection: close\r\n\r\n{}",
                       status, page.size(), page);
}

// Whether a request target asks for the sign-in page: "/signin", with or without a query.
bool AsksToStart(const std::string& target) {
    const std::string_view path = std::string_view(target).substr(0, target.find('?'));
    return path == LoopbackListener::StartPath;
}

// Writes the whole answer with a short wait for a slow reader; a browser that has gone is no failure.
void Send(int socket, const std::string& answer) {
    std::string_view rest = answer;
    const auto until = std::chrono::steady_clock::now() + ConnectionTime;
    while (!rest.empty() && std::chrono::steady_clock::now() < until) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of SIGPIPE,
        // which would end the program by default. A partial write only shortens rest, and a full
        // send buffer leads to a wait of at most 100 ms before the next try, until the 5 seconds
        // are over.
        const ssize_t written = send(socket, rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0) {
            rest.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd one{socket, POLLOUT, 0};
            poll(&one, 1, PollMilliseconds);
        } else {
            return;
        }
    }
}

} // namespace

LoopbackListener::LoopbackListener(PeerUser peerUser) : m_peerUser(std::move(peerUser)) {
    // Non-blocking, because Serve accepts in a loop until accept4 finds nobody waiting; a blocking
    // socket would stop the loop there.
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_socket < 0) {
        Fail("socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose, and getsockname then overwrites address with the chosen port.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_socket, SOMAXCONN) != 0 ||
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // close may change errno, so the cause is saved first. The close is needed here because
        // the destructor does not run when a constructor throws.
        const int error = errno;
        close(m_socket);
        errno = error;
        Fail("listen on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
    if (m_socket >= 0) {
        close(m_socket);
    }
}

std::string LoopbackListener::CallbackAddress() const {
    return fmt::format("http://127.0.0.1:{}/callback", m_port);
}

std::string LoopbackListener::StartAddress() const {
    return fmt::format("http://127.0.0.1:{}{}", m_port, StartPath);
}

std::string LoopbackListener::Answer(std::string_view message) {
    return PageAnswer("200 OK", message);
}

std::string LoopbackListener::Redirect(std::string_view address) {
    return fmt::format("HTTP/1.1 302 Found\r\nLocation: {}\r\nCache-Control: no-store\r\nContent-Length: 0\r\n"
                       "Connection: close\r\n\r\n",
                       address);
}

bool LoopbackListener::FromOurUser(int socket) const {
    sockaddr_in peer{};
    sockaddr_in local{};
    socklen_t peerLength = sizeof peer;
    socklen_t localLength = sizeof local;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
        getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 || peer.sin_family != AF_INET) {
        return false;
    }
    // The peer's end comes first and this side's end second, the order in which the peer's own
    // socket lists them. An empty m_peerUser or an unknown user counts as foreign.
    const std::optional<uid_t> user = m_peerUser ? m_peerUser(peer, local) : std::nullopt;
    return user && *user == getuid();
}

bool LoopbackListener::Serve(const Judge& judge, std::chrono::steady_clock::time_point deadline,
                             std::stop_token stop, const std::function<void()>& refused) {
    std::vector<Connection> connections;
    // Setting m_socket to -1 keeps the destructor from closing the same number again, which may
    // belong to another file by then.
    const auto closeAll = [&] {
        for (auto& connection : connections) {
            close(connection.Socket);
        }
        close(m_socket);
        m_socket = -1;
    };
    while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline) {
        // Slot 0 is the listener and connection i is slot i + 1. New connections are accepted only
        // after the slots have been read, so the indexes stay in step.
        std::vector<pollfd> watched{{m_socket, POLLIN, 0}};
        for (const auto& connection : connections) {
            watched.push_back({connection.Socket, POLLIN, 0});
        }
        // After EINTR all revents are still 0, so the round goes on and only checks deadlines.
        if (poll(watched.data(), watched.size(), PollMilliseconds) < 0 && errno != EINTR) {
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        std::vector<Connection> kept;
        bool completed = false;
        for (std::size_t i = 0; i < connections.size(); ++i) {
            Connection& connection = connections[i];
            bool done = now >= connection.Deadline;
            if (!done && (watched[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                char buffer[2048];
                // Never 0 here: a full connection is answered and closed in the same round. A recv
                // of 0 bytes would look like a closed connection.
                const std::size_t room = MostRequestBytes - connection.Received.size();
                const ssize_t got = recv(connection.Socket, buffer, std::min(room, sizeof buffer), MSG_DONTWAIT);
                if (got > 0) {
                    connection.Received.append(buffer, static_cast<std::size_t>(got));
                    const bool full = connection.Received.size() >= MostRequestBytes;
                    if (const auto target = RequestTarget(connection.Received, full)) {
                        if (AsksToStart(*target) && !m_signInPage.empty()) {
                            Send(connection.Socket, Redirect(m_signInPage));
                        } else {
                            completed = !completed && judge(*target);
                            Send(connection.Socket, Answer(completed ? SignedInMessage : WaitingMessage));
                        }
                        done = true;
                    }
                } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    done = true; // closed or reset by the browser: this connection only
                }
            }
            if (done) {
                close(connection.Socket);
            } else {
                kept.push_back(std::move(connection));
            }
            if (completed) {
                // The connections not yet looked at move to kept as well, so closeAll closes them;
                // the one just answered is closed already and must not be in the list.
                for (std::size_t j = i + 1; j < connections.size(); ++j) {
                    kept.push_back(std::move(connections[j]));
                }
                connections = std::move(kept);
                closeAll();
                return true;
            }
        }
        connections = std::move(kept);
        if ((watched[0].revents & POLLIN) != 0) {
            while (connections.size() < MostConnections) {
                const int accepted = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (accepted < 0) {
                    break;
                }
                if (!FromOurUser(accepted)) {
                    Send(accepted, PageAnswer("403 Forbidden", OtherUserMessage));
                    close(accepted);
                    if (refused) {
                        refused();
                    }
                    continue;
                }
                connections.push_back({accepted, {}, now + ConnectionTime});
            }
        }
    }
    closeAll();
    return false;
}

} // namespace halvorn::app
