#pragma once

#include "pictures/FitsImage.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace halvorn {

// Decodes an ordinary picture (JPEG, PNG, BMP, WebP) into a one-plane frame, its luminance, or gives none when it
// cannot. The engine has no such decoder: the program passes its own to the readers and the runs that open frames,
// and where none is passed these files are read as FITS. It is called on many threads at once.
using PictureDecoder = std::function<std::optional<FitsImage>(const std::filesystem::path&)>;

} // namespace halvorn
