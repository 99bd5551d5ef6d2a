#include "common/PartFile.h"

namespace halvorn {

std::filesystem::path PartPathOf(const std::filesystem::path& path) {
    std::filesystem::path part = path;
    part += ".part";
    return part;
}

void WriteThroughPart(const std::filesystem::path& path,
                      const std::function<void(const std::filesystem::path&)>& write) {
    const std::filesystem::path part = PartPathOf(path);
    try {
        write(part);
        std::filesystem::rename(part, path);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        throw;
    }
}

} // namespace halvorn
