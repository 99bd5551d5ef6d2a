#include "viewmodels/workflow/ScratchFolder.h"

#include <algorithm>
#include <system_error>

namespace halvorn::app {

bool DeleteScratchFolder(const std::filesystem::path& folder, const std::filesystem::path& temporaryRoot) {
    namespace fs = std::filesystem;
    if (folder.empty() || temporaryRoot.empty()) {
        return false;
    }
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error))) {
        return false;
    }
    const fs::path root = fs::weakly_canonical(temporaryRoot, error);
    if (error) return false;
    const fs::path inside = fs::weakly_canonical(folder, error);
    if (error) return false;
    // Strictly below the root, compared part by part so "/tmp/store-x" is not taken for inside "/tmp/store".
    const auto [rootEnd, insideAt] = std::mismatch(root.begin(), root.end(), inside.begin(), inside.end());
    if (rootEnd != root.end() || insideAt == inside.end()) {
        return false;
    }
    // remove_all deletes links found inside, never what they point at.
    fs::remove_all(folder, error);
    return !error;
}

} // namespace halvorn::app
