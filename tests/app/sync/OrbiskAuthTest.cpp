/*
 * Tests the sign-in from its start to the saved token, against FakeOrbisk and over real loopback
 * sockets. A start opens the browser at a local listener, which sends it on to the service's page.
 * The way back is either a link given to CompleteLogin or a request that WaitForLoopback receives;
 * both must carry the state of a pending start before the one-time token is exchanged for an API
 * token. AuthRig joins these parts around a clock and a browser the tests control. Other tests
 * cover stored and pasted tokens and the helpers beneath the listener.
 */
#include "sync/OrbiskAuth.h"

#include "FakeOrbisk.h"
#include "common/HttpClient.h"
#include "sync/CredentialStore.h"
#include "sync/KeyFileStore.h"
#include "sync/LoopbackListener.h"
#include "sync/LoopbackPeer.h"
#include "sync/ProofKey.h"
#include "sync/SyncLog.h"
#include "sync/WebText.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <future>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace halvorn::app {
namespace {

using halvorn::testing::TempDir;
using testing::FakeOrbisk;

const std::string ExchangePath = "/api/auth/exchange";
const std::string ValidatePath = "/api/auth/validate";

// Members are built from top to bottom and destroyed in reverse. Auth comes last because it is
// built from the ones above it and its callbacks use Opened, Now and Changes. Those callbacks hold
// this, so a rig must stay where it was built.
struct AuthRig {
    TempDir Dir;
    FakeOrbisk Service;
    HttpClient Http{HttpClient::Options{.TotalTime = std::chrono::seconds(30)}};
    KeyFileStore Keys{Dir.Path() / "local"};
    CredentialStore Credentials{Dir.Path() / "roaming", Keys};
    SyncLog Log{Dir.Path() / "local" / "signin.log"};
    std::vector<std::string> Opened;
    // Stands still until a test moves it, so expiry can be tested without waiting.
    std::chrono::system_clock::time_point Now = std::chrono::system_clock::now();
    int Changes = 0;
    // The base address ends in a slash here, yet the page address is expected to start with
    // BaseUrl() + "/desktop-auth", so the extra slash must not be doubled.
    OrbiskAuth Auth{Http,
                    Credentials,
                    Log,
                    [this](const std::string& address) {
                        Opened.push_back(address);
                        return true;
                    },
                    [this] { return Now; },
                    {.BaseUrl = Service.BaseUrl() + "/",
                     .InstallId = "0123456789abcdef0123456789abcdef",
                     .DeviceName = "Orbisk app on testhost",
                     .Headers = {{"Accept", "application/json"}}}};

    AuthRig() { Auth.OnChanged([this] { ++Changes; }); }

    // Starts a browser sign-in and gives its state, read back from the address the browser was sent to.
    std::string Start() {
        // Only the state is kept from the attempt, so tests using this come back by link and not
        // through the listener.
        const LoginAttempt attempt = Auth.StartBrowserLogin();
        return *QueryValue(QueryOf(attempt.PageUrl), "state");
    }

