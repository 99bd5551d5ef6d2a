#pragma once

#include <filesystem>
#include <string>

namespace halvorn::app {

// The lock that makes one process the running program of a user: an exclusive record lock (fcntl) on
// "instance.lock" in the local data folder, held for the life of the process. The kernel drops it when the process
// ends in any way (a crash or kill -9 included), so a stale lock cannot keep the next start out. A record lock
// belongs to the process, not to the open file: a program the process is starting holds a copy of every descriptor
// until it replaces itself, and an flock would live on in that copy after the process was killed, turning later
// starts away to nobody. The price is that closing any descriptor of this file in the process drops the lock, so
// nothing else in the program opens it. The file's content is never used and the file stays on disk.
class InstanceLock {
public:
    enum class Outcome {
        Held,           // this process holds the lock: it is the running program
        HeldElsewhere,  // another process holds it: this start hands its files over
        Unavailable,    // the lock cannot be used at all (see Problem)
    };

    explicit InstanceLock(std::filesystem::path path) : m_path(std::move(path)) {}
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Creates the folder and the file when missing and tries the lock without waiting. Only "would block" means
    // another process holds it; any other failure (the path is a folder, the file system refuses locks) is
    // Unavailable.
    Outcome TryLock();

    // Why the lock is Unavailable, as a sentence; empty otherwise.
    const std::string& Problem() const { return m_problem; }

    // Gives the lock up (closing the file). Nothing happens when it is not held.
    void Release();

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    int m_file = -1;
    std::string m_problem;
};

} // namespace halvorn::app
