#pragma once

#include "sync/LoopbackPeer.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvorn {
class HttpClient;
}

namespace halvorn::app {

class CredentialStore;
class LoopbackListener;
class SyncLog;

// The outcome of a sign-in step: whether it succeeded and a sentence for the user.
struct AuthResult {
    bool Ok = false;
    std::string Message;
    bool operator==(const AuthResult&) const = default;
};

// A started browser sign-in: the address the browser was opened with and that is shown to the user (the
// listener's "/signin", which sends the browser on to the sign-in page; the page itself when there is no
// listener), the sign-in page's own address (its state and challenge: never on a command line), and the listener
// the browser comes back to (none when it could not be opened; the sign-in link is then the only way back).
struct LoginAttempt {
    bool Ok = true;
    std::string Message;
    std::string Url;
    std::string PageUrl;
    std::shared_ptr<LoopbackListener> Listener;
};

// Signs in to the observation-log service (through the browser and the loopback listener, a sign-in link or a
// pasted API token) and holds the signed-in account. The operations block on their requests, so the owner runs
// them on a worker; the account's fields are guarded, so the worker and the UI thread may both read them. States
// come from the system's random source, compare in fixed time, exactly, once, at most 5 kept, each for 5 minutes;
// each attempt has its proof key (ProofKey), whose challenge goes with the sign-in page and whose verifier only
// with that attempt's token exchange. The loopback listener serves only this user's connections. Every step is
// logged with tokens and states masked; the browser's address is never logged.
class OrbiskAuth {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // Opens the address in the user's browser; false when no browser could be started.
    using OpenBrowser = std::function<bool(const std::string& address)>;

    struct Setup {
        std::string BaseUrl;
        std::string InstallId{};
        std::string DeviceName{};   // "Orbisk app on <host>"
        bool SameServerOnly = true; // a stored sign-in of another server is ignored
        // Sent with every request: "Accept" and the client's identification (ClientIdentity).
        std::vector<std::pair<std::string, std::string>> Headers{};
    };

    OrbiskAuth(const HttpClient& http, CredentialStore& credentials, SyncLog& log, OpenBrowser openBrowser,
               Clock clock, Setup setup, PeerUser peerUser = LoopbackPeerUser);
    ~OrbiskAuth();

    // Called after every change of the signed-in state, on the thread that made the change.
    void OnChanged(std::function<void()> changed);

    std::string ApiToken() const;
    std::string Username() const;
    std::string BaseUrl() const;
    bool IsSignedIn() const { return !ApiToken().empty(); }

    void Load();
    void SignOut();

    // Whether a sign-in is stored for the next start (the default) or held in memory only, until the program
    // closes. Turning it off forgets the stored sign-in at once; turning it on stores the one held (and throws
    // what storing throws).
    bool KeepsSignedIn() const { return m_keepSignedIn.load(); }
    void SetKeepSignedIn(bool keep);

    LoginAttempt StartBrowserLogin();
    // Serves the attempt's listener until the sign-in comes back (then exchanges the token), 5 minutes pass, or
    // stop is requested.
    AuthResult WaitForLoopback(LoopbackListener& listener, std::stop_token stop);
    AuthResult CompleteLogin(std::string_view link);
    // Trades a one-time token for an API token, proving the sign-in with its verifier.
    AuthResult Exchange(const std::string& oneTimeToken, const std::string& verifier);
    // Throws what storing the credential throws.
    AuthResult UseApiToken(std::string_view text);
    // Checks the token in use; signs out only when a second check is answered 401.
    bool Validate();
    AuthResult ValidateToken(const std::string& token);
    bool WasRejected(const std::string& token);

    static std::string GenerateState();
    static bool FixedTimeEquals(std::string_view a, std::string_view b);
    static std::string ServerMessage(std::string_view body);
    static std::string HostDeviceName();

    static constexpr std::string_view DefaultUsername = "Orbisk user";

private:
    struct Attempt {
        std::string State;
        std::string Verifier;
        std::chrono::system_clock::time_point Expiry;
    };
    enum class Match { Matched, NonePending, AllExpired, Mismatch };

    // On a match, `verifier` is the matched attempt's.
    Match TakeState(const std::optional<std::string>& state, std::string& verifier);
    AuthResult Refuse(const std::string& message);
    void RaiseChanged();
    void SignOutInPlace();

    const HttpClient& m_http;
    CredentialStore& m_credentials;
    SyncLog& m_log;
    OpenBrowser m_openBrowser;
    Clock m_clock;
    Setup m_setup;
    PeerUser m_peerUser;

    mutable std::mutex m_lock; // the attempts and the account
    std::deque<Attempt> m_attempts;
    std::string m_apiToken;
    std::string m_username;
    std::string m_baseUrl;
    std::function<void()> m_changed;
    std::atomic<bool> m_keepSignedIn = true;
};

} // namespace halvorn::app
