/*
 * Frames are told from other files by name alone, and processing outputs are told from frames by
 * the name and the parent folder. List drives one FolderWalk over the chosen folders; the walk
 * appends to a vector that List owns and applies the skip test before a path is kept. ForScan
 * calls List for one folder at a time, sorts what comes back, sets products aside and passes the
 * rest to DropCopies. A stop request ends a listing early and leaves a shorter result, while a
 * folder that cannot be read ends it with an exception.
 */
#include "workflow/FrameFiles.h"

#include "common/AsciiCase.h"
#include "pictures/raw/RawReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <set>
#include <span>
#include <system_error>
#include <unordered_set>

namespace halvorn {

namespace {

namespace fs = std::filesystem;

// Each entry carries its dot because ExtensionOf returns the extension with it.
constexpr std::array<std::string_view, 4> FrameExtensions{".fits", ".fit", ".fts", ".xisf"};
// This list, like the other product marks below, is matched against a lower-cased name, so a new
// entry must be in lower case to match at all.
constexpr std::array<std::string_view, 3> ProductPrefixes{"pp_", "r_", "bkg_"};
constexpr std::array<std::string_view, 2> ProductWords{"stacked", "master"};
// Calibration files named by their kind and a hyphen: bad-pixel maps and master bias, dark, flat and dark flat.
constexpr std::array<std::string_view, 5> ProductKindPrefixes{"bpm-", "mb-", "md-", "mf-", "mdf-"};
constexpr std::string_view SessionProductMark = "-session_";
// The two stack folders differ only in the case of their first letter and are compared exactly, so
// that letter decides which naming rule applies.
constexpr std::string_view KeptStacksFolder = "Stacks";
constexpr std::string_view KeptStackEnding = "_stack.fits";
constexpr std::string_view TemporaryStacksFolder = "stacks";
constexpr std::string_view TemporaryStackEnding = ".fits";
constexpr std::string_view FolderSeparators = ";\n\r";
constexpr std::string_view Blanks = " \t\v\f";

bool StartsWithAny(std::string_view name, std::span<const std::string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view prefix) { return name.starts_with(prefix); });
}

[[noreturn]] void FailToRead(const std::error_code& error, const fs::path& folder) {
    throw std::system_error(error, fmt::format("Could not read the folder {}", folder.string()));
}

// The result is a view into `text` and lives no longer than it does. For "  /a b\t", first is 2
// and the last non-blank is 5, so 4 characters remain: "/a b".
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(Blanks);
    // Text that is empty or all blanks must leave here, since substr throws when its start is
    // npos.
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// A folder as the user may write it with or without a closing "/"; the root stays "/".
std::string WithoutTrailingSeparator(std::string folder) {
    if (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

// The part of a file name from its last dot, as std::filesystem names it: none for a name that only begins with one.
std::string_view ExtensionOf(std::string_view name) {
    // "a.fits.fz" gives ".fz" and so is no frame; ".fits" alone gives nothing.
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot);
}

bool HasExtension(std::string_view name, std::span<const std::string_view> extensions) {
    const std::string_view extension = ExtensionOf(name);
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](std::string_view known) { return EqualsIgnoringCase(extension, known); });
}

