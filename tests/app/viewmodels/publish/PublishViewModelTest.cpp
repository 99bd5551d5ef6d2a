/*
 * Tests the account side of publishing: signing in through the browser, by a pasted link or by an
 * API token, checking a stored sign-in at start, reading the server's lists, and signing out. The
 * model runs against a scripted server, a recorded browser opener and hand-driven services, so a
 * test decides when pool work, posted results and timers take their turn. Replies and stored
 * sign-ins have to be in place before Make(), which runs the start-up check to its end. After that
 * a test acts on the model, lets the services settle, and looks at the status text, the request
 * count, the files and the log.
 */
#include "viewmodels/publish/PublishViewModel.h"

#include "../../sync/FakeBrowser.h"
#include "../../sync/FakeOrbisk.h"
#include "../ManualServices.h"
#include "sync/KeyFileStore.h"

#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <fstream>
#include <iterator>
#include <thread>

namespace halvorn::app {
namespace {

using halvorn::testing::TempDir;
using testing::FakeOrbisk;

// Path and reply of the reads that follow a sign-in. The tests expect texts made from these: the
// equipment becomes its telescope and camera joined by a middle dot, and the project gets
// "(shared)" for its collaboration flag.
const std::string Lists[][2] = {
    {"/api/v1/list/locations", R"({"success":true,"locations":[{"id":1,"name":"Backyard"}]})"},
    {"/api/v1/list/equipments", R"({"equipments":[{"id":2,"telescope":"RedCat","camera":"ASI"}]})"},
    {"/api/v1/list/projects", R"({"projects":[{"id":3,"name":"M31","collaboration":true}]})"},
    {"/api/v1/me/quota", R"({"success":true})"},
};

// Keeps the server, the folders and the services of one test. Models made one after the other in a
// test share the same folders, so the second finds what the first has stored, as a restarted
// program would.
class PublishViewModelTest : public ::testing::Test {
protected:
    // Gives the lists good replies by default; a test that wants a failure scripts the same path
    // again. The address goes into the environment before a model is made, and a value already set
    // there is overwritten.
    PublishViewModelTest() {
        for (const auto& [path, body] : Lists) {
            m_service.Script(path, {{200, body}});
        }
        setenv("ORBISK_BASE_URL", m_service.BaseUrl().c_str(), 1);
    }
    // The environment belongs to the whole process. Left set, the variable would point later tests
    // at a server that has gone.
    ~PublishViewModelTest() override { unsetenv("ORBISK_BASE_URL"); }

    // Builds a model over the test's folders and returns it once its start-up work is done, so a
    // stored sign-in has already been accepted or refused. An empty chosen address means that none
    // was set in Settings, which leaves the environment variable to name the server.
    std::unique_ptr<PublishViewModel> Make(const std::string& chosen = {}) {
        auto model = std::make_unique<PublishViewModel>(
            m_services.Services(),
            PublishViewModel::Setup{.RoamingFolder = m_dir.Path() / "roaming",
                                    .LocalFolder = m_dir.Path() / "local",
                                    .DefaultBaseUrl = "https://orbisk.invalid",
                                    .ChosenBaseUrl = chosen,
                                    .OpenBrowser =
                                        [this](const std::string& url) {
                                            // Recorded even when the start is to fail, so m_opened
                                            // counts attempts, not browsers that came up. The
                                            // result is read at the time of the call, so a test
                                            // can change m_browserStarts after making the model.
                                            m_opened.push_back(url);
                                            return m_browserStarts;
                                        }});
        // Connected before the services settle, so a raise asked for during start-up would be
        // counted too.
        QObject::connect(model.get(), &PublishViewModel::RaiseWindowAsked, [this] { ++m_raised; });
        m_services.Settle();
        return model;
    }

