#include "solve/StarDatabaseBuilder.h"

#include "solve/BandPatterns.h"
#include "solve/StarDatabaseFormat.h"
#include "solve/StarDatabaseWriter.h"
#include "solve/StarSelection.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace halvorn {

namespace Format = StarDatabaseFormat;

namespace {

constexpr double RadiansPerDegree = std::numbers::pi / 180;
constexpr double SquareDegreesOnSphere = 4 * std::numbers::pi / (RadiansPerDegree * RadiansPerDegree);

// Pattern stars per square degree, times the band's FovDeg squared: about 12 of them then lie in the smallest
// field the band serves (a 16:9 field whose diagonal is FovDeg / 1.34, 0.24 FovDeg^2 in area).
constexpr double PatternStarsPerSquareFov = 50;
// Cells are made as small as still holds this many pattern stars, for an even spread over the sky.
constexpr int MinStarsPerCell = 4;
constexpr int MaxSelectionDepth = 15; // the list selection goes one order deeper, up to Healpix::MaxOrder
// The cone search narrows its work down to cells of order 5 and no further, so a finer index gains nothing.
constexpr int MaxIndexDepth = 5;
// The star table is ordered by cells of this order, so that the stars of one cone lie close together in the file.
constexpr int TableOrder = 5;
// A band's patterns are kept only where the catalogue is deep enough for its fields: a circle of the area of the
// largest field that the band alone serves (a 16:9 field of diagonal 1.49 FovDeg, where the next band takes over;
// 2.6 FovDeg for the last band) must hold this many of its list stars, the four of the pattern and enough more
// for the solver's verification to reach its false-alarm limit.
constexpr int MinVerifyStars = 10;
constexpr double OwnFieldRadiusPerFov = 0.55;
constexpr double LastFieldRadiusPerFov = 0.96;
constexpr int MinNeighbours = 3;
constexpr int MaxNeighbours = 12;
constexpr double MaxDecDeg = 90;
constexpr double SlotsPerPattern = 2; // keeps the hash table at most half full

double CellAreaDeg2(int depth) {
    return SquareDegreesOnSphere / static_cast<double>(Format::CellCount(depth));
}

void CheckInput(std::span<const CatalogueStar> stars, const StarDatabaseBuilder::Options& options) {
    if (options.FormatVersion != Format::WideVersion && options.FormatVersion != Format::CompactVersion) {
        throw std::invalid_argument(fmt::format("Star database format {} is not 1 or 2", options.FormatVersion));
    }
    const auto& fovs = options.FovDegs;
    if (fovs.empty() || fovs.size() > static_cast<size_t>(Format::MaxBands)) {
        throw std::invalid_argument(fmt::format("A star database holds 1 to 8 bands, not {}", fovs.size()));
    }
    for (size_t b = 0; b < fovs.size(); ++b) {
        // The bounds the database refuses when opening a file.
        if (!(fovs[b] >= Format::MinFovDeg && fovs[b] <= Format::MaxFovDeg) || (b > 0 && fovs[b] <= fovs[b - 1])) {
            throw std::invalid_argument(fmt::format(
                "Band field sizes must rise from 1 arcsecond to at most 180 degrees, not {}", fmt::join(fovs, ", ")));
        }
    }
    if (options.Neighbours < MinNeighbours || options.Neighbours > MaxNeighbours) {
        throw std::invalid_argument(fmt::format("A pattern star takes {} to {} neighbours, not {}", MinNeighbours,
                                                MaxNeighbours, options.Neighbours));
    }
    if (stars.empty()) {
        throw std::invalid_argument("The star catalogue holds no stars");
    }
    if (stars.size() > static_cast<size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::invalid_argument(fmt::format("{} stars are too many for one star database", stars.size()));
    }
    for (size_t i = 0; i < stars.size(); ++i) {
        const CatalogueStar& star = stars[i];
        if (!std::isfinite(star.RaDeg) || !std::isfinite(star.DecDeg) || !std::isfinite(star.Mag) ||
            std::abs(star.DecDeg) > MaxDecDeg) {
            throw std::invalid_argument(fmt::format("Catalogue star {} is not a star: {}", i, star.ToString()));
        }
    }
}

// Open addressing with linear probing, patterns inserted in number order: each lands in the first free slot from
// its hash's start slot on, tagged with the hash's top 16 bits.
std::vector<std::uint64_t> MakeSlots(const std::vector<std::uint64_t>& hashes) {
    const auto wanted = static_cast<std::uint64_t>(std::ceil(static_cast<double>(hashes.size()) * SlotsPerPattern));
    const std::uint64_t count = std::bit_ceil(std::max<std::uint64_t>(wanted, hashes.size() + 1));
    if (count > (std::uint64_t{1} << 31)) {
        throw std::invalid_argument(fmt::format("{} patterns are too many for one hash table", hashes.size()));
    }
    std::vector<std::uint64_t> slots(count, Format::EmptySlot);
    const std::uint64_t mask = count - 1;
    for (size_t n = 0; n < hashes.size(); ++n) {
        std::uint64_t s = hashes[n] & mask;
        while (static_cast<std::uint32_t>(slots[s]) != Format::EmptySlot) {
            s = (s + 1) & mask;
        }
        slots[s] = ((hashes[n] >> 48) << 32) | n;
    }
    return slots;
}

// What one band adds to the file.
struct BandContent {
    std::vector<std::uint32_t> List;        // star numbers grouped by index cell, cells in increasing number
    std::vector<std::uint32_t> CellOffsets; // 12 x 4^Depth + 1 entries into List
    std::vector<BandPatterns::Entry> Patterns;
};

} // namespace

