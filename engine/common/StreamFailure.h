#pragma once

#include <cerrno>
#include <system_error>

namespace halvorn {

// The system's reason for the failure a file stream just met (a full disk, a folder that may not be written to),
// which the streams do not keep themselves; an input/output error when the system left none. Set errno to 0 before
// the stream's work so that an older reason is not taken for this one.
inline std::error_code StreamFailureReason() {
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

} // namespace halvorn
