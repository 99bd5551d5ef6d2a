#pragma once

#include "solve/Pattern.h"

namespace tarnwick {

// Four-star patterns for registration: the plate solver's own rules (ratios, bins, keys and probes), so that a key
// computed for registration equals the key the solver stores for the same shape.
using QuadPattern = halvorn::Pattern;

} // namespace tarnwick
