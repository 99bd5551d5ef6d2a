/*
 * Passes a link straight to the subscribed handler or parks it in m_waiting, where Subscribe picks
 * it up; one mutex guards both members.
 */
#include "services/AuthCallbackRouter.h"

#include "common/AsciiCase.h"

namespace halvorn::app {

bool AuthCallbackRouter::IsAuthCallback(std::string_view text) {
    // The substr stops at the end of the text, so a short or empty text compares unequal instead
    // of throwing.
    return EqualsIgnoringCase(text.substr(0, Scheme.size()), Scheme);
}

void AuthCallbackRouter::Dispatch(const std::string& text) {
    if (!IsAuthCallback(text)) {
        return;
    }
    Handler handler;
    {
        std::scoped_lock lock(m_lock);
        if (!m_handler) {
            m_waiting = text;
            return;
        }
        handler = m_handler;
    }
    // Outside the lock, so that the handler may call the router itself.
    handler(text);
}

void AuthCallbackRouter::Subscribe(Handler handler) {
    std::optional<std::string> waiting;
    {
        std::scoped_lock lock(m_lock);
        m_handler = handler;
        waiting.swap(m_waiting);
    }
    if (waiting && handler) {
        handler(*waiting);
    }
}

} // namespace halvorn::app
