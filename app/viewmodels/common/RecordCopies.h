#pragma once

#include "measure/FrameResult.h"

#include <cstdint>
#include <vector>

namespace halvorn::app {

// Copies of rows' records to work on away from the UI thread, with the stamps of the records they copy, so that
// what comes back lands only in a row whose record is still the one copied.
struct RecordCopies {
    std::vector<FrameResult> Copies;
    std::vector<std::uint64_t> Sources;
};

} // namespace halvorn::app
