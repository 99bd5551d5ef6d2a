#include "Commands.h"
#include "FrameRecords.h"
#include "GradingOptions.h"

#include "measure/FrameResult.h"
#include "workflow/FrameScan.h"

#include <cstddef>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn::hvtool {

namespace {

FrameScan::Options ParseOptions(Arguments args) {
    FrameScan::Options options{.KeepBrightestStars = false}; // every star found is printed
    GradingOptions grading("analyze");
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (grading.Take(args, i)) {
            continue;
        }
        if (args[i].starts_with("--")) {
            throw std::invalid_argument(fmt::format("hvtool analyze: unknown option '{}'", args[i]));
        }
        options.Inputs.emplace_back(args[i]);
    }
    if (options.Inputs.empty()) {
        throw std::invalid_argument("usage: hvtool analyze FILE... [--profile NAME] [--reject-for KIND ...]");
    }
    options.Settings = grading.Settings();
    return options;
}

} // namespace

// Measures frames the way a scan does, several at once, and prints their records in the order given.
int RunAnalyze(Arguments args) {
    const std::vector<FrameResult> records = MeasureFrames(ParseOptions(args));
    nlohmann::ordered_json output = nlohmann::ordered_json::array();
    for (const FrameResult& record : records) {
        output.push_back(record.ToJson());
    }
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
