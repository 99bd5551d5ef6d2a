/*
 * Answers questions about the shared sky catalogue from the command line and prints the answers as
 * indented JSON. Each command checks its arguments first and throws std::invalid_argument when
 * they don't fit, so nothing reaches standard output on bad input. The two commands that take a
 * field turn their numbers into a Field through ParseField, query SkyCatalog::Shared() and leave
 * the record layout to the CatalogJson functions. RunCatalogInfo builds its own JSON from counts
 * instead.
 */
#include "CatalogJson.h"
#include "Commands.h"

#include "catalog/CatalogTable.h"
#include "catalog/ConstellationCatalog.h"
#include "catalog/EmbeddedTables.h"
#include "catalog/SkyCatalog.h"
#include "common/InvariantNumber.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view CheckTargetUsage = "usage: hvtool check-target NAME RA DEC FOVW FOVH";
constexpr std::string_view CandidatesUsage = "usage: hvtool candidates RA DEC FOVW FOVH [--count N]";
constexpr std::string_view ResolveUsage = "usage: hvtool resolve NAME... [--find]";
constexpr int DefaultCandidateCount = 5;

// Parses without regard to the user's locale, so the decimal mark does not depend on the machine.
// Infinity and NaN are refused along with text that doesn't parse, because later comparisons such
// as the declination limit would let a NaN through.
double Degrees(const std::string& text, std::string_view what) {
    const auto value = ParseInvariantDouble(text);
    if (!value || !std::isfinite(*value)) {
        throw std::invalid_argument(fmt::format("{} '{}' is not a number of degrees", what, text));
    }
    return *value;
}

// The frame centre and field size of the last four arguments: RA, Dec, field width and height in degrees.
struct Field {
    double RaDeg = 0;
    double DecDeg = 0;
    double WidthDeg = 0;
    double HeightDeg = 0;
};

// Reads indices 0 to 3 without checking the length, so callers must pass at least four arguments.
// The poles themselves are accepted: a declination of 90 passes, 90.5 throws with the text as
// typed.
Field ParseField(Arguments args) {
    const Field field{.RaDeg = Degrees(args[0], "The right ascension"),
                      .DecDeg = Degrees(args[1], "The declination"),
                      .WidthDeg = Degrees(args[2], "The field width"),
                      .HeightDeg = Degrees(args[3], "The field height")};
    if (std::abs(field.DecDeg) > 90) {
        throw std::invalid_argument(fmt::format("Declination {} is outside -90 to 90 degrees", args[1]));
    }
    return field;
}

// The catalogue family of a designation: its part before a space or hyphen, without closing digits when it has
// neither ("NGC 224" is NGC, "Sh2-155" Sh2, "M31" M, "C14" C).
std::string DesignationPrefix(const std::string& designation) {
    // The separator is looked for first so that digits belonging to the family survive: "Sh2-155"
    // is cut at index 3 and keeps its 2.
    const size_t separator = designation.find_first_of(" -");
    if (separator != std::string::npos) {
        return designation.substr(0, separator);
    }
    // For "M31" the last non-digit is at index 0, so one character is kept. A designation made up
    // of digits has no such character and is counted under the empty prefix.
    const size_t lastLetter = designation.find_last_not_of("0123456789");
    return lastLetter == std::string::npos ? std::string() : designation.substr(0, lastLetter + 1);
}

} // namespace

