#include "common/ScopedTempDir.h"

#include "common/ScratchFolder.h"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>

namespace halvorn {

namespace {
// Twelve random hex digits practically never repeat; a run of clashes means something else is wrong.
constexpr int NameAttempts = 16;
constexpr mode_t OwnerOnly = 0700;
} // namespace

ScopedTempDir::ScopedTempDir(std::string_view prefix) {
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::filesystem::path candidate = NewScratchFolderName(prefix);
        // mkdir fails on any existing name, a planted symbolic link included, where create_directory would accept
        // an existing folder.
        if (::mkdir(candidate.c_str(), OwnerOnly) == 0) {
            m_path = std::move(candidate);
            return;
        }
        if (errno != EEXIST) {
            throw std::filesystem::filesystem_error("Cannot make a temporary folder", candidate,
                                                    std::error_code(errno, std::generic_category()));
        }
    }
    throw std::filesystem::filesystem_error("Cannot make a temporary folder", NewScratchFolderName(prefix),
                                            std::make_error_code(std::errc::file_exists));
}

ScopedTempDir::~ScopedTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace halvorn
