#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

namespace halvorn {

// Marks a scratch folder as its process's for as long as the process lives: the folder holds "owner.lock", locked
// (flock) by the owner, and its name carries the owner's process id. A process that is killed cannot remove its
// scratch, but its lock goes with it, so the next start finds the folder abandoned and removes it.
class ScratchOwner {
public:
    static constexpr std::string_view LockName = "owner.lock";

    // Makes the folder and takes its lock. The folder is made under a hidden name and renamed once locked, so that
    // no one ever finds it without its owner. Throws the file system's error when it cannot be made.
    explicit ScratchOwner(const std::filesystem::path& folder);
    // Gives the lock up; the folder itself is the caller's to remove first.
    ~ScratchOwner();
    ScratchOwner(const ScratchOwner&) = delete;
    ScratchOwner& operator=(const ScratchOwner&) = delete;

    // Removes the folders of the temporary folder named `prefix` + "<pid>-..." whose owner is gone: their lock can
    // be taken, or they have none and no process has that id. Gives how many went. Never fails: a folder that
    // cannot be looked at or removed is left.
    static int ReclaimAbandoned(std::string_view prefix) noexcept;
    // The same for the folders of `parent` (a save's hidden folder beside the projects it makes).
    static int ReclaimAbandoned(const std::filesystem::path& parent, std::string_view prefix) noexcept;

    // Removes the folders of the temporary folder whose names begin with one of the prefixes and whose lock can be
    // taken (their owner is gone), calling `beforeRemoving` with each first; a folder without a lock is left. Gives
    // how many went. Never fails.
    static int ReclaimUnlocked(std::span<const std::string_view> prefixes,
                               const std::function<void(const std::filesystem::path&)>& beforeRemoving) noexcept;

private:
    int m_lock = -1;
};

} // namespace halvorn
