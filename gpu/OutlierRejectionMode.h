#pragma once

#include <cstdint>

namespace tarnwick {

// Stage 5's rejection: winsorised sigma clipping, leave-one-out clipping, or none (every other value too).
enum class OutlierRejectionMode : std::int32_t { WinsorizedSigmaClip = 0, LeaveOneOut = 1, NoRejection = 2 };

} // namespace tarnwick
