#pragma once

#include "measure/DataPlane.h"
#include "measure/Star.h"

#include <cstddef>
#include <span>
#include <vector>

namespace halvorn {

class FitsImage;

// Aperture photometry: the light inside a circle around a star less the sky read from a ring further out. Measure
// gives a frame's stars their fluxes (a circle of 2.5 star sizes; the session's transparency check compares them
// between frames); the star colour gains and the stacker's flux scale measure with rings of their own.
struct Photometry {
    // How the sky ring's pixels become its level.
    enum class SkyLevel {
        Median,        // the general median (the mean of the two middle values for an even count)
        UpperMedian,   // the value at index count / 2 in order
        LowerQuartile, // the value at index count / 4 in order
    };

    // An aperture, the sky ring around it and what spoils a measurement. Distances are from the star's unrounded
    // position and compared by their squares; the ring's bounds belong to it.
    struct Ring {
        double Radius = 0;    // the aperture: pixels at most this far from the star are its light
        double RingInner = 0; // the sky ring: pixels from this far ...
        double RingOuter = 0; // ... to this far
        // The pixels looked at: a square reaching ceil(BoxReach) pixels either side of the star's rounded position,
        // which must lie inside the plane.
        double BoxReach = 0;
        std::size_t FewestRingPixels = 20;
        SkyLevel Sky = SkyLevel::Median;
        // A NaN anywhere in the square (its corners too) leaves the star unmeasured; otherwise only the circle of
        // RingOuter is read, and a NaN makes the flux or the sky level what arithmetic makes of it.
        bool WholeSquareSound = false;
        bool ZeroIsNoData = false; // with WholeSquareSound: a 0 does too (the uncovered area of a stack)
        // The sky's share of the aperture, count x level, taken in float precision.
        bool SkyShareInFloat = false;
    };

    // The aperture's sum less the aperture's pixel count times the ring's sky level; NaN when the square leaves the
    // plane, holds what spoils the measurement, the aperture holds no pixel or the ring fewer than its fewest.
    // `ring` holds the sky ring's pixels afterwards (scratch a caller may keep between stars).
    static double ApertureFlux(const DataPlane& plane, double x, double y, const Ring& options,
                               std::vector<double>& ring);

    // Writes every star's ApFlux: the aperture flux when it is positive, else NaN. Saturated stars, stars whose
    // ring reaches past the picture's edge and stars with fewer than 20 ring pixels get NaN. With fwhm (the frame's
    // star size in pixels) not above 0 the stars are left as they are. Runs in parallel over the stars; each star
    // is written by one worker only, and the result never depends on the number of threads.
    static void Measure(const FitsImage& image, std::span<Star> stars, double fwhm);
};

} // namespace halvorn
