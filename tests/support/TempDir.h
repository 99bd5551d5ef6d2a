#pragma once

#include <filesystem>
#include <string>

namespace halvorn::testing {

// A fresh folder under the system's temporary folder, removed with everything in it when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// A test's text with every "@" standing for the folder, for command lines and messages that name the test's files.
std::string InFolder(const std::string& text, const std::filesystem::path& folder);

} // namespace halvorn::testing
