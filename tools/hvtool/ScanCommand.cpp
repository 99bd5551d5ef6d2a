#include "Commands.h"
#include "FrameMeasuring.h"

#include "grading/RuleSettings.h"
#include "measure/FrameResult.h"
#include "stores/FileIdentity.h"
#include "stores/ScanCache.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::hvtool {

namespace {

namespace fs = std::filesystem;
using app::FileIdentity;
using app::ScanCache;

constexpr std::string_view Usage = "usage: hvtool scan DIR... [--db FILE]";

struct ScanOptions {
    std::vector<fs::path> Folders;
    std::optional<fs::path> Database; // none: the program's own scan database
};

enum class Outcome { Measured, Stored, Failed };

struct FrameOutcome {
    Outcome Kind = Outcome::Failed;
    std::string Error; // why a failed frame could not be read or measured
};

std::string_view OutcomeText(Outcome outcome) {
    switch (outcome) {
    case Outcome::Measured:
        return "measured";
    case Outcome::Stored:
        return "stored";
    case Outcome::Failed:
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

// The stored measurement when the database has one for the file as it is now; else the frame is read and
// measured, and its record queued for storing with the file's state taken before its pixels were read.
FrameOutcome ScanFrame(ScanCache& cache, const fs::path& path, const RuleSettings& settings) {
    const auto identity = FileIdentity::Of(path);
    if (identity && cache.TryGet(path.string(), true, false)) {
        return {.Kind = Outcome::Stored, .Error = {}};
    }
    const FrameResult record = MeasureFile(path, settings);
    if (record.Error) {
        return {.Kind = Outcome::Failed, .Error = *record.Error};
    }
    if (identity) {
        cache.Put(record, false, *identity);
    }
    return {.Kind = Outcome::Measured, .Error = {}};
}

} // namespace

// Scans folders the way the program does: every frame found in the scan database is taken from there, the others
// are read, measured and stored. Prints per frame whether it was measured or found stored, and the totals.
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
    const std::vector<fs::path> frames = ListFrames(options.Folders);
    const RuleSettings settings;
    std::vector<FrameOutcome> outcomes(frames.size());
    ForEachFrame(frames, [&](std::size_t i) { outcomes[i] = ScanFrame(*cache, frames[i], settings); });
    cache->Flush();

    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    std::array<int, 3> totals{};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const FrameOutcome& outcome = outcomes[i];
        ++totals[static_cast<std::size_t>(outcome.Kind)];
        nlohmann::ordered_json frame = {{"Path", frames[i].string()}, {"Outcome", OutcomeText(outcome.Kind)}};
        if (outcome.Kind == Outcome::Failed) {
            frame["Error"] = outcome.Error;
        }
        list.push_back(std::move(frame));
    }
    const nlohmann::ordered_json output = {
        {"Database", database.string()},
        {"Frames", std::move(list)},
        {"Totals",
         {{"Frames", frames.size()},
          {"Measured", totals[static_cast<std::size_t>(Outcome::Measured)]},
          {"Stored", totals[static_cast<std::size_t>(Outcome::Stored)]},
          {"Failed", totals[static_cast<std::size_t>(Outcome::Failed)]}}},
    };
    fmt::print("{}\n", output.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    return 0;
}

} // namespace halvorn::hvtool
