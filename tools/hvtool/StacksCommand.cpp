/*
 * Prints the stacks recorded in the program's database as JSON, after pruning the temporary ones
 * if asked. The options are parsed in full before the database is opened, so a mistyped command
 * changes nothing. Both actions end in the same listing, so a prune also shows what is left.
 */
#include "Commands.h"
#include "StoreDatabase.h"

#include "stores/StackStore.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace halvorn::hvtool {

namespace {

namespace fs = std::filesystem;
using app::StackStore;
using nlohmann::ordered_json;

constexpr std::string_view Usage = "usage: hvtool stacks list|prune [--keep N] [--db FILE]";
constexpr int DefaultKeep = 12;    // the program's own default number of recent temporary stacks
constexpr int MaximumAgeDays = 30; // as the program prunes

// Keep serves twice: it is the number of temporary stacks passed to the pruning and the limit of
// the listing.
struct StacksOptions {
    std::string Action;
    int Keep = DefaultKeep;
    std::optional<fs::path> Database;
};

// std::stoi stops at the first character that does not fit, so the count of used characters is
// compared with the length: "12x" reads 12 but uses 2 of 3 characters and is refused. Text without
// a number and numbers too large for int both throw a logic_error, which used = 0 turns into the
// same message.
int ParseCount(const std::string& text) {
    std::size_t used = 0;
    int count = 0;
    try {
        count = std::stoi(text, &used);
    } catch (const std::logic_error&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || count < 1)
        throw std::invalid_argument(fmt::format("hvtool stacks: --keep needs a whole number above 0, not '{}'", text));
    return count;
}

StacksOptions ParseOptions(Arguments args) {
    // The action has to be the first word; options are read only after it.
    if (args.empty() || (args[0] != "list" && args[0] != "prune"))
        throw std::invalid_argument(std::string(Usage));
    StacksOptions options;
    options.Action = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Checked before the branches below step to args[++i], which would otherwise read past the
        // end.
        if ((arg == "--keep" || arg == "--db") && i + 1 >= args.size())
            throw std::invalid_argument(fmt::format("hvtool stacks: {} needs a value", arg));
        if (arg == "--keep")
            options.Keep = ParseCount(args[++i]);
        else if (arg == "--db")
            options.Database = args[++i];
        else
            throw std::invalid_argument(fmt::format("hvtool stacks: unexpected '{}'\n{}", arg, Usage));
    }
    return options;
}

} // namespace

// The stacks the program remembers, newest first (list: up to --keep of them), or the pruning of its temporary
// stacks to the newest --keep not older than 30 days (prune). The temporary folder is "stacks" beside the database.
int RunStacks(Arguments args) {
    const StacksOptions options = ParseOptions(args);
    const auto database = OpenStoreDatabase(options.Database);
    const StackStore store(database, database.parent_path() / "stacks");
    ordered_json output = {{"Database", database.string()},
                           {"TemporaryDirectory", store.TemporaryDirectory().string()}};
    if (options.Action == "prune") {
        // Runs before the listing is read, so pruned stacks no longer show in it.
        const auto pruned = store.PruneTemporary(options.Keep, MaximumAgeDays);
        output["RowsDropped"] = pruned.Rows;
        output["FilesDeleted"] = pruned.Files;
    }
    ordered_json stacks = ordered_json::array();
    for (const auto& entry : store.Recent(options.Keep)) {
        // Created is a bare tick count since its clock's epoch; the unit is that of the entry's
        // time type.
        stacks.push_back({{"Key", entry.Key},
                          {"Path", entry.Path},
                          {"Kept", entry.Kept},
                          {"Frames", entry.Frames},
                          {"Caption", entry.Caption},
                          {"Created", entry.Created.time_since_epoch().count()}});
    }
    output["Stacks"] = std::move(stacks);
    // A plain dump throws on text that is not valid UTF-8, which paths may hold; replace writes a
    // substitute character instead.
    fmt::print("{}\n", output.dump(2, ' ', false, ordered_json::error_handler_t::replace));
    return 0;
}

} // namespace halvorn::hvtool
