#pragma once

#include "measure/FwhmMap.h"

#include <QVariantMap>

namespace halvorn::app {

// A star-size map as the map control reads it (Cols, Rows, Values, MedianFwhm, PixelScale, Text, Plain).
QVariantMap FwhmMapValues(const FwhmMap& map);

} // namespace halvorn::app