// An open folder, closed on every path out.
class OpenFolder {
public:
    explicit OpenFolder(const std::string& path) : m_folder(opendir(path.c_str())) {
        // A throw from the constructor means the destructor never runs, so closedir is not handed
        // a null pointer.
        if (m_folder == nullptr) {
            FailToRead(std::error_code(errno, std::generic_category()), path);
        }
    }
    ~OpenFolder() { closedir(m_folder); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // The next entry, "." and ".." included; none at the end. Throws when the folder cannot be read on.
    const dirent* Next(const std::string& path) {
        // readdir returns null both at the end and on failure, and leaves errno alone at the end.
        // Clearing it first is what tells the two apart; an old value would turn a normal end into
        // an error.
        errno = 0;
        const dirent* entry = readdir(m_folder);
        if (entry == nullptr && errno != 0) {
            FailToRead(std::error_code(errno, std::generic_category()), path);
        }
        return entry;
    }

    // The descriptor belongs to the open folder and is closed with it; callers only use it to look
    // up entries by bare name.
    int Descriptor() const { return dirfd(m_folder); }

private:
    DIR* m_folder;
};

// Walks one chosen folder: its files first, then (with subfolders) the folders found in it, breadth first. Names
// are looked at as the directory hands them out, so a full path is made only for a frame. A link to a folder is
// never entered, so a link back up the tree cannot loop.
class FolderWalk {
public:
    // The frame rules, the skip test and the result vector are held by reference and must outlive
    // the walk.
    FolderWalk(const FrameFiles& frameFiles, std::stop_token stop, const FrameFiles::SkipTest& skip,
               std::vector<fs::path>& found)
        : m_frameFiles(frameFiles), m_stop(std::move(stop)), m_skip(skip), m_found(found) {}

