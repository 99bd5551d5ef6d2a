#include "WindowFixture.h"

#include "../sync/FakeBrowser.h"
#include "../sync/FakeOrbisk.h"
#include "window/UiProbe.h"

#include <QQmlProperty>
#include <QTest>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace halvorn::app::testing {
namespace {

// The account card over the real window, signing in against a stand-in service on 127.0.0.1 chosen through
// ORBISK_BASE_URL; the browser is a function that keeps the address it was asked to open.
class accountCard : public WindowFixture {
protected:
    accountCard() {
        m_service.Script("/api/auth/validate", {{200, ""}});
        m_service.Script("/api/auth/exchange", {{200, R"({"apiToken":"api-9","username":"ada"})"}});
        m_service.Script("/api/v1/list/locations", {{200, R"({"locations":[{"id":1,"name":"Backyard"}]})"}});
        m_service.Script("/api/v1/list/equipments", {{200, "{}"}});
        m_service.Script("/api/v1/list/projects", {{200, "{}"}});
        m_service.Script("/api/v1/me/quota", {{200, "{}"}});
        Reopen(true);
    }
    ~accountCard() override { unsetenv("ORBISK_BASE_URL"); }

    // The window again, on the stand-in service or on the built-in address.
    void Reopen(bool onTheStandIn) {
        if (onTheStandIn) {
            setenv("ORBISK_BASE_URL", m_service.BaseUrl().c_str(), 1);
        } else {
            unsetenv("ORBISK_BASE_URL");
        }
        CloseWindow();
        MainViewModel::Startup startup;
        startup.OpenBrowser = [this](const std::string& url) {
            const std::lock_guard hold(m_lock);
            m_opened.push_back(url);
            return true;
        };
        OpenWindow(std::move(startup));
    }

    PublishViewModel& Publish() const { return *ViewModel().Publish(); }

    bool Visible(const char* name) const { return Item(QString::fromLatin1(name))->isVisible(); }
    std::string TextOf(const char* name) const {
        return QQmlProperty::read(Item(QString::fromLatin1(name)), "text").toString().toStdString();
    }

    // Opens the card as the user does, from the status bar.
    void OpenCard() {
        Click(Item("AccountButton"));
        ASSERT_TRUE(Publish().AccountCardOpen());
        ASSERT_TRUE(Visible("AccountCard"));
    }

    // Waits until every request of the account has come back.
    bool Settled() const {
        return WaitFor([this] { return !Publish().IsBusy(); });
    }

    std::vector<std::string> Opened() {
        const std::lock_guard hold(m_lock);
        return m_opened;
    }

