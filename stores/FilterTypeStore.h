#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn::app {

// The kind of filter a colour camera's frames were taken through. Stored by member name.
enum class CameraFilterType {
    Broadband = 0, // no filter, a UV/IR cut or a light-pollution filter
    HaOiii = 1,    // dual band: H-alpha and OIII
    SiiOiii = 2,   // dual band: SII and OIII
};

std::string_view CameraFilterTypeName(CameraFilterType type);
// The type of a stored member name, compared with case.
std::optional<CameraFilterType> CameraFilterTypeFromName(std::string_view name);

// Which kind of filter the user said a target's frames were taken through, per target and filter name (both
// trimmed and compared ignoring ASCII case), kept in the scan database. The table is read once when the store is
// made; reads answer from memory; a change updates memory, then the file (a refused write throws
// ScanDatabaseError with memory already changed). Safe from any thread.
class FilterTypeStore {
public:
    // Creates the table when missing and loads it; rows of an unknown kind are skipped. Throws ScanDatabaseError.
    explicit FilterTypeStore(std::filesystem::path database);

    // The lookup key: target and filter trimmed of blanks and lower-cased, joined by U+001F.
    static std::string Key(std::string_view target, std::string_view filter);

    std::optional<CameraFilterType> Get(std::string_view target, std::string_view filter) const;
    void Set(std::string_view target, std::string_view filter, CameraFilterType type);

private:
    std::filesystem::path m_database;
    mutable std::mutex m_lock;
    std::map<std::string, CameraFilterType, std::less<>> m_types;
};

} // namespace halvorn::app
