#pragma once

#include "common/OperationErrors.h"

namespace halvorn {

// An install stopped because its caller asked it to stop. Not a fault: callers that asked expect it and show no
// error; its temporary files are gone by the time it arrives.
class InstallCancelledException : public Cancelled {
public:
    InstallCancelledException() : Cancelled("The star database installation was cancelled.") {}
};

} // namespace halvorn
