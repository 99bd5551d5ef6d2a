#pragma once

#include "viewmodels/common/AsyncRunner.h"

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace halvorn::app {

// A store over the scan database made on the pool ahead of its first use. Making one may create its table, and a
// new table waits for the disk's sync (hundreds of milliseconds on a busy disk), which the UI thread must not do.
// The making starts on the pool with the holder. Get answers the store made there; asked for before the pool took
// the making up, the caller makes it itself (as a store made on first use would), and only while the pool is making
// it does the caller wait for that. A making that gives no store (the scan database refused it) is tried again at
// the next Get. Get may be called from any thread; the store lives as long as the holder.
template <typename Store> class StoreOpening {
public:
    // Makes the store, or none when it cannot be opened now.
    using Open = std::function<std::unique_ptr<Store>()>;

    StoreOpening(AsyncRunner& runner, Open open) : m_shared(std::make_shared<Shared>()) {
        m_shared->Make = std::move(open);
        runner.Start<bool>(
            [shared = m_shared](std::stop_token) {
                const std::scoped_lock lock(shared->Lock);
                if (!shared->Abandoned && !shared->Made) {
                    shared->Made = shared->Make();
                }
                return true;
            },
            {});
    }
    ~StoreOpening() {
        const std::scoped_lock lock(m_shared->Lock);
        m_shared->Abandoned = true; // a making still queued leaves the database alone
        // The store goes with the holder, not with the pool's job, which may end after the database has gone.
        m_shared->Made.reset();
    }
    StoreOpening(const StoreOpening&) = delete;
    StoreOpening& operator=(const StoreOpening&) = delete;

    Store* Get() {
        const std::scoped_lock lock(m_shared->Lock);
        if (!m_shared->Made) {
            m_shared->Made = m_shared->Make();
        }
        return m_shared->Made.get();
    }

private:
    struct Shared {
        std::mutex Lock; // held for a making, so that a store is made once
        Open Make;
        std::unique_ptr<Store> Made;
        bool Abandoned = false;
    };

    std::shared_ptr<Shared> m_shared;
};

} // namespace halvorn::app
