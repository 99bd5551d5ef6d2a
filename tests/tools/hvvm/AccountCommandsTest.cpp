#include "../../app/sync/FakeOrbisk.h"
#include "HvvmOutput.h"
#include "support/FakeProgram.h"
#include "support/Process.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace halvorn::testing {
namespace {

using app::testing::FakeOrbisk;

// The service on 127.0.0.1, chosen through ORBISK_BASE_URL, and a browser on PATH that either follows the sign-in
// page back to the program's listener (as the service's page would send it) or does nothing.
class HvvmAccount : public ::testing::Test {
protected:
    HvvmAccount() {
        m_service.Script("/api/auth/validate", {{200, ""}});
        m_service.Script("/api/auth/exchange", {{200, R"({"apiToken":"api-7","username":"ada"})"}});
        m_service.Script("/api/v1/list/locations", {{200, R"({"locations":[{"id":1,"name":"Backyard"}]})"}});
        m_service.Script("/api/v1/list/equipments", {{200, "{}"}});
        setenv("ORBISK_BASE_URL", m_service.BaseUrl().c_str(), 1);
        m_path = std::getenv("PATH");
    }
    ~HvvmAccount() override {
        unsetenv("ORBISK_BASE_URL");
        setenv("PATH", m_path.c_str(), 1);
    }

    void Browser(const std::string& body) {
        const auto bin = m_folders.Root() / "bin";
        std::filesystem::create_directories(bin);
        WriteFakeProgram(bin / "xdg-open", body);
        setenv("PATH", (bin.string() + ":" + m_path).c_str(), 1);
    }

    UserFolders m_folders;
    FakeOrbisk m_service;
    std::string m_path;
};

TEST_F(HvvmAccount, StatusShowsASignedOutAccountOnTheChosenServer) {
    const auto result = RunProcess(HVVM_PATH, {"account"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto account = JsonLines(result.Output).at(0);
    EXPECT_EQ(account["AccountStatus"], "Not signed in.");
    EXPECT_EQ(account["SignInButtonText"], "Sign in");
    EXPECT_EQ(account["BaseUrl"], m_service.BaseUrl());
    EXPECT_EQ(account["ServerSource"], "ORBISK_BASE_URL");
    EXPECT_TRUE(account["IsCustomServer"]);
    EXPECT_EQ(account["TokenStore"], "key-file");
    EXPECT_EQ(account["InstallId"].get<std::string>().size(), 32u);
    EXPECT_EQ(RunProcess(HVVM_PATH, {"account", "dance"}).ExitCode, 1);
}

// The card opens and closes as the status bar's button and its Close do; "manual" toggles the manual panel.
TEST_F(HvvmAccount, TheCardOpensClosesAndShowsTheManualPanel) {
    const auto steps = JsonLines(RunProcess(HVVM_PATH, {"account", "open", ";", "account", "manual", ";", "account",
                                                        "manual", ";", "account", "close"})
                                     .Output);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_TRUE(steps[0]["AccountCardOpen"]);
    EXPECT_TRUE(steps[1]["IsManualSignInVisible"]);
    EXPECT_FALSE(steps[2]["IsManualSignInVisible"]);
    EXPECT_FALSE(steps[3]["AccountCardOpen"]);
    EXPECT_EQ(RunProcess(HVVM_PATH, {"account", "open", "now"}).ExitCode, 1);
}

TEST_F(HvvmAccount, ATokenFromStdinSignsInAndAStoredSignInIsCheckedAtTheNextStart) {
    const auto result = RunProcess("/bin/sh", {"-c", "printf 'pasted-token\\n' | \"$0\" account token -", HVVM_PATH});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto account = JsonLines(result.Output).at(0);
    EXPECT_TRUE(account["IsSignedIn"]);
    EXPECT_EQ(account["AccountStatus"], "Signed in as Orbisk user.");
    EXPECT_EQ(account["Locations"], nlohmann::json::array({"Backyard"}));

    const auto again = JsonLines(RunProcess(HVVM_PATH, {"account", ";", "account", "sign-out"}).Output);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_TRUE(again[0]["IsSignedIn"]);
    EXPECT_FALSE(again[1]["IsSignedIn"]);
    EXPECT_EQ(again[1]["AccountStatus"], "Signed out.");
}

TEST_F(HvvmAccount, TheBrowserComesBackToTheListener) {
    // The browser is opened with the program's "/signin", which sends it on to the sign-in page; the page's
    // "callback" and "state" parameters, decoded, give the way back.
    Browser(R"(url=$(curl -s -o /dev/null -w '%{redirect_url}' "$1")
state=$(printf '%s' "$url" | sed -n 's/.*state=\([0-9a-f]*\).*/\1/p')
callback=$(printf '%s' "$url" | sed -n 's/.*callback=\([^&]*\).*/\1/p' | sed 's/%3A/:/g; s/%2F/\//g')
curl -s "$callback?token=one-time&state=$state" > /dev/null &
)");
    const auto result = RunProcess(HVVM_PATH, {"account", "sign-in", "--wait", "20"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto account = JsonLines(result.Output).at(0);
    EXPECT_TRUE(account["IsSignedIn"]) << account.dump();
    EXPECT_EQ(account["AccountStatus"], "Signed in as ada.");
    EXPECT_EQ(account["SignInUrl"], "");
}

TEST_F(HvvmAccount, ABrowserThatNeverComesBackOffersTheManualSignIn) {
    Browser("exit 0\n");
    const auto result = RunProcess(HVVM_PATH, {"account", "sign-in", "--stall-ms", "300", "--wait", "20"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto account = JsonLines(result.Output).at(0);
    EXPECT_FALSE(account["IsSignedIn"]);
    EXPECT_TRUE(account["IsManualSignInVisible"]);
    // The address shown is the listener's own, which hands this user's browser on to the sign-in page.
    const std::string shown = account["SignInUrl"].get<std::string>();
    EXPECT_TRUE(shown.starts_with("http://127.0.0.1:") && shown.ends_with("/signin")) << shown;
}

} // namespace
} // namespace halvorn::testing
