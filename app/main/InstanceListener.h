#pragma once

#include <QThread>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QLocalSocket;

namespace halvorn::app {

// The running program's ear for later starts: a local socket server on a thread of its own, serving one
// connection at a time. A connection is heard only from a process of the same user (its peer credentials), is read
// for at most ReadTimeout, and is dropped unread beyond InstanceMessage's bounds; each message's lines go to the
// receiver. When the socket cannot be made it tries again after RetryDelay, never in a busy loop. The thread runs
// until interruption is requested (Stop).
class InstanceListener : public QThread {
public:
    using Receiver = std::function<void(const std::vector<std::string>& lines)>;

    static constexpr int ReadTimeoutMs = 5000;
    static constexpr int RetryDelayMs = 2000;
    static constexpr int WakeIntervalMs = 200; // how often a wait looks for Stop

    // The caller holds the instance lock, which alone allows removing a socket left by a process that ended.
    InstanceListener(std::filesystem::path socket, Receiver receiver);
    ~InstanceListener() override;

    // Asks the thread to end and waits for it.
    void Stop();

protected:
    void run() override;

private:
    void Serve(QLocalSocket& connection) const;
    void Pause(int milliseconds);

    std::filesystem::path m_socket;
    Receiver m_receiver;
};

} // namespace halvorn::app