std::string StarDatabaseBuilder::BandPlan::ToString() const {
    return fmt::format(
        "BandPlan {{ FovDeg = {}, MaxEdgeRad = {}, Depth = {}, SelectionDepth = {}, StarsPerCell = {} }}", FovDeg,
        MaxEdgeRad, Depth, SelectionDepth, StarsPerCell);
}

std::string StarDatabaseBuilder::Summary::ToString() const {
    return fmt::format(
        "Summary {{ StarCount = {}, PatternCount = {}, SlotCount = {}, Bands = {}, PatternsPerBand = [{}], "
        "FileBytes = {} }}",
        StarCount, PatternCount, SlotCount, Bands.size(), fmt::join(PatternsPerBand, ", "), FileBytes);
}

StarDatabaseBuilder::BandPlan StarDatabaseBuilder::PlanBand(double fovDeg) {
    const double density = PatternStarsPerSquareFov / (fovDeg * fovDeg); // pattern stars per square degree
    int selectionDepth = 0;
    while (selectionDepth < MaxSelectionDepth && density * CellAreaDeg2(selectionDepth + 1) >= MinStarsPerCell) {
        ++selectionDepth;
    }
    const int perCell = std::max(1, static_cast<int>(std::lround(density * CellAreaDeg2(selectionDepth))));
    // The index's cells are at least half a field wide.
    const double baseCellDeg = std::sqrt(CellAreaDeg2(0));
    const int depth = std::clamp(static_cast<int>(std::floor(std::log2(baseCellDeg / (fovDeg / 2)))), 0, MaxIndexDepth);
    return {.FovDeg = fovDeg,
            .MaxEdgeRad = fovDeg * RadiansPerDegree,
            .Depth = depth,
            .SelectionDepth = selectionDepth,
            .StarsPerCell = perCell};
}

