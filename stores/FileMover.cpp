#include "stores/FileMover.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace halvorn::app {

namespace fs = std::filesystem;

namespace {

// Far more names than any folder of frames holds; past it the move fails instead of searching on.
constexpr int MaxCandidates = 100000;
constexpr std::size_t CopyChunk = std::size_t{1} << 20;

[[noreturn]] void Fail(int error, const fs::path& target) {
    throw std::system_error(error, std::generic_category(), "Could not move to " + target.string());
}

bool Exists(const fs::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// Renames without replacing: 0, or the errno. File systems without RENAME_NOREPLACE get a hard link and an
// unlink, which refuse an existing name the same way; EXDEV and EPERM from there mean "copy instead".
int RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    if (link(from.c_str(), to.c_str()) != 0) {
        return errno;
    }
    if (unlink(from.c_str()) != 0) {
        const int error = errno;
        unlink(to.c_str());
        return error;
    }
    return 0;
}

void SyncFolder(const fs::path& folder) {
    const int handle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle >= 0) {
        fsync(handle); // best effort: the data itself is already on the disk
        close(handle);
    }
}

// An open descriptor closed on every path out.
class Descriptor {
public:
    explicit Descriptor(int handle) : m_handle(handle) {}
    ~Descriptor() {
        if (m_handle >= 0) {
            close(m_handle);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_handle; }
    int Close() {
        const int result = close(m_handle);
        m_handle = -1;
        return result;
    }

private:
    int m_handle;
};

// The copy's part file, removed unless it was renamed to its name.
class PartCopy {
public:
    explicit PartCopy(fs::path path) : m_path(std::move(path)) {}
    ~PartCopy() {
        if (!m_kept) {
            unlink(m_path.c_str());
        }
    }
    PartCopy(const PartCopy&) = delete;
    PartCopy& operator=(const PartCopy&) = delete;
    const fs::path& Path() const { return m_path; }
    void Keep() { m_kept = true; }

private:
    fs::path m_path;
    bool m_kept = false;
};

void CopyAll(int source, int target, const fs::path& targetPath, off_t& copied) {
    std::string buffer(CopyChunk, '\0');
    while (true) {
        const ssize_t got = read(source, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(errno, targetPath);
        }
        if (got == 0) {
            return;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(target, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                Fail(errno, targetPath);
            }
            done += put;
        }
        copied += got;
    }
}

// Across file systems: a flushed, size-checked copy renamed into place without replacing, then the source removed.
fs::path CopyAcross(const fs::path& from, const fs::path& wanted, int firstCandidate) {
    int n = firstCandidate;
    while (n <= MaxCandidates && Exists(FileMover::Candidate(wanted, n))) {
        ++n;
    }
    const fs::path first = FileMover::Candidate(wanted, n);
    Descriptor source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat sourceInfo {};
    if (source.Get() < 0 || fstat(source.Get(), &sourceInfo) != 0) {
        Fail(errno, first);
    }
    PartCopy part(fs::path(first) += ".part");
    Descriptor target(open(part.Path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (target.Get() < 0) {
        // A part file already there belongs to someone else: it is never overwritten or removed.
        const int error = errno;
        part.Keep();
        Fail(error, first);
    }
    fchmod(target.Get(), sourceInfo.st_mode & 07777);
    off_t copied = 0;
    CopyAll(source.Get(), target.Get(), first, copied);
    // The copy keeps the source's times, as a rename would: the scan database knows a file by size and time.
    const timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
    struct stat partInfo {};
    if (futimens(target.Get(), times) != 0 || fsync(target.Get()) != 0 || fstat(target.Get(), &partInfo) != 0 ||
        target.Close() != 0) {
        Fail(errno, first);
    }
    if (copied != sourceInfo.st_size || partInfo.st_size != sourceInfo.st_size) {
        Fail(EIO, first);
    }
    for (; n <= MaxCandidates; ++n) {
        const fs::path candidate = FileMover::Candidate(wanted, n);
        const int error = RenameNoReplace(part.Path(), candidate);
        if (error == EEXIST) {
            continue;
        }
        if (error != 0) {
            Fail(error, candidate);
        }
        part.Keep();
        SyncFolder(candidate.parent_path());
        if (unlink(from.c_str()) != 0) {
            // The source cannot go: take the copy back so the file is not there twice.
            const int unlinkError = errno;
            unlink(candidate.c_str());
            Fail(unlinkError, candidate);
        }
        return candidate;
    }
    Fail(EEXIST, wanted);
}

} // namespace

fs::path FileMover::Candidate(const fs::path& wanted, int n) {
    if (n <= 1) {
        return wanted;
    }
    fs::path name = wanted.stem();
    name += "_" + std::to_string(n);
    name += wanted.extension();
    return wanted.parent_path() / name;
}

fs::path FileMover::UniquePath(const fs::path& wanted) {
    int n = 1;
    while (n < MaxCandidates && Exists(Candidate(wanted, n))) {
        ++n;
    }
    return Candidate(wanted, n);
}

fs::path FileMover::Move(const fs::path& from, const fs::path& wanted) {
    std::error_code error;
    fs::create_directories(wanted.parent_path(), error);
    if (error) {
        Fail(error.value(), wanted);
    }
    for (int n = 1; n <= MaxCandidates; ++n) {
        const fs::path candidate = Candidate(wanted, n);
        const int failure = RenameNoReplace(from, candidate);
        if (failure == 0) {
            return candidate;
        }
        if (failure == EEXIST) {
            continue;
        }
        if (failure == EXDEV || failure == EPERM) {
            return CopyAcross(from, wanted, n);
        }
        Fail(failure, candidate);
    }
    Fail(EEXIST, wanted);
}

} // namespace halvorn::app
