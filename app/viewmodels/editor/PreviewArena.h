#pragma once

#include <functional>
#include <memory>

namespace halvorn::app {

// The engine's workers a preview render may take: half the processors. A drag renders preview after preview; with
// every processor rendering, the window's thread and Qt's drawing threads wait for one each frame. A render takes
// longer this way, and the renders of a drag are fewer: the last finished one shows until the next is in.
class PreviewArena {
public:
    PreviewArena();
    ~PreviewArena();
    PreviewArena(const PreviewArena&) = delete;
    PreviewArena& operator=(const PreviewArena&) = delete;

    // How many workers a render runs on.
    int Workers() const;
    // Runs the work, and the engine's parallel loops it starts, on the arena's workers; waits for it.
    void Run(const std::function<void()>& work);

private:
    struct Arena;
    std::unique_ptr<Arena> m_arena;
};

} // namespace halvorn::app
