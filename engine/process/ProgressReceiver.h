#pragma once

#include <functional>

namespace halvorn {

// Receives how far a long operation has come, a fraction from 0 to 1; may be called from any thread, and may be
// empty (nothing is reported).
using ProgressReceiver = std::function<void(double fraction)>;

} // namespace halvorn
