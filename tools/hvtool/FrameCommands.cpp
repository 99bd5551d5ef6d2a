/*
 * Turns the words of a frame command into scan options and runs the scan they describe. Parsing
 * collects inputs, profile and rejection kinds in any order and only then builds the rule
 * settings, since the profile and the kinds have to be combined. The measuring part gathers the
 * scan's reports into one list.
 */
#include "FrameCommands.h"

#include "common/NumberCulture.h"
#include "grading/RejectFor.h"
#include "grading/ScreeningThresholds.h"

#include <cstddef>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace halvorn::hvtool {

namespace {

RuleSettings SettingsFor(const std::optional<std::string>& profile, const std::vector<std::string>& rejectFor,
                         std::string_view command) {
    // Several kinds are joined with commas and parsed in one go, so giving a and b separately
    // equals giving a,b once. This runs before the profile lookup, so a bad kind is reported ahead
    // of a bad profile.
    const IssueClass rejecting =
        rejectFor.empty() ? IssueClass::All : ParseRejectFor(fmt::format("{}", fmt::join(rejectFor, ",")));
    if (!profile) {
        RuleSettings settings;
        settings.RejectFor = rejecting;
        return settings;
    }
    const auto screening = FindBuiltInScreening(*profile);
    if (!screening) {
        throw std::invalid_argument(fmt::format("hvtool {}: unknown profile '{}'", command, *profile));
    }
    return screening->Thresholds.ToRuleSettings(rejecting);
}

} // namespace

FrameScan::Options ParseFrameOptions(Arguments args, std::string_view command, std::string_view usage) {
    FrameScan::Options options;
    std::optional<std::string> profile;
    std::vector<std::string> rejectFor;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // This reference is bound to the option itself, so it still names the option after the
        // index moves on to its value. A repeated profile replaces the earlier one, while
        // rejection kinds add up.
        const std::string& arg = args[i];
        if (arg == "--profile" || arg == "--reject-for") {
            if (i + 1 >= args.size()) {
                throw std::invalid_argument(fmt::format("hvtool {}: {} needs a value", command, arg));
            }
            (arg == "--profile" ? profile.emplace(args[++i]) : rejectFor.emplace_back(args[++i]));
        } else if (arg.starts_with("--")) {
            throw std::invalid_argument(fmt::format("hvtool {}: unknown option '{}'", command, arg));
        } else {
            options.Inputs.emplace_back(arg);
        }
    }
    if (options.Inputs.empty()) {
        throw std::invalid_argument(std::string(usage));
    }
    options.Settings = SettingsFor(profile, rejectFor, command);
    return options;
}

std::vector<FrameResult> MeasureFrames(const FrameScan::Options& options) {
    const FrameScan scan({}, NumberCulture::Invariant());
    std::vector<FrameResult> records;
    scan.Run(
        options,
        [&records](FrameScan::Progress done) {
            // Later reports carry the same total and leave the size alone. Each record goes to its
            // own index, so the list keeps the listed order even if frames finish in another. The
            // callback takes no lock and depends on reports not overlapping.
            records.resize(done.Total); // reports come one at a time; the first sizes the list
            records[done.Index] = std::move(done.Record);
        },
        {});
    return records;
}

} // namespace halvorn::hvtool
