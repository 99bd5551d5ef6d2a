#pragma once

#include <filesystem>
#include <vector>

namespace halvorn {

// The frame files a scan takes from what the user named. A folder gives the frame files in it (FITS and XISF
// frames and camera RAW files, by their names), in name order, as full paths, and with includeSubfolders those of
// every folder below it too; any other path stands for itself as a file, whatever its name (so a tile-compressed
// ".fz" frame is scanned when named, and a missing file becomes that frame's error). A file named twice is listed
// once, in the place it was first named.
struct FrameFiles {
    static std::vector<std::filesystem::path> List(const std::vector<std::filesystem::path>& inputs,
                                                   bool includeSubfolders);

    // True for the names a folder's listing takes: ".fits", ".fit", ".fts" and ".xisf" in any case, and camera RAW.
    static bool IsFrameFile(const std::filesystem::path& path);
};

} // namespace halvorn
