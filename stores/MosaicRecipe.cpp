/*
 * Checks each panel path against the disk; a path whose check fails with an error counts as
 * missing instead of throwing.
 */
#include "stores/MosaicRecipe.h"

#include <filesystem>
#include <system_error>

namespace halvorn::app {

std::vector<std::string> MosaicRecipe::MissingPanels() const {
    std::vector<std::string> missing;
    for (const std::string& panel : Panels) {
        std::error_code error;
        if (!std::filesystem::exists(panel, error)) {
            missing.push_back(panel);
        }
    }
    return missing;
}

} // namespace halvorn::app
