#pragma once

#include "sky/PixelPoint.h"
#include "sky/V3.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

// A group of four stars described by numbers that survive shifting, turning, mirroring and scaling: the five edge
// ratios of the quadrilateral. Picture stars and catalogue stars give the same ratios for the same shape, so the
// ratios, quantised into bins and hashed, find catalogue candidates for a picture's four stars. The plate solver,
// the star database and the frame registration all depend on these rules staying exactly as they are: a key
// computed here must equal the key stored for the same shape. Pure functions; any thread may call them.
class Pattern {
public:
    Pattern() = delete;

    static constexpr int EdgeCount = 6;
    static constexpr int RatioCount = 5;
    static constexpr int PointCount = 4;
    static constexpr int BinCount = 100;

    // One bin number (0 to 99) per ratio.
    using Bins = std::array<std::uint8_t, RatioCount>;

    struct Invariant {
        bool Valid = false;                      // false when the four points make no usable pattern
        std::array<double, RatioCount> Ratios{}; // the five shorter edges over the longest, ascending, in [0.05, 1]
        std::array<std::uint32_t, PointCount> Order{}; // point indices nearest to the pattern's centre first
        double Scale = 0;                              // the longest edge: pixels for points, radians for vectors

        bool operator==(const Invariant&) const = default;
        std::string ToString() const;
    };

    // The pattern of four picture positions; only the first four are used. Throws std::out_of_range for fewer.
    static Invariant FromPoints(std::span<const PixelPoint> points);
    // The pattern of four sky directions, edges as angles; only the first four are used. Throws std::out_of_range
    // for fewer.
    static Invariant FromVectors(std::span<const V3> vectors);
    // The pattern of six edge lengths (P0P1, P0P2, P0P3, P1P2, P1P3, P2P3) and four distances from the centre.
    static Invariant Build(const std::array<double, EdgeCount>& edges, const std::array<double, PointCount>& radial);

    // The bin of a ratio: floor(ratio / 0.01) clamped to 0...99, NaN in bin 0.
    static std::uint8_t BinOf(double ratio);
    static Bins BinsOf(const std::array<double, RatioCount>& ratios);
    // A 64-bit key of a bin set: the bins packed 7 bits each, mixed by the splitmix64 finaliser.
    static std::uint64_t HashBins(std::span<const std::uint8_t> bins);
    // The bin sets a measured pattern may belong to: the exact bins first, then every combination of the
    // neighbouring bins of the ratios that lie within `tolerance` of a bin edge (at most 32 sets).
    static std::vector<Bins> ProbeBins(const std::array<double, RatioCount>& ratios, double tolerance);
};

} // namespace halvorn