    std::string LogText() const {
        // A missing log reads as empty text. A check that a secret is absent therefore means
        // little unless another check finds an expected line.
        std::ifstream file(Log.Path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
};

std::string Link(const std::string& token, const std::string& state) {
    return "orbisk://auth?token=" + token + "&state=" + state;
}

TEST(OrbiskAuth, LinksAreRefusedUnlessTheyCarryALiveState) {
    struct Case {
        const char* What;
        int Starts;          // browser sign-ins started before the link
        int MinutesLater;    // between the last start and the link
        std::string Link;    // "STATE" stands for the last start's state
        std::string Message;
    };
    const std::string mismatch = "Sign-in state mismatch - callback rejected.";
    // Apart from the rows about the link's form, each link carries a token, so the refusal must
    // come from the state or the pending start. The expired row moves the clock by six minutes.
    // The row without a start needs no placeholder, since there is no state to put in.
    const Case cases[] = {
        {"blank", 1, 0, "  ", "Paste the callback URL first."},
        {"not absolute", 1, 0, "auth?token=x&state=STATE", "That does not look like a valid callback URL."},
        {"no token", 1, 0, "orbisk://auth?state=STATE", "The callback URL has no token."},
        {"empty token", 1, 0, "orbisk://auth?token=&state=STATE", "The callback URL has no token."},
        {"nothing started", 0, 0, Link("t", "abc"), "No sign-in is in progress - press Sign in first."},
        {"expired", 1, 6, Link("t", "STATE"), "The sign-in expired - press Sign in again."},
        {"no state", 1, 0, "orbisk://auth?token=t", mismatch},
        {"other case", 1, 0, Link("t", "UPPER"), mismatch},
        {"wrong state", 1, 0, Link("t", "0000"), mismatch},
    };
    for (const auto& c : cases) {
        AuthRig rig;
        std::string state;
        for (int i = 0; i < c.Starts; ++i) {
            state = rig.Start();
        }
        // Moved after the last start, so the whole span counts against that start's age.
        rig.Now += std::chrono::minutes(c.MinutesLater);
        std::string link = c.Link;
        // The real state is random and exists only after the start, so it is put in here; both
        // placeholders are five letters long, which is the 5 given to replace.
        if (const auto at = link.find("STATE"); at != std::string::npos) {
            link.replace(at, 5, state);
        }
        // This copy differs from the live state in letter case alone, so a comparison that ignores
        // case would wrongly accept it.
        if (const auto at = link.find("UPPER"); at != std::string::npos) {
            std::string upper = state;
            for (char& ch : upper) {
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            }
            link.replace(at, 5, upper);
        }
        // The parentheses around AuthResult are needed: the preprocessor would otherwise split the
        // macro's arguments at the comma inside the braces.
        EXPECT_EQ(rig.Auth.CompleteLogin(link), (AuthResult{false, c.Message})) << c.What;
        // A refused link must not reach the service, or a one-time token could be used up by a
        // link that does not belong to this sign-in.
        EXPECT_TRUE(rig.Service.Requests().empty()) << c.What;
        EXPECT_EQ(rig.Changes, 0) << c.What;
    }
}

TEST(OrbiskAuth, ALinkCompletesTheSignInOnceAndTheExchangeIsExact) {
    AuthRig rig;
    rig.Service.Script(ExchangePath, {{200, R"({"apiToken":"api-secret-1","username":"ada"})"}});
    const LoginAttempt attempt = rig.Auth.StartBrowserLogin();
    const std::string state = *QueryValue(QueryOf(attempt.PageUrl), "state");
    const std::string challenge = *QueryValue(QueryOf(attempt.PageUrl), "code_challenge");
    EXPECT_EQ(QueryValue(QueryOf(attempt.PageUrl), "code_challenge_method"), "S256");
    // The link is wrapped in spaces, angle brackets and quotes, as text copied from a message may
    // be. All of these have to be stripped before it is parsed.
    EXPECT_EQ(rig.Auth.CompleteLogin(" <\"" + Link("one-time-1", state) + "\"> "),
              (AuthResult{true, "Signed in as ada."}));
    EXPECT_EQ(rig.Auth.ApiToken(), "api-secret-1");
    EXPECT_EQ(rig.Changes, 1);
    const auto requests = rig.Service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Method, "POST");
    EXPECT_EQ(requests[0].Path, ExchangePath);
    // The exchange proves the sign-in as the service checks it: the verifier's challenge is the page's.
    const std::string prefix = R"({"token":"one-time-1","deviceName":"Orbisk app on testhost",)"
                               R"("installId":"0123456789abcdef0123456789abcdef","codeVerifier":")";
    // An assertion and not an expectation, because the substr calls below would throw on a body
    // shorter than the prefix.
    ASSERT_TRUE(requests[0].Body.starts_with(prefix)) << requests[0].Body;
    // Cuts out what lies between the prefix and the closing quote and brace, which are the 2
    // subtracted. The next check confirms that nothing else follows the verifier.
    const std::string verifier = requests[0].Body.substr(prefix.size(), requests[0].Body.size() - prefix.size() - 2);
    EXPECT_EQ(requests[0].Body.substr(prefix.size() + verifier.size()), "\"}");
    // 43 characters is the shortest verifier that PKCE allows.
    EXPECT_EQ(verifier.size(), 43u);
    EXPECT_EQ(ProofKey::ChallengeOf(verifier), challenge);
    // The page address may carry the challenge but not the verifier: whoever saw both the address
    // and the one-time token could otherwise make the exchange.
    EXPECT_EQ(attempt.PageUrl.find(verifier), std::string::npos);
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
    // No API token exists yet at this point, so the exchange must go out without one.
    EXPECT_FALSE(requests[0].Has("Authorization"));
    EXPECT_EQ(rig.Credentials.Load()->ApiToken, "api-secret-1");

