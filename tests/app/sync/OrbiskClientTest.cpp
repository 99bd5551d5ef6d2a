/*
 * Runs OrbiskClient against a scripted fake service and checks what it sends, how answers turn
 * into items or an error sentence, and how far apart its requests start. ClientRig joins the
 * client to credentials and a log in a temporary directory, while FakeTime replaces clock and
 * waiting, so pacing is read from a list of recorded waits. A test that needs a token calls SignIn
 * before its first request. Failures are expected in the result's Error field, not as exceptions.
 */
#include "sync/OrbiskClient.h"

#include "FakeOrbisk.h"
#include "common/HttpClient.h"
#include "sync/ClientIdentity.h"
#include "sync/CredentialStore.h"
#include "sync/KeyFileStore.h"
#include "sync/OrbiskAuth.h"
#include "sync/SyncLog.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace halvorn::app {
namespace {

using halvorn::testing::TempDir;
using testing::FakeOrbisk;

const std::string LocationsPath = "/api/v1/list/locations";

// Time that moves only when the client waits, so the spacing is checked without timing anything.
struct FakeTime {
    std::chrono::steady_clock::time_point Now{std::chrono::hours(1)};
    std::vector<std::chrono::milliseconds> Waits;

    // Both callbacks capture this, so the FakeTime must stay where it is and outlive the client
    // that holds them.
    OrbiskClient::Pacing Pacing() {
        return {[this] { return Now; },
                [this](std::chrono::steady_clock::duration wait, std::stop_token stop) {
                    Waits.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(wait));
                    // Moving the clock by the wait lets the next request measure its distance from
                    // the moment this wait ended.
                    Now += wait;
                    return !stop.stop_requested();
                }};
    }
};

// Members are built in declaration order and destroyed in reverse: Auth needs the address of a
// running Service, and Client refers to everything above it. Reordering them would use objects
// before they exist.
struct ClientRig {
    TempDir Dir;
    FakeOrbisk Service;
    HttpClient Http;
    KeyFileStore Keys{Dir.Path()};
    CredentialStore Credentials{Dir.Path(), Keys};
    SyncLog Log{Dir.Path() / "signin.log"};
    OrbiskAuth Auth{Http, Credentials, Log, [](const std::string&) { return true; },
                    [] { return std::chrono::system_clock::now(); }, {.BaseUrl = Service.BaseUrl() + "/"}};
    FakeTime Time;
    OrbiskClient Client{Http, Auth, Log, ClientIdentity::Headers(), Time.Pacing()};

    // Auth exists before any credentials are saved, so Load has to follow Save for the token to
    // reach the requests.
    void SignIn() {
        Credentials.Save("api-token-9", "ada", "");
        Auth.Load();
    }

