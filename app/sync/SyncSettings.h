#pragma once

#include "sync/WireValues.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace halvorn::app {

// The service settings, "sync.json" in the roaming data folder: the installation's identity and keys the file
// carries for the service and no operation here interprets. The file never chooses the server: Load takes the
// address the user set in Settings, else ORBISK_BASE_URL, else the built-in address, each only when it is safe.
struct SyncSettings {
    WireText BaseUrl;                         // "BaseUrl"; after Load the address in use
    std::string ServerSource = "default";     // not stored: "default", "Settings" or "ORBISK_BASE_URL"
    std::optional<std::int64_t> LocationId;   // "LocationId"; kept as stored
    std::optional<std::int64_t> EquipmentId;  // "EquipmentId"; kept as stored
    WireText Labels = std::string{};          // "Labels"; kept as stored
    WireText Folder = std::string{};          // "Folder"; kept as stored
    WireText InstallId = std::string{};       // "InstallId"; 32 lower-case hexadecimal digits
    // Not stored: why the address of Settings or ORBISK_BASE_URL was set and not used, for the sign-in card;
    // empty otherwise.
    std::string ServerNote;

    // Where the settings live and which address a new file holds and Load falls back to.
    struct Place {
        std::filesystem::path Folder;  // the roaming data folder
        std::string DefaultBaseUrl;    // the build's service address
        std::string ChosenBaseUrl{};   // the address set in Settings; empty when none is
    };

    // The settings with an install id made (and stored) when the file has none, and the address in use chosen by
    // the rule above. Never throws: a file that cannot be read or written leaves this run with a fresh id.
    static SyncSettings Load(const Place& place);

    // Reads the file, applies the edit and replaces the file through "sync.json.part" (mode 0600), all under one
    // process-wide lock. Failures leave the file as it was and are not reported.
    static void Update(const Place& place, const std::function<void(SyncSettings&)>& edit);

    // The record in the file; a new record for a missing, unreadable or null file.
    static SyncSettings ReadFile(const Place& place);

    static std::filesystem::path FilePath(const std::filesystem::path& folder);
    // Why an address cannot be the service's ("plain http is allowed only to this computer."); none when it can.
    static std::optional<std::string> AddressRefusal(const std::string& address);
    // The address used when Settings sets none: ORBISK_BASE_URL when it is safe, else the built-in one.
    static std::string StandardAddress(const std::string& builtIn);
};

} // namespace halvorn::app
