/*
 * Accepts connections on a local socket and turns each into one call of the receiver, made on this
 * thread. The outer loop of run makes a server and replaces it after a failure; the inner one
 * hands connections to Serve, which reads until the writer disconnects. Stopping is cooperative:
 * run and Pause look at the interruption flag, while Serve finishes its connection first.
 */
#include "main/InstanceListener.h"

#include "services/InstanceMessage.h"
#include "services/InstanceSocket.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>
#include <unistd.h>

namespace halvorn::app {

namespace {

constexpr qint64 ReadChunkBytes = 64 * 1024;

} // namespace

InstanceListener::InstanceListener(std::filesystem::path socket, Receiver receiver)
    : m_socket(std::move(socket)), m_receiver(std::move(receiver)) {}

// run uses the members, so the thread must have ended before they are destroyed.
InstanceListener::~InstanceListener() {
    Stop();
}

void InstanceListener::Stop() {
    requestInterruption();
    wait();
}

// Sleeps in slices so that Stop is noticed early; 2000 ms is ten slices of 200.
void InstanceListener::Pause(int milliseconds) {
    for (int waited = 0; waited < milliseconds && !isInterruptionRequested(); waited += WakeIntervalMs) {
        msleep(WakeIntervalMs);
    }
}

void InstanceListener::run() {
    const QString name = QFile::decodeName(m_socket.c_str());
    while (!isInterruptionRequested()) {
        QLocalServer server;
        // Only the user may connect; the folder is closed to others as well, and each peer is checked below.
        server.setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(name); // a socket left by a process that ended; the lock says none runs
        if (!server.listen(name)) {
            Pause(RetryDelayMs);
            continue;
        }
        while (!isInterruptionRequested()) {
            bool timedOut = false;
            if (server.waitForNewConnection(WakeIntervalMs, &timedOut)) {
                // The connection is a child of the server; this inner scope deletes it before the
                // server goes.
                const std::unique_ptr<QLocalSocket> connection(server.nextPendingConnection());
                if (connection) {
                    Serve(*connection);
                }
            } else if (!timedOut) {
                break; // the server failed: make a new one after a pause
            }
        }
        if (!isInterruptionRequested()) {
            Pause(RetryDelayMs);
        }
    }
}

void InstanceListener::Serve(QLocalSocket& connection) const {
    if (InstanceSocket::PeerUser(static_cast<int>(connection.socketDescriptor())) != geteuid()) {
        connection.abort();
        return;
    }
    connection.setReadBufferSize(ReadChunkBytes);
    // One deadline covers the whole message, so a writer sending a little at a time cannot extend
    // it.
    const QDeadlineTimer deadline(ReadTimeoutMs);
    QByteArray bytes;
    for (;;) {
        bytes += connection.readAll();
        if (static_cast<std::size_t>(bytes.size()) > InstanceMessage::MaxBytes) {
            connection.abort();
            return;
        }
        if (connection.state() != QLocalSocket::ConnectedState) {
            break; // the writer closed its end: the message is complete
        }
        if (deadline.hasExpired()) {
            connection.abort();
            return;
        }
        // At least 1 ms, as the deadline may pass after the check above; the next pass sorts out
        // data, disconnect or expiry.
        connection.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    // Bytes may arrive between the last read and the state check, so the rest is collected and the
    // bound tested again.
    bytes += connection.readAll();
    if (static_cast<std::size_t>(bytes.size()) > InstanceMessage::MaxBytes) {
        return;
    }
    if (const auto lines = InstanceMessage::Lines(std::string_view(bytes.constData(), bytes.size()))) {
        m_receiver(*lines);
    }
}

} // namespace halvorn::app
