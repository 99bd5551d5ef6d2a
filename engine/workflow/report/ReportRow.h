#pragma once

#include "sky/UtcTime.h"

namespace halvorn {

class FrameResult;

// One frame as the night report reads it: the frame's record and whether the user set its verdict by hand. The
// record is borrowed; it must outlive every report built from it.
struct ReportRow {
    const FrameResult* Result = nullptr;
    bool IsManual = false;
};

inline constexpr std::int64_t TicksPerSecond = 10'000'000;

} // namespace halvorn
