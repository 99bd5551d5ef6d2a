/*
 * Signs a user in and keeps the resulting API token, name and server address in memory, with a
 * copy in the credential store if wanted. StartBrowserLogin records an attempt and opens the
 * browser; the answer returns through WaitForLoopback or a link given to CompleteLogin, and both
 * let TakeState match the state before Exchange trades the one-time token for an API token.
 * UseApiToken skips the browser and checks a pasted token instead. m_lock guards the token, name,
 * address, attempts and change handler, and is not held during network, store or handler calls.
 */
#include "sync/OrbiskAuth.h"

#include "common/AsciiCase.h"
#include "common/HttpClient.h"
#include "sync/CredentialStore.h"
#include "sync/LoopbackListener.h"
#include "sync/ProofKey.h"
#include "sync/RandomHex.h"
#include "sync/SyncJsonContext.h"
#include "sync/SyncLog.h"
#include "sync/WebText.h"
#include "sync/WireRecords.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include <array>
#include <cctype>
#include <thread>
#include <unistd.h>

namespace halvorn::app {

namespace {

constexpr auto AttemptLife = std::chrono::minutes(5);
constexpr std::size_t MostAttempts = 5;
constexpr std::size_t StateBytes = 32;
constexpr std::string_view Started = "Signing in - finish in the browser. This window completes it automatically.";
constexpr std::string_view NoBrowser =
    "No browser could be started on this desktop. Open the address below in a browser yourself, or sign in with an "
    "API token below.";

std::string Trim(std::string_view text, std::string_view characters) {
    const std::size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(characters) - first + 1));
}

constexpr std::string_view Blanks = " \t\r\n\f\v";

// What a failure is called in the log: one word per kind.
std::string KindOf(const std::exception& error) {
    if (dynamic_cast<const HttpClient::TimedOut*>(&error) != nullptr) {
        return "TimedOut";
    }
    if (dynamic_cast<const HttpClient::Failure*>(&error) != nullptr) {
        return "HttpFailure";
    }
    if (dynamic_cast<const std::system_error*>(&error) != nullptr) {
        return "SystemError";
    }
    return "Error";
}

} // namespace

// m_baseUrl is copied from m_setup, as setup has been moved from; m_setup must therefore be
// declared before m_baseUrl in the class.
OrbiskAuth::OrbiskAuth(const HttpClient& http, CredentialStore& credentials, SyncLog& log, OpenBrowser openBrowser,
                       Clock clock, Setup setup, PeerUser peerUser)
    : m_http(http), m_credentials(credentials), m_log(log), m_openBrowser(std::move(openBrowser)),
      m_clock(std::move(clock)), m_setup(std::move(setup)), m_peerUser(std::move(peerUser)),
      m_baseUrl(m_setup.BaseUrl) {}

OrbiskAuth::~OrbiskAuth() = default;

void OrbiskAuth::OnChanged(std::function<void()> changed) {
    const std::lock_guard hold(m_lock);
    m_changed = std::move(changed);
}

std::string OrbiskAuth::ApiToken() const {
    const std::lock_guard hold(m_lock);
    return m_apiToken;
}

std::string OrbiskAuth::Username() const {
    const std::lock_guard hold(m_lock);
    return m_username;
}

std::string OrbiskAuth::BaseUrl() const {
    const std::lock_guard hold(m_lock);
    return m_baseUrl;
}

// Copies the handler under the lock and calls it after release, so the handler may call ApiToken()
// or Username(), which take m_lock themselves. It runs on the thread that made the change.
void OrbiskAuth::RaiseChanged() {
    std::function<void()> changed;
    {
        const std::lock_guard hold(m_lock);
        changed = m_changed;
    }
    if (changed) {
        changed();
    }
}

// Leaves the current state alone when nothing is stored. With SameServerOnly, a credential naming
// another server is ignored; letter case and trailing slashes do not count as a difference. A
// credential with a blank server is accepted and keeps the present base URL.
void OrbiskAuth::Load() {
    const auto credential = m_credentials.Load();
    if (!credential) {
        return;
    }
    const bool blankServer = Trim(credential->BaseUrl, Blanks).empty();
    if (m_setup.SameServerOnly && !blankServer &&
        !EqualsIgnoringCase(WithoutTrailingSlashes(credential->BaseUrl), WithoutTrailingSlashes(BaseUrl()))) {
        return; // a sign-in of another server stays on the disk for when that server is chosen again
    }
    {
        const std::lock_guard hold(m_lock);
        m_apiToken = credential->ApiToken;
        m_username = credential->Username;
        if (!blankServer) {
            m_baseUrl = credential->BaseUrl;
        }
    }
    RaiseChanged();
}

