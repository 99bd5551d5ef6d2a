/*
 * Finds calibration masters in a folder tree, or asks the master library which masters fit a light
 * frame, and prints the answer as JSON. RunMasters parses the words into one MastersOptions and
 * passes it to Scan or Candidates, which rely on ParseOptions having filled in the fields they
 * dereference. The two meet in the store database: Scan adds masters to it with --remember, and
 * Candidates ranks from it. Bad words throw before a folder, frame or database is touched.
 */
#include "Commands.h"
#include "StoreDatabase.h"

#include "common/FailureReason.h"
#include "common/NumberCulture.h"
#include "common/ReaderErrors.h"
#include "grading/RuleSettings.h"
#include "measure/FrameResult.h"
#include "stores/LightProfile.h"
#include "stores/MasterLibrary.h"
#include "stores/MasterScanner.h"
#include "workflow/FrameScan.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn::hvtool {

namespace {

namespace fs = std::filesystem;
using app::LightProfile;
using app::MasterKind;
using app::MasterLibrary;
using app::MasterScanner;
using nlohmann::ordered_json;

constexpr std::string_view Usage = "usage: hvtool masters scan DIR [--db FILE] [--remember]\n"
                                   "       hvtool masters candidates LIGHT --kind dark|flat|darkflat|bias "
                                   "[--flat-exposure S] [--db FILE]";

// Action is "scan" or "candidates". ParseOptions leaves Target set for both and Kind set for
// candidates; Database and FlatExposure may stay empty.
struct MastersOptions {
    std::string Action;
    std::optional<fs::path> Target; // the folder to scan or the light frame
    std::optional<fs::path> Database;
    bool Remember = false;
    std::optional<MasterKind> Kind;
    std::optional<double> FlatExposure;
};

MasterKind ParseKind(const std::string& text) {
    if (text == "dark")
        return MasterKind::Dark;
    if (text == "flat")
        return MasterKind::Flat;
    if (text == "darkflat")
        return MasterKind::DarkFlat;
    if (text == "bias")
        return MasterKind::Bias;
    throw std::invalid_argument(fmt::format("hvtool masters: unknown kind '{}' (dark, flat, darkflat or bias)", text));
}

// Accepts the text only when std::stod reads all of it: "12s" stops after 2 of 3 characters and is
// refused.
double ParseSeconds(const std::string& text) {
    std::size_t used = 0;
    double seconds = 0;
    try {
        seconds = std::stod(text, &used);
    } catch (const std::logic_error&) {
        // std::stod throws invalid_argument for text without a number and out_of_range for one too
        // large; both are logic errors, and a zero count sends them to the same message.
        used = 0;
    }
    // Written as !(seconds > 0) so that NaN, for which the comparison is false, is refused along
    // with zero and negatives.
    if (used == 0 || used != text.size() || !(seconds > 0))
        throw std::invalid_argument(
            fmt::format("hvtool masters: --flat-exposure needs seconds above 0, not '{}'", text));
    return seconds;
}

MastersOptions ParseOptions(Arguments args) {
    if (args.empty() || (args[0] != "scan" && args[0] != "candidates"))
        throw std::invalid_argument(std::string(Usage));
    MastersOptions options;
    options.Action = args[0];
    // Moves i onto the value, so the loop's own step then goes past it. The message is made before
    // the move and so names the option.
    const auto valueOf = [&](std::size_t& i) -> const std::string& {
        if (i + 1 >= args.size())
            throw std::invalid_argument(fmt::format("hvtool masters: {} needs a value", args[i]));
        return args[++i];
    };
    // An option that belongs to the other action fails its test here and ends in the "unexpected"
    // error, as does a second target.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--db")
            options.Database = valueOf(i);
        else if (arg == "--remember" && options.Action == "scan")
            options.Remember = true;
        else if (arg == "--kind" && options.Action == "candidates")
            options.Kind = ParseKind(valueOf(i));
        else if (arg == "--flat-exposure" && options.Action == "candidates")
            options.FlatExposure = ParseSeconds(valueOf(i));
        else if (arg.starts_with("--") || options.Target)
            throw std::invalid_argument(
                fmt::format("hvtool masters {}: unexpected '{}'\n{}", options.Action, arg, Usage));
        else
            options.Target = arg;
    }
    if (!options.Target || (options.Action == "candidates" && !options.Kind))
        throw std::invalid_argument(std::string(Usage));
    return options;
}

