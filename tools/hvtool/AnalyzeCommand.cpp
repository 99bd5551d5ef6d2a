#include "Commands.h"
#include "FrameMeasuring.h"

#include "grading/RejectFor.h"
#include "grading/RuleSettings.h"
#include "grading/ScreeningThresholds.h"
#include "measure/FrameResult.h"

#include <cstddef>
#include <filesystem>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn::hvtool {

namespace {

struct AnalyzeOptions {
    std::vector<std::filesystem::path> Files;
    RuleSettings Settings; // the frame verdict's thresholds
};

AnalyzeOptions ParseOptions(Arguments args) {
    AnalyzeOptions options;
    std::optional<std::string> profile;
    std::vector<std::string> rejectFor;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--profile" || arg == "--reject-for") {
            if (i + 1 >= args.size()) {
                throw std::invalid_argument(fmt::format("hvtool analyze: {} needs a value", arg));
            }
            (arg == "--profile" ? profile.emplace(args[++i]) : rejectFor.emplace_back(args[++i]));
        } else if (arg.starts_with("--")) {
            throw std::invalid_argument(fmt::format("hvtool analyze: unknown option '{}'", arg));
        } else {
            options.Files.emplace_back(arg);
        }
    }
    if (options.Files.empty()) {
        throw std::invalid_argument("usage: hvtool analyze FILE... [--profile NAME] [--reject-for KIND ...]");
    }
    const IssueClass rejecting =
        rejectFor.empty() ? IssueClass::All : ParseRejectFor(fmt::format("{}", fmt::join(rejectFor, ",")));
    if (profile) {
        const auto screening = FindBuiltInScreening(*profile);
        if (!screening) {
            throw std::invalid_argument(fmt::format("hvtool analyze: unknown profile '{}'", *profile));
        }
        options.Settings = screening->Thresholds.ToRuleSettings(rejecting);
    } else {
        options.Settings.RejectFor = rejecting;
    }
    return options;
}

} // namespace

// Measures frames the way a scan does, several at once, and prints their records in the order given.
int RunAnalyze(Arguments args) {
    const AnalyzeOptions options = ParseOptions(args);
    std::vector<FrameResult> records(options.Files.size());
    ForEachFrame(options.Files, [&](std::size_t i) { records[i] = MeasureFile(options.Files[i], options.Settings); });
    nlohmann::ordered_json output = nlohmann::ordered_json::array();
    for (const FrameResult& record : records) {
        output.push_back(record.ToJson());
    }
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
