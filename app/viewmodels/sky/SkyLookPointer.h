#pragma once

#include "decorations/SkyLook.h"

#include <QMetaType>

#include <memory>

namespace halvorn::app {

// The style the sky overlay draws in, handed from the view model to the overlay item through a binding.
using SkyLookPointer = std::shared_ptr<const SkyLook>;

} // namespace halvorn::app

Q_DECLARE_METATYPE(halvorn::app::SkyLookPointer)