// Concerns only the stored copy: turning it off deletes that copy while the sign-in in memory goes
// on, and turning it on saves the present token, if there is one.
void OrbiskAuth::SetKeepSignedIn(bool keep) {
    m_keepSignedIn.store(keep);
    if (!keep) {
        m_credentials.Delete();
    } else if (const std::string token = ApiToken(); !token.empty()) {
        m_credentials.Save(token, Username(), BaseUrl());
    }
}

// Leaves the base URL and pending attempts as they are. The handler runs last, so it already sees
// an empty token.
void OrbiskAuth::SignOutInPlace() {
    {
        const std::lock_guard hold(m_lock);
        m_apiToken.clear();
        m_username.clear();
    }
    m_credentials.Delete();
    RaiseChanged();
}

void OrbiskAuth::SignOut() {
    SignOutInPlace();
}

// Does not wait for the browser's answer: the caller has to keep the returned Listener and pass it
// to WaitForLoopback, since the port closes with the last reference and nothing is answered until
// then.
LoginAttempt OrbiskAuth::StartBrowserLogin() {
    const std::string state = GenerateState();
    const ProofKey proof = ProofKey::New();
    std::size_t pending = 0;
    {
        // Recorded before the browser opens, so even the quickest callback finds its state. A
        // sixth live attempt pushes out the oldest, whose callback then no longer matches.
        const std::lock_guard hold(m_lock);
        const auto now = m_clock();
        std::erase_if(m_attempts, [&](const Attempt& attempt) { return attempt.Expiry < now; });
        m_attempts.push_back({state, proof.Verifier, now + AttemptLife});
        while (m_attempts.size() > MostAttempts) {
            m_attempts.pop_front();
        }
        pending = m_attempts.size();
    }
    std::shared_ptr<LoopbackListener> listener;
    try {
        listener = std::make_shared<LoopbackListener>(m_peerUser);
    } catch (const std::system_error& error) {
        m_log.Write(fmt::format("loopback listener could not be opened ({}); falling back to the orbisk:// route only",
                                error.what()));
    }
    // The page gets the state and the challenge, while the verifier stays in m_attempts and is
    // first sent by Exchange. This ties the exchange to the program that began the sign-in.
    std::string page = WithoutTrailingSlashes(BaseUrl()) + "/desktop-auth?state=" + EscapeUriData(state);
    if (listener) {
        page += "&callback=" + EscapeUriData(listener->CallbackAddress());
    }
    page += "&code_challenge=" + EscapeUriData(proof.Challenge) +
            "&code_challenge_method=" + EscapeUriData(ProofKey::Method);
    m_log.Write(fmt::format("sign-in started against {}, loopback={} ({} attempt(s) pending)", BaseUrl(),
                            listener ? listener->CallbackAddress() : "none", pending));
    // The browser's command line is readable by every user of this computer: with a listener it names only the
    // listener's "/signin", which hands the page's address to this user's browser alone.
    std::string opened = page;
    if (listener) {
        listener->SetSignInPage(page);
        opened = listener->StartAddress();
    }
    if (!m_openBrowser(opened)) {
        m_log.Write("no browser could be started; the address is shown to open by hand");
        // The listener still waits: the address opened by hand comes back to it.
        return {.Ok = false, .Message = std::string(NoBrowser), .Url = opened, .PageUrl = page, .Listener = listener};
    }
    return {.Ok = true, .Message = std::string(Started), .Url = opened, .PageUrl = page, .Listener = listener};
}

// Uses up the attempt that belongs to a state, so each state works once, and hands out its
// verifier, which is written only on a match. A mismatch removes nothing, so a stray callback does
// not spoil a sign-in still pending. Expired attempts stay listed until the next
// StartBrowserLogin, which is how AllExpired can be told from NonePending.
OrbiskAuth::Match OrbiskAuth::TakeState(const std::optional<std::string>& state, std::string& verifier) {
    const std::lock_guard hold(m_lock);
    if (m_attempts.empty()) {
        return Match::NonePending;
    }
    const auto now = m_clock();
    bool anyLive = false;
    std::optional<std::string> matched;
    for (const Attempt& attempt : m_attempts) {
        // An attempt is still live at the exact moment of its expiry: one begun at 12:00:00 is
        // refused only after 12:05:00.
        if (attempt.Expiry < now) {
            continue;
        }
        anyLive = true;
        if (state && !state->empty() && !matched && FixedTimeEquals(attempt.State, *state)) {
            // A copy, because erase_if below destroys the attempt that holds the original.
            matched = attempt.State;
            verifier = attempt.Verifier;
        }
    }
    if (!anyLive) {
        return Match::AllExpired;
    }
    if (!matched) {
        return Match::Mismatch;
    }
    std::erase_if(m_attempts, [&](const Attempt& attempt) { return attempt.State == *matched; });
    return Match::Matched;
}

