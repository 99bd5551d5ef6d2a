#include "sync/ChooseKeyStore.h"

#include "sync/KeyFileStore.h"

namespace halvorn::app {

std::unique_ptr<SyncKeyStore> ChooseKeyStore(const std::filesystem::path& localFolder,
                                             std::unique_ptr<SyncKeyStore> keyring) {
    auto file = std::make_unique<KeyFileStore>(localFolder);
    if (keyring == nullptr || keyring->Find()) {
        return keyring != nullptr ? std::move(keyring) : std::unique_ptr<SyncKeyStore>(std::move(file));
    }
    if (file->Find()) {
        return file;
    }
    return keyring;
}

} // namespace halvorn::app
