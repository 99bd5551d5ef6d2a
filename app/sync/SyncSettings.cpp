/*
 * Loads and stores the sync settings file and decides which server address a run uses. Load reads
 * the file, makes sure there is an install id, and then picks the address from the user's setting,
 * the environment variable or the built-in default, in that order. Update is the one path that
 * writes: it reads the file afresh under a process-wide lock, applies the caller's edit and writes
 * the whole record back. Failures to read or keep the file end in default values, not in an error
 * for the caller.
 */
#include "sync/SyncSettings.h"

#include "common/HttpClient.h"
#include "stores/AtomicFile.h"
#include "sync/RandomHex.h"
#include "sync/SyncFiles.h"
#include "sync/SyncJsonError.h"
#include "sync/SyncJsonProfile.h"

#include <cctype>
#include <cstdlib>
#include <mutex>

namespace halvorn::app {

namespace syncjson {

// The order here is the order of the keys in the file. ServerSource and ServerNote are not listed,
// so they are worked out by each Load and never stored.
template <> struct SyncFields<SyncSettings> {
    using R = SyncSettings;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, WireText>{"BaseUrl", &R::BaseUrl},
                               Stored<R, std::optional<std::int64_t>>{"LocationId", &R::LocationId},
                               Stored<R, std::optional<std::int64_t>>{"EquipmentId", &R::EquipmentId},
                               Stored<R, WireText>{"Labels", &R::Labels}, Stored<R, WireText>{"Folder", &R::Folder},
                               Stored<R, WireText>{"InstallId", &R::InstallId});
    }
};

} // namespace syncjson

namespace {

constexpr std::string_view FileName = "sync.json";
constexpr std::string_view EnvironmentName = "ORBISK_BASE_URL";
constexpr std::size_t InstallIdBytes = 16;
constexpr std::string_view SettingsName = "Settings";

// One read-change-write of the file at a time in this process.
std::mutex& UpdateLock() {
    // The mutex is not recursive, so an edit passed to Update must not call Update again.
    static std::mutex lock;
    return lock;
}

SyncSettings NewRecord(const SyncSettings::Place& place) {
    SyncSettings settings;
    settings.BaseUrl = place.DefaultBaseUrl;
    return settings;
}

std::string Trimmed(std::string_view text) {
    // The cast matters: isspace is undefined for negative values, which a plain char can hold for
    // bytes outside ASCII.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// ORBISK_BASE_URL trimmed; empty when it is not set.
std::string VariableAddress() {
    // A string_view does not promise a terminating zero, so getenv gets a std::string copy, which
    // lives until the call is over.
    const char* variable = std::getenv(std::string(EnvironmentName).c_str());
    return variable == nullptr ? std::string() : Trimmed(variable);
}

} // namespace

std::string SyncSettings::StandardAddress(const std::string& builtIn) {
    const std::string chosen = VariableAddress();
    // A refused variable is passed over without a note here; Load is the one that reports it.
    return !chosen.empty() && !AddressRefusal(chosen) ? chosen : builtIn;
}

// An empty result means the address is accepted; otherwise it holds the reason, worded to follow a
// prefix such as "is not used: ".
std::optional<std::string> SyncSettings::AddressRefusal(const std::string& address) {
    if (HttpClient::IsAllowedAddress(address)) {
        return std::nullopt;
    }
    // A token sent in the clear to another computer could be read on the way.
    return std::string(address.starts_with("http://") ? "plain http is allowed only to this computer."
                                                      : "it is not an https address.");
}

std::filesystem::path SyncSettings::FilePath(const std::filesystem::path& folder) {
    return folder / FileName;
}

SyncSettings SyncSettings::ReadFile(const Place& place) {
    const auto text = ReadSmallFile(FilePath(place.Folder));
    if (!text) {
        return NewRecord(place);
    }
    try {
        auto record = syncjson::ReadBody<SyncSettings>(WithoutByteOrderMark(*text));
        // A file holding just null gives the same new record as a missing file or one the profile
        // refuses.
        return record ? *record : NewRecord(place);
    } catch (const SyncJsonError&) {
        return NewRecord(place);
    }
}

void SyncSettings::Update(const Place& place, const std::function<void(SyncSettings&)>& edit) {
    const std::lock_guard hold(UpdateLock());
    try {
        // Reading inside the lock keeps edits made by other threads since the caller's own read.
        // The caller's copy is not updated, and an exception from the edit leaves the file as it
        // was.
        SyncSettings settings = ReadFile(place);
        edit(settings);
        EnsurePrivateFolder(place.Folder);
        AtomicFile::WritePrivate(FilePath(place.Folder),
                                 syncjson::WriteBody(settings, syncjson::Writer::Layout::Indented));
    } catch (const std::exception&) {
        // The settings are a convenience: a run that cannot keep them still works with what it has.
    }
}

SyncSettings SyncSettings::Load(const Place& place) {
    SyncSettings settings = ReadFile(place);
    if (IsBlankText(settings.InstallId)) {
        std::string made;
        try {
            made = RandomHex(InstallIdBytes);
        } catch (const std::runtime_error&) {
            // Without random bytes the id stays empty, and as blank counts as missing, the next
            // Load tries again.
            made.clear();
        }
        Update(place, [&](SyncSettings& stored) {
            // Another writer that stored an id first wins.
            if (IsBlankText(stored.InstallId)) {
                stored.InstallId = made;
            }
        });
        // The file is read again because another writer's id may have won. If nothing was kept,
        // the id made here still serves this run.
        const SyncSettings again = ReadFile(place);
        settings.InstallId = IsBlankText(again.InstallId) ? made : *again.InstallId;
    }
    // The BaseUrl read from the file is replaced here and does not take part in the choice. The
    // result is set on the returned record only, after Update, so it is not written back.
    settings.BaseUrl = place.DefaultBaseUrl;
    settings.ServerSource = "default";
    settings.ServerNote.clear();
    const std::string inSettings = Trimmed(place.ChosenBaseUrl);
    if (!inSettings.empty()) {
        if (const auto refused = AddressRefusal(inSettings)) {
            settings.ServerNote = "The service address in Settings is not used: " + *refused;
        } else {
            settings.BaseUrl = inSettings;
            settings.ServerSource = std::string(SettingsName);
            // An accepted address from Settings ends the search, and the environment variable is
            // not looked at.
            return settings;
        }
    }
    const std::string chosen = VariableAddress();
    if (!chosen.empty()) {
        if (const auto refused = AddressRefusal(chosen)) {
            // The built-in server is kept; a refused address of Settings is the one the note names.
            if (settings.ServerNote.empty()) {
                settings.ServerNote = std::string(EnvironmentName) + " is not used: " + *refused;
            }
        } else {
            // ServerNote is left alone, so a refused Settings address is still reported when the
            // variable supplies the server.
            settings.BaseUrl = chosen;
            settings.ServerSource = std::string(EnvironmentName);
        }
    }
    return settings;
}

} // namespace halvorn::app
