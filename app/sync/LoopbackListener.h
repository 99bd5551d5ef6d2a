#pragma once

#include "sync/LoopbackPeer.h"

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace halvorn::app {

// The browser's way into the sign-in and back into the program: an HTTP listener on 127.0.0.1 at a port the system
// picks. One poll loop serves the listener and up to 8 connections at once; each connection must deliver its
// request line (at most 8192 bytes) within 5 seconds, else it alone is closed, so a slow, silent or broken
// connection never ends the wait. Only connections of this program's user are served: any other user's gets a 403
// page and is closed unread (another local user could otherwise hand the program a sign-in of their choosing).
// "/signin" redirects to the sign-in page, so that the page's address (its state and challenge) is never on a
// command line other users can read; every other request gets one 200 answer with a small page. Each connection is
// closed after its answer.
class LoopbackListener {
public:
    // Opens and starts listening; `peerUser` tells who a connection comes from (none: refused). Throws
    // std::system_error naming the cause.
    explicit LoopbackListener(PeerUser peerUser = LoopbackPeerUser);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return m_port; }

    // "http://127.0.0.1:<port>/callback".
    std::string CallbackAddress() const;
    // "http://127.0.0.1:<port>/signin": what the browser is opened with.
    std::string StartAddress() const;
    // The sign-in page "/signin" sends the browser to; set before serving.
    void SetSignInPage(std::string address) { m_signInPage = std::move(address); }

    // Decides on one request target ("/callback?token=...&state=..."): true when it completes the sign-in.
    using Judge = std::function<bool(const std::string& target)>;

    // Serves connections until a request is judged complete (true; it got the signed-in page), the deadline
    // passes or stop is requested (false); `refused` (may be empty) hears of each connection of another user. The
    // listener is closed on return.
    bool Serve(const Judge& judge, std::chrono::steady_clock::time_point deadline, std::stop_token stop,
               const std::function<void()>& refused = {});

    // The answer page for a message, byte for byte: the header block and the five-line page.
    static std::string Answer(std::string_view message);
    // The redirect to an address.
    static std::string Redirect(std::string_view address);

    static constexpr std::string_view SignedInMessage = "Signed in. You can close this tab and go back to the app.";
    static constexpr std::string_view WaitingMessage = "Waiting for the sign-in to come back\u2026";
    static constexpr std::string_view OtherUserMessage = "This sign-in belongs to another user of this computer.";
    static constexpr std::string_view StartPath = "/signin";

private:
    // Whether an accepted connection comes from this program's user.
    bool FromOurUser(int socket) const;

    PeerUser m_peerUser;
    int m_socket = -1;
    int m_port = 0;
    std::string m_signInPage;
};

} // namespace halvorn::app
