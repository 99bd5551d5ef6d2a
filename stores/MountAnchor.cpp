#include "stores/MountAnchor.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace halvorn::app {

namespace {

// True when `folder` is `path` itself or a folder above it.
bool IsAbove(std::string_view folder, std::string_view path) {
    if (folder.empty() || path.size() <= folder.size() || path.substr(0, folder.size()) != folder)
        return false;
    return folder.back() == '/' || path[folder.size()] == '/';
}

// The first `count` folders of an absolute path ("/a/b" for count 2), or empty when it has fewer folders
// (the last component of the path is its file name, never a folder).
std::string Components(std::string_view path, int count) {
    std::size_t end = 0;
    for (int i = 0; i < count; ++i) {
        end = path.find('/', end + 1);
        if (end == std::string_view::npos)
            return {};
    }
    return std::string(path.substr(0, end));
}

// The conventional folder of a removable disk holding the path, or empty.
std::string RemovableFolder(std::string_view path) {
    if (path.starts_with("/run/media/"))
        return Components(path, 4);
    if (path.starts_with("/media/")) {
        // /media/USER/DISK under udisks; /media/DISK on older systems: the user folder alone is not a disk.
        auto disk = Components(path, 3);
        return disk.empty() ? Components(path, 2) : disk;
    }
    if (path.starts_with("/mnt/"))
        return Components(path, 2);
    return {};
}

// Mount table fields write blanks, tabs, newlines and backslashes as octal escapes (\040).
std::string Unescape(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const auto digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

void ReadColumn(const char* file, int column, std::vector<std::string>& out) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < column && fields >> field; ++i) {
        }
        if (fields && field.starts_with('/'))
            out.push_back(Unescape(field));
    }
}

} // namespace

std::string MountAnchor::Of(std::string_view path, const std::vector<std::string>& mountPoints) {
    std::string best = RemovableFolder(path);
    for (const auto& mount : mountPoints) {
        if (mount != "/" && mount.size() > best.size() && IsAbove(mount, path))
            best = mount;
    }
    if (!best.empty())
        return best;
    auto top = Components(path, 1);
    return top.empty() ? std::string("/") : top;
}

std::vector<std::string> MountAnchor::KnownMountPoints() {
    std::vector<std::string> mounts;
    ReadColumn("/proc/self/mountinfo", 5, mounts);
    ReadColumn("/etc/fstab", 2, mounts);
    return mounts;
}

bool MountAnchor::IsReachable(const std::string& anchor) {
    std::error_code error;
    if (!std::filesystem::is_directory(anchor, error) || error)
        return false;
    std::filesystem::directory_iterator entries(anchor, error);
    return !error && entries != std::filesystem::directory_iterator();
}

} // namespace halvorn::app
