#include "sync/CredentialStore.h"

#include "stores/AtomicFile.h"
#include "sync/SyncFiles.h"
#include "sync/SyncJsonError.h"
#include "sync/SyncJsonProfile.h"
#include "sync/SyncKeyStore.h"
#include "sync/UtcNowText.h"

namespace halvorn::app {

namespace {

constexpr std::string_view FileName = "sync-token.json";

// The file's members as stored.
struct CredentialFile {
    WireText ApiToken = std::string{};
    WireText ApiTokenProtected = std::string{};
    WireText Username = std::string{};
    WireText BaseUrl = std::string{};
    WireDateTime SavedUtc{UtcNowText()};
};

} // namespace

namespace syncjson {

template <> struct SyncFields<CredentialFile> {
    using R = CredentialFile;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, WireText>{"apiToken", &R::ApiToken},
                               Stored<R, WireText>{"apiTokenProtected", &R::ApiTokenProtected},
                               Stored<R, WireText>{"username", &R::Username},
                               Stored<R, WireText>{"baseUrl", &R::BaseUrl},
                               Stored<R, WireDateTime>{"savedUtc", &R::SavedUtc});
    }
};

} // namespace syncjson

CredentialStore::CredentialStore(std::filesystem::path roamingFolder, SyncKeyStore& keys)
    : m_folder(std::move(roamingFolder)), m_keys(keys) {}

std::filesystem::path CredentialStore::FilePath() const {
    return m_folder / FileName;
}

std::optional<StoredCredential> CredentialStore::Load() {
    KeepPrivate(FilePath());
    const auto text = ReadSmallFile(FilePath());
    if (!text) {
        return std::nullopt;
    }
    std::optional<CredentialFile> file;
    try {
        file = syncjson::ReadBody<CredentialFile>(WithoutByteOrderMark(*text));
    } catch (const SyncJsonError&) {
        return std::nullopt;
    }
    if (!file) {
        return std::nullopt;
    }
    StoredCredential credential{.ApiToken = {},
                                .Username = file->Username.value_or(""),
                                .BaseUrl = file->BaseUrl.value_or(""),
                                .SavedUtc = file->SavedUtc.Text};
    if (file->ApiTokenProtected && !file->ApiTokenProtected->empty()) {
        const auto key = m_keys.Find();
        const auto token = key ? TokenProtector::Unprotect(*file->ApiTokenProtected, *key) : std::nullopt;
        if (!token) {
            return std::nullopt;
        }
        credential.ApiToken = *token;
    } else if (file->ApiToken && !file->ApiToken->empty()) {
        // A file of an earlier version: its token must not stay in clear on the disk.
        credential.ApiToken = *file->ApiToken;
        try {
            Write(credential);
        } catch (const std::exception&) {
            // The clear file stays and is rewritten at the next start.
        }
    }
    return credential;
}

void CredentialStore::Save(const std::string& apiToken, const std::string& username, const std::string& baseUrl) {
    Write({.ApiToken = apiToken, .Username = username, .BaseUrl = baseUrl, .SavedUtc = UtcNowText()});
}

void CredentialStore::Write(const StoredCredential& credential) {
    EnsurePrivateFolder(m_folder);
    const CredentialFile file{.ApiToken = std::string{},
                              .ApiTokenProtected = TokenProtector::Protect(credential.ApiToken, m_keys.FindOrCreate()),
                              .Username = credential.Username,
                              .BaseUrl = credential.BaseUrl,
                              .SavedUtc = {credential.SavedUtc}};
    AtomicFile::WritePrivate(FilePath(), syncjson::WriteBody(file, syncjson::Writer::Layout::Indented));
}

void CredentialStore::Delete() {
    std::error_code ignored;
    std::filesystem::remove(FilePath(), ignored);
}

} // namespace halvorn::app
