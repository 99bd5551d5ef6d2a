#pragma once

#include <filesystem>

namespace halvorn::app {

// Deletes a target's scratch folder with everything in it, but only a real folder (not a link) that lies inside
// the stack store's temporary folder: an empty path, the temporary folder itself or any other place is left
// alone. Failures of the file system are swallowed (the folder stays). Returns whether it deleted the folder.
bool DeleteScratchFolder(const std::filesystem::path& folder, const std::filesystem::path& temporaryRoot);

} // namespace halvorn::app
