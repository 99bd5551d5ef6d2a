#include "process/tools/RcAstro.h"

#include "common/ChildProcess.h"
#include "common/JsonText.h"
#include "common/ReaderErrors.h"
#include "process/tools/OutsideTools.h"
#include "process/tools/ProgramQuery.h"
#include "process/tools/ProgramSearch.h"
#include "process/tools/RcAstroException.h"

#include <nlohmann/json.hpp>

#include <system_error>

namespace halvorn::RcAstro {

namespace {
const std::vector<std::string_view> ProgramNames{"rc-astro", "rc-astro.exe"};
} // namespace

std::optional<std::filesystem::path> Find(const OutsideTools& tools) {
    // The chosen path names the program file itself.
    if (auto chosen = ChosenProgram(tools.RcAstroCustomPath(), {})) {
        return chosen;
    }
    if (auto found = FirstRunnable(tools.Roots().RcAstroFolders, ProgramNames)) {
        return found;
    }
    return FirstRunnable(PathFolders(tools.Roots().PathVariable), ProgramNames);
}

std::vector<RcTool> ToolsOf(const std::string& listing) {
    nlohmann::ordered_json root;
    try {
        // The program's answer is read as any outside JSON is: nested no deeper than the records need.
        root = ParseJsonText(listing);
    } catch (const InvalidDataException&) {
        return {};
    }
    if (!root.is_object() || !root.contains("products") || !root["products"].is_array()) {
        return {};
    }
    std::vector<RcTool> tools;
    for (const nlohmann::ordered_json& product : root["products"]) {
        // An element without "key" lists nothing, like any other listing that cannot be read.
        if (!product.is_object() || !product.contains("key")) {
            return {};
        }
        const nlohmann::ordered_json& key = product["key"];
        if (!key.is_null() && !key.is_string()) {
            return {};
        }
        RcTool tool{.Key = key.is_string() ? key.get<std::string>() : std::string(), .Name = {}};
        tool.Name = tool.Key;
        if (product.contains("displayName") && !product["displayName"].is_null()) {
            if (!product["displayName"].is_string()) {
                return {};
            }
            tool.Name = product["displayName"].get<std::string>();
        }
        tools.push_back(std::move(tool));
    }
    return tools;
}

std::vector<RcTool> Tools(const OutsideTools& tools, std::stop_token stop) {
    const std::optional<std::filesystem::path> program = Find(tools);
    if (!program) {
        return {};
    }
    // Asked with a time limit: a program that hangs must not keep the tool routing waiting.
    const ProgramAnswer answer = ProgramQuery::Ask(*program, {"--json", "--no-banner"}, std::move(stop));
    return answer.Outcome == ProgramAnswer::Kind::Answered ? ToolsOf(answer.Output) : std::vector<RcTool>{};
}

std::string RunToEnd(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     std::stop_token stop) {
    try {
        return ChildProcess::RunToEnd(program, arguments, std::move(stop)).Output;
    } catch (const std::system_error& error) {
        if (error.code().category() == std::system_category()) {
            throw RcAstroException("RC-Astro did not start.");
        }
        throw;
    }
}

} // namespace halvorn::RcAstro
