#pragma once

#include "stores/projects/ProjectData.h"
#include "stores/projects/ProjectInfo.h"
#include "stores/projects/ProjectStoreListing.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn {
class PartFile;
}

namespace halvorn::app {

// A file a project needs is not there: "project.json" for a folder that is no project, a layer file for opening.
class ProjectFileMissing : public std::runtime_error {
public:
    explicit ProjectFileMissing(const std::string& message) : std::runtime_error(message) {}
};

// The projects under one root folder: one folder each, described by its "project.json". Holds nothing but the root,
// so any thread may use it; nothing locks a project folder.
class ProjectStore {
public:
    static constexpr std::int64_t LargestDescription = 4 * 1024 * 1024; // a bigger "project.json" is no project

    explicit ProjectStore(std::filesystem::path root);

    // "Veldrin" in the user's documents folder, or in "$HOME/Documents" when the documents folder is the home
    // folder itself or unknown. Not created.
    static std::filesystem::path DefaultRoot();

    const std::filesystem::path& Root() const {
        return m_root;
    }

    // The longest folder name SafeName gives, in bytes: file systems take 255, and " (12)" must still fit.
    static constexpr std::size_t LongestName = 200;

    // A folder name from a user's text: trimmed, the characters other file systems refuse (code points 0-31 and
    // "<>|:*?\/) made '_', cut to LongestName bytes (never inside a character), dots trimmed from the ends;
    // "Project" when nothing is left.
    static std::string SafeName(const std::string& name);
    // The first free folder for the name: the root's SafeName, else "<name> (2)", "(3)"...; a file takes a name
    // too. Nothing is created.
    std::filesystem::path NewFolder(const std::string& name) const;
    bool Exists(const std::string& name) const;

    // Every readable project, newest saved first (the zero date last); a folder that is no project, or cannot be
    // read, is left out and never hides the others. A missing root lists nothing.
    std::vector<ProjectInfo> List() const;
    // List's projects, and each folder with a "project.json" that was left out, with the reason.
    ProjectStoreListing Listing() const;
    // Reads a folder's "project.json"; throws ProjectFileMissing without one, InvalidData for one that is no
    // project, std::system_error when it cannot be read.
    static ProjectData Load(const std::filesystem::path& folder);
    // Writes "project.json" through "project.json.part"; the folder must exist.
    static void SaveJson(const std::filesystem::path& folder, const ProjectData& data);
    // Writes the description into the part file of `part` (one made for the folder's "project.json") and leaves
    // its commit to the caller, who commits it together with the files it names.
    static void WriteJsonPart(const PartFile& part, const ProjectData& data);
    // The stored inputs that name existing files inside the folder, as full paths, in stored order: an absolute
    // entry, one that climbs out with "..", or one whose links lead out of the folder counts as missing.
    static std::vector<std::string> InputPaths(const std::filesystem::path& folder, const ProjectData& data);
    // Whether a stored relative path stays inside the folder, links resolved as far as they exist.
    static bool StaysInside(const std::filesystem::path& folder, const std::string& relative);
    // Removes the ".part" files a stopped save left in a project folder, its "inputs" and its "history"; a save of
    // the project calls it first, being the only writer of those names. Never fails: a file that cannot go is left.
    static void RemovePartFiles(const std::filesystem::path& folder) noexcept;
    // The lengths of every regular file in the folder and below it; links are neither counted nor followed.
    static std::int64_t FolderBytes(const std::filesystem::path& folder);

private:
    std::filesystem::path m_root;
};

} // namespace halvorn::app
