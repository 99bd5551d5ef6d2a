#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn::app {

// Brings "orbisk://" sign-in links (which the browser hands to the program after the user signs in to the
// observation-log service) to the one handler that uses them, keeping the last link until that handler subscribes.
// A link carries a one-time token: it is handed on exactly as received and never written to a log.
class AuthCallbackRouter {
public:
    using Handler = std::function<void(const std::string& link)>;

    static constexpr std::string_view Scheme = "orbisk://";

    // The text begins with "orbisk://", letters in any case.
    static bool IsAuthCallback(std::string_view text);

    // Delivers the link on the calling thread, or keeps it (replacing a link kept before) while no handler is
    // subscribed. Any other text is ignored.
    void Dispatch(const std::string& text);

    // Makes the handler the subscribed one and hands it the kept link, if any.
    void Subscribe(Handler handler);

private:
    std::mutex m_lock;
    Handler m_handler;
    std::optional<std::string> m_waiting;
};

} // namespace halvorn::app