    // The attempt is spent: the same link again finds nothing pending.
    EXPECT_EQ(rig.Auth.CompleteLogin(Link("one-time-1", state)).Message,
              "No sign-in is in progress - press Sign in first.");
    const std::string log = rig.LogText();
    for (const std::string& secret : {std::string("api-secret-1"), std::string("one-time-1"), state}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
    // Shows that the log was really written and read, which gives the searches for secrets above
    // their meaning.
    EXPECT_NE(log.find("signed in as ada"), std::string::npos);
}

TEST(OrbiskAuth, ExchangeFailuresBecomeSentences) {
    struct Case {
        FakeOrbisk::Answer Answer;
        std::string Message;
    };
    // The plain two-line body and the HTML page are not quoted in the message, while a JSON body
    // adds its text; an empty "message" there gives way to "error". A 200 without a usable token
    // is still a failure, including "null", which is valid JSON but no object. In "not json" the n
    // could begin null, so the error falls on the o, byte 2.
    const Case cases[] = {
        {{401, "first line\nsecond line", "text/plain"}, "Sign-in failed: the server returned 401 Unauthorized."},
        {{502, "<html><body>Bad gateway</body></html>", "text/html"},
         "Sign-in failed: the server returned 502 BadGateway."},
        {{400, R"({"message":"","error":"token used"})"},
         "Sign-in failed: the server returned 400 BadRequest - token used"},
        {{200, "{}"}, "Sign-in failed: the server returned no API token."},
        {{200, "null"}, "Sign-in failed: the server returned no API token."},
        {{200, R"({"success":true})"}, "Sign-in failed: the server returned no API token."},
        {{200, R"({"apiToken":""})"}, "Sign-in failed: the server returned no API token."},
        {{200, "not json"}, "Sign-in failed: the body is not valid JSON (error at byte 2)"},
    };
    for (const auto& c : cases) {
        AuthRig rig;
        rig.Service.Script(ExchangePath, {c.Answer});
        // Exchange is called directly, so no pending start is needed and any token and verifier
        // will do.
        EXPECT_EQ(rig.Auth.Exchange("ott", "verifier"), (AuthResult{false, c.Message})) << c.Answer.Body;
        EXPECT_FALSE(rig.Auth.IsSignedIn());
        EXPECT_FALSE(rig.Credentials.Load().has_value());
    }
    AuthRig rig;
    // An answer without a username still signs in, under a general name.
    rig.Service.Script(ExchangePath, {{200, R"({"apiToken":"t"})"}});
    EXPECT_EQ(rig.Auth.Exchange("ott", "verifier"), (AuthResult{true, "Signed in as Orbisk user."}));
}

TEST(OrbiskAuth, AServerThatIsGoneFailsTheExchangeAndTheCheck) {
    std::string gone;
    {
        // The service lives just long enough to give a real address. Once the block ends its port
        // is closed, so a connection to it fails.
        const FakeOrbisk service;
        gone = service.BaseUrl();
    }
    TempDir dir;
    const HttpClient http;
    KeyFileStore keys(dir.Path());
    CredentialStore credentials(dir.Path(), keys);
    SyncLog log(dir.Path() / "signin.log");
    OrbiskAuth auth(http, credentials, log, [](const std::string&) { return true; }, [] { return std::chrono::system_clock::now(); },
                    {.BaseUrl = gone});
    const AuthResult exchange = auth.Exchange("ott", "verifier");
    EXPECT_FALSE(exchange.Ok);
    // Only the start of the message is compared, since the rest depends on how the connection
    // fails.
    EXPECT_TRUE(exchange.Message.starts_with("Sign-in failed: Could not fetch")) << exchange.Message;
    const AuthResult check = auth.ValidateToken("t");
    EXPECT_TRUE(check.Message.starts_with("Could not reach " + gone + ": ")) << check.Message;
}

TEST(OrbiskAuth, SixStartsKeepTheFiveNewest) {
    AuthRig rig;
    std::vector<std::string> states;
    // Five starts may be pending at once. The sixth drops the oldest, states[0], and the log still
    // reports 5.
    for (int i = 0; i < 6; ++i) {
        states.push_back(rig.Start());
    }
    EXPECT_NE(rig.LogText().find("(5 attempt(s) pending)"), std::string::npos);
    EXPECT_EQ(rig.Opened.size(), 6u);
    // A find result of 0 means the address begins with this text: the browser is sent to the local
    // listener and not straight to the service.
    EXPECT_EQ(rig.Opened[0].find("http://127.0.0.1:"), 0u);
    const LoginAttempt seventh = rig.Auth.StartBrowserLogin();
    EXPECT_EQ(seventh.PageUrl.find(rig.Service.BaseUrl() + "/desktop-auth?state="), 0u);
    EXPECT_NE(seventh.PageUrl.find("&callback=http%3A%2F%2F127.0.0.1%3A"), std::string::npos);
    EXPECT_EQ(states[0].size(), 64u);
    // The dropped state gets the mismatch message and not the one for no sign-in in progress,
    // because newer starts are still pending.
    EXPECT_EQ(rig.Auth.CompleteLogin(Link("t", states[0])).Message, "Sign-in state mismatch - callback rejected.");
}

TEST(OrbiskAuth, ValidationSignsOutOnlyOnASecond401) {
    struct Case {
        int Status;
        bool SignedInAfter;
    };
    // A 503 says nothing about the token, so the sign-in must survive it, in memory and on disk,
    // even after two failed tries.
    for (const Case c : {Case{401, false}, Case{503, true}}) {
        AuthRig rig;
        // Saved with the rig's own address, because Load ignores a sign-in that belongs to another
        // server.
        rig.Credentials.Save("stored", "ada", rig.Service.BaseUrl());
        rig.Auth.Load();
        ASSERT_TRUE(rig.Auth.IsSignedIn());
        // One scripted answer is enough for both tries, as the service repeats its last one.
        rig.Service.Script(ValidatePath, {{c.Status, ""}});
        EXPECT_FALSE(rig.Auth.Validate());
        EXPECT_EQ(rig.Auth.IsSignedIn(), c.SignedInAfter) << c.Status;
        EXPECT_EQ(rig.Credentials.Load().has_value(), c.SignedInAfter) << c.Status;
        const auto requests = rig.Service.Requests();
        // Both statuses lead to one retry, so two requests are expected in either case.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].Header("Authorization"), "Bearer stored");
    }
}

TEST(OrbiskAuth, AStoredSignInOfAnotherServerIsIgnored) {
    struct Case {
        // A function of the base address, because the port is not known until the rig has started
        // its service.
        std::string (*Stored)(const std::string& base);
        bool Taken;
    };
    const Case cases[] = {
        {[](const std::string& base) { return base; }, true},
        {[](const std::string& base) { return base + "//"; }, true},
        {[](const std::string& base) { return "HTTP://127.0.0.1" + base.substr(16); }, true},
        {[](const std::string&) { return std::string("https://elsewhere.example"); }, false},
        {[](const std::string&) { return std::string(); }, true},
    };
    for (const auto& c : cases) {
        AuthRig rig;
        const std::string stored = c.Stored(rig.Service.BaseUrl());
        rig.Credentials.Save("stored", "ada", stored);
        rig.Auth.Load();
        EXPECT_EQ(rig.Auth.IsSignedIn(), c.Taken) << stored;
        // Listeners are told of a change only when the stored sign-in was taken.
        EXPECT_EQ(rig.Changes, c.Taken ? 1 : 0) << stored;
    }
}

TEST(OrbiskAuth, ATokenCheckFollowsNoRedirect) {
    AuthRig rig;
    rig.Service.Script(ValidatePath, {{302, "", "text/plain", rig.Service.BaseUrl() + "/elsewhere"}});
    // This path would answer 200, so a client that followed the redirect would report a valid
    // token and leave a second request in the record.
    rig.Service.Script("/elsewhere", {{200, ""}});
    EXPECT_EQ(rig.Auth.ValidateToken("t"), (AuthResult{false, "The server rejected the token (302 Found)."}));
    ASSERT_EQ(rig.Service.Requests().size(), 1u);
}

TEST(OrbiskAuth, APastedTokenIsCheckedBeforeItIsKept) {
    AuthRig rig;
    // Spaces alone count as nothing pasted.
    EXPECT_EQ(rig.Auth.UseApiToken("   "), (AuthResult{false, "Paste an API token first."}));
    // The same token is refused first and accepted second, so the two results differ only by the
    // service's answer.
    rig.Service.Script(ValidatePath, {{403, ""}, {200, ""}});
    EXPECT_EQ(rig.Auth.UseApiToken(" pasted "), (AuthResult{false, "The server rejected the token (403 Forbidden)."}));
    EXPECT_FALSE(rig.Auth.IsSignedIn());
    EXPECT_EQ(rig.Auth.UseApiToken(" pasted "), (AuthResult{true, "Signed in as Orbisk user."}));
    // Saved without the spaces around it.
    EXPECT_EQ(rig.Credentials.Load()->ApiToken, "pasted");
    EXPECT_EQ(rig.LogText().find("pasted"), std::string::npos);
}

// A browser on the loopback address: one silent connection, a favicon request and a wrong state get nothing or
// the waiting page, and the right request completes the sign-in.
int Connect(int port) {
    // The caller owns the returned socket and has to close it. A failed connect is recorded as a
    // test failure, but the socket is still returned.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    EXPECT_EQ(connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return socket;
}

std::string Ask(int port, const std::string& target) {
    const int socket = Connect(port);
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // With MSG_NOSIGNAL a connection closed by the listener makes send fail and does not end the
    // test program with SIGPIPE.
    EXPECT_EQ(send(socket, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::string answer;
    char buffer[4096];
    // Reads until the listener closes the connection or an error occurs, so this call blocks for
    // as long as the listener keeps the connection open without answering.
    for (ssize_t got; (got = recv(socket, buffer, sizeof buffer, 0)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    close(socket);
    return answer;
}

TEST(OrbiskAuth, TheBrowserComesBackThroughTheLoopbackListener) {
    AuthRig rig;
    rig.Service.Script(ExchangePath, {{200, R"({"apiToken":"api-2","username":"ada"})"}});
    const LoginAttempt attempt = rig.Auth.StartBrowserLogin();
    ASSERT_TRUE(attempt.Listener);
    // The browser is opened with the listener's own address, which hands it on to the sign-in page: the state and
    // the challenge are never on a command line.
    ASSERT_EQ(rig.Opened.size(), 1u);
    EXPECT_EQ(rig.Opened[0], attempt.Url);
    EXPECT_EQ(attempt.Url, "http://127.0.0.1:" + std::to_string(attempt.Listener->Port()) + "/signin");
    const std::string state = *QueryValue(QueryOf(attempt.PageUrl), "state");
    // WaitForLoopback blocks until the sign-in ends, so it runs on another thread while this one
    // plays the browser. The lambda refers to rig and attempt, which are declared earlier; the
    // future's destructor waits for the thread before they are destroyed.
    auto result = std::async(std::launch::async, [&] { return rig.Auth.WaitForLoopback(*attempt.Listener, {}); });
    const int port = attempt.Listener->Port();
    EXPECT_EQ(Ask(port, "/signin"), LoopbackListener::Redirect(attempt.PageUrl));
    // Stays open without sending anything until the sign-in is done, so a listener that waited on
    // one connection at a time would hold up the requests below.
    const int silent = Connect(port);
    const std::string waiting = LoopbackListener::Answer(LoopbackListener::WaitingMessage);
    EXPECT_EQ(Ask(port, "/favicon.ico"), waiting);
    // 64 zeros have the length of a real state, so the refusal comes from the content. The attempt
    // must stay pending, as the next request completes it.
    EXPECT_EQ(Ask(port, "/callback?token=ott&state=" + std::string(64, '0')), waiting);
    EXPECT_EQ(Ask(port, "/callback?token=ott-2&state=" + state),
              LoopbackListener::Answer(LoopbackListener::SignedInMessage));
    EXPECT_EQ(result.get(), (AuthResult{true, "Signed in as ada."}));
    close(silent);
    // Position 1 is right after the opening brace, so the token is the first field. It also shows
    // that the token sent with the wrong state was not the one exchanged.
    EXPECT_EQ(rig.Service.Requests().at(0).Body.find("\"token\":\"ott-2\""), 1u);
    EXPECT_EQ(rig.LogText().find(state), std::string::npos);
}

// Another user of this computer who read the sign-in's state cannot complete it with a token of theirs: the
// listener refuses their connection unread. The other user is played by the uid the lookup reports.
TEST(OrbiskAuth, TheListenerRefusesAnotherUsersCallback) {
    AuthRig rig;
    bool otherUser = true;
    // A second OrbiskAuth on the rig's parts, built with its own lookup of the peer's user; the
    // rig's Auth takes no part in this test.
    OrbiskAuth auth(rig.Http, rig.Credentials, rig.Log, [](const std::string&) { return true; },
                    [] { return std::chrono::system_clock::now(); },
                    {.BaseUrl = rig.Service.BaseUrl(), .InstallId = "i", .DeviceName = "d"},
                    [&](const sockaddr_in&, const sockaddr_in&) -> std::optional<uid_t> {
                        // One more than the current uid is enough to be a different user; no such
                        // account has to exist.
                        return otherUser ? getuid() + 1 : getuid();
                    });
    rig.Service.Script(ExchangePath, {{200, R"({"apiToken":"ours","username":"ada"})"}});
    const LoginAttempt attempt = auth.StartBrowserLogin();
    ASSERT_TRUE(attempt.Listener);
    const std::string state = *QueryValue(QueryOf(attempt.PageUrl), "state");
    auto result = std::async(std::launch::async, [&] { return auth.WaitForLoopback(*attempt.Listener, {}); });
    const int port = attempt.Listener->Port();
    // The state is the right one, so only the user check can refuse this request.
    const std::string refused = Ask(port, "/callback?token=theirs&state=" + state);
    EXPECT_TRUE(refused.starts_with("HTTP/1.1 403 Forbidden\r\n")) << refused;
    EXPECT_NE(refused.find(std::string(LoopbackListener::OtherUserMessage)), std::string::npos);
    // The way to the page is refused as well, because the redirect would hand the other user the
    // state.
    EXPECT_TRUE(Ask(port, "/signin").starts_with("HTTP/1.1 403 Forbidden\r\n"));
    otherUser = false;
    // The refused requests did not use up the attempt, so the same state still works for the right
    // user.
    EXPECT_EQ(Ask(port, "/callback?token=mine&state=" + state),
              LoopbackListener::Answer(LoopbackListener::SignedInMessage));
    EXPECT_EQ(result.get(), (AuthResult{true, "Signed in as ada."}));
    // One request in all: the refused token was not passed on to the service.
    ASSERT_EQ(rig.Service.Requests().size(), 1u);
    EXPECT_NE(rig.Service.Requests()[0].Body.find("\"token\":\"mine\""), std::string::npos);
    EXPECT_NE(rig.LogText().find("loopback request refused: it came from another user of this computer"),
              std::string::npos);
}

// The same with a real second user: as root, a child process that has become another user connects, and the
// system's own table names it.
TEST(OrbiskAuth, TheSystemTellsTheListenerAboutAnotherUsersConnection) {
    if (getuid() != 0) {
        GTEST_SKIP() << "only root can play another user";
    }
    AuthRig rig;
    const LoginAttempt attempt = rig.Auth.StartBrowserLogin();
    ASSERT_TRUE(attempt.Listener);
    const std::string state = *QueryValue(QueryOf(attempt.PageUrl), "state");
    auto result = std::async(std::launch::async, [&] { return rig.Auth.WaitForLoopback(*attempt.Listener, {}); });
    const int port = attempt.Listener->Port();
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    // The child has only the thread that called fork, so the listener goes on answering from the
    // parent.
    const pid_t other = fork();
    if (other == 0) {
        close(answer[0]);
        // The group is changed first, since a process that has given up root may no longer change
        // it. On failure the child exits without writing, and the parent's read then gives 0
        // instead of 1.
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(2);
        }
        const std::string got = Ask(port, "/callback?token=theirs&state=" + state);
        const bool refusedThem = got.starts_with("HTTP/1.1 403 Forbidden");
        (void)!write(answer[1], refusedThem ? "r" : "a", 1);
        // _exit skips the cleanup of the copied test state, so the child does not run the test
        // framework's exit handlers or the destructors that belong to the parent.
        _exit(0);
    }
    // The parent's copy of the writing end has to be closed, or the read below would never see the
    // end of the pipe if the child left without writing.
    close(answer[1]);
    char verdict = 0;
    EXPECT_EQ(read(answer[0], &verdict, 1), 1);
    close(answer[0]);
    int status = 0;
    waitpid(other, &status, 0);
    // 'r' means the child was refused with 403; any other answer is reported as 'a'.
    EXPECT_EQ(verdict, 'r');
    // Set only after the child is done. Until then the exchange path answers 404, so the other
    // user's token could not have led to a sign-in.
    rig.Service.Script(ExchangePath, {{200, R"({"apiToken":"ours","username":"ada"})"}});
    EXPECT_EQ(Ask(port, "/callback?token=mine&state=" + state),
              LoopbackListener::Answer(LoopbackListener::SignedInMessage));
    EXPECT_EQ(result.get(), (AuthResult{true, "Signed in as ada."}));
}

TEST(LoopbackPeer, FindsTheOwnerOfThePeersSocketInTheTable) {
    const std::string table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1 1\n"
        "   1: 0100007F:1F90 0100007F:C350 01 00000000:00000000 00:00000000 00000000     0        0 2 1\n"
        "   2: 0100007F:C350 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1000        0 3 1\n";
    sockaddr_in listener{};
    listener.sin_family = AF_INET;
    listener.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listener.sin_port = htons(0x1F90);
    sockaddr_in peer = listener;
    peer.sin_port = htons(0xC350);
    // The row wanted has the peer as its local address and the listener as its remote one, which
    // is row 2 with uid 1000. Matching the ends the other way round would find row 1 and give 0,
    // the uid of root.
    EXPECT_EQ(PeerUserInTable(table, peer, listener), 1000u);
    peer.sin_port = htons(0xC351);
    // A peer without a row gives no value, which keeps an unknown user apart from uid 0.
    EXPECT_EQ(PeerUserInTable(table, peer, listener), std::nullopt);
}

TEST(OrbiskAuth, TheAnswerPageIsByteForByte) {
    const std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Orbisk</title></head>\n"
        "<body style=\"font-family: sans-serif; text-align: center; padding: 60px;\">\n"
        "<h1>Waiting for the sign-in to come back\u2026</h1>\n</body></html>";
    // The ellipsis takes three bytes in UTF-8, so Content-Length has to count bytes, as
    // page.size() does, and not characters.
    EXPECT_EQ(LoopbackListener::Answer(LoopbackListener::WaitingMessage),
              "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
}

TEST(OrbiskAuth, FixedTimeEqualsComparesExactly) {
    EXPECT_TRUE(OrbiskAuth::FixedTimeEquals("abc", "abc"));
    // A shared beginning is not enough: the lengths must match too.
    EXPECT_FALSE(OrbiskAuth::FixedTimeEquals("abc", "abcd"));
    EXPECT_FALSE(OrbiskAuth::FixedTimeEquals("abc", "ABC"));
    EXPECT_TRUE(OrbiskAuth::FixedTimeEquals("\xC3\xA9", "??"));
}

} // namespace
} // namespace halvorn::app
