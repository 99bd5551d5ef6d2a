#pragma once

#include "stores/StackStore.h"

#include <QImage>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

namespace halvorn::app {

class AsyncRunner;

// Small pictures of stored stacks, 380 wide, kept on disk in "stack-previews" so a stack file is read once per
// version, and made on the pool at most two at a time: every list of stack cards shares this one gate, so the
// start page and My Stacks together never read more than two stacks at once. UI thread.
class StackThumbnails final {
public:
    static constexpr int Width = 380;
    static constexpr int Gate = 2; // thumbnails made at once

    StackThumbnails(AsyncRunner& runner, std::filesystem::path folder);
    ~StackThumbnails();
    StackThumbnails(const StackThumbnails&) = delete;
    StackThumbnails& operator=(const StackThumbnails&) = delete;

    // The cache file of a stored stack's thumbnail: its path and creation time hashed.
    std::filesystem::path PathOf(const StackEntry& entry) const;
    // Queues the stack's thumbnail; `done` gets it on the UI thread (a null picture for a stack that cannot be
    // read or is gone), unless this object went first.
    void Ask(const StackEntry& entry, std::function<void(QImage)> done);
    // Thumbnails are queued or being made.
    bool IsBusy() const { return m_running > 0 || !m_queue.empty(); }

private:
    struct Asked {
        StackEntry Entry{};
        std::function<void(QImage)> Done{};
    };
    void Start();

    AsyncRunner& m_runner;
    std::filesystem::path m_folder;
    std::deque<Asked> m_queue;
    int m_running = 0;
    std::shared_ptr<bool> m_alive;
};

} // namespace halvorn::app
