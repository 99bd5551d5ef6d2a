#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

// The one comparison of file and folder paths used by every set, map and distinct list of paths: exact, byte for
// byte, as Linux file systems name files (so /data/M31.fits and /data/m31.fits are two files).
struct PathComparer {
    using is_transparent = void;
    bool operator()(std::string_view left, std::string_view right) const { return left < right; }
    static bool Equals(std::string_view left, std::string_view right) { return left == right; }
    // Whether `path` is the folder `root` (a trailing "/" of it aside) or lies below it, compared exactly.
    static bool IsUnder(std::string_view path, std::string_view root);
};

// A file left out of a list because it holds the same bytes as a file kept under the same name elsewhere.
struct FileCopy {
    std::filesystem::path Copy{}; // the file left out
    std::filesystem::path Kept{}; // the file it copies, which stays in the list

    bool operator==(const FileCopy&) const = default;
    std::string ToString() const;
};

// A list of files without its duplicate copies, and the copies left out (grouped by name, in walk order).
struct DistinctFiles {
    std::vector<std::filesystem::path> Files{};
    std::vector<FileCopy> Copies{};
};

// What a scan reads of the folders and files the user named, and what it leaves out.
struct ScanFiles {
    std::vector<std::filesystem::path> Frames{};   // the files to scan, in scan order
    std::vector<std::filesystem::path> Products{}; // files of the folders left out as products of processing
    std::vector<FileCopy> Copies{};                // left out as copies of a frame that is scanned
};

// Which files on disk are frames, the frames of chosen folders, the folder-list text the user types or picks, and
// the rule that keeps the recently scanned folders. Whether camera RAW files count as frames is chosen once, when
// the program starts, and handed in; everything else is a fixed rule.
class FrameFiles {
public:
    // Passed over while listing: (the file's full path, the full path of the chosen folder it was found under).
    using SkipTest = std::function<bool(const std::filesystem::path& file, const std::filesystem::path& folder)>;

    static constexpr std::size_t HeadBytes = 8640;      // bytes compared first: three FITS blocks
    static constexpr int MaxConcurrentReads = 16;       // files read at once when looking for copies
    static constexpr std::size_t MaxRecentFolders = 12; // entries of the recent-folders list

    explicit FrameFiles(bool includeRaw) : m_includeRaw(includeRaw) {}

    // The extension (ignoring case) is ".fits", ".fit", ".fts" or ".xisf", or a camera RAW extension when RAW files
    // count. A compressed ".fz" file is not a frame.
    bool IsFitsFile(const std::filesystem::path& path) const;
    // The same test of a bare file name.
    bool IsFrameFileName(std::string_view fileName) const;
    // A frame file whose name is not that of a product of processing.
    bool IsScannableFrame(const std::filesystem::path& path) const;
    // The file name (ignoring case) marks an output of processing, not a frame: "pp_", "r_" or "bkg_" at its start;
    // "stacked" or "master" in it; "bpm-", "mb-", "md-", "mf-" or "mdf-" at its start; or "-session_" in it. A
    // stack the program made (IsProgramStack) is one too.
    static bool IsProcessingProduct(const std::filesystem::path& path);
    // A stack the program wrote: "*_stack.fits" in a "Stacks" folder beside the frames, or a temporary stack
    // (16 upper-case hexadecimal digits and ".fits") in a "stacks" folder.
    static bool IsProgramStack(const std::filesystem::path& path);

    // The frame files (`IsFitsFile`) of the folders, with or without all folders below them, as full paths: folders
    // in the order given, files in the order the file system yields them, each path once. Hidden files are included;
    // symbolic links to files are listed, symbolic links to folders are never followed. Stops when `stop` is asked,
    // keeping what was found. Throws the file system's error, naming the folder, when a folder is missing or cannot
    // be read.
    std::vector<std::filesystem::path> List(const std::vector<std::filesystem::path>& folders, bool subfolders,
                                            std::stop_token stop = {}, const SkipTest& skip = {}) const;

    // The files a scan reads: each folder's frame files (`List`) in name order, less the products of processing; a
    // path that is no folder stands for itself as a file, whatever its name (a ".fz" frame named on purpose, or a
    // missing file that becomes that frame's error); each file once, in the place it was first named; then the
    // duplicate copies dropped (`DropCopies`). Throws what `List` throws.
    ScanFiles ForScan(const std::vector<std::filesystem::path>& inputs, bool subfolders,
                      std::stop_token stop = {}) const;

    // The files in their own order without duplicate copies. Only files whose names collide are read: two files of
    // one name are copies when their lengths and first `HeadBytes` bytes are equal and then their whole contents
    // too. Of a set of copies the path first in byte order is kept. A file that cannot be read is never dropped.
    static DistinctFiles DropCopies(const std::vector<std::filesystem::path>& files);

    // The folders of a folder-list text (separated by ";", line feeds or carriage returns): trimmed, without empty
    // parts or exact repeats, in order.
    static std::vector<std::string> SplitFolders(std::string_view text);
    // Both texts name the same set of folders (a trailing "/" aside).
    static bool SameFolders(std::string_view left, std::string_view right);

    // Puts a scanned folder set first in the recent-folders list (newest first), replacing any entry naming the same
    // folders, and keeps at most `MaxRecentFolders` entries. `Recent` is the settings' record with `Path`,
    // `Subfolders`, `Scanned` and `Frames`; `scanned` is the local time of the scan.
    template <class Recent, class Time>
    static void RememberRecent(std::vector<Recent>& recent, const std::string& folders, bool subfolders,
                               const Time& scanned, int frames) {
        std::erase_if(recent, [&](const Recent& entry) { return SameFolders(entry.Path, folders); });
        recent.insert(recent.begin(),
                      Recent{.Path = folders, .Subfolders = subfolders, .Scanned = scanned, .Frames = frames});
        if (recent.size() > MaxRecentFolders) {
            recent.resize(MaxRecentFolders);
        }
    }

private:
    bool m_includeRaw = false;
};

} // namespace halvorn
