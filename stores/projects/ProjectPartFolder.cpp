#include "stores/projects/ProjectPartFolder.h"

#include "common/ScratchFolder.h"
#include "common/ScratchOwner.h"
#include "stores/projects/ProjectStore.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace halvorn::app {

namespace fs = std::filesystem;

ProjectPartFolder::ProjectPartFolder(const ProjectStore& store) : m_store(store) {
    fs::create_directories(store.Root());
    const std::string prefix = fmt::format("{}{}-", Prefix, ::getpid());
    m_path = NewScratchFolderName(store.Root(), prefix);
    m_owner = std::make_unique<ScratchOwner>(m_path);
}

ProjectPartFolder::~ProjectPartFolder() {
    if (!m_published) {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
}

fs::path ProjectPartFolder::Publish(const std::string& name, ProjectData data) {
    // The lock file goes first, the lock itself stays held: a folder stopped from here on has no lock and an owner
    // that is gone, which is how ReclaimAbandoned knows it.
    std::error_code ignored;
    fs::remove(m_path / ScratchOwner::LockName, ignored);
    for (;;) {
        const fs::path target = m_store.NewFolder(name);
        data.Name = target.filename().string();
        ProjectStore::SaveJson(m_path, data);
        if (::renameat2(AT_FDCWD, m_path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            m_published = true;
            return target;
        }
        if (errno != EEXIST && errno != ENOTEMPTY) {
            throw fs::filesystem_error("cannot name the project", m_path, target,
                                       std::error_code(errno, std::generic_category()));
        }
        // Another save took the name between the look and the move: the next free one is taken.
    }
}

int ProjectPartFolder::ReclaimAbandoned(const fs::path& root) noexcept {
    return ScratchOwner::ReclaimAbandoned(root, Prefix);
}

} // namespace halvorn::app
