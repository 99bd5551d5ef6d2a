#pragma once

#include <filesystem>

namespace halvorn::app {

// Moves frame files out of the way without ever replacing or losing a file. On one file system the file is
// renamed without replacing; across file systems it is copied to "<target>.part", flushed to the disk, its size
// compared with the source's, renamed without replacing, and only then is the source removed. A name that is
// taken gets the next free "<stem>_<n><extension>" (n from 2), decided by the rename itself, so a file that
// appears meanwhile is never replaced either.
class FileMover {
public:
    // Moves `from` to `wanted` (or its next free name), creating missing folders; returns the path used. Throws
    // std::system_error naming the target when any step fails: the source then stays where it was and no part
    // file or copy is left behind.
    static std::filesystem::path Move(const std::filesystem::path& from, const std::filesystem::path& wanted);

    // The n-th name tried for `wanted`: the name itself for n = 1, else "<stem>_<n><extension>" beside it.
    static std::filesystem::path Candidate(const std::filesystem::path& wanted, int n);

    // The first candidate of `wanted` at which nothing exists (the name a move would take now).
    static std::filesystem::path UniquePath(const std::filesystem::path& wanted);
};

} // namespace halvorn::app
