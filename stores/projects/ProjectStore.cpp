#include "stores/projects/ProjectStore.h"

#include "common/OperationErrors.h"
#include "stores/AtomicFile.h"
#include "stores/XdgFolders.h"
#include "stores/projects/ProjectJson.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace halvorn::app {

namespace fs = std::filesystem;

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string Trim(std::string text, bool (*drop)(char)) {
    const auto first = std::find_if_not(text.begin(), text.end(), drop);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), drop).base();
    return first < last ? std::string(first, last) : std::string();
}

bool Forbidden(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code < 32 || std::string_view("\"<>|:*?\\/").find(c) != std::string_view::npos;
}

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
    const auto status = fs::status(file, error);
    if (!fs::is_regular_file(status)) {
        throw ProjectFileMissing(fmt::format("Could not find the file {}.", file.string()));
    }
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) {
        throw std::system_error(error, file.string());
    }
    if (size > static_cast<std::uintmax_t>(ProjectStore::LargestDescription)) {
        throw InvalidData("project.json is not a project.");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::system_error(std::make_error_code(std::errc::permission_denied), file.string());
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw std::system_error(std::make_error_code(std::errc::io_error), file.string());
    }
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
    if (!documents.empty() && WithoutTrailingSeparator(documents.string()) != WithoutTrailingSeparator(home.string())) {
        return documents / "Veldrin";
    }
    return home / "Documents" / "Veldrin";
}

std::string ProjectStore::SafeName(const std::string& name) {
    std::string safe = Trim(name, IsBlank);
    std::replace_if(safe.begin(), safe.end(), Forbidden, '_');
    safe = Trim(Trim(safe, IsBlank), [](char c) { return c == '.'; });
    return safe.empty() ? std::string("Project") : safe;
}

fs::path ProjectStore::NewFolder(const std::string& name) const {
    const std::string safe = SafeName(name);
    fs::path candidate = m_root / safe;
    for (int n = 2; Taken(candidate); ++n) {
        candidate = m_root / fmt::format("{} ({})", safe, n);
    }
    return candidate;
}

fs::path ProjectStore::CreateFolder(const std::string& name) const {
    fs::create_directories(m_root);
    const std::string safe = SafeName(name);
    for (int n = 1;; ++n) {
        const fs::path candidate = m_root / (n == 1 ? safe : fmt::format("{} ({})", safe, n));
        if (Taken(candidate)) {
            continue;
        }
        // create_directory says false when another saver made it meanwhile: that name is taken too.
        if (fs::create_directory(candidate)) {
            return candidate;
        }
    }
}

bool ProjectStore::Exists(const std::string& name) const {
    std::error_code error;
    return fs::is_directory(m_root / SafeName(name), error);
}

std::vector<ProjectInfo> ProjectStore::List() const {
    std::vector<ProjectInfo> projects;
    std::error_code error;
    if (!fs::is_directory(m_root, error)) {
        return projects;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(m_root)) {
        std::error_code entryError;
        // A link to a folder elsewhere is not a project of this root.
        if (!entry.is_directory(entryError) || entry.is_symlink(entryError)) {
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
            projects.push_back(std::move(info));
        } catch (const std::runtime_error&) {
            // Unreadable, not JSON or no project: the listing goes on without it.
        }
    }
    std::stable_sort(projects.begin(), projects.end(), [](const ProjectInfo& a, const ProjectInfo& b) {
        if (a.Data.Saved.has_value() != b.Data.Saved.has_value()) {
            return a.Data.Saved.has_value();
        }
        return a.Data.Saved > b.Data.Saved;
    });
    return projects;
}

ProjectData ProjectStore::Load(const fs::path& folder) {
    const std::string text = ReadDescription(folder / "project.json");
    return ProjectJson::Parse(text, fs::path(WithoutTrailingSeparator(folder.string())).filename().string());
}

void ProjectStore::SaveJson(const fs::path& folder, const ProjectData& data) {
    AtomicFile::Write(folder / "project.json", ProjectJson::Text(data));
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
    const auto [end, rest] = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    return end == base.end() && rest != resolved.end();
}

std::vector<std::string> ProjectStore::InputPaths(const fs::path& folder, const ProjectData& data) {
    std::vector<std::string> paths;
    const fs::path base = fs::absolute(folder);
    for (const std::string& input : data.Inputs) {
        std::error_code error;
        if (StaysInside(folder, input) && fs::is_regular_file(base / input, error)) {
            paths.push_back((base / input).lexically_normal().string());
        }
    }
    return paths;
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
