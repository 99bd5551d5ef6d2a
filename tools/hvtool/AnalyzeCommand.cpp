#include "Commands.h"
#include "FrameCommands.h"

#include "measure/FrameResult.h"
#include "workflow/FrameScan.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <vector>

namespace halvorn::hvtool {

// Measures frames the way a scan does, several at once, and prints their records in the order given.
int RunAnalyze(Arguments args) {
    FrameScan::Options options =
        ParseFrameOptions(args, "analyze", "usage: hvtool analyze FILE... [--profile NAME] [--reject-for KIND ...]");
    options.KeepBrightestStars = false; // every star found is printed
    const std::vector<FrameResult> records = MeasureFrames(options);
    nlohmann::ordered_json output = nlohmann::ordered_json::array();
    for (const FrameResult& record : records) {
        output.push_back(record.ToJson());
    }
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
