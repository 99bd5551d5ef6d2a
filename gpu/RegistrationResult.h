#pragma once

#include "SimilarityTransform.h"

#include "registration/RegistrationResult.h"

namespace tarnwick {

// A frame's registration onto the reference, as the registration area gives it.
using halvorn::RegistrationResult;

} // namespace tarnwick
