#pragma once

#include "sync/SyncKeyStore.h"

#include <filesystem>

namespace halvorn::app {

// The sealing key in "sync-key" in the local data folder, for desktops without a Secret Service. The file is
// created 0600 in a folder only the user may enter, and is not part of the roaming folder, so a copied roaming
// folder reads as signed out. It guards against casual copying of the sign-in, not against other programs of the
// same user, which may read the key as they may read the file.
class KeyFileStore : public SyncKeyStore {
public:
    explicit KeyFileStore(std::filesystem::path localFolder);

    static constexpr std::string_view StoreName = "key-file";

    std::string_view Name() const override { return StoreName; }
    std::optional<TokenProtector::Key> Find() override;
    TokenProtector::Key FindOrCreate() override;

    std::filesystem::path FilePath() const;

private:
    std::filesystem::path m_folder;
};

} // namespace halvorn::app