    FakeOrbisk m_service;
    std::mutex m_lock;
    std::vector<std::string> m_opened;
};

struct ServerCase {
    const char* Name;
    bool OnTheStandIn;
    bool NoteShown;
};

// Signed out: the status and "Sign in", the way to the manual sign-in, no "Sign out"; the server note only for a
// chosen server. The card lies over the whole window: F1 does not open the guide, Esc closes it.
TEST_F(accountCard, TheStatusBarButtonOpensTheCardSignedOut) {
    const std::vector<ServerCase> cases{
        {"chosen server", true, true},
        {"built-in server", false, false},
    };
    for (const auto& server : cases) {
        SCOPED_TRACE(server.Name);
        Reopen(server.OnTheStandIn);
        OpenCard();
        EXPECT_EQ(TextOf("AccountStatusText"), "Not signed in.");
        EXPECT_TRUE(Visible("SignInButton"));
        EXPECT_EQ(TextOf("SignInButton"), "Sign in");
        EXPECT_TRUE(Visible("TroubleSigningInButton"));
        EXPECT_FALSE(Visible("SignOutButton"));
        EXPECT_FALSE(Visible("ManualSignInPanel"));
        EXPECT_EQ(Visible("ServerNoteText"), server.NoteShown);
        if (server.NoteShown) {
            EXPECT_EQ(TextOf("ServerNoteText"), "Using " + m_service.BaseUrl() + ", not Orbisk's standard server.");
        }
        Key(Qt::Key_F1);
        EXPECT_FALSE(ViewModel().Prompts()->GuideVisible());
        EXPECT_TRUE(Publish().AccountCardOpen());
        Key(Qt::Key_Escape);
        EXPECT_FALSE(Publish().AccountCardOpen());
        EXPECT_FALSE(Visible("AccountCard"));
    }
    EXPECT_TRUE(m_service.Requests().empty()) << "nothing is asked of the service before a sign-in";
}

// "Trouble signing in?" opens and closes the manual panel; without a running attempt it shows no address, and the
// two buttons refuse empty boxes.
TEST_F(accountCard, TheManualPanelTogglesAndRefusesEmptyBoxes) {
    OpenCard();
    Click(Item("TroubleSigningInButton"));
    ASSERT_TRUE(Visible("ManualSignInPanel"));
    EXPECT_FALSE(Visible("SignInUrlText"));
    const std::vector<std::pair<const char*, const char*>> refusals{
        {"CompleteSignInButton", "Paste the callback URL first."},
        {"UseTokenButton", "Paste an API token first."},
    };
    for (const auto& [button, status] : refusals) {
        SCOPED_TRACE(button);
        Click(Item(button));
        ASSERT_TRUE(Settled());
        EXPECT_EQ(TextOf("AccountStatusText"), status);
        EXPECT_TRUE(Visible("SignInButton"));
    }
    Click(Item("TroubleSigningInButton"));
    EXPECT_FALSE(Visible("ManualSignInPanel"));
    EXPECT_TRUE(m_service.Requests().empty());
}

// A pasted token shows as bullets only, in the box and to the probe; the service accepts it, the card shows the
// signed-in account and its buttons, and "Sign out" forgets it.
TEST_F(accountCard, APastedTokenShowsAsBulletsSignsInAndSignsOut) {
    OpenCard();
    Click(Item("TroubleSigningInButton"));
    QQuickItem* field = QQmlProperty::read(Item("ApiTokenBox"), "field").value<QQuickItem*>();
    ASSERT_NE(field, nullptr);
    Click(field);
    const std::string token = "secret-42";
    for (const char character : token) {
        QTest::keyClick(&Window(), character);
    }
    EXPECT_EQ(Publish().ApiTokenInput().toStdString(), token);
    EXPECT_EQ(QString::fromStdString(TextOf("ApiTokenBox")), QString(static_cast<int>(token.size()), QChar(0x2022)));
    const UiProbe probe(m_folders.Root() / "probe.json", ViewModel());
    EXPECT_EQ(probe.Answer(false).find(token), std::string::npos) << "the probe never reads the token";

    Click(Item("UseTokenButton"));
    ASSERT_TRUE(WaitFor([this] { return Publish().IsSignedIn(); }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(TextOf("AccountStatusText"), "Signed in as Orbisk user.");
    EXPECT_TRUE(Visible("SignOutButton"));
    EXPECT_FALSE(Visible("SignInButton"));
    EXPECT_FALSE(Visible("TroubleSigningInButton"));
    EXPECT_FALSE(Visible("ManualSignInPanel"));
    EXPECT_EQ(TextOf("ApiTokenBox"), "");
    EXPECT_EQ(TextOf("AccountButton"), "ACCOUNT signed in");
    EXPECT_EQ(Publish().Locations(), QStringList{"Backyard"});
    for (const auto& request : m_service.Requests()) {
        if (request.Path == "/api/auth/validate") {
            EXPECT_EQ(request.Header("Authorization"), "Bearer " + token);
        }
    }

    Click(Item("SignOutButton"));
    EXPECT_EQ(TextOf("AccountStatusText"), "Signed out.");
    EXPECT_TRUE(Visible("SignInButton"));
    EXPECT_FALSE(Visible("SignOutButton"));
    EXPECT_EQ(TextOf("AccountButton"), "ACCOUNT");
}

// "Sign in" opens the service's page in the browser; the card may be closed while the browser works, and the
// completed sign-in is shown at the next opening.
TEST_F(accountCard, ABrowserSignInCompletesWhileTheCardIsClosed) {
    OpenCard();
    Click(Item("SignInButton"));
    // The browser starts on the pool.
    ASSERT_TRUE(WaitFor([this] {
        return TextOf("AccountStatusText") ==
               "Signing in - finish in the browser. This window completes it automatically.";
    }));
    ASSERT_EQ(Opened().size(), 1u);
    EXPECT_EQ(Publish().SignInUrl().toStdString(), Opened().front());
    Click(Item("TroubleSigningInButton"));
    EXPECT_TRUE(Visible("SignInUrlText")) << "the address is offered while the attempt runs";
    EXPECT_EQ(TextOf("SignInUrlText"), Opened().front());
    Key(Qt::Key_Escape);
    ASSERT_FALSE(Publish().AccountCardOpen());

    bool cameBack = false;
    std::thread browser([&] { cameBack = ComeBackFromSignInPage(Opened().front(), "one-time"); });
    const bool signedIn = WaitFor([this] { return Publish().IsSignedIn(); });
    browser.join();
    ASSERT_TRUE(cameBack);
    ASSERT_TRUE(signedIn);
    ASSERT_TRUE(Settled());
    OpenCard();
    EXPECT_EQ(TextOf("AccountStatusText"), "Signed in as ada.");
    EXPECT_FALSE(Visible("ManualSignInPanel")) << "a completed sign-in hides the manual panel";
    EXPECT_TRUE(Publish().SignInUrl().isEmpty());
}

} // namespace
} // namespace halvorn::app::testing