    void Walk(const fs::path& root, bool subfolders) {
        std::string rootText = root.native();
        // lexically_normal keeps a closing "/", which would double the separator in every path
        // built below. The skip test still receives `root` as it was passed in.
        if (rootText.size() > 1 && rootText.back() == '/') {
            rootText.pop_back();
        }
        std::deque<std::string> pending{rootText};
        while (!pending.empty() && !m_stop.stop_requested()) {
            // ListOne reads the front element by reference while appending to the same queue. A
            // deque keeps references valid across push_back, which a vector would not, and the
            // element is popped only after the call returns.
            ListOne(pending.front(), subfolders ? &pending : nullptr, root);
            pending.pop_front();
        }
    }

private:
    void ListOne(const std::string& folder, std::deque<std::string>* subfolders, const fs::path& root) {
        OpenFolder entries(folder);
        // The root folder already ends in its separator; adding another would give "//x.fits"
        // instead of "/x.fits".
        const std::string prefix = folder == "/" ? folder : folder + '/';
        while (const dirent* entry = entries.Next(folder)) {
            if (m_stop.stop_requested()) {
                return;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            switch (TypeOf(entries, *entry)) {
            case DT_DIR:
                if (subfolders != nullptr) {
                    subfolders->push_back(prefix + entry->d_name);
                }
                break;
            case DT_REG:
                Take(prefix, name, root);
                break;
            case DT_LNK:
                // A link counts as the file it names; a link to a folder or to nothing is passed over.
                if (m_frameFiles.IsFrameFileName(name) && LinksToFile(entries, *entry)) {
                    Take(prefix, name, root);
                }
                break;
            // Devices, sockets, pipes and entries whose type could not be found out, such as one
            // deleted during the listing, are passed over without an error.
            default:
                break;
            }
        }
    }

    // The entry's own type (a link is a link), asked of the file system only when the folder does not say.
    static unsigned char TypeOf(const OpenFolder& folder, const dirent& entry) {
        if (entry.d_type != DT_UNKNOWN) {
            return entry.d_type;
        }
        struct stat info {};
        // Without AT_SYMLINK_NOFOLLOW a link to a folder would be reported as a folder here and
        // then walked, which could loop.
        if (fstatat(folder.Descriptor(), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            return DT_UNKNOWN;
        }
        return S_ISDIR(info.st_mode)   ? DT_DIR
               : S_ISREG(info.st_mode) ? DT_REG
               : S_ISLNK(info.st_mode) ? DT_LNK
                                       : DT_UNKNOWN;
    }

    static bool LinksToFile(const OpenFolder& folder, const dirent& entry) {
        struct stat info {};
        // With no flag the call follows the link, so it describes the target; a dangling link
        // makes it fail and counts as no file.
        return fstatat(folder.Descriptor(), entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
    }

    void Take(const std::string& prefix, std::string_view name, const fs::path& root) {
        if (!m_frameFiles.IsFrameFileName(name)) {
            return;
        }
        fs::path file = prefix + std::string(name);
        // The skip test runs only for names that are frames; an empty one keeps them all.
        if (!m_skip || !m_skip(file, root)) {
            m_found.push_back(std::move(file));
        }
    }

    const FrameFiles& m_frameFiles;
    std::stop_token m_stop;
    const FrameFiles::SkipTest& m_skip;
    std::vector<fs::path>& m_found;
};

// Later repeats of a path go (the first stays): chosen folders may overlap.
void DropRepeats(std::vector<fs::path>& paths) {
    std::vector<bool> first(paths.size());
    // The set views the text inside `paths`, so nothing may be moved until the whole first pass is
    // done. For a, b, a the marks are true, true, false, and the second pass moves out a and b.
    std::unordered_set<std::string_view> seen;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        first[i] = seen.insert(paths[i].native()).second;
    }
    std::vector<fs::path> distinct;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (first[i]) {
            distinct.push_back(std::move(paths[i]));
        }
    }
    paths = std::move(distinct);
}

} // namespace

bool PathComparer::IsUnder(std::string_view path, std::string_view root) {
    // All closing separators go, but one character always stays, so "//" ends as "/" and an empty
    // root stays empty.
    while (root.size() > 1 && root.back() == '/') {
        root.remove_suffix(1);
    }
    if (root == "/") {
        return path.starts_with('/');
    }
    // An empty root contains nothing. The character after the prefix must be "/": under "/data",
    // "/data/M31" passes and "/database" does not. The size test comes first so that the index
    // stays within the path.
    return !root.empty() && path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
}

std::string FileCopy::ToString() const {
    return fmt::format("FileCopy {{ Copy = \"{}\", Kept = \"{}\" }}", Copy.string(), Kept.string());
}

// Only the last part of the path is looked at and the disk is not asked, so a folder named
// "x.fits" passes too.
bool FrameFiles::IsFitsFile(const fs::path& path) const {
    return IsFrameFileName(path.filename().native());
}

bool FrameFiles::IsFrameFileName(std::string_view name) const {
    return HasExtension(name, FrameExtensions) || (m_includeRaw && HasExtension(name, RawReader::Extensions));
}

bool FrameFiles::IsScannableFrame(const fs::path& path) const {
    return IsFitsFile(path) && !IsProcessingProduct(path);
}

bool FrameFiles::IsProcessingProduct(const fs::path& path) {
    const std::string name = ToAsciiLower(path.filename().native());
    // IsProgramStack gets the path as written, not the lower-cased name, because case matters to
    // it. The other rules see "MF-Ha.fits" as "mf-ha.fits", which begins with "mf-".
    return IsProgramStack(path) || StartsWithAny(name, ProductPrefixes) ||
           std::any_of(ProductWords.begin(), ProductWords.end(),
                       [&](std::string_view word) { return name.find(word) != std::string::npos; }) ||
           StartsWithAny(name, ProductKindPrefixes) || name.find(SessionProductMark) != std::string::npos;
}

bool FrameFiles::IsProgramStack(const fs::path& path) {
    const std::string name = path.filename().native();
    const std::string folder = path.parent_path().filename().native();
    // Only the immediate parent folder counts, and inside this one the digest form below is not
    // considered.
    if (folder == KeptStacksFolder) {
        return name.ends_with(KeptStackEnding);
    }
    // A temporary stack is named by its key's digest: 16 upper-case hexadecimal digits.
    constexpr std::size_t DigestLength = 16;
    // The length must be exactly 16 + 5 = 21 characters, as in "0123456789ABCDEF.fits". Testing it
    // before all_of also keeps `begin() + DigestLength` within a short name.
    return folder == TemporaryStacksFolder && name.size() == DigestLength + TemporaryStackEnding.size() &&
           name.ends_with(TemporaryStackEnding) &&
           std::all_of(name.begin(), name.begin() + DigestLength,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

std::vector<fs::path> FrameFiles::List(const std::vector<fs::path>& folders, bool subfolders, std::stop_token stop,
                                       const SkipTest& skip) const {
    std::vector<fs::path> found;
    FolderWalk walk(*this, stop, skip, found);
    for (const auto& folder : folders) {
        if (stop.stop_requested()) {
            break;
        }
        // DropRepeats compares paths as text, so "/a/../b" and "/b" must become the same string
        // first. No link is resolved by this; a chosen folder that is itself a link is still
        // opened, unlike links met below it.
        walk.Walk(fs::absolute(folder).lexically_normal(), subfolders);
    }
    // One walk never meets a path twice: it enters no links to folders.
    if (folders.size() > 1) {
        DropRepeats(found);
    }
    return found;
}

std::vector<std::string> FrameFiles::SplitFolders(std::string_view text) {
    std::vector<std::string> folders;
    std::size_t start = 0;
    // The bound includes the end of the text, where the last part is empty. "/a; /b;/a" has 9
    // characters: the parts end at 2, 6 and 9, start then becomes 10 and the loop ends with "/a"
    // and "/b".
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(FolderSeparators, start), text.size());
        const std::string_view folder = Trimmed(text.substr(start, end - start));
        // A linear search keeps the order in which folders were written. Only exact repeats go, so
        // "/a" and "/a/" both stay here.
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.emplace_back(folder);
        }
        start = end + 1;
    }
    return folders;
}

