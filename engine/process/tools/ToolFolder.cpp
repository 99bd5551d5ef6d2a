/*
 * Makes, marks and removes the folder of one tool run. The constructor reclaims abandoned folders,
 * then tries new random names until a ScratchOwner takes one; the destructor removes that folder.
 */
#include "process/tools/ToolFolder.h"

#include "common/RunMarks.h"
#include "common/ScratchFolder.h"
#include "common/ScratchOwner.h"

#include <algorithm>
#include <cassert>
#include <system_error>

namespace halvorn {

namespace {
// Twelve random hex digits practically never repeat; a run of clashes means something else is wrong.
constexpr int NameAttempts = 16;
} // namespace

ToolFolder::ToolFolder(std::string_view prefix) {
    assert(std::find(Prefixes.begin(), Prefixes.end(), prefix) != Prefixes.end());
    ReclaimAbandoned();
    for (int attempt = 0;; ++attempt) {
        std::filesystem::path candidate = NewScratchFolderName(prefix);
        try {
            m_owner = std::make_unique<ScratchOwner>(candidate);
            m_path = std::move(candidate);
            return;
        } catch (const std::filesystem::filesystem_error& error) {
            // Only a name that is already taken is worth another try; other errors, and the
            // sixteenth clash, go to the caller.
            if (error.code() != std::errc::file_exists || attempt + 1 == NameAttempts) {
                throw;
            }
        }
    }
}

ToolFolder::~ToolFolder() {
    // Errors are dropped because a destructor must not throw. m_owner is destroyed after this
    // body, so it still exists while the contents are removed.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

int ToolFolder::ReclaimAbandoned() noexcept {
    return ScratchOwner::ReclaimUnlocked(
        Prefixes, [](const std::filesystem::path& folder) { RunMarks::KillMarked(folder.filename().string()); });
}

} // namespace halvorn
