#include "Commands.h"

#include "common/NumberCulture.h"
#include "measure/FrameResult.h"
#include "stores/ScanCache.h"
#include "stores/ScanLookup.h"
#include "workflow/FolderScan.h"
#include "workflow/FrameFiles.h"
#include "workflow/FrameScan.h"

#include <cstddef>
#include <filesystem>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace halvorn::hvtool {

namespace {

namespace fs = std::filesystem;
using app::ScanCache;
using app::ScanCacheRecords;

constexpr std::string_view Usage = "usage: hvtool scan DIR... [--db FILE]";

struct ScanOptions {
    std::vector<fs::path> Folders;
    std::optional<fs::path> Database; // none: the program's own scan database
};

struct FrameOutcome {
    FrameScan::Outcome Kind = FrameScan::Outcome::Failed;
    std::string TargetName; // the target the frame list shows for the frame
    std::string Error;      // why a failed frame could not be read or measured
};

std::string_view OutcomeText(FrameScan::Outcome outcome) {
    switch (outcome) {
    case FrameScan::Outcome::Measured:
        return "measured";
    case FrameScan::Outcome::Stored:
        return "stored";
    case FrameScan::Outcome::Failed:
        return "failed";
    }
    return "failed";
}

ScanOptions ParseOptions(Arguments args) {
    ScanOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--db") {
            if (i + 1 >= args.size()) {
                throw std::invalid_argument("hvtool scan: --db needs a value");
            }
            options.Database = args[++i];
        } else if (arg.starts_with("--")) {
            throw std::invalid_argument(fmt::format("hvtool scan: unknown option '{}'", arg));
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

// Scans folders the way the program does (FolderScan): the stored frames whose files are gone are forgotten, every
// frame found in the scan database is taken from there, the others are read, measured and stored. Prints per frame
// whether it was measured or found stored and the target the frame list names, and the totals.
int RunScan(Arguments args) {
    const ScanOptions options = ParseOptions(args);
    const fs::path database = options.Database.value_or(ScanCache::DefaultPath());
    if (database.empty()) {
        throw std::runtime_error("No home folder is known to keep the scan database in; name one with --db FILE");
    }
    auto cache = ScanCache::TryOpen(database);
    if (!cache) {
        throw std::runtime_error(fmt::format("Cannot open the scan database {}", database.string()));
    }
    for (const fs::path& folder : options.Folders) {
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            throw std::runtime_error(fmt::format("{} is not a folder", folder.string()));
        }
    }
    ScanCacheRecords records(*cache);
    const FolderScan::Listing listing =
        FolderScan::List(FrameFiles(true), {.Folders = options.Folders}, &records, {});
    std::vector<FrameOutcome> outcomes;
    const FrameScan::Result result = FolderScan::Scan(
        {.Inputs = listing.Files.Frames}, &records, false, NumberCulture::Invariant(),
        [&outcomes](FrameScan::Progress done) {
            outcomes.resize(done.Total); // reports come one at a time; the first sizes the list
            outcomes[done.Index] = {.Kind = done.Kind,
                                    .TargetName = done.Record.Object.value_or(std::string()),
                                    .Error = done.Record.Error.value_or(std::string())};
        },
        {});
    cache->Flush();
    const std::vector<fs::path>& frames = result.Files;

    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const FrameOutcome& outcome = outcomes[i];
        nlohmann::ordered_json frame = {{"Path", frames[i].string()},
                                        {"Outcome", OutcomeText(outcome.Kind)},
                                        {"TargetName", outcome.TargetName}};
        if (outcome.Kind == FrameScan::Outcome::Failed) {
            frame["Error"] = outcome.Error;
        }
        list.push_back(std::move(frame));
    }
    nlohmann::ordered_json output = {
        {"Database", database.string()},
        {"Frames", std::move(list)},
        {"Totals",
         {{"Frames", frames.size()},
          {"Measured", result.Measured},
          {"Stored", result.Stored},
          {"Failed", result.Failed}}},
    };
    if (const auto& storeError = listing.StoreError ? listing.StoreError : result.StoreError) {
        output["StoreError"] = *storeError;
    }
    fmt::print("{}\n", output.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    return 0;
}

} // namespace halvorn::hvtool
