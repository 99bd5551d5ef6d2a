/*
 * Finds the frame files in the folders a user chose and compares folder lists written as text.
 * List makes each folder absolute and normal, then has one FolderWalk visit them in turn; the walk
 * shares a result list and a set of seen paths across the folders, so a file reached twice is
 * listed once. IsFitsFile decides by extension what counts as a frame, and IsProcessingProduct
 * judges by file name. The result keeps the order in which the file system gives the entries.
 */
#include "stores/FrameFiles.h"

#include "common/AsciiCase.h"
#include "pictures/raw/RawReader.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <deque>
#include <span>
#include <system_error>
#include <unordered_set>

namespace halvorn::app {

namespace {

namespace fs = std::filesystem;

// Extensions, prefixes, words and marks here are matched against lower-cased text, so they must be
// lower case themselves.
constexpr std::array<std::string_view, 4> FrameExtensions{".fits", ".fit", ".fts", ".xisf"};
constexpr std::array<std::string_view, 3> ProductPrefixes{"pp_", "r_", "bkg_"};
constexpr std::array<std::string_view, 2> ProductWords{"stacked", "master"};
// Calibration files named by their kind and a hyphen: bad-pixel maps and master bias, dark, flat and dark flat.
constexpr std::array<std::string_view, 5> ProductKindPrefixes{"bpm-", "mb-", "md-", "mf-", "mdf-"};
constexpr std::string_view SessionProductMark = "-session_";
constexpr std::string_view FolderSeparators = ";\n\r";
constexpr std::string_view Blanks = " \t\v\f";

bool StartsWithAny(std::string_view name, std::span<const std::string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view prefix) { return name.starts_with(prefix); });
}

