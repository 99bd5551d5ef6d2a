#pragma once

#include "common/OperationErrors.h"

namespace halvorn {

// A failure of an outside sharpening, noise-reduction or star-removal program, with the message the user reads.
class RcAstroException : public ToolError {
public:
    explicit RcAstroException(const std::string& message) : ToolError(message) {}
};

} // namespace halvorn
