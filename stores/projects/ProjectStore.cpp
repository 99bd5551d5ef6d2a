/*
 * Turns project names into folders under one root and reads, writes, lists and measures what those
 * folders hold. A user's name goes through SafeName, then NewFolder picks a free path, which the
 * caller still has to create. Reading runs from Listing through Load and ReadDescription to
 * ProjectJson::Parse. Paths stored in a description pass StaysInside before InputPaths hands them
 * out. Results reflect the disk at the moment of the call, so a free name can be taken soon after.
 */
#include "stores/projects/ProjectStore.h"

#include "common/FileNameText.h"
#include "common/JsonFile.h"
#include "common/OperationErrors.h"
#include "stores/AtomicFile.h"
#include "stores/XdgFolders.h"
#include "stores/projects/ProjectJson.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

namespace halvorn::app {

namespace fs = std::filesystem;

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// For text made up of dropped characters only, first is the end and last the beginning, so the
// comparison fails and the result is empty.
std::string Trim(std::string text, bool (*drop)(char)) {
    const auto first = std::find_if_not(text.begin(), text.end(), drop);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), drop).base();
    return first < last ? std::string(first, last) : std::string();
}

// Looks at the entry itself and not at a link's target, so a link to a missing folder takes a name
// too.
bool Taken(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string ReadDescription(const fs::path& file) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error))) {
        throw ProjectFileMissing(fmt::format("Could not find the file {}.", file.string()));
    }
    std::string text = ReadSettingsFile(file, "project description", ProjectStore::LargestDescription);
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
    return text;
}

} // namespace

ProjectStore::ProjectStore(fs::path root) : m_root(std::move(root)) {}

fs::path ProjectStore::DefaultRoot() {
    const fs::path home = XdgFolders::Home();
    const fs::path documents = XdgFolders::Documents();
    // Both sides lose trailing slashes first, so "/home/u/" and "/home/u" count as the same
    // folder.
    if (!documents.empty() && WithoutTrailingSeparator(documents.string()) != WithoutTrailingSeparator(home.string())) {
        return documents / "Veldrin";
    }
    return home / "Documents" / "Veldrin";
}

std::string ProjectStore::SafeName(const std::string& name) {
    std::string safe = FileNameText(Trim(name, IsBlank), FileNameSpaces::Kept);
    if (safe.size() > LongestName) {
        // Cut before a UTF-8 continuation byte's lead, so that no character is split.
        std::size_t end = LongestName;
        // safe[end] is the first byte to be dropped. With a three-byte character at 199 to 201,
        // safe[200] is a continuation byte, so end steps back to the lead at 199 and the whole
        // character goes.
        while (end > 0 && (static_cast<unsigned char>(safe[end]) & 0xC0) == 0x80) {
            --end;
        }
        safe.resize(end);
    }
    // The cut can leave a blank at the end, hence the second trim. Leading dots must go because
    // Listing passes over folders whose name starts with one; a name of dots alone ends up as
    // "Project".
    safe = Trim(Trim(safe, IsBlank), [](char c) { return c == '.'; });
    return safe.empty() ? std::string("Project") : safe;
}

// With "M31" and "M31 (2)" present, gives "M31 (3)". The name is not reserved:
// ProjectPartFolder::Publish moves without replacing and asks again when it was taken meanwhile.
fs::path ProjectStore::NewFolder(const std::string& name) const {
    const std::string safe = SafeName(name);
    fs::path candidate = m_root / safe;
    for (int n = 2; Taken(candidate); ++n) {
        candidate = m_root / fmt::format("{} ({})", safe, n);
    }
    return candidate;
}

bool ProjectStore::Exists(const std::string& name) const {
    std::error_code error;
    return fs::is_directory(m_root / SafeName(name), error);
}

std::vector<ProjectInfo> ProjectStore::List() const {
    return Listing().Projects;
}

