/*
 * Works out which files an edited picture came from and copies them into a folder under names that
 * are still free. Paths are made absolute and normalised as text, so links are not resolved. A
 * copy is written to a part file first and then moved: FreeName only proposes a name, the move
 * decides.
 */
#include "viewmodels/editor/StackCopies.h"

#include "common/PartFile.h"
#include "workflow/FrameFiles.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <system_error>

namespace halvorn::app {

namespace {

// Moves from over to, failing with EEXIST when to exists: no file is ever replaced.
bool MoveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    // The check for the name and the move are one step, so a file created after FreeName looked is
    // still noticed; a plain rename would overwrite it.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    throw std::filesystem::filesystem_error("Could not move the copy into place", from, to,
                                            std::error_code(errno, std::generic_category()));
}

} // namespace

std::vector<std::filesystem::path> StackCopies::Distinct(const std::vector<std::string>& inputs) {
    std::vector<std::filesystem::path> files;
    for (const std::string& input : inputs) {
        const std::filesystem::path full = std::filesystem::absolute(input).lexically_normal();
        const auto same = [&full](const std::filesystem::path& kept) {
            return PathComparer::Equals(kept.native(), full.native());
        };
        if (std::none_of(files.begin(), files.end(), same)) {
            files.push_back(full);
        }
    }
    return files;
}

std::string StackCopies::Caption(std::size_t count, bool mosaic) {
    const char* noun = mosaic ? "panel" : "stack";
    if (count == 1) {
        return fmt::format("Save the {} it is made from\u2026", noun);
    }
    return fmt::format("Save the {} {}s it is made from\u2026", count, noun);
}

std::filesystem::path StackCopies::FreeName(const std::filesystem::path& folder, const std::filesystem::path& name) {
    std::filesystem::path target = folder / name;
    // With a.fits and a_2.fits in the folder, a.fits gives a_3.fits. Just the last extension is
    // split off: b.tar.gz becomes b.tar_2.gz.
    for (int k = 2; std::filesystem::exists(target); ++k) {
        target = folder / fmt::format("{}_{}{}", name.stem().string(), k, name.extension().string());
    }
    return target;
}

bool StackCopies::AlreadyIn(const std::filesystem::path& source, const std::filesystem::path& folder) {
    return PathComparer::Equals(std::filesystem::absolute(folder / source.filename()).lexically_normal().native(),
                                std::filesystem::absolute(source).lexically_normal().native());
}

std::filesystem::path StackCopies::CopyInto(const std::filesystem::path& source, const std::filesystem::path& folder) {
    std::filesystem::path target = FreeName(folder, source.filename());
    // Moved without replacing rather than committed; the part file is removed however the copy ended.
    const PartFile part(target);
    std::filesystem::copy_file(source, part.Part(), std::filesystem::copy_options::overwrite_existing);
    // Another file took the name between the check and the move, so a new name is looked up and
    // the finished part is moved there without a second copy. Any other failure throws out of the
    // loop.
    while (!MoveWithoutReplacing(part.Part(), target)) {
        target = FreeName(folder, source.filename());
    }
    return target;
}

} // namespace halvorn::app