bool FrameFiles::SameFolders(std::string_view left, std::string_view right) {
    // As sets: "/a;/a/" names one folder, the same as "/a".
    const auto folderSet = [](std::string_view text) {
        std::vector<std::string> folders;
        for (auto& folder : SplitFolders(text)) {
            folders.push_back(WithoutTrailingSeparator(std::move(folder)));
        }
        // Sorting brings equal names together, which std::unique needs, and gives both sides one
        // order for the comparison. The closing "/" must be gone before this step.
        std::sort(folders.begin(), folders.end(), PathComparer());
        folders.erase(std::unique(folders.begin(), folders.end(), PathComparer::Equals), folders.end());
        return folders;
    };
    const auto leftFolders = folderSet(left);
    const auto rightFolders = folderSet(right);
    // The form with both end iterators also compares the lengths; two texts that name no folder
    // count as the same.
    return std::equal(leftFolders.begin(), leftFolders.end(), rightFolders.begin(), rightFolders.end(),
                      PathComparer::Equals);
}

ScanFiles FrameFiles::ForScan(const std::vector<fs::path>& inputs, bool subfolders, std::stop_token stop) const {
    ScanFiles scan;
    std::vector<fs::path> named;
    // Holds the absolute, normalised form as a key, while `named` keeps each path as it came:
    // "a.fits" and "./a.fits" count once, in the first spelling.
    std::set<fs::path> seen;
    const auto take = [&](fs::path path) {
        std::error_code error;
        const fs::path full = fs::absolute(path, error);
        // When no absolute path can be made, the path itself serves as the key, so the input is
        // still taken.
        if (seen.insert((error ? path : full).lexically_normal()).second) {
            named.push_back(std::move(path));
        }
    };
    for (const auto& input : inputs) {
        std::error_code error;
        // A missing path, or one that cannot be examined, yields false here instead of throwing,
        // and goes on as a file.
        if (!fs::is_directory(input, error)) {
            take(input);
            continue;
        }
        auto listed = List({input}, subfolders, stop);
        // Sorting per input keeps the inputs in the order named. Paths compare part by part, so
        // files in "/n/a" come before those in "/n/a-1", though plain text order would reverse
        // them.
        std::sort(listed.begin(), listed.end());
        for (auto& path : listed) {
            if (IsProcessingProduct(path)) {
                scan.Products.push_back(std::move(path));
            } else {
                take(std::move(path));
            }
        }
    }
    // Copies are sought once all inputs are gathered, so that two folders can hold copies of each
    // other. `seen` has already removed repeated paths, which keeps a file from being matched with
    // itself.
    auto distinct = DropCopies(named);
    scan.Frames = std::move(distinct.Files);
    scan.Copies = std::move(distinct.Copies);
    return scan;
}

} // namespace halvorn
