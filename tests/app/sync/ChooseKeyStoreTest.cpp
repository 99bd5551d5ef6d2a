/*
 * Runs ChooseKeyStore over six combinations of keyring and key file and checks which store it
 * hands back. Each case prepares a fresh temporary folder, passes in a keyring or null, and
 * recognises the chosen store by its Name().
 */
#include "sync/ChooseKeyStore.h"

#include "sync/KeyFileStore.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace halvorn::app {
namespace {

// A keyring in memory, holding a key or none.
class MemoryKeyring : public SyncKeyStore {
public:
    explicit MemoryKeyring(std::optional<TokenProtector::Key> key) : m_key(key) {}
    std::string_view Name() const override { return "secret-service"; }
    std::optional<TokenProtector::Key> Find() override { return m_key; }
    // Makes a key on the first call and returns the same one afterwards. Find() leaves an empty
    // keyring empty.
    TokenProtector::Key FindOrCreate() override {
        if (!m_key) {
            m_key = TokenProtector::NewKey();
        }
        return *m_key;
    }

private:
    std::optional<TokenProtector::Key> m_key;
};

struct ChoiceCase {
    const char* Name;
    // When false, a null keyring is passed in and KeyringHoldsKey has no effect.
    bool KeyringAnswers;
    bool KeyringHoldsKey;
    bool KeyFileExists;
    std::string_view Chosen;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.Name;
}

class ChooseKeyStoreTest : public ::testing::TestWithParam<ChoiceCase> {};

// The keyring when it answers, unless it holds no key while the key file does: a sign-in sealed with the file's
// key must still open.
TEST_P(ChooseKeyStoreTest, KeepsTheKeyThatSealedTheSignIn) {
    const auto& c = GetParam();
    const halvorn::testing::TempDir dir;
    if (c.KeyFileExists) {
        // The real store writes the file, and this object is gone before the choice is made, so
        // just the file on disk carries over.
        KeyFileStore(dir.Path()).FindOrCreate();
    }
    std::unique_ptr<SyncKeyStore> keyring;
    if (c.KeyringAnswers) {
        keyring = std::make_unique<MemoryKeyring>(c.KeyringHoldsKey ? std::optional(TokenProtector::NewKey())
                                                                    : std::nullopt);
    }
    const auto chosen = ChooseKeyStore(dir.Path(), std::move(keyring));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->Name(), c.Chosen);
    // The rows without a key file would catch a choice that created one while looking for a key.
    EXPECT_EQ(std::filesystem::exists(dir.Path() / "sync-key"), c.KeyFileExists) << "choosing writes nothing";
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseKeyStoreTest,
    ::testing::Values(ChoiceCase{"NoKeyring", false, false, false, "key-file"},
                      ChoiceCase{"NoKeyringButAKeyFile", false, false, true, "key-file"},
                      ChoiceCase{"KeyringWithAKey", true, true, false, "secret-service"},
                      ChoiceCase{"KeyringWithAKeyBesideAKeyFile", true, true, true, "secret-service"},
                      ChoiceCase{"EmptyKeyringAndAKeyFile", true, false, true, "key-file"},
                      ChoiceCase{"EmptyKeyringAlone", true, false, false, "secret-service"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace halvorn::app