StarDatabaseBuilder::Summary StarDatabaseBuilder::Build(std::span<const CatalogueStar> stars, const Options& options,
                                                        const std::filesystem::path& path) {
    CheckInput(stars, options);
    std::vector<BandPlan> plans;
    int cellOrder = TableOrder;
    for (const double fov : options.FovDegs) {
        plans.push_back(PlanBand(fov));
        cellOrder = std::max({cellOrder, plans.back().SelectionDepth + 1, plans.back().Depth});
    }
    const StarSelection catalogue(stars, cellOrder);

    // Each band needs its pattern stars and, one order deeper, four times as many list stars; bands share equal
    // selections.
    std::map<std::pair<int, int>, std::vector<std::uint32_t>> selections;
    for (const BandPlan& plan : plans) {
        selections[{plan.SelectionDepth, plan.StarsPerCell}];
        selections[{plan.SelectionDepth + 1, plan.StarsPerCell}];
    }
    std::vector<std::pair<const std::pair<int, int>, std::vector<std::uint32_t>>*> pending;
    for (auto& entry : selections) {
        pending.push_back(&entry);
    }
    tbb::parallel_for(size_t{0}, pending.size(), [&](size_t i) {
        pending[i]->second = catalogue.Brightest(pending[i]->first.first, pending[i]->first.second);
    });

    // The star table holds every selected star, ordered by coarse cell and then by brightness.
    std::vector<char> used(catalogue.Count(), 0);
    for (const auto& [key, selected] : selections) {
        for (const std::uint32_t star : selected) {
            used[star] = 1;
        }
    }
    std::vector<std::uint32_t> table;
    for (std::uint32_t star = 0; star < catalogue.Count(); ++star) {
        if (used[star]) {
            table.push_back(star);
        }
    }
    tbb::parallel_sort(table.begin(), table.end(), [&](std::uint32_t a, std::uint32_t b) {
        const auto cellA = catalogue.CellAt(a, TableOrder);
        const auto cellB = catalogue.CellAt(b, TableOrder);
        return cellA < cellB || (cellA == cellB && catalogue.Rank(a) < catalogue.Rank(b));
    });
    std::vector<std::uint32_t> starNumber(catalogue.Count(), 0);
    StarDatabaseWriter::Content content;
    content.Epoch = options.Epoch;
    std::vector<V3> tableVectors;
    for (size_t n = 0; n < table.size(); ++n) {
        starNumber[table[n]] = static_cast<std::uint32_t>(n);
        content.Stars.push_back(catalogue.Record(table[n]));
        tableVectors.push_back(catalogue.Vector(table[n]));
    }
    const auto starNumbers = [&](int order, int perCell) {
        const std::vector<std::uint32_t>& selected = selections.at({order, perCell});
        std::vector<std::uint32_t> numbers;
        numbers.reserve(selected.size());
        for (const std::uint32_t star : selected) {
            numbers.push_back(starNumber[star]);
        }
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    };

    std::vector<BandContent> bands(plans.size());
    tbb::parallel_for(size_t{0}, plans.size(), [&](size_t b) {
        const BandPlan& plan = plans[b];
        BandContent& band = bands[b];
        const auto cellOf = [&](std::uint32_t number) { return catalogue.CellAt(table[number], plan.Depth); };
        band.List = starNumbers(plan.SelectionDepth + 1, plan.StarsPerCell);
        std::stable_sort(band.List.begin(), band.List.end(),
                         [&](std::uint32_t a, std::uint32_t c) { return cellOf(a) < cellOf(c); });
        const std::int64_t cells = Format::CellCount(plan.Depth);
        band.CellOffsets.reserve(static_cast<size_t>(cells + 1));
        size_t position = 0;
        for (std::int64_t cell = 0; cell <= cells; ++cell) {
            while (position < band.List.size() && cellOf(band.List[position]) < cell) {
                ++position;
            }
            band.CellOffsets.push_back(static_cast<std::uint32_t>(position));
        }
        const bool last = b + 1 == plans.size();
        const BandPatterns::Settings settings{.BandIndex = static_cast<int>(b),
                                              .MaxEdgeRad = plan.MaxEdgeRad,
                                              .Neighbours = options.Neighbours,
                                              .FieldRadiusRad = (last ? LastFieldRadiusPerFov : OwnFieldRadiusPerFov) *
                                                                plan.FovDeg * RadiansPerDegree,
                                              .MinVerifyStars = MinVerifyStars};
        band.Patterns =
            BandPatterns::Make(starNumbers(plan.SelectionDepth, plan.StarsPerCell), band.List, tableVectors, settings);
    });

    Summary summary;
    std::vector<std::uint64_t> hashes;
    for (size_t b = 0; b < plans.size(); ++b) {
        const BandPlan& plan = plans[b];
        const BandContent& band = bands[b];
        content.Bands.push_back({.FovDeg = plan.FovDeg,
                                 .MaxEdgeRad = plan.MaxEdgeRad,
                                 .Depth = plan.Depth,
                                 .NumStars = static_cast<std::uint32_t>(band.List.size()),
                                 .ListOffset = static_cast<std::int64_t>(content.StarLists.size()),
                                 .CellOffsetsOffset = static_cast<std::int64_t>(content.CellOffsets.size())});
        content.StarLists.insert(content.StarLists.end(), band.List.begin(), band.List.end());
        content.CellOffsets.insert(content.CellOffsets.end(), band.CellOffsets.begin(), band.CellOffsets.end());
        for (const BandPatterns::Entry& pattern : band.Patterns) {
            content.Patterns.push_back(pattern.Record);
            hashes.push_back(pattern.Hash);
        }
        summary.PatternsPerBand.push_back(static_cast<std::int32_t>(band.Patterns.size()));
    }
    if (content.Patterns.size() >= static_cast<size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::invalid_argument(fmt::format("{} patterns are too many for one database", content.Patterns.size()));
    }
    content.Slots = MakeSlots(hashes);

    summary.StarCount = static_cast<std::int32_t>(content.Stars.size());
    summary.PatternCount = static_cast<std::int32_t>(content.Patterns.size());
    summary.SlotCount = static_cast<std::int64_t>(content.Slots.size());
    summary.Bands = content.Bands;
    summary.FileBytes = StarDatabaseWriter::Write(content, options.FormatVersion, path);
    return summary;
}

} // namespace halvorn
