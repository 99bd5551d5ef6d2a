/*
 * Hands finished frames from the scan's workers to the UI thread through a locked queue, with two
 * atomic counters beside it that can be read without the lock.
 */
#include "viewmodels/scan/ScanRun.h"

#include <algorithm>
#include <utility>

namespace halvorn::app {

void ScanRun::Push(FrameResult result, bool fromStore) {
    {
        const std::lock_guard lock(m_lock);
        m_queue.push_back({std::move(result), fromStore});
    }
    // Counted after the frame is queued, so a drain that sees the count also finds the frame.
    if (fromStore) {
        // Raised before m_processed, so a reader that loads Processed first finds a stored frame
        // already in Stored.
        m_stored.fetch_add(1);
    }
    m_processed.fetch_add(1);
}

std::vector<ScanRun::Finished> ScanRun::Take(std::size_t most) {
    const std::lock_guard lock(m_lock);
    const std::size_t count = std::min(most, m_queue.size());
    std::vector<Finished> taken;
    taken.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        taken.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
    }
    return taken;
}

bool ScanRun::IsEmpty() const {
    const std::lock_guard lock(m_lock);
    return m_queue.empty();
}

void ScanRun::NoteStoreError(const std::string& message) {
    const std::lock_guard lock(m_lock);
    // A newer message replaces one not yet taken.
    m_storeError = message;
}

std::optional<std::string> ScanRun::TakeStoreError() {
    const std::lock_guard lock(m_lock);
    // Emptying the slot under the same lock hands each message out once.
    return std::exchange(m_storeError, std::nullopt);
}

} // namespace halvorn::app
