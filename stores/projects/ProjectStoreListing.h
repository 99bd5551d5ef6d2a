#pragma once

#include "stores/projects/ProjectInfo.h"

#include <string>
#include <vector>

namespace halvorn::app {

// A folder under the projects root that holds a "project.json" the listing could not read, with the sentence
// saying why (damaged, too large, unreadable).
struct RefusedProject {
    std::string Folder{};
    std::string Reason{};

    bool operator==(const RefusedProject&) const = default;
    std::string ToString() const;
};

// Everything a listing of the projects root found: the readable projects, newest saved first, and the folders left
// out for a reason of their own.
struct ProjectStoreListing {
    std::vector<ProjectInfo> Projects{};
    std::vector<RefusedProject> Refused{};

    bool operator==(const ProjectStoreListing&) const = default;
    std::string ToString() const;
};

} // namespace halvorn::app
