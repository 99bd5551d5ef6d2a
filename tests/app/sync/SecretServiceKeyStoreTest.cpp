#include "sync/SecretServiceKeyStore.h"

#include "sync/CredentialStore.h"

#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace halvorn::app {
namespace {

// Whether this run was started inside a session bus with an unlocked keyring (tests/app/sync/with-keyring), or
// inside a session bus that nobody serves a keyring on.
std::string KeyringMode() {
    const char* mode = std::getenv("HALVORN_TEST_KEYRING");
    return mode != nullptr ? mode : "";
}

TEST(SecretServiceKeyStore, NobodyAnswersWithoutASessionBusOrAKeyring) {
    if (KeyringMode() == "answering") {
        GTEST_SKIP() << "a keyring answers in this run";
    }
    EXPECT_EQ(SecretServiceKeyStore::IfAnswering(), nullptr);
}

// The key is made once, kept in the keyring under the program's attributes and found again by a later start; a
// sign-in sealed with it opens again, and nothing is written beside the settings but the sealed file.
TEST(SecretServiceKeyStore, TheKeyringKeepsTheKeyAcrossStarts) {
    if (KeyringMode() != "answering") {
        GTEST_SKIP() << "needs tests/app/sync/with-keyring (a session bus with an unlocked keyring)";
    }
    auto store = SecretServiceKeyStore::IfAnswering();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Name(), "secret-service");
    EXPECT_FALSE(store->Find()) << "a new keyring holds no key";
    const TokenProtector::Key key = store->FindOrCreate();
    EXPECT_EQ(store->FindOrCreate(), key);
    auto later = SecretServiceKeyStore::IfAnswering();
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->Find(), key);

    const auto lookup = halvorn::testing::RunProcess(
        "/usr/bin/secret-tool", {"lookup", "application", "halvorn", "kind", "sync-token-key"});
    ASSERT_EQ(lookup.ExitCode, 0) << lookup.Errors;
    EXPECT_EQ(TokenProtector::DecodeBase64(lookup.Output),
              std::string(reinterpret_cast<const char*>(key.data()), key.size()));

    const halvorn::testing::TempDir roaming;
    CredentialStore(roaming.Path(), *store).Save("keyring-token", "ada", "https://orbisk.invalid");
    const auto loaded = CredentialStore(roaming.Path(), *later).Load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->ApiToken, "keyring-token");
    std::ifstream file(roaming.Path() / "sync-token.json", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text.find("keyring-token"), std::string::npos);
}

} // namespace
} // namespace halvorn::app
