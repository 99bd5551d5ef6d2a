#pragma once

#include <functional>
#include <stop_token>
#include <tbb/task_group.h>

namespace halvorn {

// Throws Cancelled when a stop was requested.
void ThrowIfStopped(const std::stop_token& stop);

// A oneTBB task group context that is cancelled as soon as the token is stopped, so that a parallel loop run in it
// leaves its remaining chunks undone. The loop's owner then calls ThrowIfStopped, which turns the stop into
// Cancelled instead of a half-filled result.
class StopBoundContext {
public:
    explicit StopBoundContext(std::stop_token stop);
    StopBoundContext(const StopBoundContext&) = delete;
    StopBoundContext& operator=(const StopBoundContext&) = delete;

    tbb::task_group_context& Context() { return m_context; }
    void ThrowIfStopped() const { halvorn::ThrowIfStopped(m_stop); }

private:
    tbb::task_group_context m_context;
    std::stop_token m_stop;
    std::stop_callback<std::function<void()>> m_onStop;
};

} // namespace halvorn
