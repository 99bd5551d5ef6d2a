#pragma once

#include "sky/V3.h"
#include "solve/StarDatabase.h"

#include <cstdint>
#include <span>
#include <vector>

namespace halvorn {

// The four-star patterns of one star database band, as the database builder makes them: each pattern star joined
// with every three of its nearest neighbours among the band's pattern stars, the same rule by which the plate
// solver forms the local patterns of a picture.
class BandPatterns {
public:
    BandPatterns() = delete;

    struct Settings {
        int BandIndex = 0;
        double MaxEdgeRad = 0; // patterns with a longer edge are left out; the unit of LongestEdge
        int Neighbours = 5;    // how many nearest neighbours a pattern star is joined with
        // A star anchors patterns only when at least MinVerifyStars list stars lie within FieldRadiusRad of it:
        // elsewhere the catalogue is too thin for the band's fields to be verified.
        double FieldRadiusRad = 0;
        int MinVerifyStars = 10;
    };

    struct Entry {
        StarDatabase::PatternRecord Record; // its stars in increasing number
        std::uint64_t Hash = 0;             // Pattern::HashBins of its ratio bins

        bool operator==(const Entry&) const = default;
    };

    // Patterns of the anchors (star numbers, increasing) with `list` the band's list; vectors holds every star's
    // direction by star number. Each set of four stars comes once, in the order of its first anchor.
    static std::vector<Entry> Make(std::span<const std::uint32_t> anchors, std::span<const std::uint32_t> list,
                                   std::span<const V3> vectors, const Settings& settings);
};

} // namespace halvorn
