#pragma once

#include <filesystem>
#include <string_view>

namespace halvorn {

// A folder of one's own in the temporary folder (TMPDIR) for the lifetime of the object: the prefix followed by 12
// random lower-case hexadecimal digits, made with mode 0700 so that no other user can read or plant files in it. A
// name that already exists is never taken over (another is drawn). The folder and everything in it are removed
// when the object dies, whatever way its owner leaves; errors while removing are ignored. An owner that runs a
// child process in it declares this before the process, so that the child is reaped before its folder goes.
class ScopedTempDir {
public:
    // Fails with std::filesystem::filesystem_error when the folder cannot be made.
    explicit ScopedTempDir(std::string_view prefix);
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace halvorn