// An empty value becomes null, so its key stays in the output.
ordered_json OptionalJson(const auto& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json ProfileJson(const LightProfile& light) {
    return {
        {"Camera", OptionalJson(light.Camera)},
        {"Width", light.Width},
        {"Height", light.Height},
        {"Binning", OptionalJson(light.Binning)},
        {"Gain", OptionalJson(light.Gain)},
        {"Offset", OptionalJson(light.Offset)},
        {"Temperature", OptionalJson(light.Temperature)},
        {"Exposure", OptionalJson(light.Exposure)},
        {"Filter", OptionalJson(light.Filter)},
        {"Date", light.Date ? ordered_json(app::RoundTripText(*light.Date)) : ordered_json(nullptr)},
    };
}

int Scan(const MastersOptions& options) {
    // The scanner passes over a folder it cannot open, as it must inside a tree; the folder asked for is checked.
    std::error_code error;
    // With an error code passed, is_directory returns false for a missing or unreadable path
    // instead of throwing, so these cases all give the one message.
    if (!fs::is_directory(*options.Target, error))
        throw std::invalid_argument(fmt::format("hvtool masters scan: {} is not a folder", options.Target->string()));
    const auto scan = MasterScanner::Scan(*options.Target);
    std::optional<MasterLibrary> library;
    std::optional<fs::path> database;
    // Only --remember opens the database, and only after the scan has finished; without it the
    // masters are just listed.
    if (options.Remember) {
        database = OpenStoreDatabase(options.Database);
        library.emplace(*database);
    }
    ordered_json masters = ordered_json::array();
    for (const auto& master : scan.Masters) {
        ordered_json entry = {
            {"Path", master.Path}, {"Kind", app::MasterKindName(master.Kind)}, {"Reason", master.Reason}};
        if (library) {
            // A master that vanished or changed since the scan read it is reported; the others are remembered.
            try {
                // "Remembered" is true on success, or the reason as text for one of the failures
                // caught below, and it is missing without --remember. An exception of another type
                // ends the command.
                library->Remember(master.Path, master.Kind);
                entry["Remembered"] = true;
            } catch (const InvalidDataException& error) {
                entry["Remembered"] = error.what();
            } catch (const NotSupportedException& error) {
                entry["Remembered"] = error.what();
            } catch (const fs::filesystem_error& error) {
                entry["Remembered"] = FailureReason(error);
            }
        }
        masters.push_back(std::move(entry));
    }
    ordered_json refused = ordered_json::array();
    for (const auto& master : scan.Refused)
        refused.push_back({{"Path", master.Path}, {"Reason", master.Reason}});
    ordered_json output = {
        {"FilesLooked", scan.FilesLooked}, {"Skipped", scan.Skipped}, {"Masters", masters}, {"Refused", refused}};
    if (database)
        output["Database"] = database->string();
    // Paths need not be valid UTF-8. The replace handler puts a substitute character for bad
    // bytes, where the default one would throw and lose the whole report.
    fmt::print("{}\n", output.dump(2, ' ', false, ordered_json::error_handler_t::replace));
    return 0;
}

int Candidates(const MastersOptions& options) {
    // The default rules are enough here: only the frame's error and the light profile made from
    // the frame are used.
    const FrameResult frame = FrameScan::MeasureFrame(*options.Target, RuleSettings{}, NumberCulture::Invariant());
    if (frame.Error)
        throw std::runtime_error(fmt::format("{}: {}", options.Target->string(), *frame.Error));
    const auto light = LightProfile::From(frame);
    const MasterLibrary library(OpenStoreDatabase(options.Database));
    ordered_json candidates = ordered_json::array();
    for (const auto& match : library.Candidates(*options.Kind, light, options.FlatExposure)) {
        candidates.push_back({{"Path", match.Master.Path},
                              {"Score", match.Score},
                              {"Why", match.Why},
                              {"ExposureMatches", match.ExposureMatches},
                              {"FilterMatches", match.FilterMatches},
                              {"Display", match.Display()}});
    }
    const ordered_json output = {{"Light", ProfileJson(light)}, {"Candidates", candidates}};
    fmt::print("{}\n", output.dump(2, ' ', false, ordered_json::error_handler_t::replace));
    return 0;
}

} // namespace

// The calibration masters of a folder tree (remembered in the master library with --remember), and the masters the
// library ranks for a light frame.
int RunMasters(Arguments args) {
    const MastersOptions options = ParseOptions(args);
    return options.Action == "scan" ? Scan(options) : Candidates(options);
}

} // namespace halvorn::hvtool