    // Sign in as the card's button does, until the browser's attempt has started (its listener and browser start
    // on the pool).
    void StartSignIn(PublishViewModel& model) {
        // The order matters: the pool's part has to run before its result can be posted back.
        // Settle() is left to the tests, which call it when a cancel or the browser's return is
        // there to end the wait.
        model.SignIn();
        m_services.RunBackground();
        m_services.RunPosted();
    }

    // Leaves the files a former run would have left, in the two folders Make() passes on. Call it
    // before Make(), or the start-up check finds nothing. The server's address is stored with the
    // token and is the same one the model will use.
    void StoreSignIn() {
        KeyFileStore keys(m_dir.Path() / "local");
        CredentialStore(m_dir.Path() / "roaming", keys).Save("stored-token", "ada", m_service.BaseUrl());
    }

    // Counts requests whose path matches exactly, repeats included, so a test can tell a second
    // try from a single one.
    int RequestsTo(const std::string& path) const {
        int count = 0;
        for (const auto& request : m_service.Requests()) {
            count += request.Path == path ? 1 : 0;
        }
        return count;
    }

    // Reads the whole log as it lies on disk. A log that was not written gives an empty string,
    // not an error.
    std::string LogText() const {
        std::ifstream file(m_dir.Path() / "local" / "signin.log", std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // Declared first and so destroyed last: the folder is still there while the server and the
    // services shut down.
    TempDir m_dir;
    FakeOrbisk m_service;
    halvorn::testing::ManualServices m_services;
    std::vector<std::string> m_opened;
    // What the browser opener reports back: false stands for a desktop where no browser can be
    // started.
    bool m_browserStarts = true;
    // How often the model has asked for its window to be brought to the front.
    int m_raised = 0;
};

TEST_F(PublishViewModelTest, AFreshStartIsSignedOutAgainstTheChosenServer) {
    const auto model = Make();
    EXPECT_EQ(model->AccountStatus(), "Not signed in.");
    EXPECT_TRUE(model->CanSignIn());
    EXPECT_FALSE(model->CanSignOut());
    EXPECT_EQ(model->SignInButtonText(), "Sign in");
    // The fixture's environment variable names the fake server, which differs from the default
    // address, so it counts as custom.
    EXPECT_TRUE(model->IsCustomServer());
    EXPECT_EQ(model->ServerNote(), QString::fromStdString("Using " + m_service.BaseUrl() +
                                                          ", not Orbisk's standard server."));
    EXPECT_EQ(model->ServerSource(), "ORBISK_BASE_URL");
    EXPECT_EQ(model->TokenStore(), "key-file");
    EXPECT_EQ(model->InstallId().size(), 32);
    // Without a stored sign-in the start asks the server nothing, not even for the lists.
    EXPECT_TRUE(m_service.Requests().empty());
}

TEST_F(PublishViewModelTest, AStoredSignInIsCheckedAndTheListsRead) {
    StoreSignIn();
    // Scripted before Make(), because the check of the stored token runs inside it.
    m_service.Script("/api/auth/validate", {{200, ""}});
    const auto model = Make();
    EXPECT_TRUE(model->IsSignedIn());
    // The name comes from the stored sign-in: the server's reply to the check has an empty body.
    EXPECT_EQ(model->AccountStatus(), "Signed in as ada.");
    EXPECT_EQ(model->Locations(), QStringList{"Backyard"});
    EXPECT_EQ(model->Equipments(), QStringList{QString::fromUtf8("RedCat \u00B7 ASI")});
    EXPECT_EQ(model->Projects(), QStringList{"M31 (shared)"});
    EXPECT_EQ(model->SignInButtonText(), "Re-sign in");
    EXPECT_NE(LogText().find("lists loaded: 1 locations, 1 equipment, 1 projects"), std::string::npos);

    model->SignOut();
    EXPECT_EQ(model->AccountStatus(), "Signed out.");
    EXPECT_TRUE(model->Locations().isEmpty());
    EXPECT_FALSE(model->IsSignedIn());
    // Still the one read from the start: signing out empties the lists shown without asking the
    // server again.
    EXPECT_EQ(RequestsTo("/api/v1/list/locations"), 1);
}

TEST_F(PublishViewModelTest, AStoredSignInRejectedTwiceSignsOutAndReadsNothing) {
    StoreSignIn();
    m_service.Script("/api/auth/validate", {{401, ""}});
    const auto model = Make();
    EXPECT_FALSE(model->IsSignedIn());
    EXPECT_EQ(model->AccountStatus(), QString(PublishViewModel::StartupSignOutStatus.data()));
    // A single refusal does not end a stored sign-in. The check is made a second time, and the
    // second 401 signs out.
    EXPECT_EQ(RequestsTo("/api/auth/validate"), 2);
    // The lists wait for the check's outcome, so a refused token is not used to read them.
    EXPECT_EQ(RequestsTo("/api/v1/list/locations"), 0);
}

TEST_F(PublishViewModelTest, FailedListsKeepTheSignIn) {
    StoreSignIn();
    // A 503 says nothing about the token, unlike a 401. The sign-in is kept and the lists are
    // tried all the same.
    m_service.Script("/api/auth/validate", {{503, ""}});
    // Of this two-line body the status shows the first line, "database down"; "more" is left out.
    m_service.Script("/api/v1/list/locations", {{500, "database down\nmore"}});
    m_service.Script("/api/v1/list/projects", {{500, "projects down"}});
    const auto model = Make();
    EXPECT_TRUE(model->IsSignedIn());
    EXPECT_EQ(model->AccountStatus(),
              "Signed in as ada, but the lists failed: The server returned 500 InternalServerError: database down");
    // The status names the first failure, that of the locations. The one of the projects is found
    // in the log.
    EXPECT_NE(LogText().find(" - projects: The server returned 500"), std::string::npos);
}

TEST_F(PublishViewModelTest, TheManualSignInIsOfferedAfterTheStallTime) {
    const auto model = Make();
    StartSignIn(*model);
    EXPECT_EQ(model->AccountStatus(),
              "Signing in - finish in the browser. This window completes it automatically.");
    EXPECT_FALSE(model->SignInUrl().isEmpty());
    EXPECT_EQ(m_opened.size(), 1u);
    // One millisecond short of the stall time. Together with the next step it makes 25000 ms,
    // which pins the limit exactly.
    m_services.Advance(std::chrono::milliseconds(24999));
    EXPECT_FALSE(model->IsManualSignInVisible());
    m_services.Advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(model->IsManualSignInVisible());
    EXPECT_EQ(model->AccountStatus(), "The browser has not come back yet. If it showed you a link to copy, paste it "
                                      "below - or use an API token.");
}

// The browser is started on the pool, its opener watched a moment for a failure: the card answers meanwhile, and a
// Cancel before its turn opens no browser.
TEST_F(PublishViewModelTest, TheBrowserStartsOffTheUiThreadAndACancelMeanwhileOpensNone) {
    const auto model = Make();
    // Not StartSignIn(): the pool's work must stay queued, so that the cancel below comes before
    // the browser's turn.
    model->SignIn();
    EXPECT_TRUE(m_opened.empty()) << "the browser's start waits for the pool";
    EXPECT_TRUE(model->IsSigningIn());
    EXPECT_EQ(model->AccountStatus().toStdString(), PublishViewModel::StartingStatus);
    model->CancelSignIn();
    EXPECT_EQ(model->AccountStatus().toStdString(), PublishViewModel::CancelledStatus);
    // Runs the start that was queued before the cancel. It has to notice that it was cancelled: no
    // browser opens, no address appears and the cancelled status is not overwritten.
    m_services.Settle();
    EXPECT_TRUE(m_opened.empty());
    EXPECT_FALSE(model->IsSigningIn());
    EXPECT_TRUE(model->SignInUrl().isEmpty());
    EXPECT_EQ(model->AccountStatus().toStdString(), PublishViewModel::CancelledStatus);

    // A cancelled attempt leaves the model ready for a new one, and the address shown is the very
    // one the browser was given.
    StartSignIn(*model);
    EXPECT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(model->SignInUrl().toStdString(), m_opened.front());
    // Ends the open attempt and lets it wind down, so that no wait for the browser is left over
    // when the test's objects go.
    model->CancelSignIn();
    m_services.Settle();
}

// No browser comes up (xdg-open found none): the card says so at once and offers the link and the token.
TEST_F(PublishViewModelTest, ABrowserThatCannotBeStartedIsSaidAtOnceWithTheOtherWays) {
    // Read when the opener is called, so it has to be set before the sign-in starts.
    m_browserStarts = false;
    const auto model = Make();
    StartSignIn(*model);
    EXPECT_EQ(model->AccountStatus().toStdString(),
              "No browser could be started on this desktop. Open the address below in a browser yourself, or sign "
              "in with an API token below.");
    EXPECT_TRUE(model->IsManualSignInVisible()) << "not after the stall time: at once";
    EXPECT_FALSE(model->SignInUrl().isEmpty()) << "the address to open by hand";
    EXPECT_TRUE(model->IsSigningIn()) << "the address opened by hand still comes back";
    // The failed browser start did not end the attempt: its listener still waits, so it needs a
    // cancel like any other.
    model->CancelSignIn();
    m_services.Settle();
    EXPECT_FALSE(model->IsSigningIn());
}

// While the browser is awaited the card shows it and offers Cancel, which ends the wait and closes the listener.
TEST_F(PublishViewModelTest, CancelEndsTheWaitForTheBrowser) {
    const auto model = Make();
    StartSignIn(*model);
    EXPECT_TRUE(model->IsSigningIn());
    // Copied now, because the cancel empties the model's address and the test needs it again to
    // play the late browser.
    const std::string url = model->SignInUrl().toStdString();
    model->CancelSignIn();
    EXPECT_FALSE(model->IsSigningIn());
    EXPECT_EQ(model->AccountStatus().toStdString(), "Sign-in cancelled.");
    EXPECT_TRUE(model->SignInUrl().isEmpty());
    m_services.Settle();
    EXPECT_EQ(model->AccountStatus().toStdString(), "Sign-in cancelled.") << "the ended wait says nothing more";
    EXPECT_FALSE(model->IsSignedIn());
    // Well past the 25 seconds after which a running sign-in would offer the manual way.
    m_services.Advance(std::chrono::seconds(30));
    EXPECT_FALSE(model->IsManualSignInVisible()) << "no stall hint after a cancel";
    // The listener is closed: the browser's way back finds nobody.
    EXPECT_FALSE(testing::ComeBackFromSignInPage(url, "ott"));
    // The late return did not reach the model, so no one-time token was sent on for exchange.
    EXPECT_EQ(RequestsTo("/api/auth/exchange"), 0);
}

TEST_F(PublishViewModelTest, TheBrowserComingBackSignsInAndRaisesTheWindow) {
    // The reply to the exchange carries both the token and the user name that the status shows.
    m_service.Script("/api/auth/exchange", {{200, R"({"apiToken":"api-3","username":"ada"})"}});
    const auto model = Make();
    StartSignIn(*model);
    const std::string url = model->SignInUrl().toStdString();
    // Plays the browser on a thread of its own while this one runs the model's side in Settle().
    // It uses url by reference, so it has to be joined before url goes out of scope.
    std::thread browser([&] { EXPECT_TRUE(testing::ComeBackFromSignInPage(url, "ott")); });
    m_services.Settle();
    // Joined before the checks, so the browser's side has finished. A thread still joinable at its
    // destruction would end the whole process.
    browser.join();
    EXPECT_TRUE(model->IsSignedIn());
    EXPECT_EQ(model->AccountStatus(), "Signed in as ada.");
    EXPECT_TRUE(model->SignInUrl().isEmpty());
    EXPECT_EQ(m_raised, 1);
    EXPECT_EQ(model->Locations(), QStringList{"Backyard"});
    // The sign-in that succeeded has also ended the stall timer: 30 seconds later no manual way
    // appears.
    m_services.Advance(std::chrono::seconds(30));
    EXPECT_FALSE(model->IsManualSignInVisible());
}

TEST_F(PublishViewModelTest, TheCardOpensOnceAndClosingItForgetsAnUnusedToken) {
    const auto model = Make();
    QSignalSpy opened(model.get(), &PublishViewModel::AccountCardOpenChanged);
    EXPECT_FALSE(model->AccountCardOpen());
    model->OpenAccountCommand()->Run();
    model->OpenAccountCommand()->Run();
    EXPECT_TRUE(model->AccountCardOpen());
    // One signal for two runs of the command: opening an open card announces nothing. The close
    // below brings the count to 2.
    EXPECT_EQ(opened.count(), 1);
    model->SetApiTokenInput("typed-but-unused");
    model->CloseAccountCommand()->Run();
    EXPECT_FALSE(model->AccountCardOpen());
    EXPECT_EQ(opened.count(), 2);
    EXPECT_TRUE(model->ApiTokenInput().isEmpty());
    EXPECT_EQ(model->AccountStatus(), "Not signed in.");
    // Text typed into the token field must not reach the log, used or not.
    EXPECT_EQ(LogText().find("typed-but-unused"), std::string::npos);
}

TEST_F(PublishViewModelTest, RefusedLinksAndTokensLeaveTheirInputsAsThePartSays) {
    m_service.Script("/api/auth/validate", {{401, ""}});
    const auto model = Make();
    // No sign-in was started, so there is no attempt this link could complete. It is refused and
    // its field emptied.
    model->SetCallbackUrl("orbisk://auth?token=x&state=y");
    model->CompleteSignIn();
    m_services.Settle();
    EXPECT_EQ(model->AccountStatus(), "No sign-in is in progress - press Sign in first.");
    EXPECT_TRUE(model->CallbackUrl().isEmpty());

    model->SetApiTokenInput("pasted-secret");
    model->UseToken();
    m_services.Settle();
    EXPECT_EQ(model->AccountStatus(), "The server rejected the token (401 Unauthorized).");
    // Other than a refused link, a refused token stays in its field until it is cleared there.
    EXPECT_EQ(model->ApiTokenInput(), "pasted-secret");
    model->ClearApiTokenInput();
    EXPECT_TRUE(model->ApiTokenInput().isEmpty());

    // The same refusal for a link handed to the model directly, without passing through the input
    // field.
    model->OnAuthCallbackUrl("orbisk://auth?token=x");
    m_services.Settle();
    EXPECT_EQ(model->AccountStatus(), "No sign-in is in progress - press Sign in first.");
    // The token was sent to the server and rejected, yet the log does not contain it.
    EXPECT_EQ(LogText().find("pasted-secret"), std::string::npos);
}

// Without a keyring the key lies beside the token: the card says so and where, and offers to keep the sign-in in
// memory only.
TEST_F(PublishViewModelTest, WithoutAKeyringTheCardSaysWhereTheSignInLiesAndCanKeepItInMemoryOnly) {
    // Points HOME at the test's folder, so the paths in the note begin with ~/ and the expected
    // text does not depend on where the temporary folder lies.
    const halvorn::testing::ScopedVariable home("HOME", m_dir.Path().string());
    m_service.Script("/api/auth/validate", {{200, ""}, {200, ""}});
    auto model = Make();
    EXPECT_EQ(model->StorageNote(),
              "No keyring answered on this desktop, so your sign-in is kept in ~/roaming/sync-token.json with the "
              "key that seals it beside it in ~/local/sync-key. Both are readable only by you, but also by any "
              "program you run. To keep it in memory only, until Veldrin closes, tick \"Do not keep me signed "
              "in\".");
    EXPECT_TRUE(model->KeepSignedIn());
    // Set before the token is used: from here on a sign-in is held without a file being written.
    model->SetKeepSignedIn(false);
    model->SetApiTokenInput("memory-token");
    model->UseToken();
    m_services.Settle();
    EXPECT_TRUE(model->IsSignedIn());
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "roaming" / "sync-token.json"));
    // Kept after all: the sign-in held is stored at once.
    model->SetKeepSignedIn(true);
    EXPECT_TRUE(std::filesystem::exists(m_dir.Path() / "roaming" / "sync-token.json"));
    model->SetKeepSignedIn(false);
    // Switching back removes the stored file at once, while the sign-in lives on in the model.
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "roaming" / "sync-token.json"));
    // The first model goes before the next is made over the same folders. What was held in memory
    // goes with it, so the new start finds no sign-in.
    model.reset();
    EXPECT_FALSE(Make()->IsSignedIn());
}

