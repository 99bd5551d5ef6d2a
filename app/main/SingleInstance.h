#pragma once

#include "services/InstanceLock.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

class AuthCallbackRouter;
class FileOpenRouter;
class InstanceListener;

// Keeps the program to one running process per user. The first start takes the lock in the local data folder and
// listens for later starts; a later start finds the lock held and hands its sign-in link and files over (Forward)
// instead of opening a window. What arrives goes through the routers: links to the sign-in router, the rest as
// files to the file router, which checks them exactly as it checks the command line.
//
// When the lock or the socket cannot be used at all, the start runs as the program without single instance and
// keeps a note (Problem) for the status line.
class SingleInstance {
public:
    // "instance.lock" in the local data folder.
    static constexpr std::string_view LockFileName = "instance.lock";

    SingleInstance(FileOpenRouter& files, AuthCallbackRouter& links);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process is the running program (lock taken and listener started, or the lock unusable and the
    // program runs alone); false when another process holds the lock.
    bool Start();

    // Sends the texts to the running program. Never fails towards the caller.
    void Forward(const std::vector<std::string>& items) const;

    // Stops the listener and releases the lock; the lock file stays on disk.
    void Dispose();

    // Why this start runs without single instance, for the status line; none when single instance works.
    const std::optional<std::string>& Problem() const { return m_problem; }

    static std::filesystem::path LockPath();

private:
    void Receive(const std::vector<std::string>& lines) const;

    FileOpenRouter& m_files;
    AuthCallbackRouter& m_links;
    InstanceLock m_lock;
    std::unique_ptr<InstanceListener> m_listener;
    std::optional<std::string> m_problem;
};

} // namespace halvorn::app