// Counts what the shared catalogue and constellation figures hold.
int RunCatalogInfo(Arguments args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvtool catalog-info");
    }
    const SkyCatalog& catalog = SkyCatalog::Shared();
    // The map sorts the prefixes, and the ordered JSON below keeps that order, so the output is
    // stable whatever order the catalogue lists its objects in.
    std::map<std::string, int> byPrefix;
    for (const auto& object : catalog.Objects()) {
        ++byPrefix[DesignationPrefix(object.Designation)];
    }
    const auto& figures = ConstellationCatalog::Shared();
    // Points are summed line by line, so a star where two lines of a figure meet counts once for
    // each line.
    size_t points = 0;
    for (const auto& figure : figures) {
        for (const auto& line : figure.Lines) {
            points += line.size();
        }
    }
    Json prefixes = Json::object();
    for (const auto& [prefix, count] : byPrefix) {
        prefixes[prefix] = count;
    }
    Json sources = Json::object();
    // The callback maps a table's file name to its embedded name, for example "sources.csv" to
    // "Catalog.sources.csv". If two rows share a Source, the later Version replaces the earlier
    // one.
    CatalogTable::Open([](std::string_view fileName) { return EmbeddedTable("Catalog." + std::string(fileName)); },
                       "sources.csv")
        .ForEachRow([&](const CatalogTable::Row& row) { sources[row["Source"]] = row["Version"]; });
    const Json result{{"Objects", catalog.Objects().size()},       {"ObjectsByPrefix", prefixes},
                      {"NamedStars", catalog.NamedStars().size()}, {"NameIndexKeys", catalog.NameCount()},
                      {"ConstellationFigures", figures.size()},    {"ConstellationPoints", points},
                      {"Sources", sources}};
    fmt::print("{}\n", result.dump(2));
    return 0;
}

// Resolves target names as a frame's OBJECT card would be, or looks them up exactly with --find.
int RunResolve(Arguments args) {
    std::vector<std::string> names;
    // The flag may stand anywhere among the names and applies to the whole call, which is why the
    // lookups wait until the arguments have been read through.
    bool findOnly = false;
    for (const auto& arg : args) {
        if (arg == "--find") {
            findOnly = true;
        } else {
            names.push_back(arg);
        }
    }
    if (names.empty()) {
        throw std::invalid_argument(std::string(ResolveUsage));
    }
    const SkyCatalog& catalog = SkyCatalog::Shared();
    Json result = Json::array();
    for (const auto& name : names) {
        // The array keeps the order of the names, and a name without a match adds a null, so entry
        // i still belongs to name i.
        result.push_back(ObjectJson(findOnly ? catalog.Find(name) : catalog.ResolveName(name)));
    }
    fmt::print("{}\n", result.dump(2));
    return 0;
}

// Checks a target name against a frame centre and field size, as the solving service does for each frame.
int RunCheckTarget(Arguments args) {
    if (args.size() != 5) {
        throw std::invalid_argument(std::string(CheckTargetUsage));
    }
    // Dropping the name moves the right ascension to index 0, where ParseField expects it. A name
    // with spaces has to arrive as one argument, or the count of five fails.
    const Field field = ParseField(args.subspan(1));
    const TargetCheck check =
        SkyCatalog::Shared().CheckTarget(args[0], field.RaDeg, field.DecDeg, field.WidthDeg, field.HeightDeg);
    fmt::print("{}\n", TargetCheckJson(check).dump(2));
    return 0;
}

// Lists the objects a frame most likely shows, best first.
int RunCandidates(Arguments args) {
    std::vector<std::string> positional;
    int count = DefaultCandidateCount;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--count") {
            // A missing value becomes an empty result here, so "--count" at the end of the line
            // gets the same error as "--count 0" or "--count x".
            const auto parsed = i + 1 < args.size() ? ParseInvariantInt(args[i + 1]) : std::nullopt;
            if (!parsed || *parsed < 1) {
                throw std::invalid_argument("--count needs a whole number, at least 1");
            }
            count = *parsed;
            ++i;
        } else {
            // Everything except the exact text "--count" is positional, which lets a negative
            // declination such as -5.4 through as a number.
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 4) {
        throw std::invalid_argument(std::string(CandidatesUsage));
    }
    const Field field = ParseField(positional);
    Json result = Json::array();
    for (const auto& candidate :
         SkyCatalog::Shared().Candidates(field.RaDeg, field.DecDeg, field.WidthDeg, field.HeightDeg, count)) {
        result.push_back(CandidateJson(candidate));
    }
    fmt::print("{}\n", result.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
