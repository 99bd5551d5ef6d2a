#pragma once

#include "colour/ColourPalette.h"
#include "workflow/ColourPicture.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn {

// How a colour picture is filed: its stack-store key, the stem of the files handed to other programs and the FITS
// file of its linear planes.
namespace ColourPictureFile {

// "color", U+001F, the trimmed target in upper case, "|", the palette's name, "|" and "good" or "all"; an
// all-frames key ends in U+001F "all" as well, the frame-set mark every all-frames stack key carries.
std::string StoreKey(std::string_view target, ColourPalette palette, bool allFrames);
// The trimmed target (or "color" without one), "_", the member name and "_all" for all frames, as a file name
// with its spaces made "_": "NGC_7000_HOO_all".
std::string FileStem(std::string_view target, ColourPalette palette, bool allFrames);

// Writes the linear planes with the picture's header (what it is, its target, palette, frame count) and, when a
// reference stack is given and readable, its date, camera, optics and sky solution cards; through "<path>.part",
// which a failure deletes. Throws the file system's error.
void WriteFits(const ColourPicture& picture, const std::filesystem::path& path,
               const std::optional<std::filesystem::path>& referencePath);

} // namespace ColourPictureFile
} // namespace halvorn
