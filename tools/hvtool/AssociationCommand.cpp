/*
 * Reports, makes or removes the desktop registration for FITS files and prints the outcome as
 * JSON. ParseOptions settles the action and the program path before RunAssociation calls
 * FileAssociation. A failed register or unregister leaves as std::runtime_error with its message,
 * so JSON is printed for those two only on success.
 */
#include "Commands.h"

#include "stores/DesktopEntry.h"
#include "stores/FileAssociation.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace halvorn::hvtool {

namespace {

namespace fs = std::filesystem;
using app::FileAssociation;
using nlohmann::ordered_json;

constexpr std::string_view Usage = "usage: hvtool association status|register|unregister [--exe PATH]";

struct AssociationOptions {
    std::string Action;
    fs::path Executable;
};

// The installed program sits beside hvtool.
fs::path ProgramBesideThisTool() {
    // The error_code form reports a failed read without throwing, and the path is then empty. For
    // /opt/app/bin/hvtool the result is /opt/app/bin/veldrin.
    std::error_code error;
    const auto self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path() / "veldrin";
}

AssociationOptions ParseOptions(Arguments args) {
    if (args.empty() || (args[0] != "status" && args[0] != "register" && args[0] != "unregister"))
        throw std::invalid_argument(std::string(Usage));
    AssociationOptions options{.Action = args[0], .Executable = ProgramBesideThisTool()};
    // A trailing --exe without a value falls through to the error. The path is made absolute so
    // that it does not depend on the directory the command was started in.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--exe" && i + 1 < args.size())
            options.Executable = fs::absolute(args[++i]);
        else
            throw std::invalid_argument(fmt::format("hvtool association: unexpected '{}'\n{}", args[i], Usage));
    }
    return options;
}

} // namespace

// The desktop registration of the program as the user's FITS viewer: whether it is the default (status), or
// registering and unregistering it, with the program path given.
int RunAssociation(Arguments args) {
    const AssociationOptions options = ParseOptions(args);
    ordered_json output;
    if (options.Action == "status") {
        output = {{"CanRegister", FileAssociation::CanRegister()},
                  {"IsDefault", FileAssociation::IsDefault()},
                  {"Entry", (app::DesktopEntry::ApplicationsFolder() / app::DesktopEntry::FitsViewerId).string()}};
    } else {
        const auto result = options.Action == "register" ? FileAssociation(options.Executable).Register()
                                                         : FileAssociation::Unregister();
        if (!result.Ok)
            throw std::runtime_error(result.Message);
        output = {{"Ok", result.Ok}, {"Message", result.Message}};
    }
    // By default dump throws on text that is not valid UTF-8, which a file path may contain;
    // replace substitutes such bytes instead.
    fmt::print("{}\n", output.dump(2, ' ', false, ordered_json::error_handler_t::replace));
    return 0;
}

} // namespace halvorn::hvtool