AuthResult OrbiskAuth::WaitForLoopback(LoopbackListener& listener, std::stop_token stop) {
    std::optional<std::string> token;
    std::string verifier;
    // Runs inside Serve on this thread, so filling token and verifier needs no lock. The token is
    // tested before TakeState, so a request without one, such as for "/favicon.ico", uses up no
    // attempt and the wait goes on.
    const auto judge = [&](const std::string& target) {
        m_log.Write("loopback request: " + SyncLog::Redact(target));
        const std::string_view query = QueryOf(target);
        const auto given = QueryValue(query, "token");
        if (!given || given->empty() || TakeState(QueryValue(query, "state"), verifier) != Match::Matched) {
            return false;
        }
        token = *given;
        return true;
    };
    const auto refused = [&] { m_log.Write("loopback request refused: it came from another user of this computer"); };
    // Serve needs a steady_clock time, so m_clock is not used here. The wait counts from this call
    // but the attempt's life from StartBrowserLogin, and TakeState still turns down an attempt
    // that has run out.
    if (!listener.Serve(judge, std::chrono::steady_clock::now() + AttemptLife, stop, refused)) {
        m_log.Write("loopback callback timed out");
        return {false, "The sign-in timed out - press Sign in again."};
    }
    return Exchange(*token, verifier);
}

AuthResult OrbiskAuth::Refuse(const std::string& message) {
    m_log.Write("callback refused: " + message);
    return {false, message};
}

AuthResult OrbiskAuth::CompleteLogin(std::string_view link) {
    // Three passes, since blanks may surround the quotes and also lie within them: " < link > "
    // loses its outer blanks, then the brackets, then the inner blanks.
    const std::string trimmed = Trim(Trim(Trim(link, Blanks), "\"'<>"), Blanks);
    m_log.Write("callback received: " + SyncLog::Redact(trimmed));
    if (trimmed.empty()) {
        return Refuse("Paste the callback URL first.");
    }
    if (!IsAbsoluteAddress(trimmed)) {
        return Refuse("That does not look like a valid callback URL.");
    }
    const std::string_view query = QueryOf(trimmed);
    const auto token = QueryValue(query, "token");
    if (!token || token->empty()) {
        return Refuse("The callback URL has no token.");
    }
    std::string verifier;
    switch (TakeState(QueryValue(query, "state"), verifier)) {
    case Match::NonePending:
        return Refuse("No sign-in is in progress - press Sign in first.");
    case Match::AllExpired:
        return Refuse("The sign-in expired - press Sign in again.");
    case Match::Mismatch:
        return Refuse("Sign-in state mismatch - callback rejected.");
    case Match::Matched:
        break;
    }
    return Exchange(*token, verifier);
}

// Needs the verifier that TakeState handed out. A std::exception thrown in here becomes a failed
// result carrying its text, so both callers can simply return what they get.
AuthResult OrbiskAuth::Exchange(const std::string& oneTimeToken, const std::string& verifier) {
    try {
        const TokenExchangeRequest body{.Token = oneTimeToken,
                                        .DeviceName = m_setup.DeviceName,
                                        .InstallId = m_setup.InstallId,
                                        .CodeVerifier = verifier};
        HttpClient::Request request{.Method = "POST",
                                    .Address = WithoutTrailingSlashes(BaseUrl()) + "/api/auth/exchange",
                                    .Body = SyncJsonContext::Write(body),
                                    .ContentType = "application/json",
                                    .Headers = m_setup.Headers,
                                    .BearerToken = {}};
        const HttpClient::Response answer = m_http.Send(request, {});
        const bool success = answer.Status >= 200 && answer.Status <= 299;
        const std::string status = fmt::format("{} {}", answer.Status, HttpStatusName(answer.Status));
        m_log.Write("token exchange: " + status + (success ? "" : ", body: " + SyncLog::Redact(answer.Body)));
        if (!success) {
            const std::string text = ServerMessage(answer.Body);
            return {false, "Sign-in failed: the server returned " + status + (text.empty() ? "." : " - " + text)};
        }
        const auto response = SyncJsonContext::Read<TokenExchangeResponse>(answer.Body);
        // A 2xx status is not enough: an unreadable body or a missing or empty token counts as a
        // failure and leaves the present sign-in untouched.
        if (!response || !response->ApiToken || response->ApiToken->empty()) {
            m_log.Write("token exchange returned no apiToken: " + SyncLog::Redact(answer.Body));
            return {false, "Sign-in failed: the server returned no API token."};
        }
        const std::string name = response->Username.value_or(std::string(DefaultUsername));
        {
            const std::lock_guard hold(m_lock);
            m_apiToken = *response->ApiToken;
            m_username = name;
        }
        if (KeepsSignedIn()) {
            m_credentials.Save(*response->ApiToken, name, BaseUrl());
        }
        m_log.Write("signed in as " + name);
        RaiseChanged();
        return {true, "Signed in as " + name + "."};
    } catch (const std::exception& error) {
        m_log.Write(fmt::format("token exchange threw {}: {}", KindOf(error), error.what()));
        return {false, std::string("Sign-in failed: ") + error.what()};
    }
}

