// Finding the same frame in several folders (FrameFiles::DropCopies). Only files whose names collide are opened;
// their lengths and heads decide most cases, and the whole files are compared only when those agree, because two
// different XISF frames can share a header longer than the head.
#include "workflow/FrameFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace halvorn {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t CompareChunkBytes = 1 << 20;

// An open file, closed on every path out.
class ReadOnlyFile {
public:
    // Non-blocking, so a pipe named like a frame cannot stall the search; it is refused below as not a file.
    explicit ReadOnlyFile(const fs::path& path) : m_file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~ReadOnlyFile() {
        if (m_file >= 0) {
            close(m_file);
        }
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // The length of a regular file; none when the file did not open or is not a regular file.
    std::optional<std::int64_t> Length() const {
        struct stat info {};
        if (m_file < 0 || fstat(m_file, &info) != 0 || !S_ISREG(info.st_mode)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(info.st_size);
    }

    // Fills `bytes` from `offset`; false on an error or when the file ends first.
    bool ReadAt(std::int64_t offset, std::span<char> bytes) const {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t count = pread(m_file, bytes.data() + done, bytes.size() - done, offset + done);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(count);
        }
        return true;
    }

private:
    int m_file = -1;
};

struct FileHead {
    fs::path Path;
    std::int64_t Length = 0;
    std::vector<char> Bytes; // the first min(Length, HeadBytes) bytes
};

// None when the file cannot be read: missing, refused, not a regular file, or shorter than its length said.
std::optional<FileHead> ReadHead(const fs::path& path) {
    const ReadOnlyFile file(path);
    const auto length = file.Length();
    if (!length) {
        return std::nullopt;
    }
    FileHead head{.Path = path,
                  .Length = *length,
                  .Bytes = std::vector<char>(std::min<std::size_t>(*length, FrameFiles::HeadBytes))};
    if (!file.ReadAt(0, head.Bytes)) {
        return std::nullopt;
    }
    return head;
}

// The bytes past the heads, which are known to be equal, of two files of one length. A read error means "not
// shown to be the same", so neither file is ever dropped on a guess.
bool SameTail(const fs::path& left, const fs::path& right, std::int64_t length) {
    const auto start = static_cast<std::int64_t>(FrameFiles::HeadBytes);
    if (length <= start) {
        return true;
    }
    const ReadOnlyFile leftFile(left);
    const ReadOnlyFile rightFile(right);
    if (leftFile.Length() != length || rightFile.Length() != length) {
        return false;
    }
    std::vector<char> leftBytes(CompareChunkBytes);
    std::vector<char> rightBytes(CompareChunkBytes);
    for (std::int64_t offset = start; offset < length; offset += CompareChunkBytes) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(CompareChunkBytes, length - offset));
        const std::span<char> leftChunk(leftBytes.data(), count);
        const std::span<char> rightChunk(rightBytes.data(), count);
        if (!leftFile.ReadAt(offset, leftChunk) || !rightFile.ReadAt(offset, rightChunk) ||
            !std::equal(leftChunk.begin(), leftChunk.end(), rightChunk.begin())) {
            return false;
        }
    }
    return true;
}

// One group of paths sharing a file name, in byte order: each file equal to one seen before is a copy of it.
std::vector<FileCopy> CopiesInGroup(const std::vector<fs::path>& group) {
    std::vector<FileCopy> copies;
    std::vector<FileHead> distinct;
    for (const auto& path : group) {
        auto head = ReadHead(path);
        if (!head) {
            continue;
        }
        const auto original = std::find_if(distinct.begin(), distinct.end(), [&](const FileHead& seen) {
            return seen.Length == head->Length && seen.Bytes == head->Bytes && SameTail(seen.Path, path, head->Length);
        });
        if (original != distinct.end()) {
            copies.push_back({.Copy = path, .Kept = original->Path});
        } else {
            distinct.push_back(std::move(*head));
        }
    }
    return copies;
}

// The paths sharing a file name with another path, one group per name in order of first appearance, each group in
// byte order with a path named twice taken once (a file is not a copy of itself).
std::vector<std::vector<fs::path>> CollidingNames(const std::vector<fs::path>& files) {
    std::unordered_map<std::string, std::size_t> groupOfName;
    std::vector<std::vector<fs::path>> groups;
    for (const auto& file : files) {
        const auto [slot, added] = groupOfName.try_emplace(file.filename().native(), groups.size());
        if (added) {
            groups.emplace_back();
        }
        groups[slot->second].push_back(file);
    }
    std::erase_if(groups, [](const auto& group) { return group.size() < 2; });
    const auto byPath = [](const fs::path& left, const fs::path& right) {
        return PathComparer()(left.native(), right.native());
    };
    const auto samePath = [](const fs::path& left, const fs::path& right) {
        return PathComparer::Equals(left.native(), right.native());
    };
    for (auto& group : groups) {
        std::sort(group.begin(), group.end(), byPath);
        group.erase(std::unique(group.begin(), group.end(), samePath), group.end());
    }
    return groups;
}

} // namespace

DistinctFiles FrameFiles::DropCopies(const std::vector<fs::path>& files) {
    const auto groups = CollidingNames(files);
    std::vector<std::vector<FileCopy>> copiesOfGroup(groups.size());
    // Never wider than the machine: oneTBB warns of (and ignores) a request for more workers than it has.
    tbb::task_arena arena(std::min(MaxConcurrentReads, tbb::info::default_concurrency()));
    arena.execute([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, groups.size(), 1), [&](const auto& range) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                copiesOfGroup[i] = CopiesInGroup(groups[i]);
            }
        });
    });

    DistinctFiles result;
    std::unordered_set<std::string> dropped;
    for (auto& copies : copiesOfGroup) {
        for (auto& copy : copies) {
            dropped.insert(copy.Copy.native());
            result.Copies.push_back(std::move(copy));
        }
    }
    std::copy_if(files.begin(), files.end(), std::back_inserter(result.Files),
                 [&](const fs::path& file) { return !dropped.contains(file.native()); });
    return result;
}

} // namespace halvorn
