#pragma once

#include "edit/EditLayer.h"

namespace halvorn::StarColorCalibration {

// A new layer with the red and blue planes scaled by their gains about their own sky levels (0 for a stars layer);
// with neutralize, and not for a stars layer, the red and blue skies are moved onto the green one and the layer is
// marked as having neutral sky. Green is copied; a pixel that is 0 in all three planes (no data) stays 0. The
// source layer's sky baseline and mark are carried over.
EditLayer Scaled(const EditLayer& layer, double redGain, double blueGain, int previewSize, bool neutralize);

} // namespace halvorn::StarColorCalibration
