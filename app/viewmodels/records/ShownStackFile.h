#pragma once

#include "sky/PlateSolution.h"

#include <optional>
#include <string>

namespace halvorn::app {

// The stack on screen as the editor takes it: its stored file and the texts the window shows for it. The panel
// that shows stacks fills it; the editor hand-off only reads it.
struct ShownStackFile {
    std::string Path{};     // the stored stack file; empty when the stack has no stored entry
    std::string Title{};    // the shown stack's title
    std::string Caption{};  // the shown stack's caption, or empty
    std::string FileStem{}; // the suggested stack file name without its extension
    std::optional<PlateSolution> Plate{};
    std::string Camera{};   // the camera the stack's frames name (INSTRUME), or empty
    std::string FramesFolder{}; // the folder of the stack's first frame, or empty

    bool operator==(const ShownStackFile&) const = default;
};

} // namespace halvorn::app
