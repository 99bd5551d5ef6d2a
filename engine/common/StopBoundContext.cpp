/*
 * Turns a stop request into a Cancelled exception or the cancelling of a oneTBB task group.
 */
#include "common/StopBoundContext.h"

#include "common/OperationErrors.h"

namespace halvorn {

void ThrowIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw Cancelled();
    }
}

// A token already stopped runs the callback right here, so m_context has to be built before
// m_onStop.
StopBoundContext::StopBoundContext(std::stop_token stop)
    : m_stop(stop), m_onStop(std::move(stop), std::function<void()>([this] { m_context.cancel_group_execution(); })) {}

} // namespace halvorn
