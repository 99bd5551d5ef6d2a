#pragma once

#include "common/OperationErrors.h"

#include <stdexcept>
#include <string>

namespace halvorn {

// The two ways a reader refuses a file. what() is the sentence the user reads.

// The file is damaged: truncated, inconsistent, or with a size or offset that points outside it. The readers'
// damage is the one invalid-data failure the processes raise too.
using InvalidDataException = InvalidData;

// The file is sound but of a kind or a size that is not read.
class NotSupportedException : public std::runtime_error {
public:
    explicit NotSupportedException(const std::string& message) : std::runtime_error(message) {}
};

} // namespace halvorn
