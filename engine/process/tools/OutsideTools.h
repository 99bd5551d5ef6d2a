#pragma once

#include "process/tools/RcTool.h"
#include "process/tools/ToolChoice.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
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
// into; empty for none), where else to look, the user's two choices of program for star removal and noise
// reduction, RC-Astro's tool listing as last read, and the sky catalogue's addresses. The program owns one and passes it to the bridges; it may be
// read and changed from any thread (the listing is replaced whole, so a reader sees the old or the new one).
class OutsideTools {
public:
    explicit OutsideTools(ProgramSearchRoots roots);
    OutsideTools(const OutsideTools&) = delete;
    OutsideTools& operator=(const OutsideTools&) = delete;

    std::string GraXpertCustomPath() const;
    void SetGraXpertCustomPath(std::string path);
    std::string RcAstroCustomPath() const;
    void SetRcAstroCustomPath(std::string path);
    std::string StarNetCustomPath() const;
    void SetStarNetCustomPath(std::string path);
    std::string DeepSnrCustomPath() const;
    void SetDeepSnrCustomPath(std::string path);

    ToolChoice StarRemovalChoice() const { return m_starRemovalChoice.load(); }
    void SetStarRemovalChoice(ToolChoice choice) { m_starRemovalChoice.store(choice); }
    ToolChoice NoiseReductionChoice() const { return m_noiseReductionChoice.load(); }
    void SetNoiseReductionChoice(ToolChoice choice) { m_noiseReductionChoice.store(choice); }

    // How long one run of an outside tool on a picture may take before it is stopped (a tool that hangs would
    // otherwise hold its caller for ever). At least one second.
    static constexpr std::chrono::seconds DefaultRunTimeLimit{30 * 60};
    std::chrono::seconds RunTimeLimit() const { return std::chrono::seconds(m_runTimeLimitSec.load()); }
    void SetRunTimeLimit(std::chrono::seconds limit) {
        m_runTimeLimitSec.store(std::max<std::chrono::seconds::rep>(1, limit.count()));
    }

    // RC-Astro's tool listing as the routing last read it; none before the first refresh.
    std::shared_ptr<const std::vector<RcTool>> RcTools() const { return m_rcTools.load(); }
    void SetRcTools(std::shared_ptr<const std::vector<RcTool>> tools) { m_rcTools.store(std::move(tools)); }

    // Base addresses of the sky catalogue's tab-separated endpoint, asked in this order. Blanks around an address
    // are dropped; a list with no address left brings back the service's main site and its two mirrors.
    std::vector<std::string> GaiaHosts() const;
    void SetGaiaHosts(const std::vector<std::string>& hosts);

    const ProgramSearchRoots& Roots() const { return m_roots; }

private:
    mutable std::mutex m_mutex;
    std::string m_graXpertPath;
    std::string m_rcAstroPath;
    std::string m_starNetPath;
    std::string m_deepSnrPath;
    std::vector<std::string> m_gaiaHosts;
    std::atomic<ToolChoice> m_starRemovalChoice = ToolChoice::Auto;
    std::atomic<ToolChoice> m_noiseReductionChoice = ToolChoice::Auto;
    std::atomic<std::chrono::seconds::rep> m_runTimeLimitSec = DefaultRunTimeLimit.count();
    std::atomic<std::shared_ptr<const std::vector<RcTool>>> m_rcTools;
    const ProgramSearchRoots m_roots;
};

} // namespace halvorn
