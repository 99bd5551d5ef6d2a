#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace halvorn::app {

class SyncKeyStore;

// The sign-in as it is kept between runs; the token is in clear only in memory.
struct StoredCredential {
    std::string ApiToken;
    std::string Username;
    std::string BaseUrl;  // the server that issued the token
    std::string SavedUtc; // ISO 8601 with "Z", as the settings files write moments
};

// "sync-token.json" in the roaming data folder: "apiToken" (always "" when written here), "apiTokenProtected"
// (TokenProtector's sealed text), "username", "baseUrl", "savedUtc", indented like the settings files. A file of an
// earlier version keeps its token in clear under "apiToken"; it is read and at once rewritten sealed. The file is
// replaced through "sync-token.json.part" created 0600.
class CredentialStore {
public:
    CredentialStore(std::filesystem::path roamingFolder, SyncKeyStore& keys);

    // The stored sign-in, or none when there is no file, it cannot be read, or it was sealed with a key this
    // computer does not hold (a roaming folder copied from elsewhere); such a file is left in place.
    std::optional<StoredCredential> Load();

    // Throws std::runtime_error or std::system_error with a sentence for the user.
    void Save(const std::string& apiToken, const std::string& username, const std::string& baseUrl);

    // Forgets the stored sign-in; a failure is ignored.
    void Delete();

    std::filesystem::path FilePath() const;

private:
    void Write(const StoredCredential& credential);

    std::filesystem::path m_folder;
    SyncKeyStore& m_keys;
};

} // namespace halvorn::app
