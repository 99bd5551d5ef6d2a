#include "Commands.h"
#include "SolvingDatabase.h"

#include "measure/FrameAnalyzer.h"
#include "measure/FrameResult.h"
#include "pictures/FitsReader.h"
#include "sky/PlateSolution.h"
#include "workflow/PlateSolving.h"

#include <chrono>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage = "usage: hvtool solve FILE [--db FILE | --folder DIR] [--from-pixels] [--picture]";

// The plate with its FITS cards, or null.
void AddPlate(Json& output, const std::optional<PlateSolution>& plate) {
    output["Solved"] = plate.has_value() && plate->HasWcs();
    output["Plate"] = plate ? Json(*plate) : Json(nullptr);
    if (plate && plate->HasWcs()) {
        Json cards = Json::object();
        for (const auto& [keyword, value] : plate->ToFitsWcsCards(1)) {
            cards[keyword] = value;
        }
        output["WcsCards"] = cards;
    }
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Solves a frame through the solving service: measured as a scan measures it and solved from its stars (then its
// pixels), with --from-pixels from its pixels alone, or with --picture as any picture. A stack (a colour picture,
// or a picture whose type is not a light frame) is solved as a picture, as the window solves the stacks it opens:
// the service solves only light frames from their stars.
int RunSolve(Arguments args) {
    std::optional<std::string> file;
    SolvingDatabase database;
    bool fromPixels = false;
    bool picture = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (database.Parse(args, i, Usage)) {
            continue;
        }
        if (args[i] == "--from-pixels") {
            fromPixels = true;
        } else if (args[i] == "--picture") {
            picture = true;
        } else if (!args[i].starts_with("--") && !file) {
            file = args[i];
        } else {
            throw std::invalid_argument(std::string(Usage));
        }
    }
    if (!file || (fromPixels && picture)) {
        throw std::invalid_argument(std::string(Usage));
    }
    PlateSolving solving;
    const std::string databasePath = database.LoadInto(solving);
    const FitsImage image = FitsReader::Read(*file);

    Json output{{"File", *file}, {"Database", databasePath}};
    std::optional<FrameResult> frame;
    if (!picture && image.Planes.empty()) {
        frame = FrameAnalyzer::Analyze(image, *file);
    }
    if (!frame || !frame->IsLightFrame()) {
        const PicturePlanes planes = PicturePlanes::Of(image);
        const auto start = std::chrono::steady_clock::now();
        const std::optional<PlateSolution> plate = solving.SolvePicture(planes.Planes, planes.Width, planes.Height);
        const double elapsed = MillisecondsSince(start);
        output.update(Json{{"Source", "picture"}, {"Width", planes.Width}, {"Height", planes.Height}});
        AddPlate(output, plate);
        output["PlateVersion"] = solving.Stamp().value_or("");
        output["TimeMs"] = elapsed;
    } else {
        if (fromPixels) {
            frame->Stars.clear();
        }
        const auto start = std::chrono::steady_clock::now();
        solving.Solve(*frame, &image);
        const double elapsed = MillisecondsSince(start);
        const int bin = frame->AnalysisBin > 0 ? frame->AnalysisBin : 1;
        output.update(Json{{"Source", fromPixels ? "pixels" : "stars"},
                           {"Width", frame->Width * bin},
                           {"Height", frame->Height * bin},
                           {"AnalysisBin", bin},
                           {"Stars", frame->NStars}});
        AddPlate(output, frame->Plate);
        output["PlateVersion"] = frame->PlateVersion ? Json(*frame->PlateVersion) : Json(nullptr);
        output["TimeMs"] = elapsed;
    }
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
