/*
 * Brings the stacks of a project into its folder and hands back their relative paths. Copy first
 * reduces the inputs to distinct paths, then settles each one in turn: kept in place, left out,
 * matched with a file already in "inputs", or copied under a free name. SameContent decides the
 * match through DigestOf, and CopyFile does the writing. Saving the same stacks again therefore
 * finds the earlier copies instead of adding new ones.
 */
#include "stores/projects/ProjectInputs.h"

#include "common/OperationErrors.h"
#include "common/PartFile.h"
#include "common/StreamFailure.h"
#include "install/Sha256Digest.h"
#include "stores/projects/ProjectStore.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

namespace halvorn::app {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t ChunkBytes = 4 * 1024 * 1024;

std::string DigestOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::system_error(std::make_error_code(std::errc::io_error), path.string());
    }
    Sha256Digest digest;
    std::vector<char> buffer(ChunkBytes);
    // The last read usually comes up short and sets the fail flag, which ends the loop, so gcount
    // and not the buffer size says how much to add. A 9 MiB file gives 4, 4 and 1 MiB.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        digest.Add(std::as_bytes(std::span(buffer.data(), static_cast<std::size_t>(in.gcount()))));
    }
    // Reaching the end also leaves the stream failed, so only bad() tells a real read error from a
    // normal finish.
    if (in.bad()) {
        throw std::system_error(std::make_error_code(std::errc::io_error), path.string());
    }
    return digest.FinishHex();
}

// A copy in chunks, so that a cancel during a large stack stops within one chunk.
void CopyFile(const fs::path& source, const fs::path& target, const std::stop_token& stop) {
    // Cleared before the open, so that a value left by an earlier call is not taken for the reason
    // of this failure.
    errno = 0;
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        throw fs::filesystem_error("Could not read", source, StreamFailureReason());
    }
    WriteThroughPart(target, [&](const fs::path& part) {
        errno = 0;
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw fs::filesystem_error("Could not write", part, StreamFailureReason());
        }
        std::vector<char> buffer(ChunkBytes);
        while (in) {
            if (stop.stop_requested()) {
                // Leaves the writer before it has finished, so a half-copied stack does not appear
                // under the target name.
                throw Cancelled();
            }
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            out.write(buffer.data(), in.gcount());
        }
        if (in.bad()) {
            throw fs::filesystem_error("Could not read", source, StreamFailureReason());
        }
        // A full disk shows here, as the reason the last write or the flush failed.
        out.flush();
        if (!out) {
            throw fs::filesystem_error("Could not write", part, StreamFailureReason());
        }
    });
}

// Number 1 is the plain name; 2 turns "a.fits" into "a_2.fits". Only the last extension is split
// off, so "a.b.fits" becomes "a.b_2.fits".
fs::path Numbered(const fs::path& name, int number) {
    return number == 1 ? name
                       : fs::path(fmt::format("{}_{}{}", name.stem().string(), number, name.extension().string()));
}

} // namespace

// The lengths come first because hashing reads both files in full. A file whose size cannot be
// read counts as different, but one that cannot be opened for hashing throws.
bool ProjectInputs::SameContent(const fs::path& a, const fs::path& b) {
    std::error_code error;
    const auto sizeA = fs::file_size(a, error);
    if (error) {
        return false;
    }
    const auto sizeB = fs::file_size(b, error);
    return !error && sizeA == sizeB && DigestOf(a) == DigestOf(b);
}

std::vector<std::string> ProjectInputs::Copy(const fs::path& folder, const std::vector<std::string>& inputs,
                                             const Reporter& report, const std::stop_token& stop) {
    const fs::path base = fs::absolute(folder).lexically_normal();
    const fs::path inputsFolder = base / "inputs";
    std::vector<fs::path> distinct;
    for (const std::string& input : inputs) {
        // "/d/./a.fits" and "/d/a.fits" become one path here. The clean-up works on the text
        // alone, so a link and its target stay two inputs.
        const fs::path path = fs::absolute(input).lexically_normal();
        if (std::find(distinct.begin(), distinct.end(), path) == distinct.end()) {
            distinct.push_back(path);
        }
    }
    std::vector<std::string> stored;
    // Names already given out in this call. Without them, two different stacks of equal content
    // and name would both be stored as the same copy.
    std::set<fs::path> chosen;
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        if (stop.stop_requested()) {
            throw Cancelled();
        }
        const fs::path& input = distinct[i];
        std::error_code error;
        const fs::path relative = input.lexically_relative(base);
        if (!relative.empty() && ProjectStore::StaysInside(base, relative.string())) {
            if (fs::is_regular_file(input, error)) {
                stored.push_back(relative.string());
            }
            continue;
        }
        if (!fs::is_regular_file(input, error)) {
            continue;
        }
        fs::create_directories(inputsFolder);
        fs::path target;
        bool copied = false;
        // With "/x/a.fits" and "/y/a.fits", the first takes "a.fits" and the second moves on to
        // "a_2.fits". The status is read without following links, so even a dangling link occupies
        // its name, and a link is never accepted as the copy.
        for (int number = 1;; ++number) {
            const fs::path name = Numbered(input.filename(), number);
            if (chosen.contains(name)) {
                continue;
            }
            target = inputsFolder / name;
            if (!fs::exists(fs::symlink_status(target, error))) {
                break;
            }
            if (fs::is_regular_file(fs::symlink_status(target, error)) && SameContent(input, target)) {
                copied = true;
                break;
            }
        }
        chosen.insert(target.filename());
        // The count runs over all distinct stacks, including those that need no copy: when the
        // first of three is already inside, the first report can say "2 of 3".
        if (!copied) {
            report(fmt::format("Copying the stacks into the project ({} of {}): {}\u2026", i + 1, distinct.size(),
                               input.filename().string()));
            CopyFile(input, target, stop);
        }
        stored.push_back(target.lexically_relative(base).string());
    }
    return stored;
}

} // namespace halvorn::app
