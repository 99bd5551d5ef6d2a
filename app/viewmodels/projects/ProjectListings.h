#pragma once

#include "stores/projects/ProjectInfo.h"
#include "viewmodels/rail/ProjectCard.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace halvorn::app {

// The store's projects as the main window's cards take them.
class ProjectListings {
public:
    static ProjectListing Of(const ProjectInfo& info);
    // Lists the projects under the root, newest saved first; called off the UI thread.
    static std::function<std::vector<ProjectListing>()> Lister(std::filesystem::path root);
};

} // namespace halvorn::app
