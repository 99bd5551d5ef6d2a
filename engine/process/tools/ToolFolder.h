#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace halvorn {

class ScratchOwner;

// The private folder of one outside tool's run in the temporary folder: the prefix and 12 random lower-case hex
// digits, mode 0700, locked by this process while the run lasts (ScratchOwner). Its name is also the run's mark
// (RunMarks), so the tool's processes can be told from others. Making one first reclaims what runs of a killed
// program left; the folder goes with its contents when the run ends in any way. An owner declares it before the
// tool's process, so that the process is reaped before its folder goes.
class ToolFolder {
public:
    // The prefixes of the tools' folders: GraXpert, RC-Astro, StarNet2 and DeepSNR ("veldrin-" + base name + "-").
    static constexpr std::array<std::string_view, 4> Prefixes{"veldrin-gx-", "veldrin-rc-", "veldrin-starnet2-",
                                                              "veldrin-deepsnr-"};

    // Fails with std::filesystem::filesystem_error when the folder cannot be made.
    explicit ToolFolder(std::string_view prefix);
    ~ToolFolder();
    ToolFolder(const ToolFolder&) = delete;
    ToolFolder& operator=(const ToolFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string RunMark() const { return m_path.filename().string(); }

    // Ends every process still carrying the mark of a run whose program is gone (its folder's lock is free) and
    // removes that folder. Gives how many folders went. Never fails.
    static int ReclaimAbandoned() noexcept;

private:
    std::filesystem::path m_path;
    std::unique_ptr<ScratchOwner> m_owner;
};

} // namespace halvorn