ProjectStoreListing ProjectStore::Listing() const {
    ProjectStoreListing listing;
    std::error_code error;
    if (!fs::is_directory(m_root, error)) {
        return listing;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(m_root, error)) {
        std::error_code entryError;
        // A link to a folder elsewhere is not a project of this root; a hidden folder is a save in progress.
        if (!entry.is_directory(entryError) || entry.is_symlink(entryError) ||
            entry.path().filename().string().starts_with('.')) {
            continue;
        }
        const fs::path folder = entry.path();
        if (!fs::is_regular_file(folder / "project.json", entryError)) {
            continue;
        }
        try {
            ProjectInfo info;
            info.Folder = folder.string();
            info.Data = Load(folder);
            const fs::path preview = folder / "preview.jpg";
            if (fs::is_regular_file(fs::symlink_status(preview, entryError))) {
                info.Preview = preview.string();
            }
            info.Bytes = FolderBytes(folder);
            // Reached only after Load and FolderBytes have both succeeded, so a failure in either
            // puts the folder in Refused alone.
            listing.Projects.push_back(std::move(info));
        } catch (const std::exception& refusal) {
            // Unreadable, not JSON or no project: the listing goes on without it.
            listing.Refused.push_back(RefusedProject{.Folder = folder.string(), .Reason = refusal.what()});
        }
    }
    // A project with a Saved value goes before one without; equal dates keep the order in which
    // the directory gave them.
    std::stable_sort(listing.Projects.begin(), listing.Projects.end(), [](const ProjectInfo& a, const ProjectInfo& b) {
        if (a.Data.Saved.has_value() != b.Data.Saved.has_value()) {
            return a.Data.Saved.has_value();
        }
        return a.Data.Saved > b.Data.Saved;
    });
    return listing;
}

ProjectData ProjectStore::Load(const fs::path& folder) {
    const std::string text = ReadDescription(folder / "project.json");
    // filename() of "/projects/M31/" is empty, so the slash is cut first to get "M31" as the
    // fallback name.
    return ProjectJson::Parse(text, fs::path(WithoutTrailingSeparator(folder.string())).filename().string());
}

void ProjectStore::SaveJson(const fs::path& folder, const ProjectData& data) {
    AtomicFile::Write(folder / "project.json", ProjectJson::Text(data));
}

void ProjectStore::WriteJsonPart(const PartFile& part, const ProjectData& data) {
    AtomicFile::WritePart(part, ProjectJson::Text(data));
}

bool ProjectStore::StaysInside(const fs::path& folder, const std::string& relative) {
    const fs::path path(relative);
    if (relative.empty() || path.is_absolute()) {
        return false;
    }
    for (const fs::path& part : path) {
        if (part == "..") {
            return false;
        }
    }
    std::error_code error;
    const fs::path base = fs::weakly_canonical(fs::absolute(folder), error);
    if (error) {
        return false;
    }
    const fs::path resolved = fs::weakly_canonical(base / path, error);
    if (error) {
        return false;
    }
    // Compares whole path components, so "/p/M31 (2)/a" does not count as inside "/p/M31", as it
    // would by text prefix. The second condition refuses the folder itself, as for ".".
    const auto [end, rest] = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    return end == base.end() && rest != resolved.end();
}

std::vector<std::string> ProjectStore::InputPaths(const fs::path& folder, const ProjectData& data) {
    std::vector<std::string> paths;
    const fs::path base = fs::absolute(folder);
    for (const std::string& input : data.Inputs) {
        std::error_code error;
        // StaysInside also accepts paths that do not exist, so the file is looked for here.
        if (StaysInside(folder, input) && fs::is_regular_file(base / input, error)) {
            paths.push_back((base / input).lexically_normal().string());
        }
    }
    return paths;
}

void ProjectStore::RemovePartFiles(const fs::path& folder) noexcept {
    for (const fs::path& place : {folder, folder / "inputs", folder / "history"}) {
        std::error_code error;
        // increment(error) reports a failure through error and ends the loop, where a throwing ++
        // would end the program in this noexcept function. A missing "inputs" or "history" sets
        // error at once and is passed over.
        for (fs::directory_iterator entries(place, error), end; !error && entries != end; entries.increment(error)) {
            std::error_code kind;
            if (entries->path().extension() == ".part" && entries->is_regular_file(kind) && !entries->is_symlink(kind)) {
                fs::remove(entries->path(), kind);
            }
        }
    }
}

std::int64_t ProjectStore::FolderBytes(const fs::path& folder) {
    std::int64_t bytes = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            bytes += static_cast<std::int64_t>(entry.file_size());
        }
    }
    return bytes;
}

} // namespace halvorn::app
