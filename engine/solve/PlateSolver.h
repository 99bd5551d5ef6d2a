#pragma once

#include "sky/Wcs.h"
#include "solve/Solution.h"
#include "solve/SolveOptions.h"
#include "solve/SolveStar.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

class StarDatabase;

// The blind plate solver: where a picture points on the sky, at what scale, rotation and parity, from nothing but
// its stars' positions and brightnesses. It tries four-star patterns of the picture's brightest stars and of
// compact groups, looks their shapes up in the star database, fits a projection to each catalogue candidate, and
// accepts the first candidate whose projection lands so many further catalogue stars on picture stars that a
// chance match is less likely than the false-alarm probability; then it refines that projection with many more
// stars.
//
// One Solve runs on the calling thread, bounded by the time budget, and keeps nothing afterwards. The first
// candidate accepted in the fixed order of patterns, probe bins and database candidates wins, so a solve that the
// budget does not cut short is repeatable. Any number of solvers may solve at once on different threads, sharing
// one open database; each solver holds the database, so it stays mapped until the last solve using it returns.
class PlateSolver {
public:
    // A verified candidate.
    struct Accepted {
        halvorn::Wcs Wcs{{}, 0, 0, 0, 0}; // the verified projection
        int Band = 0;                     // the star-database band of the pattern
        double LogP = 0;                  // natural logarithm of the chance probability of the match

        bool operator==(const Accepted&) const = default;
        std::string ToString() const;
    };

    // The part of the picture that holds stars, pixels: the scale test, the field projection and the chance
    // probability use it in place of the whole picture.
    struct Area {
        double XMin = 0;
        double YMin = 0;
        double XMax = 0;
        double YMax = 0;

        double Width() const { return XMax - XMin; }
        double Height() const { return YMax - YMin; }
        double Diagonal() const;

        bool operator==(const Area&) const = default;
        std::string ToString() const;
    };

    // Four indices into the chosen stars, brightest first; local patterns are compact groups around one star.
    struct PatternToTry {
        std::array<int, 4> Stars{};
        bool Local = false;

        bool operator==(const PatternToTry&) const = default;
        std::string ToString() const;
    };

    // A solve and how it went: the solution, or none with the reason.
    struct Attempt {
        std::optional<halvorn::Solution> Found;
        int PatternsTried = 0;  // picture patterns tried, the accepted one included
        bool OutOfTime = false; // the time budget ended the search before every pattern was tried

        bool operator==(const Attempt&) const = default;
        std::string ToString() const;
    };

    PlateSolver(std::shared_ptr<const StarDatabase> database, const SolveOptions& options);

    // The solution for the stars of a width x height picture; none when fewer than 6 stars have finite values,
    // the size is not positive, every pattern failed or the time budget ran out. Never throws for bad input.
    std::optional<Solution> Solve(std::span<const SolveStar> stars, int width, int height) const;
    // The same, saying also how many patterns were tried and whether time ran out.
    Attempt TrySolve(std::span<const SolveStar> stars, int width, int height) const;

    // The part of the picture holding stars: with 20 stars or more, the span of the middle 94% of their
    // positions along each axis plus 5% of it; the whole picture when fewer stars or when that part's diagonal is
    // not below 80% of the picture's.
    static Area SkyArea(std::span<const SolveStar> stars, int width, int height);

    // The patterns in the order they are tried, for stars already chosen and ordered brightest first: the four-star
    // sets of the 12 brightest, then the local groups of each of the brightest LocalStars stars with LocalK of its
    // nearest neighbours, then the remaining sets of the brightest PatternStars (at most MaxPatterns sets in all).
    static std::vector<PatternToTry> Patterns(std::span<const SolveStar> stars, const SolveOptions& options);

    // The solution values of a projection of a width x height picture.
    static Solution Describe(const Wcs& wcs, double rms, int matched, double logP, int tried, int width, int height);

    // ln P(X >= k) for X binomial with n trials of probability p, summed in logarithms so that tiny
    // probabilities neither underflow nor lose precision.
    static double LogBinomialTail(int n, int k, double p);

private:
    class Context;

    std::shared_ptr<const StarDatabase> m_database;
    SolveOptions m_options;
};

} // namespace halvorn
