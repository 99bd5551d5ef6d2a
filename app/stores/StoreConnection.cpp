#include "stores/StoreConnection.h"

#include <sqlite3.h>

namespace halvorn::app {

StoreConnection::StoreConnection(const std::filesystem::path& database) : SqliteConnection(database) {
    if (sqlite3_busy_timeout(Handle(), BusyTimeoutMs) != SQLITE_OK)
        Fail("Setting the busy timeout");
}

} // namespace halvorn::app
