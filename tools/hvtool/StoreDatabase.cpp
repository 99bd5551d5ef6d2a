#include "StoreDatabase.h"

#include "stores/ScanCache.h"

#include <stdexcept>

namespace halvorn::hvtool {

std::filesystem::path OpenStoreDatabase(const std::optional<std::filesystem::path>& named) {
    const auto database = named.value_or(app::ScanCache::DefaultPath());
    if (database.empty())
        throw std::runtime_error("No home folder is known to keep the scan database in; name one with --db FILE");
    // Open throws the database's own sentence ("The scan database cannot be written: ...").
    app::ScanCache::Open(database)->Dispose();
    return database;
}

} // namespace halvorn::hvtool
