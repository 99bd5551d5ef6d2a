#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace halvorn {

// "<path>.part", the name a file is written under before it is renamed over its final name.
std::filesystem::path PartPathOf(const std::filesystem::path& path);

// A file written under "<path>.part" and renamed over the path by Commit, so that a reader never sees half of it.
// A part file never committed is removed when this goes (a failed or cancelled write leaves nothing behind); the
// file of the final name stays as it was until Commit. Several of them commit a group of files together: write
// every part, then commit each.
class PartFile {
public:
    explicit PartFile(std::filesystem::path path);
    // Written under "<path>.<writer>.part" instead, for files that several processes or threads may write at once
    // (a cache): each writes its own part file, and the last commit wins whole.
    PartFile(std::filesystem::path path, std::string_view writer);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // The final name, and the name written to until Commit.
    const std::filesystem::path& Path() const { return m_path; }
    const std::filesystem::path& Part() const { return m_part; }

    // Renames the part file over the path. Throws std::filesystem::error when the rename fails; the part file is
    // then still removed when this goes.
    void Commit();

private:
    std::filesystem::path m_path;
    std::filesystem::path m_part;
    bool m_committed = false;
};

// Writes a file through "<path>.part" renamed over the path once `write` has finished: a reader never sees half a
// file, and a failed write (an exception from `write` or the rename) leaves no file of either name and rethrows.
void WriteThroughPart(const std::filesystem::path& path,
                      const std::function<void(const std::filesystem::path&)>& write);

} // namespace halvorn
