#pragma once

#include "common/OperationErrors.h"

namespace halvorn {

// A failure of the outside gradient program GraXpert, with the message the user reads.
class GraXpertException : public ToolError {
public:
    explicit GraXpertException(const std::string& message) : ToolError(message) {}
};

} // namespace halvorn
