/*
 * Takes its own options out of the command line, passes the rest to the frame scan's parser, and
 * prints the plate and warnings of each measured frame as JSON. Measuring, solving and the
 * optional target check work in turn on one vector of frames, so their order matters: the solver
 * needs the measured frames, and the check comes once the plates are there.
 */
#include "Commands.h"
#include "FrameCommands.h"
#include "SolvingDatabase.h"

#include "catalog/SkyCatalog.h"
#include "measure/FrameResult.h"
#include "workflow/PlateSolving.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage =
    "usage: hvtool solve-missing DIR_OR_FILES... [--db FILE | --folder DIR] [--check-targets]";

} // namespace

// Measures frames as a scan does, then solves every light frame still unsolved on all processors but one, and with
// --check-targets warns where a frame's target name does not match what it shows.
int RunSolveMissing(Arguments args) {
    SolvingDatabase database;
    bool checkTargets = false;
    std::vector<std::string> frameArguments;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Parse moves i onto the option's value, so the loop's own step then goes past both words.
        if (database.Parse(args, i, Usage)) {
            continue;
        }
        if (args[i] == "--check-targets") {
            checkTargets = true;
        } else {
            frameArguments.push_back(args[i]);
        }
    }
    const FrameScan::Options options = ParseFrameOptions(frameArguments, "solve-missing", Usage);
    PlateSolving solving;
    // Loading comes before the measuring, so a database that cannot be opened ends the command
    // before that work is done.
    const std::string databasePath = database.LoadInto(solving);
    std::vector<FrameResult> frames = MeasureFrames(options);
    const int solved = solving.SolveMissing(frames, {}, {});
    if (checkTargets) {
        PlateSolving::ApplyTargetChecks(frames, SkyCatalog::Shared());
    }

    Json list = Json::array();
    int withPlate = 0;
    for (const FrameResult& frame : frames) {
        // Counts each frame that now carries a plate with a WCS, while solved is the number
        // SolveMissing returned.
        withPlate += frame.Plate && frame.Plate->HasWcs();
        list.push_back(Json{{"Path", frame.Path},
                            {"Plate", frame.Plate ? Json(*frame.Plate) : Json(nullptr)},
                            {"PlateVersion", frame.PlateVersion ? Json(*frame.PlateVersion) : Json(nullptr)},
                            {"Warnings", frame.Warnings}});
    }
    const Json output{{"Database", databasePath}, {"Stamp", solving.Stamp().value_or("")},
                      {"Frames", list},           {"Total", frames.size()},
                      {"Solved", solved},         {"WithPlate", withPlate}};
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
