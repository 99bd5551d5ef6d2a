#pragma once

#include <functional>
#include <stop_token>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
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

// Runs body(y) for every row on the pool; once the token is stopped the rows left are not started and Cancelled is
// thrown.
template <typename Body> void ForRowsUntilStopped(int height, const std::stop_token& stop, const Body& body) {
    StopBoundContext context(stop);
    tbb::parallel_for(
        tbb::blocked_range<int>(0, height),
        [&](const tbb::blocked_range<int>& rows) {
            for (int y = rows.begin(); y != rows.end(); ++y) {
                body(y);
            }
        },
        context.Context());
    context.ThrowIfStopped();
}

} // namespace halvorn
