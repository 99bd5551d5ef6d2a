#include "process/tools/StarNetAstro.h"

#include "common/AsciiCase.h"
#include "common/ChildProcess.h"
#include "common/OperationErrors.h"
#include "process/tools/OutsideTools.h"
#include "process/tools/ProgramQuery.h"
#include "process/tools/ProgramSearch.h"


#include <algorithm>
#include <system_error>

namespace halvorn {

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds VersionTimeLimit{15};

} // namespace

const StarNetAstro& StarNetAstro::StarNet() {
    // Built on the first call and kept until the process ends, so callers may hold the reference.
    static const StarNetAstro program(Program::StarNet, "starnet2", "StarNet2", "Star removal");
    return program;
}

const StarNetAstro& StarNetAstro::DeepSnr() {
    static const StarNetAstro program(Program::DeepSnr, "deepsnr", "DeepSNR", "Noise reduction");
    return program;
}

std::string StarNetAstro::CustomPath(const OutsideTools& tools) const {
    return m_which == Program::StarNet ? tools.StarNetCustomPath() : tools.DeepSnrCustomPath();
}

std::optional<fs::path> StarNetAstro::Resolve(const fs::path& path) const {
    const std::string executable = ExecutableName();
    return ChosenProgram(path.string(), {m_baseName, executable});
}

std::optional<fs::path> StarNetAstro::Find(const OutsideTools& tools) const {
    // A chosen path that resolves to nothing does not end the search; the usual places are still
    // tried.
    if (auto chosen = Resolve(CustomPath(tools))) {
        return chosen;
    }
    const ProgramSearchRoots& roots = tools.Roots();
    std::vector<fs::path> folders;
    // An empty home would turn these into relative paths, looked up under the current working
    // folder.
    if (!roots.Home.empty()) {
        folders = {roots.Home / "bin", roots.Home / "Applications", roots.Home / ".local" / "bin"};
    }
    folders.insert(folders.end(), roots.SystemFolders.begin(), roots.SystemFolders.end());
    const std::string executable = ExecutableName();
    for (const fs::path& folder : folders) {
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            continue;
        }
        if (auto found = FirstRunnable({folder}, {m_baseName, executable})) {
            return found;
        }
        std::vector<fs::path> subfolders;
        // The error codes keep an unreadable folder from throwing and ending the whole search.
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            std::error_code kindError;
            if (name.starts_with(".") || !entry->is_directory(kindError) || name.size() < m_baseName.size() ||
                !EqualsIgnoringCase(std::string_view(name).substr(0, m_baseName.size()), m_baseName)) {
                continue;
            }
            subfolders.push_back(entry->path());
        }
        // A listing that broke off is dropped whole, including the sub-folders already gathered,
        // and the next folder is tried.
        if (error) {
            continue;
        }
        // The swapped arguments give descending order, so "starnet2-2.1" is tried before
        // "starnet2-2.0".
        std::sort(subfolders.begin(), subfolders.end(),
                  [](const fs::path& a, const fs::path& b) { return LessIgnoringCase(b.string(), a.string()); });
        for (const fs::path& subfolder : subfolders) {
            if (auto found = Resolve(subfolder)) {
                return found;
            }
        }
    }
    return FirstRunnable(PathFolders(roots.PathVariable), {m_baseName, executable});
}

std::optional<std::string> StarNetAstro::Version(const OutsideTools& tools, std::stop_token stop) const {
    const std::optional<fs::path> program = Find(tools);
    if (!program) {
        return std::nullopt;
    }
    ChildOutput answer;
    // Only these two exception types become "no version"; others, such as the one a stop raises,
    // reach the caller.
    try {
        answer = ChildProcess::RunToEnd(*program, {"--machine-info"}, std::move(stop), VersionTimeLimit);
    } catch (const std::system_error&) {
        return std::nullopt;
    } catch (const ToolError&) {
        return std::nullopt;
    }
    return ProgramQuery::MachineInfoVersion(answer.Output);
}

} // namespace halvorn
