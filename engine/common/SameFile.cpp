/*
 * Asks the disk first, then falls back to comparing resolved paths.
 */
#include "common/SameFile.h"

#include <system_error>

namespace halvorn {

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error)) {
        return true;
    }
    // Also reached when neither file exists, since equivalent then returns false.
    return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error) && !error;
}

} // namespace halvorn
