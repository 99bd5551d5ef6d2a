/*
 * A start either becomes the running program or passes its texts on. Start decides which by trying
 * the lock; Forward and the listener meet on a socket path that both derive from the lock's path.
 * What the listener hears comes back through Receive, which splits it between the two routers.
 * They are held by reference, so both must outlive this object.
 */
#include "main/SingleInstance.h"

#include "services/AuthCallbackRouter.h"
#include "services/FileOpenRouter.h"
#include "main/InstanceListener.h"
#include "services/InstanceSocket.h"
#include "stores/SyncPaths.h"

#include <exception>

namespace halvorn::app {

namespace {

std::string RunsAlone(const std::string& cause) {
    return "Another start of Veldrin will open a second window: " + cause;
}

} // namespace

SingleInstance::SingleInstance(FileOpenRouter& files, AuthCallbackRouter& links)
    : m_files(files), m_links(links), m_lock(LockPath()) {}

SingleInstance::~SingleInstance() {
    Dispose();
}

std::filesystem::path SingleInstance::LockPath() {
    return SyncPaths::LocalDirectory() / LockFileName;
}

bool SingleInstance::Start() {
    switch (m_lock.TryLock()) {
    case InstanceLock::Outcome::HeldElsewhere:
        return false;
    case InstanceLock::Outcome::Unavailable:
        m_problem = RunsAlone(m_lock.Problem());
        return true;
    case InstanceLock::Outcome::Held:
        break;
    }
    const auto socket = InstanceSocket::PathFor(m_lock.Path());
    try {
        InstanceSocket::PrepareFolder(socket.parent_path());
    } catch (const std::exception& error) {
        // Holding the lock without a socket would swallow the files of every later start: run alone instead.
        m_lock.Release();
        m_problem = RunsAlone(error.what());
        return true;
    }
    // The callback captures this, so the listener has to be stopped before the object goes; the
    // destructor sees to that through Dispose.
    m_listener = std::make_unique<InstanceListener>(
        socket, [this](const std::vector<std::string>& lines) { Receive(lines); });
    m_listener->start();
    return true;
}

void SingleInstance::Forward(const std::vector<std::string>& items) const {
    InstanceSocket::Send(InstanceSocket::PathFor(m_lock.Path()), items);
}

void SingleInstance::Dispose() {
    if (m_listener) {
        // Stopped while the lock is still held, so that no later start can take the lock with this
        // listener still running. A second Dispose skips this block.
        m_listener->Stop();
        m_listener.reset();
    }
    m_lock.Release();
}

void SingleInstance::Receive(const std::vector<std::string>& lines) const {
    std::vector<std::string> files;
    for (const auto& line : lines) {
        if (AuthCallbackRouter::IsAuthCallback(line)) {
            m_links.Dispatch(line);
        } else {
            files.push_back(line);
        }
    }
    // A message made of links alone does not reach the file router.
    if (!files.empty()) {
        m_files.Dispatch(m_files.FilesIn(files));
    }
}

} // namespace halvorn::app
