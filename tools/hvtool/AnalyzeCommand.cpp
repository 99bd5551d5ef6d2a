#include "Commands.h"

#include "common/NumberCulture.h"
#include "measure/FrameAnalyzer.h"
#include "measure/FrameResult.h"
#include "measure/RejectFor.h"
#include "measure/RuleSettings.h"
#include "measure/ScreeningThresholds.h"
#include "measure/SessionRules.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"

#include <cstddef>
#include <exception>
#include <filesystem>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <vector>

namespace halvorn::hvtool {

namespace {

constexpr int ProcessorsLeftFree = 1; // as a scan leaves one for the program's window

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

// One frame as a scan handles it: read into pooled buffers, described, measured when it is a light frame, the
// picture given back. A frame that cannot be read or measured becomes a record holding its error.
FrameResult AnalyzeFile(const std::filesystem::path& path, const RuleSettings& settings) {
    try {
        FitsImage image = FitsReader::Read(path, true);
        FrameResult record = FrameAnalyzer::Describe(image, path);
        if (record.IsLightFrame()) {
            record = FrameAnalyzer::Analyze(image, path);
            // The command line has no user culture: numbers in the grading texts are written invariantly.
            SessionRules::ApplyFrameVerdict(record, settings, NumberCulture::Invariant());
        }
        image.Release();
        return record;
    } catch (const std::exception& error) {
        FrameResult failed;
        failed.Path = path.string();
        failed.Error = error.what();
        return failed;
    }
}

} // namespace

// Measures frames the way a scan does, several at once, and prints their records in the order given.
int RunAnalyze(Arguments args) {
    const AnalyzeOptions options = ParseOptions(args);
    std::vector<FrameResult> records(options.Files.size());
    tbb::task_arena arena(FrameAnalyzer::PlanWorkers(options.Files.front(), ProcessorsLeftFree));
    tbb::task_arena measureArena;
    arena.execute([&] {
        tbb::parallel_for(
            tbb::blocked_range<std::size_t>(0, records.size(), 1), [&](const tbb::blocked_range<std::size_t>& range) {
                for (std::size_t i = range.begin(); i != range.end(); ++i) {
                    // The arena bounds the frames held at once; each frame's own loops
                    // run on every processor, as they would for a single frame.
                    records[i] = measureArena.execute([&] { return AnalyzeFile(options.Files[i], options.Settings); });
                }
            });
    });
    nlohmann::ordered_json output = nlohmann::ordered_json::array();
    for (const FrameResult& record : records) {
        output.push_back(record.ToJson());
    }
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
