/*
 * Joins the user's data folder, the program's folder name and a fixed subfolder into one path.
 */
#include "StarDbFolder.h"

#include "stores/XdgFolders.h"

#include <stdexcept>
#include <string_view>

namespace halvorn::hvtool {

namespace {

constexpr std::string_view StoreFolderName = "stardb";

} // namespace

std::filesystem::path DefaultStarDbFolder() {
    const std::filesystem::path dataHome = app::XdgFolders::DataHome();
    // Joining onto an empty path would give a relative one, and the database would land under the
    // current folder.
    if (dataHome.empty()) {
        throw std::runtime_error("There is no home folder that holds the star database: name a folder with --folder.");
    }
    return dataHome / app::XdgFolders::ProgramFolderName / StoreFolderName;
}

} // namespace halvorn::hvtool
