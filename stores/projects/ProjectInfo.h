#pragma once

#include "stores/projects/ProjectData.h"

#include <cstdint>
#include <optional>
#include <string>

namespace halvorn::app {

// One project as a listing finds it: its folder, what its "project.json" says, its preview when there is one, and
// the bytes of every file in the folder (links not followed).
struct ProjectInfo {
    std::string Folder{};
    ProjectData Data{};
    std::optional<std::string> Preview{}; // the full path of "preview.jpg"
    std::int64_t Bytes = 0;

    bool operator==(const ProjectInfo&) const = default;
    std::string ToString() const;
};

} // namespace halvorn::app
