#pragma once

#include "pictures/PreviewImage.h"

#include <filesystem>

namespace halvorn::hvtool {

// Writes a display picture as an 8-bit RGB PNG through "<path>.part" and a rename, so that a failed write never
// leaves a half-written file under the final name. Throws for an empty picture or a failed write. (Finished
// 16-bit pictures go through app::PictureFile.)
void WritePng(const std::filesystem::path& path, const PreviewImage& image);

} // namespace halvorn::hvtool
