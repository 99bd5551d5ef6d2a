#pragma once

#include "viewmodels/editor/EditorSource.h"

#include <filesystem>
#include <string>

namespace halvorn::app {

// A project folder read back into what opens the editor: its layers, looks, plate and kept stacks. Reads files, so
// it runs off the UI thread; it touches no view model.
class ProjectOpener {
public:
    // Throws ProjectFileMissing ("The project has no picture.fits."), the store's and the FITS reader's errors, and
    // InvalidData for layers the editor cannot take (a plane count other than 1 or 3, a stars layer of another size).
    static EditorSource Open(const std::filesystem::path& folder, const std::string& temporaryDirectory);
};

} // namespace halvorn::app
