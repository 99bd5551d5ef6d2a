#include "workflow/FrameFiles.h"

#include "common/AsciiCase.h"
#include "pictures/raw/RawReader.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

namespace halvorn {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> FrameExtensions{".fits", ".fit", ".fts", ".xisf"};

// The frame files of one folder in name order, as full paths.
std::vector<fs::path> FramesIn(const fs::path& folder, bool includeSubfolders) {
    const fs::path full = fs::absolute(folder).lexically_normal();
    std::vector<fs::path> found;
    std::error_code error;
    const auto take = [&](const fs::directory_entry& entry) {
        if (entry.is_regular_file(error) && FrameFiles::IsFrameFile(entry.path())) {
            found.push_back(entry.path());
        }
    };
    if (includeSubfolders) {
        for (const auto& entry : fs::recursive_directory_iterator(full, fs::directory_options::skip_permission_denied)) {
            take(entry);
        }
    } else {
        for (const auto& entry : fs::directory_iterator(full)) {
            take(entry);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

bool FrameFiles::IsFrameFile(const fs::path& path) {
    const std::string extension = ToAsciiLower(path.extension().string());
    return std::find(FrameExtensions.begin(), FrameExtensions.end(), extension) != FrameExtensions.end() ||
           RawReader::IsRaw(path);
}

std::vector<fs::path> FrameFiles::List(const std::vector<fs::path>& inputs, bool includeSubfolders) {
    std::vector<fs::path> files;
    std::set<fs::path> seen;
    for (const auto& input : inputs) {
        std::error_code error;
        std::vector<fs::path> found;
        if (fs::is_directory(input, error)) {
            found = FramesIn(input, includeSubfolders);
        } else {
            found.push_back(input);
        }
        for (auto& path : found) {
            const fs::path full = fs::absolute(path, error);
            if (seen.insert((error ? path : full).lexically_normal()).second) {
                files.push_back(std::move(path));
            }
        }
    }
    return files;
}

} // namespace halvorn