AuthResult OrbiskAuth::UseApiToken(std::string_view text) {
    const std::string token = Trim(text, Blanks);
    if (token.empty()) {
        return {false, "Paste an API token first."};
    }
    // Checked first, so a rejected token or a server that cannot be reached leaves the present
    // sign-in in place.
    const AuthResult check = ValidateToken(token);
    if (!check.Ok) {
        return check;
    }
    std::string name;
    {
        const std::lock_guard hold(m_lock);
        m_apiToken = token;
        if (m_username.empty()) {
            m_username = std::string(DefaultUsername);
        }
        name = m_username;
    }
    if (KeepsSignedIn()) {
        m_credentials.Save(token, name, BaseUrl());
    }
    RaiseChanged();
    return {true, "Signed in as " + name + "."};
}

// Ok is false both when the server refuses and when it cannot be reached; only the message
// differs, which is why Validate asks WasRejected before signing out.
AuthResult OrbiskAuth::ValidateToken(const std::string& token) {
    try {
        const HttpClient::Request request{.Address = WithoutTrailingSlashes(BaseUrl()) + "/api/auth/validate",
                                          .Body = {},
                                          .ContentType = {},
                                          .Headers = m_setup.Headers,
                                          .BearerToken = token};
        const HttpClient::Response answer = m_http.Send(request, {});
        if (answer.Status >= 200 && answer.Status <= 299) {
            return {true, "OK"};
        }
        return {false, fmt::format("The server rejected the token ({} {}).", answer.Status,
                                   HttpStatusName(answer.Status))};
    } catch (const std::exception& error) {
        return {false, fmt::format("Could not reach {}: {}", BaseUrl(), error.what())};
    }
}

// Only a 401 counts. Other statuses and failed requests return false, so an outage or a server
// error does not cost the user the sign-in.
bool OrbiskAuth::WasRejected(const std::string& token) {
    try {
        const HttpClient::Request request{.Address = WithoutTrailingSlashes(BaseUrl()) + "/api/auth/validate",
                                          .Body = {},
                                          .ContentType = {},
                                          .Headers = m_setup.Headers,
                                          .BearerToken = token};
        return m_http.Send(request, {}).Status == 401;
    } catch (const std::exception&) {
        return false;
    }
}

bool OrbiskAuth::Validate() {
    const std::string token = ApiToken();
    if (token.empty()) {
        return false;
    }
    const AuthResult check = ValidateToken(token);
    // Asks the server a second time, as AuthResult carries no status. Example: if both requests
    // are answered with 503, WasRejected says false, and the result is false with the token kept.
    if (!check.Ok && WasRejected(token)) {
        SignOutInPlace();
    }
    return check.Ok;
}

std::string OrbiskAuth::GenerateState() {
    return RandomHex(StateBytes);
}

bool OrbiskAuth::FixedTimeEquals(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp reads the same count from both, so the lengths must agree first; its time does
    // not depend on where the texts differ.
    if (a.size() != b.size()) {
        return false;
    }
    std::string left(a);
    std::string right(b);
    for (auto* text : {&left, &right}) {
        for (char& c : *text) {
            c = static_cast<unsigned char>(c) < 0x80 ? c : '?';
        }
    }
    return CRYPTO_memcmp(left.data(), right.data(), left.size()) == 0;
}

std::string OrbiskAuth::ServerMessage(std::string_view body) {
    // With exceptions turned off, broken JSON gives a discarded value, which is no object and ends
    // in an empty text. "message" goes before "error", and an empty one is passed over:
    // {"message":"","error":"busy"} gives "busy".
    const auto root = nlohmann::json::parse(body, nullptr, false);
    if (!root.is_object()) {
        return {};
    }
    for (const char* key : {"message", "error"}) {
        const auto found = root.find(key);
        if (found != root.end() && found->is_string() && !found->get_ref<const std::string&>().empty()) {
            return found->get<std::string>();
        }
    }
    return {};
}

std::string OrbiskAuth::HostDeviceName() {
    std::array<char, 256> host{};
    // The last byte stays 0, so a name cut at 255 bytes is still terminated.
    if (gethostname(host.data(), host.size() - 1) != 0) {
        return "Orbisk app on this computer";
    }
    return std::string("Orbisk app on ") + host.data();
}

} // namespace halvorn::app
