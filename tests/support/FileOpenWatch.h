#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

namespace halvorn::testing {

// Sees every open of a file directly in one folder, whichever layer opens it, through the kernel's inotify.
class FileOpenWatch {
public:
    explicit FileOpenWatch(const std::filesystem::path& folder)
        : m_handle(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_handle < 0 || inotify_add_watch(m_handle, folder.c_str(), IN_OPEN) < 0) {
            throw std::runtime_error("Cannot watch " + folder.string());
        }
    }
    ~FileOpenWatch() { ::close(m_handle); }
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;

    // The names of the files opened since the last call; the folder's own listing is left out. The kernel merges
    // opens of one file that follow each other, so this tells which files were opened, not how often.
    std::set<std::string> Opened() {
        std::set<std::string> names;
        alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
        for (ssize_t length; (length = ::read(m_handle, buffer.data(), buffer.size())) > 0;) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                if (event->len > 0 && (event->mask & IN_ISDIR) == 0) {
                    names.emplace(event->name);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int m_handle;
};

} // namespace halvorn::testing
