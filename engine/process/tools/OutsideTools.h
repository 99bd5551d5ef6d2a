#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace halvorn {

// Where outside programs are looked for on this computer besides the paths the user chose.
struct ProgramSearchRoots {
    std::filesystem::path Home; // the user's home folder; empty when unknown
    std::vector<std::filesystem::path> SystemFolders{"/opt", "/usr/local/bin", "/usr/local"};
    std::vector<std::filesystem::path> RcAstroFolders{"/opt/RC-Astro", "/opt/RC-Astro/CLI"};
    std::string PathVariable; // PATH as the environment gives it

    // HOME and PATH of the running program.
    static ProgramSearchRoots FromEnvironment();
};

// The outside programs' settings the whole program shares: the paths the user chose (a file, or a folder to look
// into; empty for none) and where else to look. The program owns one and passes it to the bridges; it may be read
// and changed from any thread.
class OutsideTools {
public:
    explicit OutsideTools(ProgramSearchRoots roots) : m_roots(std::move(roots)) {}
    OutsideTools(const OutsideTools&) = delete;
    OutsideTools& operator=(const OutsideTools&) = delete;

    std::string GraXpertCustomPath() const;
    void SetGraXpertCustomPath(std::string path);
    std::string RcAstroCustomPath() const;
    void SetRcAstroCustomPath(std::string path);

    const ProgramSearchRoots& Roots() const { return m_roots; }

private:
    mutable std::mutex m_mutex;
    std::string m_graXpertPath;
    std::string m_rcAstroPath;
    const ProgramSearchRoots m_roots;
};

} // namespace halvorn
