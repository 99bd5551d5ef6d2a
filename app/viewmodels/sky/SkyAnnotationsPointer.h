#pragma once

#include "catalog/SkyAnnotations.h"

#include <QMetaType>

#include <memory>

namespace halvorn::app {

// The annotations the sky overlay draws, handed from the view model to the overlay item through a binding.
using SkyAnnotationsPointer = std::shared_ptr<const SkyAnnotations>;

} // namespace halvorn::app

Q_DECLARE_METATYPE(halvorn::app::SkyAnnotationsPointer)
