/*
 * Builds a tone curve from points given as text, applies the requested edits, and prints the
 * resulting points, the values at chosen positions and, if asked, a lookup table. Edits and
 * positions are collected while the words are read and used only afterwards, so options may come
 * in any order. The values and the table therefore always describe the curve after its last edit.
 */
#include "Commands.h"

#include "common/InvariantNumber.h"
#include "edit/ToneCurve.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage = "usage: hvtool curve --points \"x,y;x,y;...\" [--lut N] [--eval X...] "
                                   "[--move I x,y] [--remove I] [--add x,y]";

double ParseNumber(std::string_view text) {
    const std::optional<double> value = ParseInvariantDouble(text);
    if (!value) {
        throw std::invalid_argument(fmt::format("hvtool curve: '{}' is not a number", text));
    }
    return *value;
}

// Negative numbers are refused before the cast, because -1 would turn into a huge unsigned index.
// Whether the index fits the curve is not checked here, as the number of points is not known at
// this stage.
std::size_t ParseIndex(std::string_view text) {
    const std::optional<int> value = ParseInvariantInt(text);
    if (!value || *value < 0) {
        throw std::invalid_argument(fmt::format("hvtool curve: '{}' is not a point index", text));
    }
    return static_cast<std::size_t>(*value);
}

CurvePoint ParsePoint(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        throw std::invalid_argument(fmt::format("hvtool curve: a point is written x,y, not '{}'", text));
    }
    return CurvePoint{ParseNumber(text.substr(0, comma)), ParseNumber(text.substr(comma + 1))};
}

// Cuts the text at each semicolon and skips empty pieces, so "0,0;;1,1;" gives two points. Empty
// text gives an empty list rather than an error.
std::vector<CurvePoint> ParsePoints(std::string_view text) {
    std::vector<CurvePoint> points;
    while (!text.empty()) {
        const std::size_t end = text.find(';');
        const std::string_view point = text.substr(0, end);
        if (!point.empty()) {
            points.push_back(ParsePoint(point));
        }
        // After the last piece no semicolon is left, and the text is set to empty to end the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return points;
}

Json PointsJson(const ToneCurve& curve) {
    Json points = Json::array();
    for (const CurvePoint& point : curve.Points()) {
        points.push_back(Json{{"X", point.X}, {"Y", point.Y}});
    }
    return points;
}

} // namespace

// A tone curve built from points, optionally edited once, evaluated and tabled.
int RunCurve(Arguments args) {
    std::optional<ToneCurve> curve;
    std::optional<int> lutSteps;
    std::vector<double> evaluateAt;
    // A flat list in which each option is followed by its operands: three entries for --move, two
    // for --remove and --add. The views point into the argument strings, which outlive this call.
    std::vector<std::string_view> edits;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--points" && i + 1 < args.size()) {
            curve = ToneCurve(ParsePoints(args[++i]));
        } else if (arg == "--lut" && i + 1 < args.size()) {
            const std::optional<int> steps = ParseInvariantInt(args[++i]);
            // The shift binds tighter than the comparison, so the limit is 1048576. The message
            // can use args[i] because i has already moved on to the value.
            if (!steps || *steps < 1 || *steps > 1 << 20) {
                throw std::invalid_argument(
                    fmt::format("hvtool curve: --lut needs a step count from 1 to 1048576, not '{}'", args[i]));
            }
            lutSteps = *steps;
        } else if (arg == "--eval") {
            // Takes numbers until the next word starting with "--", so a negative number such as
            // -0.5 still counts as a value.
            while (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
                evaluateAt.push_back(ParseNumber(args[++i]));
            }
        } else if ((arg == "--move" && i + 2 < args.size()) ||
                   ((arg == "--remove" || arg == "--add") && i + 1 < args.size())) {
            // arg stays bound to the option word while i advances, which is why it can still be
            // compared with "--move" after the first operand was taken.
            edits.push_back(arg);
            edits.push_back(args[++i]);
            if (arg == "--move") {
                edits.push_back(args[++i]);
            }
        } else {
            throw std::invalid_argument(std::string(Usage));
        }
    }
    if (!curve) {
        throw std::invalid_argument(std::string(Usage));
    }
    // Edits run in the order given, each on the curve the previous one left, so an index counts
    // the points as they stand at that moment. Each branch moves e past its operands, so an
    // operand is never taken for an option.
    for (std::size_t e = 0; e < edits.size(); ++e) {
        if (edits[e] == "--move") {
            curve = curve->WithMoved(ParseIndex(edits[e + 1]), ParsePoint(edits[e + 2]));
            e += 2;
        } else if (edits[e] == "--remove") {
            curve = curve->WithoutPoint(ParseIndex(edits[++e]));
        } else {
            curve = curve->WithPoint(ParsePoint(edits[++e]));
        }
    }
    Json values = Json::array();
    for (const double x : evaluateAt) {
        values.push_back(curve->Evaluate(x));
    }
    Json output{{"Points", PointsJson(*curve)}, {"IsIdentity", curve->IsIdentity()}, {"Values", values}};
    if (lutSteps) {
        // The "Lut" key appears only when --lut was given.
        output["Lut"] = curve->BuildLut(*lutSteps);
    }
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
