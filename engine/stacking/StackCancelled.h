#pragma once

#include "common/OperationErrors.h"

namespace halvorn {

// A stack stopped because its caller asked it to. Not a fault: nothing was written and its scratch files are gone
// by the time it arrives.
class StackCancelled : public Cancelled {
public:
    StackCancelled() : Cancelled("The stack was cancelled.") {}
};

} // namespace halvorn
