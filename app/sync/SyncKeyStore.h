#pragma once

#include "sync/TokenProtector.h"

#include <optional>
#include <string_view>

namespace halvorn::app {

// Where the key that seals the stored sign-in is kept, apart from the sealed file (which lives in the roaming
// folder and may be copied to other computers).
class SyncKeyStore {
public:
    virtual ~SyncKeyStore() = default;

    // "secret-service" or "key-file", for the log and the command line.
    virtual std::string_view Name() const = 0;

    // The key kept so far, or none.
    virtual std::optional<TokenProtector::Key> Find() = 0;

    // The key kept so far, or a new one kept now. Throws std::runtime_error with a sentence for the user.
    virtual TokenProtector::Key FindOrCreate() = 0;
};

} // namespace halvorn::app
