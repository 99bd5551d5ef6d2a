/*
 * Reads the choice of star database from a command line, opens it in the solving service, and lays
 * out a picture's planes for solving. Parse fills at most one of the two paths; LoadInto goes by
 * the one that is set and falls back to the default folder when neither is. A refused load becomes
 * an exception that carries the reason.
 */
#include "SolvingDatabase.h"

#include "StarDbFolder.h"

#include "install/SolverDatabaseStore.h"
#include "pictures/FitsImage.h"
#include "solve/StarDatabase.h"
#include "workflow/PlateSolving.h"

#include <fmt/format.h>
#include <stdexcept>

namespace halvorn::hvtool {

namespace {

// Why a database the service refused cannot be opened, in the words of the database itself.
[[noreturn]] void ThrowWhyNot(const std::filesystem::path& path) {
    StarDatabase::Open(path); // throws the reason
    throw std::runtime_error(fmt::format("The star database {} could not be opened.", path.string()));
}

} // namespace

bool SolvingDatabase::Parse(Arguments args, std::size_t& i, std::string_view usage) {
    if (args[i] != "--db" && args[i] != "--folder") {
        return false;
    }
    // Once either path is set, a second choice is an error, even the same option again.
    if (i + 1 >= args.size() || m_file || m_folder) {
        throw std::invalid_argument(std::string(usage));
    }
    (args[i] == "--db" ? m_file : m_folder) = args[i + 1];
    ++i;
    return true;
}

std::string SolvingDatabase::LoadInto(PlateSolving& solving) const {
    if (m_file) {
        if (!solving.LoadFile(*m_file)) {
            ThrowWhyNot(*m_file);
        }
        return m_file->string();
    }
    const SolverDatabaseStore store(m_folder ? *m_folder : DefaultStarDbFolder());
    const std::filesystem::path& folder = store.Folder();
    const std::filesystem::path path = store.DatabasePath();
    if (!solving.Load(store)) {
        // Whether the file exists is asked only after a failed load, to tell a folder without a
        // database from a database that does not open.
        if (!std::filesystem::exists(path)) {
            throw std::runtime_error(
                fmt::format("No star database is installed in {}: install one or name a database file with --db.",
                            folder.string()));
        }
        ThrowWhyNot(path);
    }
    return path.string();
}

// The planes are spans that own no pixels, so the image must outlive the result.
PicturePlanes PicturePlanes::Of(const FitsImage& image) {
    PicturePlanes picture{.Planes = {}, .Width = image.Width, .Height = image.Height};
    if (!image.Planes.empty()) {
        for (const FloatBuffer& plane : image.Planes) {
            picture.Planes.emplace_back(plane);
        }
    } else if (!image.Raw.empty() && image.RawWidth > 0) {
        // A mosaic solves at its full size: the extractor bins it 2x2, which averages each colour block.
        picture.Width = image.RawWidth;
        // With 24 raw values and a RawWidth of 6 the height is 4; the check above keeps the
        // divisor from being zero.
        picture.Height = static_cast<int>(image.Raw.size() / static_cast<std::size_t>(image.RawWidth));
        picture.Planes.emplace_back(image.Raw);
    } else {
        picture.Planes.emplace_back(image.Data);
    }
    return picture;
}

} // namespace halvorn::hvtool
