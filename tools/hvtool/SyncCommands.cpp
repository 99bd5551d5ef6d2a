/*
 * Two commands that print on stdout what the sync code makes of their arguments: one writes a
 * named record as text, with the content of a body file when one is given, the other redacts a
 * single text. A wrong command line or an unknown record name ends in invalid_argument, a body
 * that cannot be opened or read in runtime_error.
 */
#include "Commands.h"

#include "sync/SyncJsonContext.h"
#include "sync/SyncJsonError.h"
#include "sync/SyncLog.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

namespace {

constexpr std::string_view SyncJsonUsage = "usage: hvtool sync-json RECORD [--body FILE]";
constexpr std::string_view SyncRedactUsage = "usage: hvtool sync-redact TEXT";

std::string ReadBodyFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error(fmt::format("Could not open the body file {}", path));
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

int RunSyncJson(Arguments args) {
    std::optional<std::string> bodyPath;
    std::optional<std::string> name;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A second --body, or one that is the last word, fits neither branch and ends in the usage
        // error, as a second record name does.
        if (args[i] == "--body" && i + 1 < args.size() && !bodyPath) {
            bodyPath = args[++i];
        } else if (!args[i].starts_with("--") && !name) {
            name = args[i];
        } else {
            throw std::invalid_argument(std::string(SyncJsonUsage));
        }
    }
    if (!name) {
        throw std::invalid_argument(std::string(SyncJsonUsage));
    }
    // An empty file gives an empty string, not nullopt, so WriteNamed can tell an empty body from
    // none.
    const std::optional<std::string> body = bodyPath ? std::optional(ReadBodyFile(*bodyPath)) : std::nullopt;
    std::optional<std::string> text;
    try {
        text = app::SyncJsonContext::WriteNamed(*name, body);
    } catch (const app::SyncJsonError& error) {
        throw std::runtime_error(fmt::format("Could not read: {}", error.what()));
    }
    if (!text) {
        std::string known;
        for (const auto record : app::SyncJsonContext::RecordNames()) {
            known += known.empty() ? "" : ", ";
            known += record;
        }
        throw std::invalid_argument(fmt::format("Unknown record {}; known: {}", *name, known));
    }
    fmt::print("{}\n", *text);
    return 0;
}

int RunSyncRedact(Arguments args) {
    if (args.size() != 1) {
        throw std::invalid_argument(std::string(SyncRedactUsage));
    }
    // Printed as JSON, so quotes and line breaks in the text come out escaped.
    fmt::print("{}\n", nlohmann::ordered_json{{"Text", app::SyncLog::Redact(args[0])}}.dump());
    return 0;
}

} // namespace halvorn::hvtool