[[noreturn]] void FailToRead(const std::error_code& error, const fs::path& folder) {
    throw std::system_error(error, fmt::format("Could not read the folder {}", folder.string()));
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // For " /a " the first kept character is at 1 and the last at 2, so the length is 2 - 1 + 1 =
    // 2.
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// A folder as the user may write it with or without a closing "/"; the root stays "/".
std::string WithoutTrailingSeparator(std::string folder) {
    if (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

// Walks one chosen folder: its files first, then (with subfolders) the folders found in it, breadth first. A link
// to a folder is never entered, so a link back up the tree cannot loop.
class FolderWalk {
public:
    FolderWalk(const FrameFiles& frameFiles, std::stop_token stop, const FrameFiles::SkipTest& skip,
               std::vector<fs::path>& found, std::unordered_set<std::string>& seen)
        : m_frameFiles(frameFiles), m_stop(std::move(stop)), m_skip(skip), m_found(found), m_seen(seen) {}

    void Walk(const fs::path& root, bool subfolders) {
        std::deque<fs::path> pending{root};
        while (!pending.empty() && !m_stop.stop_requested()) {
            // ListOne appends to the deque while it still uses the front element by reference;
            // push_back leaves such references valid, but the folder may be removed only after its
            // listing ends.
            ListOne(pending.front(), subfolders ? &pending : nullptr, root);
            pending.pop_front();
        }
    }

private:
    void ListOne(const fs::path& folder, std::deque<fs::path>* subfolders, const fs::path& root) {
        std::error_code error;
        fs::directory_iterator entries(folder, error);
        if (error) {
            FailToRead(error, folder);
        }
        for (; entries != fs::directory_iterator(); entries.increment(error)) {
            if (error) {
                FailToRead(error, folder);
            }
            if (m_stop.stop_requested()) {
                return;
            }
            const fs::directory_entry& entry = *entries;
            // Links are asked about first because is_directory and is_regular_file follow them; in
            // the other order a linked folder would be entered.
            if (entry.is_symlink()) {
                TakeLinkedFile(entry, root);
            } else if (entry.is_directory()) {
                if (subfolders != nullptr) {
                    subfolders->push_back(entry.path());
                }
            } else if (entry.is_regular_file()) {
                Take(entry.path(), root);
            }
        }
        // A failed increment turns the iterator into the end iterator, which ends the loop, so
        // without this check an unfinished listing would pass for a complete one.
        if (error) {
            FailToRead(error, folder);
        }
    }

    // A link counts as the file it names; a link to a folder or to nothing is passed over.
    void TakeLinkedFile(const fs::directory_entry& entry, const fs::path& root) {
        std::error_code error;
        // The error_code form makes a broken link answer false instead of throwing and ending the
        // whole scan.
        if (m_frameFiles.IsFitsFile(entry.path()) && entry.is_regular_file(error)) {
            Take(entry.path(), root);
        }
    }

    void Take(const fs::path& file, const fs::path& root) {
        // An empty skip test excludes nothing. The test runs before the path is noted as seen, so
        // a file skipped under one root can still be taken under another.
        if (!m_frameFiles.IsFitsFile(file) || (m_skip && m_skip(file, root))) {
            return;
        }
        if (m_seen.insert(file.native()).second) {
            m_found.push_back(file);
        }
    }

    const FrameFiles& m_frameFiles;
    std::stop_token m_stop;
    const FrameFiles::SkipTest& m_skip;
    std::vector<fs::path>& m_found;
    std::unordered_set<std::string>& m_seen;
};

} // namespace

std::string FileCopy::ToString() const {
    return fmt::format("FileCopy {{ Copy = \"{}\", Kept = \"{}\" }}", Copy.string(), Kept.string());
}

bool FrameFiles::IsFitsFile(const fs::path& path) const {
    // Only the last extension counts: "M31.FITS" gives ".fits" and passes, while "m31.fits.gz"
    // gives ".gz" and is left to the raw test.
    const std::string extension = ToAsciiLower(path.extension().native());
    if (std::find(FrameExtensions.begin(), FrameExtensions.end(), extension) != FrameExtensions.end()) {
        return true;
    }
    return m_includeRaw && RawReader::IsRaw(path);
}

bool FrameFiles::IsScannableFrame(const fs::path& path) const {
    return IsFitsFile(path) && !IsProcessingProduct(path);
}

bool FrameFiles::IsProcessingProduct(const fs::path& path) {
    // Only the file name is judged, not its folders: "Master_Dark.fits" is a product,
    // "/master/m31.fits" is not.
    const std::string name = ToAsciiLower(path.filename().native());
    return StartsWithAny(name, ProductPrefixes) ||
           std::any_of(ProductWords.begin(), ProductWords.end(),
                       [&](std::string_view word) { return name.find(word) != std::string::npos; }) ||
           StartsWithAny(name, ProductKindPrefixes) || name.find(SessionProductMark) != std::string::npos;
}

std::vector<fs::path> FrameFiles::List(const std::vector<fs::path>& folders, bool subfolders, std::stop_token stop,
                                       const SkipTest& skip) const {
    std::vector<fs::path> found;
    std::unordered_set<std::string> seen;
    FolderWalk walk(*this, stop, skip, found, seen);
    for (const auto& folder : folders) {
        if (stop.stop_requested()) {
            break;
        }
        // The seen set compares paths as text, so "/a/b/../c" must become "/a/c" first, or its
        // files would be listed again beside those of "/a/c".
        walk.Walk(fs::absolute(folder).lexically_normal(), subfolders);
    }
    return found;
}

std::vector<std::string> FrameFiles::SplitFolders(std::string_view text) {
    std::vector<std::string> folders;
    std::size_t start = 0;
    // Each round steps past the separator it found; with none left, end is the text's size and
    // start passes it, which ends the loop. The empty middle part of "/a;;/b" is dropped.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(FolderSeparators, start), text.size());
        const std::string_view folder = Trimmed(text.substr(start, end - start));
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
        // unique drops equal neighbours only, so the sort must come first; it also makes lists in
        // different order compare equal.
        std::sort(folders.begin(), folders.end(), PathComparer());
        folders.erase(std::unique(folders.begin(), folders.end(), PathComparer::Equals), folders.end());
        return folders;
    };
    const auto leftFolders = folderSet(left);
    const auto rightFolders = folderSet(right);
    return std::equal(leftFolders.begin(), leftFolders.end(), rightFolders.begin(), rightFolders.end(),
                      PathComparer::Equals);
}

} // namespace halvorn::app
