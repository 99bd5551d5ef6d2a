#pragma once

#include "solve/CatalogueStar.h"
#include "solve/StarDatabase.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

// Builds a star database for the blind plate solver from a plain star catalogue.
//
// Each band serves star areas whose diagonal lies between 1/1.34 and 2.6 times its FovDeg, as the solver's scale
// test allows. A band keeps the brightest few stars of every sky cell of a size tied to its field, so that the
// smallest field it serves holds about a dozen of them: these are the stars a picture shows brightest. Its
// patterns join each of those stars with three of its six nearest neighbours among them, the same rule by which
// the solver makes local patterns of a picture, and the same four stars also appear among the picture's brightest
// (its global patterns). The band's star list, which verifies a candidate, holds four times as many stars per
// area; band 0, the smallest field, has the densest list, which the solver also uses for its final refinement.
//
// The output depends only on the input and the options: the same catalogue gives the same bytes whatever the
// number of threads.
class StarDatabaseBuilder {
public:
    StarDatabaseBuilder() = delete;

    // How a band is built; PlanBand derives it from the band's field size.
    struct BandPlan {
        double FovDeg = 0;      // nominal star-area diagonal served, degrees
        double MaxEdgeRad = 0;  // the longest pattern edge kept, radians
        int Depth = 0;          // HEALPix order of the band's cell index
        int SelectionDepth = 0; // HEALPix order of the cells whose brightest stars make the patterns
        int StarsPerCell = 0;   // how many of each such cell's brightest stars make the patterns

        bool operator==(const BandPlan&) const = default;
        std::string ToString() const;
    };

    struct Options {
        int FormatVersion = 2; // 1 (wide records) or 2 (compact records, at most 2^24 stars)
        // Nominal field diagonals of the bands, ascending: together they serve fields of about 0.26 to 14.6 degrees.
        std::vector<double> FovDegs = {0.35, 0.7, 1.4, 2.8, 5.6};
        int Neighbours = 5;  // a pattern joins a star with three of this many nearest neighbours
        double Epoch = 2000; // epoch of the catalogue's positions, a year
    };

    struct Summary {
        std::int32_t StarCount = 0;
        std::int32_t PatternCount = 0;
        std::int64_t SlotCount = 0;
        std::vector<StarDatabase::Band> Bands;
        std::vector<std::int32_t> PatternsPerBand;
        std::int64_t FileBytes = 0;

        bool operator==(const Summary&) const = default;
        std::string ToString() const;
    };

    static BandPlan PlanBand(double fovDeg);

    // Builds the database of the stars and writes it to `path` (through "<path>.part"). Throws
    // std::invalid_argument for options or stars it cannot use (a non-finite number, a declination beyond 90
    // degrees, an empty catalogue) and std::filesystem::filesystem_error when the file cannot be written.
    static Summary Build(std::span<const CatalogueStar> stars, const Options& options,
                         const std::filesystem::path& path);
};

} // namespace halvorn
