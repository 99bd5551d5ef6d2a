/*
 * Keeps unfinished output beside its final name, so Commit needs just one rename and the
 * destructor one removal.
 */
#include "common/PartFile.h"

#include <system_error>
#include <utility>

namespace halvorn {

std::filesystem::path PartPathOf(const std::filesystem::path& path) {
    std::filesystem::path part = path;
    part += ".part";
    return part;
}

// Built from m_path, as path is already moved from; m_path must stay declared before m_part.
PartFile::PartFile(std::filesystem::path path) : m_path(std::move(path)), m_part(PartPathOf(m_path)) {}

PartFile::PartFile(std::filesystem::path path, std::string_view writer) : m_path(std::move(path)), m_part(m_path) {
    m_part += ".";
    m_part += writer;
    m_part += ".part";
}

PartFile::~PartFile() {
    if (!m_committed) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove(m_part, ignored);
    }
}

void PartFile::Commit() {
    std::filesystem::rename(m_part, m_path);
    m_committed = true;
}

void WriteThroughPart(const std::filesystem::path& path,
                      const std::function<void(const std::filesystem::path&)>& write) {
    PartFile part(path);
    write(part.Part());
    part.Commit();
}

} // namespace halvorn
