#include "SolvingDatabase.h"

#include "pictures/FitsImage.h"
#include "solve/StarDatabase.h"
#include "stores/XdgFolders.h"
#include "workflow/PlateSolving.h"

#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace halvorn::hvtool {

namespace {

constexpr std::string_view DatabaseName = "starsolve.vddb";
constexpr std::string_view VersionName = "starsolve.version.json";

std::filesystem::path DefaultFolder() {
    const std::filesystem::path dataHome = app::XdgFolders::DataHome();
    if (dataHome.empty()) {
        throw std::runtime_error("No home folder is known: name the star database with --db or --folder.");
    }
    return dataHome / app::XdgFolders::ProgramFolderName / "stardb";
}

// The version the installer recorded beside the database: {"version": text}; none when the file is missing,
// unreadable or holds no such text.
std::optional<std::string> InstalledVersion(const std::filesystem::path& folder) {
    std::ifstream stream(folder / VersionName, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_object() && json.contains("version") && json["version"].is_string()) {
        return json["version"].get<std::string>();
    }
    return std::nullopt;
}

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
    const std::filesystem::path folder = m_folder ? *m_folder : DefaultFolder();
    const std::filesystem::path path = folder / DatabaseName;
    if (!solving.Load(folder, InstalledVersion(folder))) {
        if (!std::filesystem::exists(path)) {
            throw std::runtime_error(
                fmt::format("No star database is installed in {}: install one or name a database file with --db.",
                            folder.string()));
        }
        ThrowWhyNot(path);
    }
    return path.string();
}

PicturePlanes PicturePlanes::Of(const FitsImage& image) {
    PicturePlanes picture{.Planes = {}, .Width = image.Width, .Height = image.Height};
    if (!image.Planes.empty()) {
        for (const FloatBuffer& plane : image.Planes) {
            picture.Planes.emplace_back(plane);
        }
    } else if (!image.Raw.empty() && image.RawWidth > 0) {
        // A mosaic solves at its full size: the extractor bins it 2x2, which averages each colour block.
        picture.Width = image.RawWidth;
        picture.Height = static_cast<int>(image.Raw.size() / static_cast<std::size_t>(image.RawWidth));
        picture.Planes.emplace_back(image.Raw);
    } else {
        picture.Planes.emplace_back(image.Data);
    }
    return picture;
}

} // namespace halvorn::hvtool
