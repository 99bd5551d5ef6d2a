#pragma once

#include "sync/SyncKeyStore.h"

#include <memory>

namespace halvorn::app {

// The sealing key in the desktop's Secret Service (its keyring), as Base64 text under the attributes application
// "halvorn" and kind "sync-token-key", labelled "Veldrin sign-in key", in the default collection. The keyring
// keeps it locked while the user is away and encrypted at rest, which a key file cannot.
class SecretServiceKeyStore : public SyncKeyStore {
public:
    // The store when a Secret Service answers on the session bus now (its name has an owner); none when there is no
    // session bus or nobody serves the name. Nothing is started or unlocked to find out.
    static std::unique_ptr<SecretServiceKeyStore> IfAnswering();

    std::string_view Name() const override { return "secret-service"; }
    // None when the keyring holds no key, holds a damaged one or cannot be read.
    std::optional<TokenProtector::Key> Find() override;
    TokenProtector::Key FindOrCreate() override;

private:
    SecretServiceKeyStore() = default;
};

} // namespace halvorn::app
