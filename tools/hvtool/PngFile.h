#pragma once

#include "display/StretchedImage.h"
#include "pictures/PreviewImage.h"

#include <filesystem>

namespace halvorn::hvtool {

// Writes a display picture as an 8-bit RGB PNG through "<path>.part" and a rename, so that a failed write never
// leaves a half-written file under the final name. Throws for an empty picture or a failed write.
void WritePng(const std::filesystem::path& path, const PreviewImage& image);

// Writes a 16-bit picture (grey, or red, green, blue) as a 16-bit PNG in the same way.
void WritePng16(const std::filesystem::path& path, const StretchedImage& image);

} // namespace halvorn::hvtool
