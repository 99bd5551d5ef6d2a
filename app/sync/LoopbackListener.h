#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace halvorn::app {

// The browser's way back into the program: an HTTP listener on 127.0.0.1 at a port the system picks. One poll loop
// serves the listener and up to 8 connections at once; each connection must deliver its request line (at most 8192
// bytes) within 5 seconds, else it alone is closed, so a slow, silent or broken connection never ends the wait.
// Every connection gets one 200 answer with a small page and is closed.
class LoopbackListener {
public:
    // Opens and starts listening. Throws std::system_error naming the cause.
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return m_port; }

    // "http://127.0.0.1:<port>/callback".
    std::string CallbackAddress() const;

    // Decides on one request target ("/callback?token=...&state=..."): true when it completes the sign-in.
    using Judge = std::function<bool(const std::string& target)>;

    // Serves connections until a request is judged complete (true; it got the signed-in page), the deadline
    // passes or stop is requested (false). The listener is closed on return.
    bool Serve(const Judge& judge, std::chrono::steady_clock::time_point deadline, std::stop_token stop);

    // The answer page for a message, byte for byte: the header block and the five-line page.
    static std::string Answer(std::string_view message);

    static constexpr std::string_view SignedInMessage = "Signed in. You can close this tab and go back to the app.";
    static constexpr std::string_view WaitingMessage = "Waiting for the sign-in to come back\u2026";

private:
    int m_socket = -1;
    int m_port = 0;
};

} // namespace halvorn::app
