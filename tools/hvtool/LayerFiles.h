#pragma once

#include "edit/EditLayer.h"

#include <string>

namespace halvorn::hvtool {

// A picture file as the editor's layers hold it: one plane (mono) or red, green and blue, rows bottom-up.
struct LayerPlanes {
    EditLayer::PlaneList Planes;
    int Width = 0;
    int Height = 0;
};

LayerPlanes ReadLayerPlanes(const std::string& path);

// Writes 32-bit float FITS through "<path>.part", renamed over the path.
void WriteLayerPlanes(const std::string& path, const EditLayer::PlaneList& planes, int width, int height);

} // namespace halvorn::hvtool