TEST_F(PublishViewModelTest, WithoutAServerSignInSaysSoAndOpensNoBrowser) {
    // Undoes what the fixture's constructor set, before the model looks for its server. Nothing
    // was chosen either, and the default address passed by Make() does not count as a server.
    unsetenv("ORBISK_BASE_URL");
    const auto model = Make();
    EXPECT_FALSE(model->HasServer());
    StartSignIn(*model);
    EXPECT_EQ(model->AccountStatus().toStdString(), PublishViewModel::NoServerStatus);
    EXPECT_TRUE(m_opened.empty());
    EXPECT_FALSE(PublishViewModel::Purpose().isEmpty());
}

// The address set in Settings is the server signed in to, ORBISK_BASE_URL or not; without either the card says
// where to set one.
TEST_F(PublishViewModelTest, TheAddressSetInSettingsIsTheServerSignedInTo) {
    // Without the variable, the address handed to Make() is the one source left, so the test shows
    // that it is enough by itself.
    unsetenv("ORBISK_BASE_URL");
    m_service.Script("/api/auth/validate", {{200, ""}});
    const auto model = Make(m_service.BaseUrl());
    EXPECT_TRUE(model->HasServer());
    EXPECT_EQ(model->ServerSource(), "Settings");
    EXPECT_EQ(model->BaseUrl().toStdString(), m_service.BaseUrl());
    EXPECT_EQ(model->StandardAddress(), "https://orbisk.invalid") << "what an empty field falls back to";
    model->SetApiTokenInput("good-token");
    model->UseToken();
    m_services.Settle();
    EXPECT_TRUE(model->IsSignedIn());
    // An accepted token is checked once; the second try belongs to a refused check at start.
    EXPECT_EQ(RequestsTo("/api/auth/validate"), 1);

    // A second model with neither source. Its SignIn() sets the status in the call itself, with no
    // pool or posted work run in between.
    const auto none = Make();
    none->SignIn();
    EXPECT_EQ(none->AccountStatus().toStdString(),
              "No Orbisk server is set, so Veldrin cannot sign you in. Enter the server's address in Settings, "
              "under ACCOUNT (it is used from the next start), or start Veldrin with ORBISK_BASE_URL set to it.");
}

TEST_F(PublishViewModelTest, APastedTokenThatPassesSignsIn) {
    m_service.Script("/api/auth/validate", {{200, ""}});
    const auto model = Make();
    // Blanks around a pasted token, as copying may bring them, do not keep it from signing in.
    model->SetApiTokenInput("  good-token ");
    model->UseToken();
    m_services.Settle();
    EXPECT_TRUE(model->IsSignedIn());
    // A pasted token brings no user name and the check's reply is empty, so a general name stands
    // in its place.
    EXPECT_EQ(model->AccountStatus(), "Signed in as Orbisk user.");
    // Once accepted, the token is taken out of the field.
    EXPECT_TRUE(model->ApiTokenInput().isEmpty());
    EXPECT_EQ(model->Projects(), QStringList{"M31 (shared)"});
}

} // namespace
} // namespace halvorn::app
