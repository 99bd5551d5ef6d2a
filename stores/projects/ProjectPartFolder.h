#pragma once

#include "stores/projects/ProjectData.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace halvorn {
class ScratchOwner;
}

namespace halvorn::app {

class ProjectStore;

// The hidden folder a new project's first save writes into (".veldrin-save-<pid>-<12 hex digits>" under the
// projects root), locked by this process and moved to the project's name only once complete: a save that is killed
// or fails leaves no folder that looks like a project and takes no name. A folder whose owner is gone is removed
// at the next start (ReclaimAbandoned); one given up by its owner goes with the object.
class ProjectPartFolder {
public:
    static constexpr std::string_view Prefix = ".veldrin-save-";

    // Makes the root when needed and the locked hidden folder in it; the file system's error when it cannot.
    explicit ProjectPartFolder(const ProjectStore& store);
    // Removes the folder and everything in it unless it was published.
    ~ProjectPartFolder();
    ProjectPartFolder(const ProjectPartFolder&) = delete;
    ProjectPartFolder& operator=(const ProjectPartFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    // Writes "project.json" with the name of the first free folder for `name` (ProjectStore::NewFolder) and moves
    // the folder there, never over a folder or file that appeared meanwhile (then the next free name is taken).
    // Gives the project's folder; the file system's error when the move fails.
    std::filesystem::path Publish(const std::string& name, ProjectData data);

    // Removes the save folders under the root whose owner is gone; never fails. Gives how many went.
    static int ReclaimAbandoned(const std::filesystem::path& root) noexcept;

private:
    const ProjectStore& m_store;
    std::filesystem::path m_path;
    std::unique_ptr<ScratchOwner> m_owner;
    bool m_published = false;
};

} // namespace halvorn::app
