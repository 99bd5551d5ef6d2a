#pragma once

#include "sync/SyncKeyStore.h"

#include <filesystem>
#include <memory>

namespace halvorn::app {

// Where this start keeps the sealing key: the desktop's keyring when one answers (`keyring`, none when it does
// not), else the "sync-key" file of the local data folder. A key already kept in the file while the keyring holds
// none stays in use, so a sign-in sealed before the keyring answered still opens.
std::unique_ptr<SyncKeyStore> ChooseKeyStore(const std::filesystem::path& localFolder,
                                             std::unique_ptr<SyncKeyStore> keyring);

} // namespace halvorn::app