    std::string LogText() const {
        std::ifstream file(Log.Path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
};

TEST(OrbiskClient, WithoutATokenNothingIsSent) {
    ClientRig rig;
    const auto projects = rig.Client.GetProjects({});
    EXPECT_TRUE(projects.Items.empty());
    EXPECT_EQ(projects.Error, "Not signed in to Orbisk.");
    EXPECT_TRUE(rig.Service.Requests().empty());
    EXPECT_TRUE(rig.Time.Waits.empty());
}

TEST(OrbiskClient, AnswersBecomeListsOrSentences) {
    struct Case {
        FakeOrbisk::Answer Answer;
        std::size_t Count;
        std::optional<std::string> Error;
    };
    const std::string longLine(250, 'x');
    // The null entry is dropped, leaving a count of 1. In "not json" the o is byte 2, where null
    // would need a u. An error sentence takes only the first line of a text body, trimmed, and
    // cuts 250 characters to 200 plus an ellipsis; an HTML body is left out. A status without a
    // known name shows its number twice.
    const Case cases[] = {
        {{200, R"({"success":true,"locations":[{"id":1,"name":"Backyard"},null]})"}, 1, std::nullopt},
        {{200, R"({"success":true})"}, 0, std::nullopt},
        {{200, "null"}, 0, std::nullopt},
        {{200, "not json"}, 0, "Could not read the location list: the body is not valid JSON (error at byte 2)"},
        {{401, "  token expired  \nsecond line\nthird", "text/plain"}, 0,
         "The server returned 401 Unauthorized: token expired"},
        {{502, "  <html><body>proxy</body></html>", "text/html"}, 0, "The server returned 502 BadGateway."},
        {{502, "", "text/plain"}, 0, "The server returned 502 BadGateway."},
        {{500, longLine, "text/plain"}, 0,
         "The server returned 500 InternalServerError: " + longLine.substr(0, 200) + "\u2026"},
        {{418, "", "text/plain"}, 0, "The server returned 418 418."},
    };
    // A fresh rig for each case keeps the request count at exactly one.
    for (const auto& c : cases) {
        ClientRig rig;
        rig.SignIn();
        rig.Service.Script(LocationsPath, {c.Answer});
        const auto locations = rig.Client.GetLocations({});
        EXPECT_EQ(locations.Items.size(), c.Count) << c.Answer.Body;
        EXPECT_EQ(locations.Error, c.Error) << c.Answer.Body;
        const auto requests = rig.Service.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Header("Authorization"), "Bearer api-token-9");
        EXPECT_EQ(requests[0].Header("X-Client-Id"), "halvorn");
        EXPECT_EQ(requests[0].Header("Accept"), "application/json");
        EXPECT_EQ(rig.LogText().find("api-token-9"), std::string::npos);
    }
}

TEST(OrbiskClient, AServerThatIsGoneAndACancelledCallGiveTheirSentences) {
    ClientRig rig;
    rig.SignIn();
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(rig.Client.GetQuota(stop.get_token()).Error, "Cancelled.");

    TempDir dir;
    std::string gone;
    {
        // The service lives only inside this block, so afterwards its address is still well formed
        // but the service is gone.
        const FakeOrbisk service;
        gone = service.BaseUrl();
    }
    KeyFileStore keys(dir.Path());
    CredentialStore credentials(dir.Path(), keys);
    credentials.Save("t", "ada", "");
    OrbiskAuth auth(rig.Http, credentials, rig.Log, [](const std::string&) { return true; },
                    [] { return std::chrono::system_clock::now(); }, {.BaseUrl = gone});
    auth.Load();
    OrbiskClient client(rig.Http, auth, rig.Log, {});
    const auto quota = client.GetQuota({});
    ASSERT_TRUE(quota.Error.has_value());
    // Only the start is compared, because the reason after the colon comes from the transport.
    EXPECT_TRUE(quota.Error->starts_with("Could not reach " + gone + ": ")) << *quota.Error;
}

TEST(OrbiskClient, RequestsStartAtLeast160MillisecondsApart) {
    ClientRig rig;
    rig.SignIn();
    rig.Service.Script(LocationsPath, {{200, "{}"}});
    for (int i = 0; i < 3; ++i) {
        rig.Client.GetLocations({});
    }
    // The first request goes at once; the clock stands still between calls, so the other two each
    // wait the full 160 ms.
    EXPECT_EQ(rig.Time.Waits, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(160),
                                                                       std::chrono::milliseconds(160)}));
    rig.Time.Now += std::chrono::milliseconds(500);
    rig.Client.GetLocations({});
    EXPECT_EQ(rig.Time.Waits.size(), 2u);
    // Spacing counts from the previous start: 100 ms have passed, so 160 - 100 = 60 ms remain.
    rig.Time.Now += std::chrono::milliseconds(100);
    rig.Client.GetLocations({});
    EXPECT_EQ(rig.Time.Waits.back(), std::chrono::milliseconds(60));
}

TEST(OrbiskClient, ACancelledSpacingWaitReleasesTheGate) {
    ClientRig rig;
    std::stop_source stop;
    ASSERT_TRUE(rig.Client.Throttle({}));
    // The next caller must wait; it is cancelled during the wait and the gate is free again.
    stop.request_stop();
    // The fake wait returns false once a stop is requested, and Throttle reports that to its
    // caller.
    EXPECT_FALSE(rig.Client.Throttle(stop.get_token()));
    EXPECT_TRUE(rig.Client.Throttle({}));
}

TEST(OrbiskClient, VersionsAndIdentity) {
    // The version ends before the plus sign, unless nothing would remain: "+abc" stays whole and
    // an empty text becomes "0".
    EXPECT_EQ(ClientIdentity::VersionOf("1.2.3+abc"), "1.2.3");
    EXPECT_EQ(ClientIdentity::VersionOf("+abc"), "+abc");
    EXPECT_EQ(ClientIdentity::VersionOf(""), "0");
    EXPECT_TRUE(ClientIdentity::UserAgent().starts_with("halvorn/" + ClientIdentity::Version() + " (linux/"));
    int ids = 0;
    for (const auto& [name, value] : ClientIdentity::Headers()) {
        ids += name == "X-Client-Id" ? 1 : 0;
    }
    EXPECT_EQ(ids, 1);
}

} // namespace
} // namespace halvorn::app
