#pragma once

#include <string>

namespace halvorn::app {

// What registering or unregistering the FITS viewer came to, with the sentence shown to the user.
struct FileAssociationResult {
    bool Ok = false;
    std::string Message;

    bool operator==(const FileAssociationResult&) const = default;
    // "FileAssociationResult { Ok = True, Message = ... }"
    std::string ToString() const;
};

} // namespace halvorn::app
