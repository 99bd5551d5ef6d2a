/*
 * Dispatches on the first word to one of four actions, each of which prints a single JSON object
 * and returns 0. Listing projects and making a folder work through a store built on the chosen
 * root, whereas showing a project and making safe names use the store's static functions and need
 * no root. Bad usage leaves by exception before anything is printed. The output is written with
 * invalid UTF-8 replaced, because the JSON library otherwise throws on it.
 */
#include "Commands.h"

#include "edit/LookJson.h"
#include "stores/LocalTimeText.h"
#include "stores/projects/ProjectStore.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn::hvtool {

namespace {

namespace fs = std::filesystem;
using app::ProjectData;
using app::ProjectStore;
using Json = nlohmann::ordered_json;

constexpr std::string_view Usage = "usage: hvtool project list [--root DIR] | show FOLDER | safe-name TEXT... | "
                                   "new-folder NAME [--root DIR]";

// A project without a date prints the fixed ZeroDateText rather than null.
std::string DateText(const app::ProjectDate& date) {
    return date ? app::RoundTripLocalTime(*date) : std::string(app::ZeroDateText);
}

Json Number(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

Json Texts(const std::vector<std::string>& texts) {
    // Started as an array because a default JSON value is null: an empty list must print as [].
    Json array = Json::array();
    for (const std::string& text : texts) {
        array.push_back(text);
    }
    return array;
}

// The root given by --root, else the program's own.
ProjectStore StoreFrom(Arguments args, std::size_t from) {
    std::optional<fs::path> root;
    // `from` skips the words the action has used: 1 for list, 2 for new-folder, whose name is at
    // 1. If --root is repeated the last one wins, and --root as the last word, with no folder
    // after it, is reported as unexpected.
    for (std::size_t i = from; i < args.size(); ++i) {
        if (args[i] == "--root" && i + 1 < args.size()) {
            root = args[++i];
        } else {
            throw std::invalid_argument(fmt::format("hvtool project: unexpected '{}'\n{}", args[i], Usage));
        }
    }
    // DefaultRoot is called even when --root was given, since the argument of value_or is computed
    // first.
    return ProjectStore(root.value_or(ProjectStore::DefaultRoot()));
}

int List(Arguments args) {
    const ProjectStore store = StoreFrom(args, 1);
    const app::ProjectStoreListing listing = store.Listing();
    Json projects = Json::array();
    for (const app::ProjectInfo& info : listing.Projects) {
        // InputPaths needs the folder as well as the stored data, so it is worked out here for
        // each project.
        projects.push_back(Json{{"Folder", info.Folder},
                                {"Name", info.Data.Name},
                                {"Kind", info.Data.Kind},
                                {"Title", info.Data.Title},
                                {"Saved", DateText(info.Data.Saved)},
                                {"Bytes", info.Bytes},
                                {"Preview", info.Preview ? Json(*info.Preview) : Json(nullptr)},
                                {"HasStars", info.Data.HasStars},
                                {"PictureFile", info.Data.PictureFile()},
                                {"InputPaths", Texts(ProjectStore::InputPaths(info.Folder, info.Data))}});
    }
    // Refused projects are listed apart with their reasons and do not change the exit code.
    Json refused = Json::array();
    for (const app::RefusedProject& project : listing.Refused) {
        refused.push_back(Json{{"Folder", project.Folder}, {"Reason", project.Reason}});
    }
    // A title or a folder that is not valid UTF-8 is shown with that character replaced, never failing the list.
    fmt::print("{}\n", Json{{"Root", store.Root().string()}, {"Projects", projects}, {"Refused", refused}}.dump(
                          2, ' ', false, Json::error_handler_t::replace));
    return 0;
}

int Show(Arguments args) {
    if (args.size() != 2) {
        throw std::invalid_argument(std::string(Usage));
    }
    // The folder is used as given and not looked up under a root.
    const fs::path folder = args[1];
    const ProjectData data = ProjectStore::Load(folder);
    // The two noise figures go through Number so that NaN or infinity prints as null.
    const Json output{{"Name", data.Name},
                      {"Kind", data.Kind},
                      {"Title", data.Title},
                      {"Detail", data.Detail},
                      {"FileStem", data.FileStem},
                      {"Created", DateText(data.Created)},
                      {"Saved", DateText(data.Saved)},
                      {"FitFullResolution", data.FitFullResolution},
                      {"SkyNoise", Number(data.SkyNoise)},
                      {"SkyNoisePeak", Number(data.SkyNoisePeak)},
                      {"HasStars", data.HasStars},
                      {"StarsFromThis", data.StarsFromThis},
                      {"StarsFrom", data.StarsFrom},
                      {"SkyLook", LookToJson(data.SkyLook)},
                      {"StarsLook", LookToJson(data.StarsLook)},
                      {"BaseSkyLook", LookToJson(data.BaseSkyLook)},
                      {"BaseStarsLook", LookToJson(data.BaseStarsLook)},
                      {"Steps", Texts(data.Steps)},
                      {"Frame",
                       Json{{"On", data.FrameOn},
                            {"Style", data.FrameStyle},
                            {"Title", data.FrameTitle},
                            {"Subtitle", data.FrameSubtitle}}},
                      {"Inputs", Texts(data.Inputs)},
                      {"PictureFile", data.PictureFile()},
                      {"InputPaths", Texts(ProjectStore::InputPaths(folder, data))}};
    fmt::print("{}\n", output.dump(2, ' ', false, Json::error_handler_t::replace));
    return 0;
}

int SafeNames(Arguments args) {
    Json names = Json::array();
    // Starts after the action word; with no texts the result is an empty array, not an error.
    for (std::size_t i = 1; i < args.size(); ++i) {
        names.push_back(ProjectStore::SafeName(args[i]));
    }
    fmt::print("{}\n", Json{{"Names", names}}.dump(2, ' ', false, Json::error_handler_t::replace));
    return 0;
}

int NewFolder(Arguments args) {
    // Checked before args[1] is read; StoreFrom then parses what follows the name.
    if (args.size() < 2) {
        throw std::invalid_argument(std::string(Usage));
    }
    const ProjectStore store = StoreFrom(args, 2);
    fmt::print("{}\n", Json{{"Folder", store.NewFolder(args[1]).string()}}.dump(2, ' ', false,
                                                                               Json::error_handler_t::replace));
    return 0;
}

} // namespace

// The projects the program keeps: listed, one read back whole, and the folder names a project would get.
int RunProject(Arguments args) {
    // An empty command line gives an empty action, which matches none of the names and ends in the
    // usage error.
    const std::string action = args.empty() ? std::string() : args[0];
    if (action == "list") {
        return List(args);
    }
    if (action == "show") {
        return Show(args);
    }
    if (action == "safe-name") {
        return SafeNames(args);
    }
    if (action == "new-folder") {
        return NewFolder(args);
    }
    throw std::invalid_argument(std::string(Usage));
}

} // namespace halvorn::hvtool
