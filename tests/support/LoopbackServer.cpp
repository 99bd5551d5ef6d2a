/*
 * Serves canned HTTP replies on the loopback interface, including bodies that break off, hang or
 * never end. One thread accepts connections and hands each to a thread of its own, which reads the
 * request, counts it, asks the handler for a reply and delivers it. The mutex guards the stop
 * flag, the request counts and the stall count, and the condition variable announces stalls and
 * the stop. The handler runs outside the mutex on connection threads, so it must cope with
 * concurrent calls.
 */
#include "support/LoopbackServer.h"

#include <fmt/format.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace halvorn::testing {

namespace {

// Bounds how long a waiting thread takes to notice the stop flag, since polling threads are not
// woken by the condition variable.
constexpr int PollMs = 50;

bool SendAll(int connection, std::string_view bytes) {
    while (!bytes.empty()) {
        // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that
        // hung up into an error return; otherwise SIGPIPE would by default end the test process.
        const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

std::string ReasonOf(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

LoopbackServer::LoopbackServer(Handler handler) : m_handler(std::move(handler)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The port is still 0 here, so the system picks a free one, and getsockname reads it back into
    // the address.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("Could not start the loopback server.");
    }
    m_port = ntohs(address.sin_port);
    // Started last, once the listener and the port are set.
    m_acceptor = std::thread([this] { Accept(); });
}

LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard lock(m_mutex);
        // Changed under the mutex so that a stalled connection cannot test the flag, miss the
        // notification and then sleep on.
        m_stopping = true;
    }
    m_changed.notify_all();
    // Joined before the connections: after this no new thread can be added to the list being
    // walked.
    m_acceptor.join();
    for (std::thread& connection : m_connections) {
        connection.join();
    }
    ::close(m_listener);
}

std::string LoopbackServer::Address(const std::string& path) const {
    return fmt::format("http://127.0.0.1:{}{}", m_port, path);
}

int LoopbackServer::Requests(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_requests.find(path);
    return found == m_requests.end() ? 0 : found->second;
}

void LoopbackServer::WaitForStall() {
    std::unique_lock lock(m_mutex);
    // Tests the count and not just the notification, so a stall that began before the call is seen
    // as well.
    m_changed.wait(lock, [this] { return m_stalls > 0; });
}

void LoopbackServer::Accept() {
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                return;
            }
        }
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, PollMs) <= 0) {
            continue;
        }
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            std::lock_guard lock(m_mutex);
            m_connections.emplace_back([this, connection] {
                Serve(connection);
                ::close(connection);
            });
        }
    }
}

void LoopbackServer::Serve(int connection) {
    std::string request;
    char buffer[4096];
    // The request may arrive in several pieces; reading stops once the blank line after the
    // headers is in.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd waiting{connection, POLLIN, 0};
        if (::poll(&waiting, 1, PollMs) <= 0) {
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                return;
            }
            continue;
        }
        const ssize_t received = ::recv(connection, buffer, sizeof(buffer), 0);
        if (received <= 0) {
            return;
        }
        request.append(buffer, static_cast<size_t>(received));
    }
    // "GET /a HTTP/1.1" has spaces at 3 and 6, so the path is the two characters from 4. A query
    // string stays part of it.
    const size_t pathStart = request.find(' ') + 1;
    const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
    {
        std::lock_guard lock(m_mutex);
        // Counted before the reply is sent, so a client that has its answer already finds its
        // request in the count.
        ++m_requests[path];
    }
    const Reply reply = m_handler(path);

    std::string head = fmt::format("HTTP/1.1 {} {}\r\nConnection: close\r\n", reply.Status, ReasonOf(reply.Status));
    if (reply.How != Delivery::Endless) {
        // Gives the full size even when less will be sent: with a body of 1000 bytes and 300 sent,
        // the client can tell that 700 are missing. An endless reply has no length to state.
        head += fmt::format("Content-Length: {}\r\n", reply.Body.size());
    }
    for (const auto& [name, value] : reply.Headers) {
        head += fmt::format("{}: {}\r\n", name, value);
    }
    head += "\r\n";
    if (!SendAll(connection, head)) {
        return;
    }
    switch (reply.How) {
    case Delivery::Whole:
        SendAll(connection, reply.Body);
        break;
    case Delivery::CutShort:
        SendAll(connection, std::string_view(reply.Body).substr(0, reply.Sent));
        break;
    case Delivery::Stall: {
        SendAll(connection, std::string_view(reply.Body).substr(0, reply.Sent));
        std::unique_lock lock(m_mutex);
        ++m_stalls;
        // Wakes all waiters because stalled connections wait on the same variable; waking just one
        // might miss WaitForStall.
        m_changed.notify_all();
        // Keeps the connection open and silent until the destructor sets the flag; the mutex is
        // released during the wait.
        m_changed.wait(lock, [this] { return m_stopping; });
        break;
    }
    case Delivery::Endless:
        // Repeats the body until the client hangs up or the server stops.
        while (SendAll(connection, reply.Body)) {
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                break;
            }
        }
        break;
    }
    ::shutdown(connection, SHUT_WR);
}

} // namespace halvorn::testing
