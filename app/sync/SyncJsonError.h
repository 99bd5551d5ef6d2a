#pragma once

#include <stdexcept>

namespace halvorn::app {

// A service body that the profile of the service's records refuses: not exactly one JSON value, nested deeper than
// 64 levels, or a value of the wrong kind. The message is written in lower case to follow the caller's prefix
// ("Could not read the location list: ...") and names where the offending value sits ("$.locations[0].id"); it
// quotes no part of the body, which may carry a secret.
class SyncJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace halvorn::app
