#include "services/MemoryTrim.h"

#include "pictures/FrameBuffers.h"
#include "services/CrashReports.h"

#include <condition_variable>
#include <malloc.h>
#include <mutex>
#include <stop_token>
#include <thread>

namespace halvorn::app {

namespace {

// The pending trim's cancellation. Only the UI thread replaces it, so it needs no lock.
std::stop_source& PendingTrim() {
    static std::stop_source pending(std::nostopstate);
    return pending;
}

} // namespace

void MemoryTrim::Soon(std::function<bool()> condition, std::chrono::milliseconds delay) {
    auto& pending = PendingTrim();
    if (pending.stop_possible()) {
        pending.request_stop();
    }
    pending = std::stop_source();
    std::thread([token = pending.get_token(), condition = std::move(condition), delay] {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait_for(lock, token, delay, [] { return false; });
        if (token.stop_requested()) {
            return;
        }
        try {
            if (!condition || condition()) {
                Now();
            }
        } catch (...) {
            CrashReports::ReportBackgroundError(std::current_exception());
        }
    }).detach();
}

void MemoryTrim::Now() {
    // Pooled frame buffers are the largest blocks the process holds; the heap can only give back what is free.
    FrameBuffers::Clear();
    malloc_trim(0);
}

} // namespace halvorn::app
