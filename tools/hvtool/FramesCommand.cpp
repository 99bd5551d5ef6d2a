#include "Commands.h"

#include "workflow/FrameFiles.h"

#include <filesystem>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace halvorn::hvtool {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view Usage = "usage: hvtool frames DIR... [--subfolders] [--no-raw]";

struct FramesOptions {
    std::vector<fs::path> Folders;
    bool Subfolders = false;
    bool IncludeRaw = true; // the program counts camera RAW files as frames
};

FramesOptions ParseOptions(Arguments args) {
    FramesOptions options;
    for (const std::string& arg : args) {
        if (arg == "--subfolders") {
            options.Subfolders = true;
        } else if (arg == "--no-raw") {
            options.IncludeRaw = false;
        } else if (arg.starts_with("--")) {
            throw std::invalid_argument(fmt::format("hvtool frames: unknown option '{}'", arg));
        } else {
            options.Folders.emplace_back(arg);
        }
    }
    if (options.Folders.empty()) {
        throw std::invalid_argument(std::string(Usage));
    }
    return options;
}

} // namespace

// The frames a scan of the folders would read, in its order: the frame files listed, less the products of
// processing, less the duplicate copies of one frame found in several folders. Prints all three lists.
int RunFrames(Arguments args) {
    const FramesOptions options = ParseOptions(args);
    const FrameFiles frameFiles(options.IncludeRaw);
    for (const auto& folder : options.Folders) {
        // This command names folders only: listing a path that is none fails with the listing's own message.
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            frameFiles.List({folder}, false);
        }
    }
    const ScanFiles scan = frameFiles.ForScan(options.Folders, options.Subfolders);
    nlohmann::ordered_json output;
    output["Frames"] = nlohmann::ordered_json::array();
    for (const auto& path : scan.Frames) {
        output["Frames"].push_back(path.string());
    }
    output["Products"] = nlohmann::ordered_json::array();
    for (const auto& path : scan.Products) {
        output["Products"].push_back(path.string());
    }
    output["Copies"] = nlohmann::ordered_json::array();
    for (const auto& copy : scan.Copies) {
        output["Copies"].push_back({{"Copy", copy.Copy.string()}, {"Kept", copy.Kept.string()}});
    }
    fmt::print("{}\n", output.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    return 0;
}

} // namespace halvorn::hvtool
